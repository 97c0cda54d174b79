/*
 * Checks two decisions taken from a TDirectFrameState: whether a frame may skip the GPU, with the
 * reason when it may not, and whether the slide's background need not be drawn. A default-made
 * state stands for one plain clip over the whole output, and the tables change it through small
 * Set functions before asking for the decision. The two answers differ on purpose: an overlay,
 * frame blending or deinterlacing rules out the direct road but still leaves the background
 * hidden.
 */
#include "media/render/DirectFrame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each condition that keeps a frame on the GPU, set alone on an otherwise
// plain frame.
TEST(DirectFrameDecision, EachConditionAloneKeepsTheFrameOnTheGPU) {
  // The untouched state has to pass first, or a case below could be refused because of a default
  // and not because of the field it sets.
  EXPECT_EQ(DirectFrameRefusal(TDirectFrameState{}), dfr_None) << "one plain clip over the whole output";
  struct TCase {
    const char* Name;
    std::function<void(TDirectFrameState&)> Set;
    TDirectRefusal Want;
  } const Cases[] = {
      {"a second slide", [](auto& S) { S.VisibleSlides = 2; }, dfr_Slides},
      {"nothing visible", [](auto& S) { S.VisibleSlides = 0; }, dfr_Slides},
      {"a second object", [](auto& S) { S.VisibleObjects = 2; }, dfr_Objects},
      {"a picture, not a clip", [](auto& S) { S.IsVideo = false; }, dfr_NotVideo},
      {"opacity 99", [](auto& S) { S.Opacity = 99; }, dfr_Opacity},
      {"a colour grade", [](auto& S) { S.Graded = true; }, dfr_Graded},
      {"a crop or border", [](auto& S) { S.Cropped = true; }, dfr_Cropped},
      {"bars, pan or zoom", [](auto& S) { S.CoversOutput = false; }, dfr_NotCovering},
      {"a logo, text or hider", [](auto& S) { S.OverlayVisible = true; }, dfr_Overlay},
      {"a transition", [](auto& S) { S.InTransition = true; }, dfr_Transition},
      {"motion blur", [](auto& S) { S.MotionBlurFrames = 4; }, dfr_MotionBlur},
      {"unsharp masking", [](auto& S) { S.Sharpened = true; }, dfr_Sharpened},
      {"interlaced output", [](auto& S) { S.Interlaced = true; }, dfr_Interlaced},
      {"frame blending", [](auto& S) { S.FrameBlend = true; }, dfr_FrameBlend},
      {"deinterlacing", [](auto& S) { S.Deinterlaced = true; }, dfr_Deinterlaced},
      {"an odd angle", [](auto& S) { S.Rotation = 45; }, dfr_Rotation},
      {"an odd angle back", [](auto& S) { S.Rotation = -100; }, dfr_Rotation},
  };
  for (const TCase& C : Cases) {
    // A new state for each case keeps one case's setting from leaking into the next.
    TDirectFrameState S;
    C.Set(S);
    EXPECT_EQ(DirectFrameRefusal(S), C.Want) << C.Name;
  }
  // Quarter turns (the direct road turns the planes), whole turns and one
  // sub-frame of motion blur still serve.
  for (int32_t R : {90, 180, 270, -90, 360, -360, 720}) {
    TDirectFrameState S;
    // Negative angles and more than one turn are included, so the angle need not be normalized
    // beforehand: -90 and 720 serve, while 45 and -100 above are refused.
    S.Rotation = R;
    EXPECT_EQ(DirectFrameRefusal(S), dfr_None) << R;
  }
  TDirectFrameState One;
  // One sub-frame is the same as no blur, whereas the table's 4 is refused.
  One.MotionBlurFrames = 1;
  EXPECT_EQ(DirectFrameRefusal(One), dfr_None);
}

// The drawn road leaves out the slide's background only while the one clip
// covers the output opaquely and each draw is a single plain pass.
TEST(DirectFrameDecision, TheBackgroundIsLeftOutOnlyUnderAnOpaqueCoveringClip) {
  // Here too the plain state is the baseline, so each false in the table comes from what its Set
  // changes.
  EXPECT_TRUE(VideoHidesBackground(TDirectFrameState{}));
  struct TCase {
    const char* Name;
    std::function<void(TDirectFrameState&)> Set;
    bool Hides;
  } const Cases[] = {
      {"a logo, text or hider", [](auto& S) { S.OverlayVisible = true; }, true},
      {"frame blending", [](auto& S) { S.FrameBlend = true; }, true},
      {"deinterlacing", [](auto& S) { S.Deinterlaced = true; }, true},
      {"a quarter turn", [](auto& S) { S.Rotation = 90; }, true},
      {"a second slide", [](auto& S) { S.VisibleSlides = 2; }, false},
      {"a second object", [](auto& S) { S.VisibleObjects = 2; }, false},
      {"a picture, not a clip", [](auto& S) { S.IsVideo = false; }, false},
      {"opacity 99", [](auto& S) { S.Opacity = 99; }, false},
      {"a grade, key or blur", [](auto& S) { S.Graded = true; }, false},
      {"a crop or border", [](auto& S) { S.Cropped = true; }, false},
      {"bars, pan or zoom", [](auto& S) { S.CoversOutput = false; }, false},
      {"a transition", [](auto& S) { S.InTransition = true; }, false},
      {"motion blur", [](auto& S) { S.MotionBlurFrames = 4; }, false},
      {"unsharp masking", [](auto& S) { S.Sharpened = true; }, false},
      {"interlaced output", [](auto& S) { S.Interlaced = true; }, false},
      // Conditions the refusal names after the overlay still count.
      {"a logo in a transition", [](auto& S) { S.OverlayVisible = S.InTransition = true; }, false},
      {"a logo with motion blur", [](auto& S) { S.OverlayVisible = true; S.MotionBlurFrames = 2; }, false},
      {"a logo, sharpened", [](auto& S) { S.OverlayVisible = S.Sharpened = true; }, false},
      {"a logo, interlaced", [](auto& S) { S.OverlayVisible = S.Interlaced = true; }, false},
  };
  for (const TCase& C : Cases) {
    TDirectFrameState S;
    C.Set(S);
    // The answer cannot be read off the first refusal reason alone. With a logo in a transition,
    // the overlay by itself would give true, but the transition shows the background and the
    // result must be false.
    EXPECT_EQ(VideoHidesBackground(S), C.Hides) << C.Name;
  }
}

}  // namespace
