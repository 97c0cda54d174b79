#pragma once
// The drawn menus and the actions of windows.

class TAction;
class TActionObject;
class TActionsList;
class TActionsSet;
class TDrawnMenuServices;
class TMainMenuActionsHelper;
class TMenuBar;
class TMenuPopup;
struct TActionItem;
