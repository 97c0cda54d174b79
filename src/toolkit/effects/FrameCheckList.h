#pragma once
// A vertical stack of check boxes and radio buttons (radio buttons of one
// list form one group), each at least as wide as the list, CCTRLSPACE apart.
// A user's change of an item performs the list's change event (1, data: the
// list); changes made through SetChecked and SetCaptions do not. Main
// thread only.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TFrameCheckBox;
class TFrameRadioButton;

class TFrameCheckList : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  std::vector<TFrameControl*> Items;  // check boxes and radio buttons, children

  TFrameCheckBox* AddCheck();
  TFrameRadioButton* AddRadio();
  int32_t GetCount() const { return int32_t(Items.size()); }
  // False, or the empty text, for an index without an item.
  bool GetChecked(int32_t I);
  void SetChecked(int32_t I, bool B);
  String GetCaptions(int32_t I);
  void SetCaptions(int32_t I, const String& Text);

  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  TFrameControl* Item(int32_t I) const;
  void AddItem(TFrameControl* C);
  void DoReAlign();
};
