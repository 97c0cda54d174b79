/*
 * Pins down the arithmetic that places a video clip on a slide, using plain numbers without a
 * decoder or a drawer. The first part maps slide time to video time, including delays and tracks
 * that began before the slide. The next follows a turned picture through its crop, natural size,
 * axes and centre, where the turned size found in one test is the input of another. The last parts
 * cover the stretch of anamorphic video and the choice of deinterlacing and field.
 */
#include <gtest/gtest.h>

#include "media/clips/VideoClipLayout.h"

namespace {

// ---- time mapping ----

struct TTimeCase {
  // Free text shown on failure. GoogleTest names may hold only letters, digits and underscores, so
  // the table names its tests by index instead.
  const char* Name;
  TClipTiming Timing;
  // Shift is the time the clip's track had already run before the slide, VisDelta the time the
  // object becomes visible, and T the time on the slide; all are in milliseconds.
  double Shift, VisDelta, T, Expected;
};

class ClipTime : public testing::TestWithParam<TTimeCase> {};

TEST_P(ClipTime, MapsSlideTimeToVideoTime) {
  const TTimeCase& C = GetParam();
  EXPECT_DOUBLE_EQ(C.Timing.LocalToVideoTime(C.T, C.Shift, C.VisDelta), C.Expected) << C.Name;
}

// Start 2000, duration 3000, offset 1000 on the slide, speed 1 unless said.
constexpr TClipTiming Trimmed{2000, 3000, 1000, 1};
// The speed applies to the trimmed start as well as to the time played: at 2500 the clip has run
// 1500, so the result is 2 x (2000 + 1500) = 7000.
constexpr TClipTiming Doubled{2000, 3000, 1000, 2};

// The time played is T minus the later of offset and visibility delay, held between 0 and the
// duration, then added to the start. With offset 1000 and delay 1500, T = 2500 gives 2000 + 1000 =
// 3000. With a Shift the delay is dropped and Shift is added to T: 4000 + 0 - 1000 = 3000 reaches
// the full duration, so the result is 5000; had the delay counted, it would be 4500.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipTime,
    testing::Values(TTimeCase{"before the place: first frame", Trimmed, 0, 0, 500, 2000},
                    TTimeCase{"at the place", Trimmed, 0, 0, 1000, 2000},
                    TTimeCase{"inside", Trimmed, 0, 0, 2500, 3500},
                    TTimeCase{"at the end", Trimmed, 0, 0, 4000, 5000},
                    TTimeCase{"after the end: last frame stays", Trimmed, 0, 0, 9000, 5000},
                    TTimeCase{"speed multiplies before", Doubled, 0, 0, 0, 4000},
                    TTimeCase{"speed multiplies inside", Doubled, 0, 0, 2500, 7000},
                    TTimeCase{"speed multiplies after", Doubled, 0, 0, 9000, 10000},
                    // The object appears at 1500, later than its offset: the clip waits for it.
                    TTimeCase{"visibility delay moves the start", Trimmed, 0, 1500, 1500, 2000},
                    TTimeCase{"visibility delay inside", Trimmed, 0, 1500, 2500, 3000},
                    TTimeCase{"earlier offset than the delay wins", Trimmed, 0, 500, 1500, 2500},
                    // A project clip that began 4000 ms before this slide: no visibility delay.
                    TTimeCase{"track started earlier", Trimmed, 4000, 1500, 0, 5000},
                    TTimeCase{"track started earlier, inside", TClipTiming{0, 10000, 0, 1}, 4000, 1500, 100, 4100}),
    [](const testing::TestParamInfo<TTimeCase>& I) { return "Case" + std::to_string(I.index); });

TEST(ClipTime, EncoderLooksHalfAFrameAhead) {
  // 25 fps: 20 ms, ahead for a forward clip and back for a reversed one.
  EXPECT_DOUBLE_EQ(EncoderFrameTime(1000, 25, false), 1020);
  EXPECT_DOUBLE_EQ(EncoderFrameTime(1000, 25, true), 980);
  // Without a frame rate there is no half frame to add, so the time comes back unchanged instead
  // of being divided by zero.
  EXPECT_DOUBLE_EQ(EncoderFrameTime(1000, 0, false), 1000);
}

// ---- rotation and crop ----

TEST(ClipRotation, TurnsAreTakenAsTheyStand) {
  // 270 counts as both a quarter and a half turn, so code that tests for one of them must expect
  // the other to hold too. Angles are not brought into 0..359 first: -90 is no turn at all here,
  // although it points the same way as 270.
  struct {
    int32_t R;
    bool Quarter, Half;
  } const Cases[] = {{0, false, false},   {90, true, false},    {180, false, true},  {270, true, true},
                     {360, false, false}, {-90, false, false},  {450, true, false}, {45, false, false}};
  for (const auto& C : Cases) {
    EXPECT_EQ(IsQuarterTurn(C.R), C.Quarter) << C.R;
    EXPECT_EQ(IsHalfTurn(C.R), C.Half) << C.R;
  }
}

