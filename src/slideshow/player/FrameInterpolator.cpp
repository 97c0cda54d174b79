/*
 * Smooths clock readings through a running sum over a ring of steps. After Reset, 16 warm-up and
 * 32 ring-filling readings pass unchanged, so the 49th unpaused one is the first to be smoothed.
 */
#include "slideshow/player/FrameInterpolator.h"

void TFrameInterpolator::Reset() {
  FWarmUp = WarmUp;
  FSamples = 0;
  FIndex = 0;
  FSum = 0.0;
}

void TFrameInterpolator::SetPaused(bool Value) {
  if (Value) {
    FPaused = true;
    FResumePending = false;
  } else if (FPaused) {
    FResumePending = true;
  }
}

double TFrameInterpolator::Pulse(double M) {
  const auto Resume = [this] {
    if (FResumePending) {
      FResumePending = false;
      FPaused = false;
    }
  };
  if (!FPaused && FWarmUp < 1) {
    ++FSamples;
    if (FSamples > RingSize) FSum -= FRing[FIndex];  // the oldest step leaves
    const double D = M - FLast;
    FSum += D;
    FRing[FIndex] = D;
    FIndex = (FIndex + 1) % RingSize;
    if (FSamples > RingSize) {
      // The factor is 1/32. With a previous result of 100, an average step of 16 and a reading of
      // 122, 116 + 6/6 gives 117.
      FResult += FSum * 0.03125;
      FResult = (M - FResult) * 0.16666666666666666 + FResult;
      FLast = M;
      Resume();
      return FResult;
    }
  } else if (!FPaused) {
    --FWarmUp;
  }
  FResult = M;
  FLast = M;
  Resume();
  return FResult;
}
