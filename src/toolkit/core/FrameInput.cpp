/*
 * Copies a mouse record field by field, leaving the receiver's own Pos and Result untouched.
 */
#include "toolkit/core/FrameInput.h"

void TMouseData::Assign(const TMouseData& Other) {
  Action = Other.Action;
  Shift = Other.Shift;
  Button = Other.Button;
  Wheel = Other.Wheel;
  AbsPos = Other.AbsPos;
  HitCode = Other.HitCode;
  Captured = Other.Captured;
  CaptureButton = Other.CaptureButton;
  CaptureHit = Other.CaptureHit;
}