// Four different numbers show where each side comes from. At 90 the left side takes the old top,
// the top the old right, the right the old bottom and the bottom the old left; 180 and 270 move
// the values on by one more place each. The other angles listed leave the crop alone.
TEST(ClipRotation, CropRectFollowsTheTurn) {
  const TFloatRect Crop{1, 2, 3, 4};
  struct {
    int32_t R;
    TFloatRect Expected;
  } const Cases[] = {{0, {1, 2, 3, 4}},   {90, {2, 3, 4, 1}},  {180, {3, 4, 1, 2}}, {270, {4, 1, 2, 3}},
                     {45, {1, 2, 3, 4}},  {360, {1, 2, 3, 4}}, {-90, {1, 2, 3, 4}}};
  for (const auto& C : Cases) {
    const TFloatRect R = RotateCropRect(Crop, C.R);
    EXPECT_EQ(R.Left, C.Expected.Left) << C.R;
    EXPECT_EQ(R.Top, C.Expected.Top) << C.R;
    EXPECT_EQ(R.Right, C.Expected.Right) << C.R;
    EXPECT_EQ(R.Bottom, C.Expected.Bottom) << C.R;
  }
}

// A turned picture is fitted to the old height instead of growing to 1920 high: the width becomes
// 1080 x 1080 / 1920 = 607.5.
TEST(ClipRotation, QuarterTurnKeepsHeightAndTurnsProportions) {
  const TClipFrameSize S = GetClipFrameSize({0, 0, 1920, 1080}, 1.0, 0, true);
  EXPECT_FLOAT_EQ(S.Natural.cx, 607.5f);
  EXPECT_FLOAT_EQ(S.Natural.cy, 1080);
  const TClipFrameSize Plain = GetClipFrameSize({0, 0, 1920, 1080}, 1.0, 0, false);
  EXPECT_FLOAT_EQ(Plain.Natural.cx, 1920);
  EXPECT_FLOAT_EQ(Plain.Natural.cy, 1080);
}

TEST(ClipRotation, BorderAddsOnBothSidesAndScalesWhenTurned) {
  const TClipFrameSize S = GetClipFrameSize({10, 0, 110, 50}, 2.0, 5, false);
  EXPECT_FLOAT_EQ(S.Natural.cx, 210);  // 100 x 2 + 10
  EXPECT_FLOAT_EQ(S.Natural.cy, 60);
  EXPECT_FLOAT_EQ(S.BorderOffset.X, 5);
  // The bordered size of 210 x 60 is turned as a whole, so the width is 60 x 60 / 210, about
  // 17.14. The old height of 60 now lies across that width, and the border shrinks by the same
  // factor, to about 1.43 on both axes.
  const TClipFrameSize T = GetClipFrameSize({10, 0, 110, 50}, 2.0, 5, true);
  EXPECT_FLOAT_EQ(T.Natural.cx, 60.f * 60 / 210);
  EXPECT_FLOAT_EQ(T.BorderOffset.X, 5 * T.Natural.cx / 60);
  EXPECT_FLOAT_EQ(T.BorderOffset.Y, T.BorderOffset.X);
}

// Natural is the size after the turn, as found above for 1920 x 1080. On a quarter turn the axes
// trade places, and the ratio of the natural sides corrects their lengths: X becomes 3 x 1080 /
// 607.5 = 5.33 long and Y 2 x 607.5 / 1080 = 1.125. Going from 90 to 270 only flips the signs.
TEST(ClipRotation, AxesOfTurnedPictures) {
  const TFloatSize Natural{607.5f, 1080};
  struct {
    int32_t R;
    bool Auto;
    T3DVector X, Y;
  } const Cases[] = {
      {0, true, {2, 0, 0}, {0, 3, 0}},
      {90, false, {2, 0, 0}, {0, 3, 0}},  // no auto rotation: the angle is ignored
      {90, true, {0, 3 * 1080 / 607.5f, 0}, {-2 * 607.5f / 1080, 0, 0}},
      {180, true, {-2, 0, 0}, {0, -3, 0}},
      {270, true, {0, -3 * 1080 / 607.5f, 0}, {2 * 607.5f / 1080, 0, 0}},
  };
  for (const auto& C : Cases) {
    // GetClipAxes changes both vectors in place, so each case needs fresh unit axes.
    T3DVector X{1, 0, 0}, Y{0, 1, 0};
    GetClipAxes(X, Y, 2, 3, Natural, C.Auto, C.R);
    EXPECT_NEAR(X.X, C.X.X, 1e-4) << C.R;
    EXPECT_NEAR(X.Y, C.X.Y, 1e-4) << C.R;
    EXPECT_NEAR(Y.X, C.Y.X, 1e-4) << C.R;
    EXPECT_NEAR(Y.Y, C.Y.Y, 1e-4) << C.R;
  }
}

