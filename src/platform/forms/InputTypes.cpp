/*
 * Builds shortcut and wheel records, and decides whether a key press matches a shortcut and
 * whether an object may use a wheel event.
 */
#include "platform/forms/InputTypes.h"

#include <cstdio>
#include <typeinfo>

#include "base/RefObject.h"

bool TWheelParams::CheckTarget(TRefObject* Obj) {
  // A nil Obj leaves an unclaimed event unclaimed, so asking with nil never blocks a later
  // claimant.
  if (!Target) Target = Obj;
  return !Obj || Obj == Target;
}

TFloatPoint TWheelParams::GetHiResData(TRefObject* Obj) { return CheckTarget(Obj) ? HiResDelta : TFloatPoint{0, 0}; }

void TWheelParams::LogTarget() const {
  std::printf("%s\n", Target ? typeid(*Target).name() : "nil");
  std::fflush(stdout);
}

TShortCut MakeShortcut(uint16_t Key, TShiftState Shift, TShiftState Mask) {
  return {Key, GetKeyboardShift(Shift), GetKeyboardShift(Mask)};
}

bool CheckShortcut(const TShortCut& SC, uint16_t Key, TShiftState Shift) {
  if (SC.Key == 0 || SC.Key != Key) return false;
  // Modifiers outside Mask are ignored: with Mask {Ctrl} and Shift {Ctrl}, Ctrl+Alt still matches,
  // while with Alt in Mask it does not.
  return (Shift & SC.Mask) == SC.Shift;
}

TWheelParams WheelParams(int32_t Delta, int32_t DeltaX, TRefObject* Target) {
  TWheelParams P = EMPTYWHEEL;
  P.WheelDelta = Delta;
  P.WheelDeltaX = DeltaX;
  P.HiResDelta = {float(DeltaX), float(Delta)};
  P.HiRes = false;
  P.Target = Target;
  return P;
}
