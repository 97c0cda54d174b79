/*
 * Checks slide timing, keyframe scaling, skipped time updates, camera geometry, largest visible
 * sizes and mouse clicks. The timing tests construct a TKivSlide and hand LoadNew its ini
 * sections, its index and the lengths of the two neighbouring effects, then read back the derived
 * times. The others go through TTestScene, where a test that depends on a moment calls At first,
 * because placement and sizes follow from the time set on the slide.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestUtil.h"
#include "slideshow/scene/KivAction.h"

namespace {

constexpr const char* ThreeSlides = "opt_slidescount=3\nopt_synchpos1=5000\nopt_synchpos2=9000\nopt_synchpos3=14000\n";

struct TTimesCase {
  // Zero-based, while the opt_synchpos keys count from 1: slide 1 begins at opt_synchpos1 = 5000
  // and the next one at opt_synchpos2 = 9000. Slide 0 begins at 0.
  int32_t Index;
  double Begin, NextBegin;
};

class SlideTimes : public testing::TestWithParam<TTimesCase> {};

TEST_P(SlideTimes, FromTheNumberedSynchPositions) {
  const TTimesCase& C = GetParam();
  auto Ini = IniFromText(std::string("[Slide]\n[Times]\n") + ThreeSlides);
  TRef<TKivSlide> S = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, C.Index, nullptr));
  // The last two arguments are the previous and next effect lengths. For index 1 the previous
  // effect ends at 5000 + 300 = 5300 and the slide at 9000 + 700 = 9700, so it lasts 4700 in full.
  S->LoadNew(nullptr, Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, C.Index, false, 300, 700);
  EXPECT_EQ(S->BeginTime, C.Begin);
  EXPECT_EQ(S->NextEffectBegin, C.NextBegin);
  EXPECT_EQ(S->GetTimes(kfo_SlideBegin), C.Begin);
  EXPECT_EQ(S->GetTimes(kfo_PrevEffectEnd), C.Begin + 300);
  EXPECT_EQ(S->GetTimes(kfo_NextEffectBegin), C.NextBegin);
  EXPECT_EQ(S->GetTimes(kfo_SlideEnd), C.NextBegin + 700);
  EXPECT_EQ(S->GetFullTime(), C.NextBegin - C.Begin + 700);
  EXPECT_EQ(S->Props->SlideTimes.SlideEndTime, int32_t(C.NextBegin - C.Begin + 700));
  EXPECT_EQ(S->Props->SlideTimes.PrevEffectEndTime, 300);
  EXPECT_EQ(S->Props->SlideTimes.NextEffectTime, 700);
}

// Index 3 is one past the last slide: it begins at the final position, 14000, and has zero length
// before the next effect. Index 4 and -1 match no position and fall back to 0.
INSTANTIATE_TEST_SUITE_P(Indices, SlideTimes,
                         testing::Values(TTimesCase{0, 0, 5000}, TTimesCase{1, 5000, 9000}, TTimesCase{2, 9000, 14000},
                                         TTimesCase{3, 14000, 14000}, TTimesCase{4, 0, 0},
                                         TTimesCase{-1, 0, 0}));

TEST(SlideTimes, MissingTimesGiveAZeroLengthSlide) {
  TRef<TKivSlide> S = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 2, nullptr));
  // With null sections both times stay 0, so the full time is just the next effect's 500.
  S->LoadNew(nullptr, nullptr, nullptr, false, 2, false, 0, 500);
  EXPECT_EQ(S->BeginTime, 0);
  EXPECT_EQ(S->NextEffectBegin, 0);
  EXPECT_EQ(S->GetFullTime(), 500);
}

// Keyframes of a scaled slide keep their place relative to the template
// times; a zero divisor disables scaling.
struct TScaleCase {
  const char* Keys;
  double SecondKfTime;
};

class SlideScaling : public testing::TestWithParam<TScaleCase> {};

TEST_P(SlideScaling, RescalesKeyframes) {
  const std::string Body = std::string("[Slide]\n") + GetParam().Keys +
                           "object Container:Root\nobject O:Frame\nW=1\nH=1\n"
                           "object KeyPoint1:KeyPoint\nTime=0\nend\nobject KeyPoint2:KeyPoint\nTime=1000\nend\n"
                           "end\nend\n[Times]\nopt_slidescount=1\nopt_synchpos1=4000\n";
  TTestFactory Factory;
  auto Ini = IniFromText(Body);
  TRef<TKivSlide> S = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
  S->LoadNew(nullptr, Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false, 0, 0);
  ASSERT_EQ(S->GetCount(), 1);
  EXPECT_EQ(S->GetItem(0)->Props->KeyFrames.GetItem(1)->Time, GetParam().SecondKfTime);
}

// Both effects are 0 long, so the slide lasts 4000. The second keyframe lands at 1000 x 4000 /
// 2000 = 2000 in mode 1 and 1000 x 4000 / 1000 = 4000 in mode 2; without a mode it stays at 1000.
INSTANTIATE_TEST_SUITE_P(Modes, SlideScaling,
                         testing::Values(TScaleCase{"", 1000}, TScaleCase{"ScaleMode=1\nScaleTimes=2000,0,0\n", 2000},
                                         TScaleCase{"ScaleMode=2\nScaleTimes=1000,0,0\n", 4000},
                                         TScaleCase{"ScaleMode=2\nScaleTimes=0,500,500\n", 1000}));

TEST(SlideTime, SameTimeTwiceDoesNothingUnlessChanged) {
  TTestScene S(Obj("O", "Frame", "W=10\nH=10\n", "Position=0,0\n"));
  S.At(100);
  S.Slide->DrawTo(nullptr);
  TTestObject* O = S.Test("O");
  // The baseline is taken after the first pass and draw, so only later updates count.
  const int32_t Sets = O->TimeSets;
  S.At(100);
  EXPECT_EQ(O->TimeSets, Sets);
  O->SetShadowDistance(7);  // a change makes the next SetTime run
  S.At(100);
  EXPECT_EQ(O->TimeSets, Sets + 1);
}

TEST(SlideGeometry, CameraAndParentFrame) {
  TTestScene S("", {320, 180});
  const T3DPoint C = S.Slide->GetCamera();
  EXPECT_EQ(C.X, 160);
  EXPECT_EQ(C.Y, 90);
  // The camera sits over the slide's centre, at a distance equal to the slide height.
  EXPECT_EQ(C.Z, -180);
  const T3DBasis B = S.Slide->GetParentCoord();
  EXPECT_EQ(B.Origin.X, 160);
  EXPECT_EQ(B.Origin.Y, 90);
  float X = 1, Y = 1;
  // Even at its centre the slide itself is no hit target.
  EXPECT_FALSE(S.Slide->SelfHitTest({160, 90}, X, Y));
}

TEST(VisibleSize, LargestSizeOverTheSlide) {
  // Grows from scale 50 to 100; the second object sits in the slide plane
  // without keyframes of its own beyond time 0.
  TTestScene S(
      "object G:Frame\nW=100\nH=50\n"
      "object KeyPoint1:KeyPoint\nTime=0\nScaleX=50\nScaleY=50\nend\n"
      "object KeyPoint2:KeyPoint\nTime=2000\nScaleX=100\nScaleY=100\nend\nend\n" +
          Obj("Near", "Frame", "W=100\nH=100\n", "ScaleX=50\nScaleY=50\nZPos=-100\n") +
          Obj("Flat", "Frame", "W=100\nH=100\n", "ScaleX=50\nScaleY=50\n"),
      {200, 200}, "opt_slidescount=1\nopt_synchpos1=4000\n");
  // Halfway between the keyframes G is at scale 75, so a size of 200 can only come from the scale
  // 100 reached at 2000.
  S.At(1000);
  TKivObject* G = S.Obj("G");
  // Placed into 200 x 200 the object is 200 x 100 at scale 100.
  EXPECT_NEAR(G->LargestWidth, 200, 0.01);
  EXPECT_NEAR(G->LargestHeight, 100, 0.01);
  EXPECT_NEAR(G->VisiblePixelSize.cx, 200, 0.01);
  EXPECT_NEAR(G->VisiblePixelSize.cy, 100, 0.01);
  EXPECT_NEAR(S.Obj("Flat")->VisiblePixelSize.cx, 100, 0.01);
  // Half the slide height towards the viewer: the depth factor is
  // 1 / (1 - z / D) with D = -sqrt(3) x slide height.
  const double F = 1 / (1 - (-100.0) / (-std::sqrt(3.0) * 200));
  // F is 1 / (1 - 100 / 346.4), about 1.406, so Near shows about 140.6 wide against Flat's 100.
  EXPECT_NEAR(S.Obj("Near")->VisiblePixelSize.cx, 100 * F, 0.01);
  EXPECT_GT(S.Obj("Near")->VisiblePixelSize.cx, S.Obj("Flat")->VisiblePixelSize.cx);
  // The time the owner asked for is restored.
  EXPECT_EQ(G->Props->Time, 1000);
  // Finding the largest size must leave the interpolated scale at its value for time 1000.
  EXPECT_NEAR(G->GetScaleX(), 75, 0.01);
}

TEST(VisibleSize, SlideWithoutKeyframesKeepsZeroSizes) {
  TTestScene S("object O:Frame\nW=10\nH=10\nend\n");
  S.At(0);
  EXPECT_EQ(S.Obj("O")->VisiblePixelSize.cx, 0);
  EXPECT_EQ(S.Obj("O")->VisiblePixelSize.cy, 0);
}

}  // namespace

namespace {

TEST(SlideMouse, ActionOnReleaseOverThePressedObject) {
  TTestScene S(Obj("Under", "Frame", "W=200\nH=200\nAction=prevslide\n") +
               Obj("Over", "Frame", "W=100\nH=100\nAction=gotoslide(3)\n", "ScaleX=50\nScaleY=50\n") +
               Obj("Glass", "Frame", "W=200\nH=200\nTranspForClick=1\nAction=exit\n"));
  S.At(0);
  TKivActionInfo A;
  // Glass comes last but lets clicks through, so Over is hit. The press only marks it; the action
  // waits for the release.
  EXPECT_EQ(S.Slide->MouseProc(ssLeft, 100, 100, 1, mDown, A, true), S.Obj("Over"));
  EXPECT_EQ(A, DEFACTION);
  EXPECT_TRUE(S.Obj("Over")->Pressed);
  EXPECT_EQ(S.Slide->MouseProc(0, 100, 100, 1, mUp, A, true), S.Obj("Over"));
  EXPECT_EQ(A, ActionInfo(tpa_GoToSlide, 3, u"3"));
  EXPECT_FALSE(S.Obj("Over")->Pressed);
  // Pressed on one object, released over another: nothing.
  S.Slide->MouseProc(ssLeft, 100, 100, 1, mDown, A, true);
  // The object under the pointer is still returned, though no action is given.
  EXPECT_EQ(S.Slide->MouseProc(0, 10, 10, 1, mUp, A, true), S.Obj("Under"));
  EXPECT_EQ(A, DEFACTION);
  // Other keys held, or events disabled: nothing is hit.
  EXPECT_EQ(S.Slide->MouseProc(ssLeft | ssCtrl, 100, 100, 1, mDown, A, true), nullptr);
  EXPECT_EQ(S.Slide->MouseProc(0, 100, 100, 1, mDown, A, false), nullptr);
  EXPECT_EQ(S.Slide->MouseProc(0, 500, 500, 1, mDown, A, true), nullptr);
}

}  // namespace