TEST(ClipRotation, CentreOfTheSourceRectangle) {
  const TFloatRect Src{16, 8, 336, 248};
  // Unturned: the centre in frame pixels, moved by the border.
  TFloatPoint P = GetClipCenterPos({100, 60}, nullptr, 2, 2, {320, 240}, false, Src);
  EXPECT_FLOAT_EQ(P.X, 16 - 50);
  EXPECT_FLOAT_EQ(P.Y, 8 - 30);
  const TFloatPoint Border{4, 6};
  P = GetClipCenterPos({100, 60}, &Border, 2, 2, {320, 240}, false, Src);
  // The border is added before the scale is divided out: (100 + 4) / 2 = 52 and (60 + 6) / 2 = 33.
  EXPECT_FLOAT_EQ(P.X, 16 - 52);
  EXPECT_FLOAT_EQ(P.Y, 8 - 33);
  // A quarter turn swaps the axes around the middle of the natural size:
  // the middle stays the middle.
  P = GetClipCenterPos({160, 120}, nullptr, 1, 1, {320, 240}, true, Src);
  EXPECT_FLOAT_EQ(P.X, 16 - 160);
  EXPECT_FLOAT_EQ(P.Y, 8 - 120);
  // The corner is a second fixed point of the swap: both brackets below come to 0, which leaves
  // the left and top of the source rectangle, 16 and 8.
  P = GetClipCenterPos({0, 0}, nullptr, 1, 1, {320, 240}, true, Src);
  EXPECT_FLOAT_EQ(P.X, 16 - (0 - 160 + 120.f / 240 * 320 - 0));  // (H/2)/H*W - W/2 = 0
  EXPECT_FLOAT_EQ(P.Y, 8 - (160.f / 320 * 240 - 120));
}

// ---- pixel aspect ----

TEST(ClipAspect, AnamorphicVideoStretches) {
  EXPECT_DOUBLE_EQ(GetVideoPixelAspect(tva_none, {720, 576}), 1.0);
  // The factor is height x ratio / width, here 576 x 1.777778 / 720. The ratio is a rounded
  // constant, hence the last digits.
  EXPECT_NEAR(GetVideoPixelAspect(tva_169, {720, 576}), 1.4222224, 1e-7);
  EXPECT_NEAR(GetVideoPixelAspect(tva_43, {720, 576}), 576 * 1.333333 / 720, 1e-12);
  // An empty size must not lead to a division by zero; the pixels count as square.
  EXPECT_DOUBLE_EQ(GetVideoPixelAspect(tva_169, {0, 0}), 1.0);
}

// ---- deinterlacing ----

TEST(ClipDeinterlace, AutoFollowsTheVideo) {
  // A copy, so that the shared defaults stay as they are for the last check, which needs video not
  // marked as interlaced.
  TVideoParams P = DefVideoParams;
  EXPECT_EQ(ResolveDeinterlaceType(tdt_Auto, P), tdt_Wave);
  P.Interlaced = true;
  P.TopFieldFirst = true;
  EXPECT_EQ(ResolveDeinterlaceType(tdt_Auto, P), tdt_BobEven);
  P.TopFieldFirst = false;
  EXPECT_EQ(ResolveDeinterlaceType(tdt_Auto, P), tdt_BobOdd);
  // A type chosen by hand is kept whatever the video says: first with interlaced video, then with
  // the defaults.
  EXPECT_EQ(ResolveDeinterlaceType(tdt_Wave, P), tdt_Wave);
  EXPECT_EQ(ResolveDeinterlaceType(tdt_BobEven, DefVideoParams), tdt_BobEven);
}

// The second argument is the position within the frame, and exactly 0.5 already belongs to the
// second half. The two bob types show the fields in opposite order, while the wave type does not
// switch to the second field.
TEST(ClipDeinterlace, FieldBySecondHalfOfTheFrame) {
  EXPECT_FALSE(DrawsSecondField(tdt_BobEven, 0));  // no interpolation: always the first field
  EXPECT_FALSE(DrawsSecondField(tdt_BobEven, 0.49f));
  EXPECT_TRUE(DrawsSecondField(tdt_BobEven, 0.5f));
  EXPECT_TRUE(DrawsSecondField(tdt_BobOdd, 0));
  EXPECT_FALSE(DrawsSecondField(tdt_BobOdd, 0.5f));
  EXPECT_FALSE(DrawsSecondField(tdt_Wave, 0.7f));
}

}  // namespace
