#pragma once
// The mouse and key records handed to frame handlers and controls.
//
// The frame tree has its own mouse record, apart from the form's: Pos is in
// the receiving frame's coordinates on delivery, and Result carries the
// cursor the handlers ask for back to the window.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "platform/forms/InputTypes.h"

class TMouseData : public TRefObject {
public:
  TMouseAction Action = mMove;
  TShiftState Shift;
  int32_t Button = 0;  // 1 left, 4 right, 5 middle; 0 for moves and wheel
  TWheelParams Wheel;
  TPoint Pos;     // in the receiving frame's coordinates
  TPoint AbsPos;  // the screen position
  int32_t HitCode = 0;
  bool Captured = false;
  int32_t CaptureButton = 0;
  int32_t CaptureHit = 0;
  int32_t Result = 0;  // the cursor asked for

  // Every field but Pos and Result.
  void Assign(const TMouseData& Other);
  // The mouse-button part of Shift.
  TShiftState GetMShift() const { return GetMouseShift(Shift); }
  // The keyboard part of Shift.
  TShiftState GetKShift() const { return GetKeyboardShift(Shift); }
};

// The device's own record.
class TMouseEx : public TMouseData {};

class TKeyboardData : public TRefObject {
public:
  uint16_t Key = 0;
  TShiftState Shift;
  TKeyAction Action = kDown;
  bool Handled = false;
};
