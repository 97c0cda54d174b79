#pragma once
// Entry checks and progress stepping shared by the bitmap operations.

#include "graphics/core/SysBitmap.h"

// A bitmap with a format of N bytes per pixel.
inline bool HasPixelSize(const TSysBitmap* B, int32_t N) {
  return B && B->PixelFormat && B->PixelFormat->BytesPerPixel == N;
}
inline bool IsEmpty(const TBitmap* B) { return B->Width < 1 || B->Height < 1; }

// Progress from 0 in equal steps over Rows rows.
class TProgressSteps {
public:
  TProgressSteps(TBitmap* B, int32_t Rows) : FBitmap(B), FStep(Rows > 0 ? 1.0f / float(Rows) : 0) {}
  // Reports the value before a row and moves on; false asks to stop.
  bool Next() {
    const bool R = FBitmap->DoProgress(FValue);
    FValue += FStep;
    return R;
  }
  void Done() { FBitmap->DoProgress(1.0f); }

private:
  TBitmap* FBitmap;
  float FStep;
  float FValue = 0;
};
