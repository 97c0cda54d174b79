#pragma once
// Classes of the menu layer, for headers that only name them.

class TMainMenuItem;
class TMenuDesc;
class TMenuServices;
class TPopupData;
struct TMenuItemDesc;
