#pragma once
// A drawing target (a window, a form or an offscreen target) and the
// renderers bound to it.
//
// Handle is the platform window handle: the window's index in the platform's
// window list. Disposing a device frees its listeners (the scene screen learns
// of the loss that way) and detaches, without freeing, its renderers.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/RefObject.h"
#include "gpu/Forward.h"

class TDrawDevice : public TRefObject {
public:
  explicit TDrawDevice(uint32_t Handle);

  TList* Renderers = nullptr;  // T3DRenderer, creation order, not owned
  bool AbsoluteCoords = false;
  TRect Bounds;
  TPoint Origin;
  uint32_t Handle = 0;
  TList* Listeners = nullptr;  // owned: released with the device

  // (Origin, Origin + size of Bounds).
  TRect GetAbsoluteRect() const;
  TSize GetSize() const;
  // Stores the three and re-initialises every renderer unless nothing
  // changed (two empty rectangles count as equal).
  virtual void SetParams(const TRect& NewBounds, const TPoint& NewOrigin, bool NewAbsoluteCoords);
  virtual bool IsActive() { return true; }

protected:
  void Dispose() override;
};

// Equal rectangles, or both empty.
bool SameDeviceBounds(const TRect& A, const TRect& B);

// The base of offscreen devices.
class TRendererDevice : public TDrawDevice {
public:
  using TDrawDevice::TDrawDevice;
  virtual void SetSize(int32_t Width, int32_t Height) = 0;
};
