#pragma once
// What the render thread asks of the renderer that draws a project's show
// into a bitmap: open the project for a viewport and a render size, and
// render the picture of one time (two for interlaced output). All calls come
// from the main thread, which owns the GPU device.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/geometry/FloatTypes.h"

class TIniFile;
class TKIVEffectManager;
class TSysBitmap;

struct TFrameRendererOptions {
  bool Interlaced = false;
  bool MotionBlur = false;
  bool SwapFields = false;
  bool CorrectRGB = false;
  // Pixels as Y in red, Cb in green, Cr in blue (limited range).
  bool YUVOutput = true;
};

class TFrameRenderer : public TRefObject {
public:
  // Opens the project of Ini (not owned; it outlives the renderer's use)
  // for drawing Viewport of a RenderSize picture; false when it cannot.
  virtual bool OpenProject(const TFloatRect& Viewport, TIniFile* Ini, bool Fill, const TSize& RenderSize) = 0;
  // (Re)initialises the device for the render size.
  virtual void Init() = 0;
  // Draws the show at T1 (and the second field at T2) into Bitmap; false
  // when drawing failed. Never raises.
  [[nodiscard]] virtual bool Render(double T1, double T2, TSysBitmap* Bitmap) = 0;
  // The show's effect manager, nil before OpenProject.
  virtual TKIVEffectManager* GetEffectManager() { return nullptr; }
};

// Makes the project renderer; filled by the show engine's renderer, replaced
// by tests. Nil: the render thread cannot open a project.
extern TFrameRenderer* (*AllocFrameRenderer)(const TFrameRendererOptions& Options);
