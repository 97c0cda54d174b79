#pragma once
// Classes of the tabs library, for headers that only name them.

class TCommonThemedPage;
class TFrameContainer;
class TFrameControlTheme;
class TFramePage;
class TFrameScrollPanel;
class TFrameTab;
class TFrameTabControl;
class TFrameTabControlTheme;
class TFrameTabDivider;
class TFrameTabList;
class TFrameVTabScrollBar;
class TPushControl;
class TShadowLayer;
class TSimpleTabControlTheme;
class TThemedPage;
class TThemedTabArrow;
class TThemedTabButton;
class TThemedTabControl;
class TVerticalScroll;
