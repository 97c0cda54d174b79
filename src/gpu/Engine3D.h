#pragma once
// The process-wide GPU engine and the hooks a back end installs.
//
// T3DEngine answers device facts and makes offscreen devices, renderers and
// shaders. `_3DEngine` makes it on first use with ALLOCENGINE under one lock
// and keeps it for the process's life; without a back end it answers nil.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Forward.h"

class T3DEngine : public TRefObject {
public:
  // A new offscreen device of that size (new reference).
  virtual TRendererDevice* AllocOffscreenDevice(int32_t Width, int32_t Height) = 0;
  // The monitor that shows most of Rect; 0 when none does.
  virtual int32_t GetMonitorIndex(const TRect& Rect) = 0;
  // Device facts by name (names compare with case).
  virtual uint32_t GetInfoValue(const TByteString& Name, int32_t Monitor) = 0;
  virtual String GetInfoChar(const TByteString& Name, int32_t Monitor) = 0;
  virtual bool GetDisplayMode(TDisplayMode& Mode, int32_t Monitor) = 0;
  // A new renderer drawing into Device (new reference), nil when none.
  virtual T3DRenderer* CreateRenderer(TDrawDevice* Device, const TRendererParams& Params) = 0;
  // A new shader without source (new reference).
  virtual TDevShader* CreateDevShader(TSrcBlendFactor Blend, int32_t Param) = 0;
  virtual bool CanInit() { return true; }
  virtual TShaderAwaliability CanUseShader(int32_t Monitor) = 0;
  virtual bool HasLuminance(int32_t Monitor) = 0;
};

// Makes a new engine (new reference); nil until a back end installs one.
using TAllocEngine = T3DEngine* (*)();
extern TAllocEngine ALLOCENGINE;
// Whether forms draw through the GPU; answers false until a back end
// installs its own.
using TIs3DEnabled = bool (*)();
extern TIs3DEnabled IS3DENABLED;
// Text-to-text shader compiler; never installed here, so the scene screen
// skips it.
using TShaderCompiler = TByteString (*)(const TByteString& Source);
extern TShaderCompiler SHADERCOMPILER;

// The process-wide engine (not a new reference); nil without a back end.
// Made once under the engine lock, also when two threads ask at once; an
// exception of the allocator reaches the caller and the next call tries again.
T3DEngine* _3DEngine();
// Frees the engine (process end, and tests that swap back ends).
void Free3DEngine();
