/*
 * Links slide containers to the device wrapper that renders them. Init makes an offscreen device
 * and hands it to the wrapper, NeedInit tells a caller when that is due, and Draw loads one moment
 * into the root item and passes it on. Rect and ScreenState change only once set-up has succeeded,
 * so they describe the last target that worked; until then Draw returns false.
 */
#include "slideshow/engine/DrawProxy.h"

#include <utility>

#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "slideshow/engine/RootItem.h"

TDrawProxy* Alloc3DProxy() { return new TDrawProxy(new T3DWrapper); }

TAllocProxyFunc ALLOCPROXY = Alloc3DProxy;

TDrawProxy::TDrawProxy(TDeviceWrapper* AWrapper) : Wrapper(AWrapper), RootItem(new TRootItem(true)) {}

// The wrapper goes before Device because UpdateDevice gave it that device to work on.
void TDrawProxy::Dispose() {
  TRefObject::Free(std::exchange(RootItem, nullptr));
  TRefObject::Free(std::exchange(Wrapper, nullptr));
  TRefObject::Free(std::exchange(Device, nullptr));
  TRefObject::Dispose();
}

bool TDrawProxy::DrawerInited() const { return Wrapper && Wrapper->Drawer && Wrapper->Drawer->GetInited(); }

bool TDrawProxy::NeedInit(const TRect& ARect) {
  if (!DrawerInited()) return true;
  if (ARect == Rect) return false;
  return !IsRectEmpty(ARect) || IsRectEmpty(Rect);
}

bool TDrawProxy::Init(const TRect& ARect, const TScreenState& State) {
  if (IsRectEmpty(ARect) || !Wrapper) return false;
  T3DEngine* E = _3DEngine();
  if (!E) return false;
  // The new device is handed over before the old one goes, so the wrapper's
  // screen never points at a released device.
  TDrawDevice* New = E->AllocOffscreenDevice(RectWidth(ARect), RectHeight(ARect));
  if (!New) return false;
  TDrawDevice* Old = std::exchange(Device, New);
  Wrapper->UpdateDevice(Device);
  TRefObject::Free(Old);
  // On this failure the new device stays in place but Rect keeps its old value; NeedInit still
  // asks for set-up because the compositor is not ready.
  if (!DrawerInited()) return false;
  Rect = ARect;
  ScreenState = State;
  Wrapper->ScreenState = State;
  return true;
}

bool TDrawProxy::Draw(TDrawContainer* const* Containers, int32_t Count, TDrawItem* Overlay) {
  if (!DrawerInited()) return false;
  const bool Ok = RootItem->SetParams(Containers, Count, Overlay, false);
  RootItem->ScreenState = ScreenState;
  if (!Ok) return false;
  return Wrapper->Draw(RootItem);
}
