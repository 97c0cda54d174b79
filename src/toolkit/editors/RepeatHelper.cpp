/*
 * Repeats a box's click from animation pulses for as long as the part first clicked stays pressed,
 * pausing without ending while the mouse is off that part.
 */
#include "toolkit/editors/RepeatHelper.h"

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"

void TRepeatHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  (void)Sender;
  (void)Data;
  if (!Control) return;
  if (EventID == CTRL_EVENT_CLICK && !Repeating) {
    RepeatPart = Control->HotPart;
    // Set ahead so that the first repeat falls Delay after the click: at 1000 with Delay 300 and
    // Speed 50 this gives 1250, and 1250 + 50 is 1300. Before 1250 the difference Now - LastTime
    // is negative, hence the signed comparison below.
    LastTime = ToolkitTime() - Speed + Delay;
    AnimatePulse(Control);
    Repeating = true;
    return;
  }
  if (EventID != CTRL_EVENT_ANIMATE || !Repeating) return;
  if (Control->PressedPart != RepeatPart) {
    Repeating = false;
    return;
  }
  const uint32_t Now = ToolkitTime();
  if (Control->HotPart == RepeatPart && int32_t(Now - LastTime) >= int32_t(Speed)) {
    LastTime = Now;
    TRef<TFrameControl> Hold = HoldControl(Control);
    Control->PerformEvent(CTRL_EVENT_CLICK, nullptr);
    if (Control->RefCount() <= 0) return;
  }
  AnimatePulse(Control);
}

void SetRepeatTimes(TFrameEdit* Box, uint32_t Delay, uint32_t Speed) {
  if (!Box) return;
  auto* H = Box->FindTag<TRepeatHelper>();
  if (!H) {
    H = new TRepeatHelper(Box);
    Box->GetTags()->Add(H);
    Box->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_ANIMATE}, H);
  }
  H->Delay = Delay ? Delay : uint32_t(REPEATDELAY);
  H->Speed = Speed ? Speed : uint32_t(REPEATSPEED);
}
