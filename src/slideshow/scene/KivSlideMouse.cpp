// Mouse events of the preview on a slide: pressing and releasing over an
// object delivers its click action. An action is delivered only on release
// over the object that was pressed.

#include "slideshow/scene/KivAction.h"
#include "slideshow/scene/KivSlide.h"

TKivObject* TKivSlide::MouseProc(TShiftState Shift, int32_t X, int32_t Y, int32_t /*Button*/, TMouseAction Event,
                                 TKivActionInfo& Action, bool Enabled) {
  Action = DEFACTION;
  if (!Enabled || (Shift != 0 && Shift != ssLeft)) return nullptr;
  TFloatPoint Local;
  TKivObject* Hit = HitTestEx(float(X), float(Y), Local, ExtHitTest);
  if (!Hit) return nullptr;
  const TKivActionInfo Own = String2ActionInfo(Hit->Action);
  if (Event == mDown) {
    Hit->SetPressed(true);
  } else if (Event == mUp) {
    if (Hit->Pressed) Action = Own;
    Hit->SetPressed(false);
  }
  return Hit;
}
