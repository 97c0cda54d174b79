#pragma once
// The keys a video clip object reads from its property node, with their
// defaults, as one record. The source and its timing are not among them:
// the clip's frame source reads those from the object's INI object (or from
// the project clip it names).

#include <cstdint>

#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "media/clips/VideoClipLayout.h"
#include "slideshow/imagery/BorderGenerator.h"
#include "slideshow/scene/KivImage.h"  // NOIMAGEINDEX

class TKivObjectProps;

struct TVideoClipKeys {
  String ClipGUID;
  bool Reverse = false;
  bool Antialiased = true;
  TDeinterlaceType DeinterlaceType = tdt_Auto;
  bool ChromaEnable = false;
  // The chroma key as stored: "Chromakey" holds the older Y, U, V form
  // (KeyIsYUV), "Chromakey2" red, green and blue, each 0..1.
  T3DPoint ChromaKey;
  bool KeyIsYUV = false;
  float ChromaDelta = 0;
  int32_t ImageIndex = NOIMAGEINDEX;
  bool AutoRotate = false;
  int32_t RotateAngle = 0;
  // The switches, width, colour, crop rectangle (as entered, before any
  // turn) and aspect; text, zoom and offset stay at their defaults.
  TBorderParams Border;
  bool DoStabilize = false;

  void Read(const TKivObjectProps* Props);
};
