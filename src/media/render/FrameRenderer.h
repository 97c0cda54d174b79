#pragma once
// What the render thread asks of the renderer that draws a project's show
// into a bitmap: open the project for a viewport and a render size, and
// render the picture of one time (two for interlaced output). All calls come
// from the main thread, which owns the GPU device.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/VideoColorSpace.h"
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
  // Draws the show at T1 and fills Planes with the picture as planar 4:2:0
  // Y'CbCr coded by Coding: the Y plane of the render size W x H, then the Cb
  // and the Cr plane of (W + 1) / 2 x (H + 1) / 2, rows tightly packed
  // (`Planes420Bytes` of the render size; each chroma sample from its 2 x 2
  // block's left column). The conversion runs on the GPU and the planes come
  // back through a pixel buffer object, with no copy per frame on the CPU
  // beyond the one into Planes. False when drawing failed or the renderer
  // cannot give planes (interlaced or blurred output: Render serves those).
  // Never raises.
  [[nodiscard]] virtual bool RenderPlanes(double, uint8_t*, const TVideoYUVCoding&) { return false; }
  // RenderPlanes in two steps, so that the next frame is drawn while this
  // one's planes come back: QueuePlanes draws the show at T and starts the
  // transfer (answers its number, -1 when drawing failed or the renderer
  // cannot queue: RenderPlanes serves), TakePlanes waits for that transfer
  // and fills Planes (nil: drops it). Up to MaxPlanesInFlight() reads may be
  // queued; each is taken once, in the order queued (a frame whose picture
  // did not change may be answered as a repeat of the read before it, whose
  // planes it gives again). Never raise.
  [[nodiscard]] virtual int32_t QueuePlanes(double, const TVideoYUVCoding&) { return -1; }
  [[nodiscard]] virtual bool TakePlanes(int32_t, uint8_t*) { return false; }
  virtual int32_t MaxPlanesInFlight() const { return 0; }
  // The direct road: when the show's frame at T is exactly one clip's
  // decoded picture drawn unchanged over the whole output, scales that
  // picture into Planes (RenderPlanes' layout and coding, limited range)
  // without drawing, and answers true. False, nothing written, when the frame
  // needs drawing (RenderPlanes then serves it). Never raises.
  [[nodiscard]] virtual bool RenderDirect(double, uint8_t*, const TVideoYUVCoding&) { return false; }
  // The direct road under overlays: when the frame at T is such a clip's
  // picture with only overlays (a logo, pictures, boxes) drawn above it,
  // scales the picture into Planes as RenderDirect does, draws the overlays
  // alone on the GPU and blends the rectangle they cover into the planes on
  // the CPU; true then. False for any other frame, or when the overlays
  // could not be drawn (the planes may hold the picture then: the drawing
  // road serves the frame). Never raises.
  [[nodiscard]] virtual bool RenderOverlaid(double, uint8_t*, const TVideoYUVCoding&) { return false; }
  // Whether RenderPlanes can serve the options the renderer was made with.
  virtual bool CanRenderPlanes() const { return false; }
  // The show's effect manager, nil before OpenProject.
  virtual TKIVEffectManager* GetEffectManager() { return nullptr; }
};

// Makes the project renderer; filled by the show engine's renderer, replaced
// by tests. Nil: the render thread cannot open a project.
extern TFrameRenderer* (*AllocFrameRenderer)(const TFrameRendererOptions& Options);
