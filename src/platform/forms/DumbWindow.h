#pragma once
// A hidden window for an offscreen GPU device: a window record without a
// native window. Its bounds are only stored; the record stays in the window
// list after the object goes.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TViewWrapper;

class TDumbWindow : public TRefObject {
public:
  TDumbWindow();

  TRect GetBoundsRect() const { return FBoundsRect; }
  void SetBoundsRect(const TRect& R) { FBoundsRect = R; }
  uint32_t GetHandle() const { return FHandle; }

private:
  TRect FBoundsRect;
  uint32_t FHandle = 0;
  TViewWrapper* FWrapper = nullptr;
};
