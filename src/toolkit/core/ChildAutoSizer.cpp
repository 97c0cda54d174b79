/*
 * Sizes a control to the farthest right and bottom edge among its children. A child-added event
 * from the owner, or a size or origin event from a watched child, leads EventProc to
 * UpdateOwnerSize, which measures through GetChildBounds and calls SetSize. Once Owner is null
 * these methods do nothing.
 */
#include "toolkit/core/ChildAutoSizer.h"

#include <algorithm>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"

void SetAutoSizeToChildren(TFrameControl* Control, bool Enable) {
  if (!Control) return;
  TChildAutoSizer* S = Control->FindTag<TChildAutoSizer>();
  if (Enable) {
    if (!S) Control->GetTags()->Add(new TChildAutoSizer(Control));
  } else if (S) {
    S->Free();  // takes itself off the tags
  }
}

TChildAutoSizer::TChildAutoSizer(TFrameControl* AOwner) : Owner(AOwner) {
  Owner->GetEvents()->AddEx({CTRL_EVENT_CHILD_ADDED, CTRL_EVENT_DESTROY}, this);
  UpdateOwnerSize();
}

void TChildAutoSizer::Dispose() {
  // Owner is cleared before the tag list is touched, so a call back during the removal finds no
  // owner.
  if (TFrameControl* O = std::exchange(Owner, nullptr))
    if (O->Events && O->Events->Tags) O->Events->Tags->Remove(this);
  TEventHandler::Dispose();
}

void TChildAutoSizer::GetChildBounds(TSize& Size) const {
  Size = {0, 0};
  if (!Owner) return;
  for (TFrameControl* C : Owner->Children.Items) {
    const TRect R = C->GetBounds();
    // Children spanning 0 to 50 and 30 to 120 give cx = 120; edges at negative coordinates never
    // lower it below 0.
    Size.cx = std::max(Size.cx, R.Right);
    Size.cy = std::max(Size.cy, R.Bottom);
  }
}

void TChildAutoSizer::UpdateOwnerSize() {
  if (!Owner) return;
  TSize S;
  GetChildBounds(S);
  Owner->SetSize(S.cx, S.cy);
}

void TChildAutoSizer::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (!Owner) return;
  if (Sender == Owner) {
    if (EventID == CTRL_EVENT_DESTROY) {
      Owner = nullptr;
    } else if (EventID == CTRL_EVENT_CHILD_ADDED) {
      if (auto* C = dynamic_cast<TFrameControl*>(Data))
        C->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_AFTER_ORIGIN}, this);
      UpdateOwnerSize();
    }
  } else if (EventID == CTRL_EVENT_AFTER_SIZE || EventID == CTRL_EVENT_AFTER_ORIGIN) {
    UpdateOwnerSize();
  }
}
