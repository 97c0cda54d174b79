/*
 * Tests how a property node turns its keyframes into values at a given time. Object text is loaded
 * into a node, the time is set, and the results are read from Values, from the Groups cursors or
 * from child nodes. Each group of fields runs over only the keyframes that carry it and
 * interpolates between the two around the time, linearly unless smoothing or a zoom change bends
 * the path. Values keeps the state of the last time set, so a direct read belongs to the SetTime
 * or At call before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AnimationTestUtil.h"
#include "graphics/geometry/Splines.h"

namespace {

TEST(Evaluation, LinearWithClampingBothWays) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=0\n", "    Time=1000\n    Opacity=100\n"}));
  // The times jump back and forth on purpose, so the cursor has to move both ways. Before the
  // first keyframe and after the last, the nearest one's value holds: -100 gives 0 and 5000 gives
  // 100.
  const std::pair<double, float> Cases[] = {{250, 25}, {-100, 0}, {5000, 100}, {999, 99.9f}, {0, 0},
                                            {1000, 100}, {500, 50}, {100, 10}};
  for (const auto& [T, V] : Cases) EXPECT_FLOAT_EQ(S.At(T, af_Opacity), V) << T;
  // Fields of groups no keyframe sets keep their defaults... here every
  // group is carried (no "grps"), so they are the keyframes' defaults.
  EXPECT_EQ(S.Root->Values[4], 100);
  EXPECT_EQ(S.Root->Values[14], 100);
  EXPECT_EQ(S.Root->Values[af_PosX], 0);
}

TEST(Evaluation, KeyFramesWithoutTheGroupAreSteppedOver) {
  // grps=5 includes the group of field 4 and grps=1 does not, so the 900 at 1000 must be ignored.
  // The run goes straight from 100 at 0 to 300 at 2000, which gives 200 at 1000 and 250 at 1500.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    ScaleX=100\n    grps=5\n", "    Time=1000\n    ScaleX=900\n    grps=1\n",
                                    "    Time=2000\n    ScaleX=300\n    grps=5\n"}));
  EXPECT_FLOAT_EQ(S.At(1000, 4), 200);
  EXPECT_FLOAT_EQ(S.At(1500, 4), 250);
  EXPECT_FLOAT_EQ(S.At(500, 4), 150);
  EXPECT_FLOAT_EQ(S.At(3000, 4), 300);
  EXPECT_FLOAT_EQ(S.At(-5, 4), 100);
}

TEST(Evaluation, GroupsNoKeyFrameCarriesKeepDefaults) {
  // Zoom=300 is written in the text, but grps=1 does not carry its group, so it must not show in
  // the values.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=5\n    Zoom=300\n    grps=1\n",
                                    "    Time=1000\n    Opacity=6\n    grps=1\n"}));
  S.Root->SetTime(500);
  EXPECT_FLOAT_EQ(S.Root->Values[0], 5.5f);
  // Pairs of field index and expected default.
  const int32_t Defaults[][2] = {{4, 100}, {5, 100}, {14, 100}, {1, 0}, {6, 0}, {11, 0}, {16, 0}};
  for (const auto& D : Defaults) EXPECT_EQ(S.Root->Values[D[0]], D[1]) << D[0];
}

TEST(Evaluation, SingleKeyFrameHoldsItsValues) {
  TTestSlide S(ObjectWith("Image", {"    Time=1000\n    Opacity=40\n    Position=3,4\n"}));
  // The times lie before, at and after the only keyframe, and 9000 is even past the slide's 4000.
  for (double T : {0.0, 999.0, 1000.0, 3000.0, 9000.0}) {
    S.Root->SetTime(T);
    EXPECT_EQ(S.Root->Values[0], 40) << T;
    EXPECT_EQ(S.Root->Values[af_PosY], 4) << T;
  }
}

TEST(Evaluation, SmoothPositionFollowsBezierWithSixthTangents) {
  const std::string Linear = ObjectWith("Image", {"    Time=0\n    Position=0,0\n", "    Time=1000\n    Position=90,30\n",
                                                  "    Time=2000\n    Position=100,0\n"});
  TTestSlide S(Linear);
  EXPECT_FLOAT_EQ(S.At(250, af_PosX), 22.5f);

  const std::string Smooth = ObjectWith(
      "Image", {"    Time=0\n    Position=0,0\n  object S:Mod\n    dst=Pos.\n    fn=smooth\n    Smooth=100\n  end\n",
                "    Time=1000\n    Position=90,30\n  object S:Mod\n    dst=Pos.\n    fn=smooth\n    Smooth=100\n  end\n",
                "    Time=2000\n    Position=100,0\n"});
  TTestSlide B(Smooth);
  // Smooth=100 in the text is a percentage and loads as 1.0; a keyframe without the Mod object
  // gets 0.
  EXPECT_EQ(B.Kf(0)->Smooth, 1.0f);
  EXPECT_EQ(B.Kf(2)->Smooth, 0.0f);
  // Between keyframes 0 and 1: p = a (no earlier one), n = the third.
  const double A = 0, Bv = 90, P = 0, N = 100;
  // Each control point lies a sixth of the distance between its keyframe's neighbours away from
  // it. In numbers, C1 = 90 / 6 = 15 and C2 = 90 - 100 / 6, about 73.33. A cubic Bezier through
  // these gives about 18.05 at 250, where the linear path gives 22.5.
  const double C1 = A + 1 * (Bv - P) / 6, C2 = Bv - 1 * (N - A) / 6;
  EXPECT_FLOAT_EQ(B.At(250, af_PosX), float(CubicSplineOpt(0, float(C1), float(C2), 90, 0.25)));
  EXPECT_FLOAT_EQ(B.At(1000, af_PosX), 90);
  // The Y member is smoothed as well.
  EXPECT_FLOAT_EQ(B.At(500, af_PosY), float(CubicSplineOpt(0, 5, float(30 - 0.0 / 6), 30, 0.5)));
}

TEST(Evaluation, FramingPanFollowsZoom) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Zoom=100\n    OffsX=10\n", "    Time=1000\n    Zoom=200\n    OffsX=20\n"}));
  EXPECT_FLOAT_EQ(S.At(500, af_FrameS), 150);
  // While the zoom goes from 100 to 200 the pan is not halfway at half time: it is already 20, not
  // 15.
  EXPECT_FLOAT_EQ(S.Root->Values[af_FrameX], 20);
  // Without a zoom change the pan is linear.
  TTestSlide L(ObjectWith("Image", {"    Time=0\n    Zoom=150\n    OffsY=10\n", "    Time=1000\n    Zoom=150\n    OffsY=20\n"}));
  EXPECT_FLOAT_EQ(L.At(500, af_FrameY), 15);
}

TEST(Evaluation, CoincidentKeyFramesJump) {
  // Two keyframes share the time 1000. Up to it the value heads for the first one's 50, so 999
  // gives 49.95; from exactly 1000 on the later one's 100 counts.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=0\n", "    Time=1000\n    Opacity=50\n",
                                    "    Time=1000\n    Opacity=100\n", "    Time=2000\n    Opacity=0\n"}));
  EXPECT_FLOAT_EQ(S.At(999, 0), 49.95f);
  EXPECT_FLOAT_EQ(S.At(1000, 0), 100);
  EXPECT_FLOAT_EQ(S.At(1500, 0), 50);
  EXPECT_FLOAT_EQ(S.At(999, 0), 49.95f);  // and back again
  EXPECT_FLOAT_EQ(S.At(1999, 0), 0.1f);
}

TEST(Evaluation, CursorAfterLastRunsTailFraction) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n", "    Time=1000\n"}), {3000, 0, 0});
  S.Root->SetTime(2000);
  // After the last keyframe the cursor runs on to the slide's end: (2000 - 1000) / (3000 - 1000) =
  // 0.5.
  EXPECT_DOUBLE_EQ(S.Root->Groups[0].Frac, 0.5);
  EXPECT_EQ(S.Root->Groups[0].FromKf, 1);
  S.Root->SetTime(500);
  EXPECT_DOUBLE_EQ(S.Root->Groups[0].Frac, 0.5);
  EXPECT_EQ(S.Root->Groups[0].ToKf, 1);
}

TEST(Evaluation, SlideTimesScaleKeyFrames) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=0\n", "    Time=1000\n    Opacity=100\n"},
                          "  object Child:Image\n    GUID={C}\n    object KeyPoint1:KeyPoint\n      Time=300\n    end\n  end\n"));
  // With 0 as the second argument the keyframes keep their times although the slide gets longer.
  // With 2 in the next call they double, 1000 to 2000, and so does the child's keyframe, 300 to
  // 600.
  S.Root->SetSlideTimes({8000, 0, 0}, 0, true);
  EXPECT_EQ(S.Kf(1)->Time, 1000);
  S.Root->SetSlideTimes({8000, 0, 0}, 2, true);
  EXPECT_EQ(S.Kf(1)->Time, 2000);
  EXPECT_EQ(S.Root->Children.GetItem(0)->KeyFrames.GetItem(0)->Time, 600);
  EXPECT_FLOAT_EQ(S.At(1000, 0), 50);
  EXPECT_EQ(S.Root->GetVisDelta(0), 0);
  // Writing the times back normalises the factor.
  S.Root->WriteTimes(true, true);
  EXPECT_EQ(S.Root->TimeFactor, 1.0);
  // The scaled time is now in the INI text itself, so a factor other than 1 would scale it a
  // second time.
  EXPECT_EQ(Value(S.Kf(1)->Ini, u"Time"), "2000");
}

TEST(Evaluation, RecursiveSetTimeReachesChildren) {
  TTestSlide S("object Root:Frame\n  object C:Image\n    GUID={C}\n"
               "    object KeyPoint1:KeyPoint\n      Time=0\n      Opacity=0\n    end\n"
               "    object KeyPoint2:KeyPoint\n      Time=1000\n      Opacity=100\n    end\n  end\nend\n");
  S.Root->SetTime(300, true);
  EXPECT_FLOAT_EQ(S.Root->Children.GetItem(0)->Values[0], 30);
  EXPECT_EQ(S.Root->Values[0], 100);  // no keyframes: defaults from loading
}

TEST(Evaluation, KeyFrameChangesRebuildCursors) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=0\n", "    Time=1000\n    Opacity=100\n"}));
  EXPECT_FLOAT_EQ(S.At(500, 0), 50);
  // A changed value shows at the next evaluation without a further call: half of 50 is 25.
  S.Kf(1)->SetValue(af_Opacity, 50);
  EXPECT_FLOAT_EQ(S.At(500, 0), 25);
  S.Kf(1)->SetTime(2000);
  // After the move to 2000, time 500 is a quarter of the way, so a quarter of 50 gives 12.5.
  S.Root->UpdateKeyFrames(true);
  EXPECT_FLOAT_EQ(S.At(500, 0), 12.5f);
  S.Kf(0)->SetGroups(2);
  EXPECT_FLOAT_EQ(S.At(500, 0), 50);  // only the second keyframe carries opacity now
}

}  // namespace
