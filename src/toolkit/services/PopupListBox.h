#pragma once
// The list box a popup menu shows its items in, named "MenuListBox" with
// its list "MenuList": scrolled by the wheel one line step at a time, scroll
// bars only when needed, transparent, the list as wide as the box's content,
// the item under the pointer selected as the pointer moves, no wrap-around
// at the ends with the arrow keys, and the focus on the list. The lists
// library supplies it through ALLOCPOPUPLISTBOX; nil until that library
// installs itself, and popup menus then have no list. Items perform
// CTRL_EVENT_CLICK when chosen. Every key the list gets is performed as the
// box's own CTRL_EVENT_KEY before the list handles it, so that the menu can
// take keys (Left, Right) that the list would keep.
#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TPopupListBox : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  // A text item at the end; the item control.
  virtual TFrameControl* AddString(const String& Text) = 0;
  // A divider at the end.
  virtual void AddDiv() = 0;
  virtual int32_t GetItemCount() = 0;
  // The list's active item, or nil.
  virtual TFrameControl* GetActiveItem() = 0;
  virtual void SetActiveItem(TFrameControl* Item) = 0;
  // The index of Item among the list's items; -1 for none, another control
  // or a divider.
  virtual int32_t IndexOfItem(TFrameControl* Item) = 0;
  // Lays the list out W wide; the list's size then.
  virtual TSize FormatList(int32_t W) = 0;
  // The width of the box's view (less than its width by a vertical bar).
  virtual int32_t GetViewWidth() = 0;
};

using TAllocPopupListBox = TPopupListBox* (*)(TDrawFrame* Frame);
extern TAllocPopupListBox ALLOCPOPUPLISTBOX;
