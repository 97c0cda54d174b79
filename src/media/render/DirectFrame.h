#pragma once
// Whether a frame of the show can skip the GPU: a frame that is exactly one
// video picture drawn unchanged over the whole output is the decoded picture
// scaled, which the encoder can take straight from the decoder (swscale into
// the render pool's slot) instead of a draw and a readback. The renderer
// gathers the show's state at the frame's time; the decision is made per
// frame, so a project with a logo or a transition uses the GPU on exactly
// those frames.

#include <cstdint>

// The show's state at one frame time, as the direct road sees it.
struct TDirectFrameState {
  int32_t VisibleSlides = 1;   // slides drawn at that time (two during a transition)
  int32_t VisibleObjects = 1;  // objects drawn on the slide, background included
  bool IsVideo = true;         // the one object is a video clip
  double Opacity = 100;        // percent; a picture with alpha counts as below 100
  bool Graded = false;         // a colour grade, colour filter, key, blur or adjustment
  bool Cropped = false;        // a crop or a border
  bool CoversOutput = true;    // the picture fills the output to within a pixel (no bars, pan, zoom or move)
  bool OverlayVisible = false;  // logo, overlay text or pictures, hider bars
  bool InTransition = false;
  int32_t MotionBlurFrames = 0;  // sub-frames; 0 or 1 is none
  bool Sharpened = false;        // unsharp masking of the output
  bool Interlaced = false;       // the output draws two fields
  bool FrameBlend = false;       // the clip blends two decoded frames
  bool Deinterlaced = false;     // the clip's pictures are shown field by field (drawn, or made whole on the CPU)
  int32_t Rotation = 0;          // the clip's display rotation in degrees
};

enum TDirectRefusal : uint8_t {
  dfr_None,  // the direct road serves
  dfr_Slides,
  dfr_Objects,
  dfr_NotVideo,
  dfr_Opacity,
  dfr_Graded,
  dfr_Cropped,
  dfr_NotCovering,
  dfr_Overlay,
  dfr_Transition,
  dfr_MotionBlur,
  dfr_Sharpened,
  dfr_Interlaced,
  dfr_FrameBlend,
  dfr_Deinterlaced,
  dfr_Rotation,
};

// The first condition that keeps the frame on the GPU, dfr_None when none
// does. A picture turned by quarter turns serves (the direct road turns its
// planes after scaling); any other angle is drawn.
TDirectRefusal DirectFrameRefusal(const TDirectFrameState& S);

// Whether a frame drawn on the GPU may leave out its slide's background: the
// one clip is opaque, unfiltered, uncropped and fills the whole output, so
// no background pixel would show. Logos, overlays and the clip's own turn,
// deinterlacing or frame blending keep the clip opaque and whole; a
// transition, motion blur, sharpening or a second field draw otherwise.
bool VideoHidesBackground(const TDirectFrameState& S);
