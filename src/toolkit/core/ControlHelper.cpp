/*
 * Ties an event handler to the life of one control. The constructor registers for the destroy
 * event and joins the tags; whichever of the two goes first, Control becomes null and is not used
 * again.
 */
#include "toolkit/core/ControlHelper.h"

#include "base/List.h"
#include "base/Types.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"

TRect AbsoluteBounds(TFrameControl* Control) {
  const TPoint O = Control->ClientToAbsolute(0, 0);
  return {O.X, O.Y, O.X + Control->Width, O.Y + Control->Height};
}

TControlHelper::TControlHelper(TFrameControl* AControl) : Control(AControl) {
  if (!Control) return;
  Control->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  Control->GetTags()->Add(this);
}

void TControlHelper::Dispose() {
  // Control is nulled before the lists are changed, so a call back into the helper sees no
  // control.
  if (TFrameControl* C = std::exchange(Control, nullptr)) {
    if (C->Events) C->Events->RemoveAll(this);
    if (C->Events && C->Events->Tags) C->Events->Tags->Remove(this);
  }
  TEventHandler::Dispose();
}

void TControlHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) {
  if (EventID == CTRL_EVENT_DESTROY && Sender == Control) Control = nullptr;
}
