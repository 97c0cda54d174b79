#pragma once
// A covering video frame whose drawing is left to the planar output pass.
//
// While an output wrapper composes a frame for a planar 4:2:0 read, it may
// offer the video frames a TDeferredVideo (through their factory): a plain,
// opaque frame that covers the whole target, coded with the output's matrix,
// then hands over its planes and where each target pixel samples them
// instead of being drawn. What lies above the clip is drawn into a
// transparent target, and the planar pass decodes, blends and codes each
// output byte straight from the planes: the frame's full-frame pass is gone.
// Main (drawing) thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/VideoColorSpace.h"

class TCustomTexture;

struct TDeferredVideo {
  // Set by the wrapper before a draw: whether a frame may be taken, the
  // output's matrix (a frame of another matrix is drawn) and the target's
  // size (a frame that does not cover it all is drawn).
  bool Wanted = false;
  TVideoMatrix OutputMatrix = vm_BT709;
  TSize Target{0, 0};

  // Set by the frame that was taken.
  bool Taken = false;
  TCustomTexture* Planes[3] = {};  // Y, Cb, Cr; one reference each while taken
  // The planes' own coding, as the video programs get it: the chroma
  // coefficients and the luma scale and offset (VideoCoefficients,
  // LumaConstant).
  float Coefficients[4] = {};
  float Luma[2] = {};
  // The planes' coordinates (normalised to the Y plane's texture) at target
  // point (x, y), x right and y down from the target's top left:
  // (Map[0] x + Map[1] y + Map[2], Map[3] x + Map[4] y + Map[5]).
  float Map[6] = {};

  // Takes the planes (adds a reference to each) and marks the record taken.
  void Take(TCustomTexture* Y, TCustomTexture* Cb, TCustomTexture* Cr);
  // Lets the planes go; nothing taken.
  void Release();
};

struct TDrawCapture;

// The map from target points to the planes' coordinates of a draw recorded
// over the whole of a Target-sized target; false when the recorded draw does
// not cover it or does not map it by one affine map (a frame that must be
// drawn).
[[nodiscard]] bool CoveringMap(const TDrawCapture& Capture, const TSize& Target, float Map[6]);
