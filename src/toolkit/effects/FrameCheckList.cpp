/*
 * Stacks check boxes and radio buttons in one column and reports their changes as its own. AddItem
 * subscribes to each item's change and destroy events, which arrive in EventProc; a change is
 * passed on and a destroyed item leaves Items. SetChecked and SetCaptions lift the change
 * subscription around their own edits, which keeps the edited item's change event from coming
 * back. Index access goes through Item, whose null result the casts accept, so a wrong index reads
 * as false or empty text.
 */
#include "toolkit/effects/FrameCheckList.h"

#include <algorithm>
#include <cmath>

#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/DialogTheme.h"

namespace {

int32_t CheckListGap(TFrameControl* C) {
  TControlStyles* S = C->GetControlStyles();
  return int32_t(std::trunc(CCTRLSPACE * (S ? S->ScaleX : 1.0)));
}

TFrameCaption* CheckListCaptionOf(TFrameControl* C) {
  if (auto* B = dynamic_cast<TFrameCheckBox*>(C)) return B->GetCaption();
  if (auto* R = dynamic_cast<TFrameRadioButton*>(C)) return R->GetCaption();
  return nullptr;
}

}  // namespace

void TFrameCheckList::Dispose() {
  // Items is emptied before any item is freed, so nothing called meanwhile can change the vector
  // being walked.
  std::vector<TFrameControl*> Old = std::move(Items);
  Items.clear();
  for (TFrameControl* C : Old) {
    if (C->Events) C->Events->RemoveAll(this);
    C->Free();
  }
  TFrameControl::Dispose();
}

TFrameControl* TFrameCheckList::Item(int32_t I) const {
  return I >= 0 && I < GetCount() ? Items[size_t(I)] : nullptr;
}

void TFrameCheckList::AddItem(TFrameControl* C) {
  Items.push_back(C);
  DoReAlign();
  // Subscribed after the layout, so events the new item raises while being placed are not passed
  // on.
  C->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_DESTROY}, this);
}

TFrameCheckBox* TFrameCheckList::AddCheck() {
  TFrameCheckBox* C = ALLOCFRAMECHECKBOX(AddFrame(), u"");
  AddItem(C);
  return C;
}

TFrameRadioButton* TFrameCheckList::AddRadio() {
  TFrameRadioButton* R = ALLOCFRAMERADIOBUTTON(AddFrame(), u"");
  AddItem(R);
  return R;
}

bool TFrameCheckList::GetChecked(int32_t I) {
  TFrameControl* C = Item(I);
  if (auto* B = dynamic_cast<TFrameCheckBox*>(C)) return B->GetChecked();
  if (auto* R = dynamic_cast<TFrameRadioButton*>(C)) return R->Checked;
  return false;
}

void TFrameCheckList::SetChecked(int32_t I, bool B) {
  TFrameControl* C = Item(I);
  auto* Box = dynamic_cast<TFrameCheckBox*>(C);
  auto* Radio = dynamic_cast<TFrameRadioButton*>(C);
  if (!Box && !Radio) return;
  // A change made here is not reported back by the list.
  const bool Linked = C->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
  if (Box)
    Box->SetChecked(B);
  else
    Radio->SetChecked(B);
  // Linked restores what was removed: an item that was not subscribed stays that way.
  if (Linked && C->Events) C->Events->Add(CTRL_EVENT_CHANGE, this);
}

String TFrameCheckList::GetCaptions(int32_t I) {
  TFrameCaption* Cap = CheckListCaptionOf(Item(I));
  return Cap ? Cap->GetText() : String();
}

void TFrameCheckList::SetCaptions(int32_t I, const String& Text) {
  TFrameControl* C = Item(I);
  TFrameCaption* Cap = CheckListCaptionOf(C);
  if (!Cap) return;
  const bool Linked = C->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
  Cap->SetText(Text);
  if (Linked && C->Events) C->Events->Add(CTRL_EVENT_CHANGE, this);
}

int32_t TFrameCheckList::GetRequiredWidth() {
  int32_t W = 0;
  for (TFrameControl* C : Items) W = std::max(W, C->GetRequiredWidth());
  return W;
}

int32_t TFrameCheckList::GetRequiredHeight(int32_t W) {
  if (Items.empty()) return 0;
  // The height of one item: a check box made for the purpose.
  TFrameCheckBox* Probe = ALLOCFRAMECHECKBOX(AddFrame(), u"");
  const int32_t H = Probe->GetRequiredHeight(W);
  Probe->Free();
  // Counts a gap below the last item too: three items of 20 with a gap of 5 take 75.
  return (CheckListGap(this) + H) * GetCount();
}

void TFrameCheckList::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoReAlign();
}

void TFrameCheckList::DoReAlign() {
  const int32_t Gap = CheckListGap(this);
  int32_t Y = 0;
  for (TFrameControl* C : Items) {
    C->SetOrigin(0, Y);
    // An item wider than the list keeps its required width. Format comes before Height is read,
    // since the next position builds on the formatted height.
    C->Format(std::max(Width, C->GetRequiredWidth()));
    Y += C->Height + Gap;
  }
}

void TFrameCheckList::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  const auto It = std::find(Items.begin(), Items.end(), C);
  if (It == Items.end()) return;
  if (EventID == CTRL_EVENT_DESTROY) {
    // The item is already being destroyed, so it is not freed here; later items move down one
    // index.
    Items.erase(It);
    return;
  }
  if (EventID == CTRL_EVENT_CHANGE && (dynamic_cast<TFrameCheckBox*>(C) || dynamic_cast<TFrameRadioButton*>(C)))
    PerformEvent(CTRL_EVENT_CHANGE, this);
}
