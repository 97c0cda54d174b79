#pragma once
// The list box of the toolkit's popup menus (ALLOCPOPUPLISTBOX): a frame
// list box filling the control, its list named "MenuList", transparent,
// hot-tracking the pointer, no wrap-around with the arrow keys, the wheel
// stepping one line, the list as wide as the box's content. Focusing the
// control focuses the list; the list's keys are performed as the box's
// CTRL_EVENT_KEY before the list handles them.

#include <cstdint>

#include "toolkit/services/PopupListBox.h"

class TFrameList;
class TFrameListBox;

class TFramePopupListBox : public TPopupListBox {
public:
  explicit TFramePopupListBox(TDrawFrame* AFrame);

  TFrameListBox* Box = nullptr;  // a child filling the control
  TFrameList* List = nullptr;    // the box's list

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  TFrameControl* AddString(const String& Text) override;
  void AddDiv() override;
  int32_t GetItemCount() override;
  TFrameControl* GetActiveItem() override;
  void SetActiveItem(TFrameControl* Item) override;
  int32_t IndexOfItem(TFrameControl* Item) override;
  TSize FormatList(int32_t W) override;
  int32_t GetViewWidth() override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
};

TPopupListBox* AllocFramePopupListBox(TDrawFrame* Frame);
