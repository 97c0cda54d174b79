#pragma once
// The step rule of wheel events: native wheel deltas become whole notches.
//
// Each event adds its deltas times a factor (1/16 for precise, fine-grained
// deltas such as a trackpad's, 1/4 otherwise) to two accumulators; the whole
// part of each is taken out as steps and the rest kept for the next event.
// An event that moves at all moves at least one step in its direction, so a
// classic notch (delta 1) gives one step and a fast spin (delta 10) gives two
// and keeps half a step. A back end keeps one accumulator per window.

#include <cstdint>

#include "platform/forms/InputTypes.h"

struct TWheelAccumulator {
  float X = 0, Y = 0;

  // Adds one event's deltas. False when the event is to be dropped (no
  // precise deltas and nothing moved); otherwise the steps in StepsX and
  // StepsY.
  bool Add(float DeltaX, float DeltaY, bool Precise, int32_t& StepsX, int32_t& StepsY);
};

// The form's wheel record of the steps: vertical and horizontal notches,
// swapped with Shift held so that Shift+wheel scrolls sideways.
TWheelParams WheelStepsParams(int32_t StepsX, int32_t StepsY, TShiftState Shift);
