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
  if (M->Action == mDown && M->Button == MOUSE_LEFT && !M->Captured && Hot) {
    MouseDown = true;
    return ps_Pressed;
  }
  if (M->Action == mUp && M->Button == MOUSE_LEFT && MouseDown) {
    MouseDown = false;
    return ps_Released;
  }
  return ps_None;
}
