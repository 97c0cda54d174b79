#pragma once
// The window list of the platform layer.
//
// Every platform window, shown or hidden, has a TViewWrapper record in one
// process-wide list; its index there is the window's handle, by which the GPU
// layer finds what to render into. Records are only appended, so a handle
// stays valid and is never reused. A hidden window (offscreen GPU devices) has
// no native window and renders into textures only.

#include <cstdint>

#include "base/RefObject.h"

class TViewWrapper : public TRefObject {
public:
  int32_t Index = -1;              // the window's handle
  void* NativeWindow = nullptr;    // the platform window; nil for hidden ones
  double ScaleX = 1, ScaleY = 1;   // backing scale factors of the view
  // Set by Quit: a closing modal form passes the close on to its owner.
  bool RecursiveClose = false;

  double GetScaleX() const { return ScaleX; }
  double GetScaleY() const { return ScaleY; }
};

// Appends a new record (kept for the process's life) and answers it.
TViewWrapper* AddViewWrapper(void* NativeWindow);
// The record of a handle; nil for a handle that names no window.
TViewWrapper* GetViewWrapper(int64_t Handle);
int32_t GetViewWrapperCount();
// The horizontal scale of the first record with a native window, 1 without
// one (one pass under the list's lock).
double FirstNativeWindowScaleX();
