/*
 * Holds the place and size of a drawing target, calls ReInit on the bound renderers when SetParams
 * brings a real change, and cuts the ties to listeners and renderers on disposal.
 */
#include "gpu/DrawDevice.h"

#include "gpu/Renderer3D.h"

TDrawDevice::TDrawDevice(uint32_t AHandle) : Renderers(new TList), Handle(AHandle), Listeners(new TList) {}

void TDrawDevice::Dispose() {
  Listeners->FreeItems();
  TRefObject::Free(std::exchange(Listeners, nullptr));
  // Renderers can outlive the device; with Device nil their own Dispose does not reach for the
  // freed list.
  for (int32_t I = 0; I < Renderers->GetCount(); ++I) static_cast<T3DRenderer*>(Renderers->GetItems(I))->Device = nullptr;
  TRefObject::Free(std::exchange(Renderers, nullptr));
  TRefObject::Dispose();
}

TRect TDrawDevice::GetAbsoluteRect() const {
  const TSize S = GetSize();
  return Rect(Origin.X, Origin.Y, Origin.X + S.cx, Origin.Y + S.cy);
}

TSize TDrawDevice::GetSize() const { return {Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top}; }

bool SameDeviceBounds(const TRect& A, const TRect& B) { return A == B || (IsRectEmpty(A) && IsRectEmpty(B)); }

void TDrawDevice::SetParams(const TRect& NewBounds, const TPoint& NewOrigin, bool NewAbsoluteCoords) {
  if (SameDeviceBounds(NewBounds, Bounds) && NewOrigin.X == Origin.X && NewOrigin.Y == Origin.Y &&
      NewAbsoluteCoords == AbsoluteCoords)
    return;
  // ReInit takes no arguments, so the new values must be stored before the loop.
  Bounds = NewBounds;
  Origin = NewOrigin;
  AbsoluteCoords = NewAbsoluteCoords;
  for (int32_t I = 0; I < Renderers->GetCount(); ++I) static_cast<T3DRenderer*>(Renderers->GetItems(I))->ReInit();
}
