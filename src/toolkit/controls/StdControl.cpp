#include "toolkit/controls/StdControl.h"

#include "toolkit/core/FrameInput.h"

TControlSizeModes CSM_DEFAULT{cs_MinDefault, cs_MaxDefault};
TControlSizeModes CSM_AUTO{cs_MinDefault, cs_Auto};
TControlSizeModes CSM_USER{};
bool DEFSPEEDBUTTONFLATMODE = true;
bool DEFAULTBYFOCUS = true;
TTextFilterFunc DEFBUTTONTEXTFILTER = &RemoveAmpTextFilter;

TPressStep StepPress(const TMouseData* M, bool HitNow, bool& Hot, bool& MouseDown) {
  if (M->Action == mMove) {
    if (HitNow == Hot) return ps_None;
    Hot = HitNow;
    return ps_HotChanged;
  }
  // A press need not follow a move over the control: in a window that just
  // opened, or just took the focus, the press can be the first the control
  // hears of the pointer. A press soon after another (SDL's double click,
  // counted across windows) is a press all the same.
  if ((M->Action == mDown || M->Action == mDblClick) && M->Button == MOUSE_LEFT && !M->Captured) {
    if (HitNow && !Hot) Hot = true;
    if (!Hot) return ps_None;
    MouseDown = true;
    return ps_Pressed;
  }
  if (M->Action == mUp && M->Button == MOUSE_LEFT && MouseDown) {
    MouseDown = false;
    return ps_Released;
  }
  return ps_None;
}
