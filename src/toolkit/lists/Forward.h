#pragma once
// Classes of the lists library, for headers that only name them.

class TDivItem;
class TFrameList;
class TFrameListBox;
class TFrameListItem;
class TGroupListItemHelper;
class TListBoxFrame;
class TListTheme;
class TMyListTheme;
class TSplitterPanel;
