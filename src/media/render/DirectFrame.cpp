/*
 * Tests a frame's state against an ordered list of conditions and names the first that fails.
 * VideoHidesBackground builds on that answer, tolerating the refusals that leave the clip opaque
 * and whole.
 */
#include "media/render/DirectFrame.h"

TDirectRefusal DirectFrameRefusal(const TDirectFrameState& S) {
  if (S.VisibleSlides != 1) return dfr_Slides;
  if (S.VisibleObjects != 1) return dfr_Objects;
  if (!S.IsVideo) return dfr_NotVideo;
  if (S.Opacity < 100) return dfr_Opacity;
  if (S.Graded) return dfr_Graded;
  if (S.Cropped) return dfr_Cropped;
  if (!S.CoversOutput) return dfr_NotCovering;
  if (S.OverlayVisible) return dfr_Overlay;
  if (S.InTransition) return dfr_Transition;
  if (S.MotionBlurFrames > 1) return dfr_MotionBlur;
  if (S.Sharpened) return dfr_Sharpened;
  if (S.Interlaced) return dfr_Interlaced;
  if (S.FrameBlend) return dfr_FrameBlend;
  if (S.Deinterlaced) return dfr_Deinterlaced;
  // The remainder is 0 for -90 and 450 too, so only angles such as 45 are refused.
  if (S.Rotation % 90 != 0) return dfr_Rotation;
  return dfr_None;
}

bool VideoHidesBackground(const TDirectFrameState& S) {
  switch (DirectFrameRefusal(S)) {
    case dfr_None:
    case dfr_Overlay:
    case dfr_FrameBlend:
    case dfr_Deinterlaced:
    case dfr_Rotation:
      break;
    default:
      return false;
  }
  // The refusal names only the first condition: the ones after it must hold too.
  return !S.InTransition && S.MotionBlurFrames <= 1 && !S.Sharpened && !S.Interlaced;
}
