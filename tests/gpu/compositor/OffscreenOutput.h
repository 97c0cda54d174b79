#pragma once
// An offscreen device with the output-frame wrapper reading every drawn frame
// back into a W x H BGRA bitmap, the scene covering the whole view: the
// output the renderer's tests draw into.

#include <cstdint>
#include <utility>

#include "base/RefObject.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

class TOffscreenOutput {
public:
  TRendererDevice* Device = nullptr;
  T3DWrapper* Wrapper = nullptr;
  TSysBitmap* Frame = nullptr;

  ~TOffscreenOutput() { CloseOutput(); }

  // False when the wrapper could not set itself up (Device and Wrapper are
  // kept for the caller's checks and freed by CloseOutput).
  bool OpenOutput(int32_t W, int32_t H, bool Interlace = false, bool Blur = false, bool Swap = false,
                  bool YUV = false, bool Correct = false) {
    CloseOutput();
    Device = _3DEngine()->AllocOffscreenDevice(W, H);
    Wrapper = new T3DWrapper;
    Wrapper->UpdateDevice(Device);
    Wrapper->Init({W, H}, Interlace, Blur, Swap, YUV, Correct);
    if (!Wrapper->Ready) return false;
    Wrapper->SetRenderMode(rm_Bitmap);
    Wrapper->ScreenState.ViewRect = {0, 0, W, H};
    Wrapper->ScreenState.SceneRect = {0, 0, float(W), float(H)};
    Wrapper->ScreenState.SceneSize = {float(W), float(H)};
    Frame = AllocSysBitmap(W, H, PF_BGRA8);
    Wrapper->Bitmap = Frame;
    return true;
  }

  void CloseOutput() {
    TRefObject::Free(std::exchange(Frame, nullptr));
    TRefObject::Free(std::exchange(Wrapper, nullptr));
    TRefObject::Free(std::exchange(Device, nullptr));
  }
};
