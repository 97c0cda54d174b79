/*
 * Wraps a frame list box in the popup list control and answers the control's calls through it.
 * Text enters through AddString and comes back as an item control, which SetActiveItem and
 * IndexOfItem accept only when it belongs to this list. The required width is asked of the box,
 * heights are asked of the list, and each resize of the control is passed to the box.
 */
#include "toolkit/lists/FramePopupListBox.h"

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"

TPopupListBox* AllocFramePopupListBox(TDrawFrame* Frame) { return new TFramePopupListBox(Frame); }

TFramePopupListBox::TFramePopupListBox(TDrawFrame* AFrame) : TPopupListBox(AFrame) {
  Box = AllocFrameListBox(AddFrame(), u"box");
  Box->Options |= lboWheelLineStep;
  Box->ListFillsContent = true;
  Box->FitContentWidth = true;
  Box->ViewPanel->SetColor(CLA_TRANSPARENT);
  List = Box->List;
  List->SetName(u"MenuList");
  List->HotTrack = true;
  List->CycleSelect = false;
  // The focus path down to the list, so that focusing this control focuses
  // the list.
  for (TFrameControl* C = List; C && C != this; C = C->Parent)
    if (C->Parent) C->Parent->SetActiveChild(C);
  SetTabStop(true);
  // EventProc relies on this subscription: without it the list's keys would not be performed again
  // on this control.
  List->GetEvents()->Add(CTRL_EVENT_KEY, this);
}

void TFramePopupListBox::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TPopupListBox::EventProc(Sender, EventID, Data);
  // The list's keys reach the box's listeners before the list handles them.
  if (EventID == CTRL_EVENT_KEY && Sender == List) PerformEvent(CTRL_EVENT_KEY, Data);
}

TFrameControl* TFramePopupListBox::AddString(const String& Text) { return List->AddString(Text); }

void TFramePopupListBox::AddDiv() { List->InsertDiv(List->GetCount(), -1); }

int32_t TFramePopupListBox::GetItemCount() { return List->GetCount(); }

TFrameControl* TFramePopupListBox::GetActiveItem() { return List->GetActiveItem(); }

// A null, a control that is not a list item and an item of another list all reach the list as
// null, so they replace the active item instead of being ignored.
void TFramePopupListBox::SetActiveItem(TFrameControl* Item) {
  auto* It = dynamic_cast<TFrameListItem*>(Item);
  List->SetActiveChild(It && It->List == List ? It : nullptr);
}

// Gives -1 for null, for an item of another list and for a divider, so a caller has to check
// before using the result as an index.
int32_t TFramePopupListBox::IndexOfItem(TFrameControl* Item) {
  auto* It = dynamic_cast<TFrameListItem*>(Item);
  if (!It || It->List != List || dynamic_cast<TDivItem*>(It)) return -1;
  return It->ItemIndex;
}

TSize TFramePopupListBox::FormatList(int32_t W) {
  const int32_t H = List->GetRequiredHeight(W);
  return {W, H};
}

int32_t TFramePopupListBox::GetViewWidth() { return Box->ViewPanel ? Box->ViewPanel->Width : Width; }

int32_t TFramePopupListBox::GetRequiredWidth() { return Box->GetRequiredWidth(); }

int32_t TFramePopupListBox::GetRequiredHeight(int32_t W) { return List->GetRequiredHeight(W); }

// The box gets its new bounds before the inherited handler runs, so that handler already finds the
// content at the new size.
void TFramePopupListBox::DoAfterSetSize() {
  Box->SetBoundsRect({0, 0, Width, Height});
  TPopupListBox::DoAfterSetSize();
}
