/*
 * Declares the classes by name so that headers can hold pointers to them without including each
 * other; code that uses their members, size or base classes needs the full header.
 */
#pragma once
// Classes of the lists library, for headers that only name them.

class TAnimationHelper;
class TDivItem;
class TDrawSelection;
class TFrameHeader;
class TFrameList;
class TFrameListBox;
class TFrameListItem;
class TFrameListView;
class TFrameTransparentControl;
class TFrameTreeIcon;
class TGroupListItemHelper;
class THeaderTheme;
class TItemAnimationHelper;
class TItemMoveHelper;
class TListBoxFrame;
class TListTheme;
class TListViewItem;
class TMouseDataListView;
class TMouseDrawSelection;
class TMoveHelper;
class TMyListTheme;
class TScrollHelper;
class TSplitterPanel;
class TTreeItem;
class TVirtualSelection;
