#pragma once
// A picture as three 8-bit planes in memory: Y of the full size, U and V of
// half the width and height (truncated toward zero).

#include "media/frames/VideoSource.h"

class TSimpleYUV : public TYUVImage {
public:
  TSimpleYUV(int32_t AWidth, int32_t AHeight);

  TSysBitmap* PlaneY = nullptr;  // owned, like the two below
  TSysBitmap* PlaneU = nullptr;
  TSysBitmap* PlaneV = nullptr;

  // The Y, U and V planes; nil for any other component.
  TSysBitmap* LockTexture(TFrameComponent Component) override;
  bool UnLockTexture(TFrameComponent Component, TSysBitmap* Bitmap) override;
  void Preload() override {}

protected:
  void Dispose() override;
};

// Copies the overlapping rows and columns of two planes; byte for byte when
// both have one byte per sample, else through a format conversion.
void CopyPlane(TSysBitmap* Dst, TSysBitmap* Src);
