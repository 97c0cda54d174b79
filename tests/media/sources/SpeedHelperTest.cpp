/*
 * Checks the mapping between presentation time and source time along a speed curve, first in the
 * helper that computes it and then in a video source that uses it. A curve is text in an ini list,
 * pairs of source time and speed, which the helper parses into points carrying both times. Between
 * two points the speed changes linearly over presentation time, so a segment lasts its source
 * length divided by the mean speed. After a change to the curve's text the tests call Load before
 * they expect new points.
 */
#include <gtest/gtest.h>

#include "base/RefObject.h"
#include "FakeFrameSource.h"
#include "ini/IniFile.h"
#include "media/sources/SpeedHelper.h"
#include "media/sources/SpeedVideoSource.h"

namespace {

TRef<TIniList> ClipWithSpeeds(const char16_t* Speeds, bool Use = true) {
  auto L = MakeRef<TIniList>();
  L->SetString(u"UseSpeeds", Use ? u"1" : u"0");
  L->SetString(u"Speeds", Speeds);
  return L;
}

// One point of a curve, checked in both directions. It must lie outside a freeze, where many
// presentation times share one source time and the way back is not unique.
struct TMapCase {
  const char16_t* Speeds;
  double Pres;
  double Src;
};

// The instantiated suite is called Curves/SpeedMap, so the plain TEST(SpeedMap, ...) cases below
// belong to another suite and have no parameter.
class SpeedMap : public testing::TestWithParam<TMapCase> {};

TEST_P(SpeedMap, MapsBothWays) {
  const TMapCase& C = GetParam();
  auto Ini = ClipWithSpeeds(C.Speeds);
  auto H = MakeRef<TSpeedHelper>(Ini.Get());
  EXPECT_NEAR(H->PresTime2SrcTime(C.Pres), C.Src, 1e-9);
  EXPECT_NEAR(H->SrcTime2PresTime(C.Src), C.Pres, 1e-6);
}

// For 0,1,1000,3 the mean speed is 2, so the ramp lasts 500 ms. At 250 ms the speed has reached 2
// and averaged 1.5, giving 375; at 600 ms the source is at 1000 + 100 * 3 = 1300.
INSTANTIATE_TEST_SUITE_P(
    Curves, SpeedMap,
    testing::Values(TMapCase{u"0,1,1000,1", 700, 700},              // constant speed 1
                    TMapCase{u"0,2,1000,2", 500, 1000},             // double speed
                    TMapCase{u"0,1,1000,3", 250, 375},              // linear ramp inside the segment
                    TMapCase{u"0,1,1000,3", 500, 1000},             // end of the ramp
                    TMapCase{u"0,1,1000,3", 600, 1300},             // the last speed continues
                    TMapCase{u"500,2,1000,2", 100, 200},            // the first speed applies from 0
                    TMapCase{u"0,1,1000,0,3000,0,4000,1", 6000, 2000},  // after a freeze
                    TMapCase{u"0,1,1000,0,3000,0,4000,1", 7000, 3000}));

TEST(SpeedMap, FreezeHoldsTheSourceWhilePresentationRuns) {
  auto Ini = ClipWithSpeeds(u"0,1,1000,0,3000,0,4000,1");
  auto H = MakeRef<TSpeedHelper>(Ini.Get());
  // Between two points of speed 0 the distance in the text, 3000 - 1000, counts as frozen time.
  // The source stands still meanwhile, so the last point, written as 4000, lies at source 2000.
  ASSERT_EQ(H->Speeds.GetCount(), 4);
  // Slowing from 1 to 0 over source 0..1000 takes 2000 ms; then 2000 ms frozen.
  const double Pres[] = {0, 2000, 4000, 6000}, Src[] = {0, 1000, 1000, 2000};
  for (int I = 0; I < 4; ++I) {
    EXPECT_DOUBLE_EQ(H->Speeds.Points[size_t(I)].PresTime, Pres[I]);
    EXPECT_DOUBLE_EQ(H->Speeds.Points[size_t(I)].SrcTime, Src[I]);
  }
  EXPECT_NEAR(H->PresTime2SrcTime(3000), 1000, 1e-9);
  // Halfway through the slowdown the speed is 0.5 and has averaged 0.75: 1000 * 0.75 = 750.
  EXPECT_NEAR(H->PresTime2SrcTime(1000), 750, 1e-9);
}

TEST(SpeedMap, SingleFrozenPointAndNoPointsAreIdentity) {
  // A lone point of speed 0 would hold the source for ever and leave no way back, so it maps as if
  // there were no curve.
  for (const char16_t* S : {u"0,0", u"250,0"}) {
    auto H = MakeRef<TSpeedHelper>(ClipWithSpeeds(S).Get());
    EXPECT_DOUBLE_EQ(H->PresTime2SrcTime(1234), 1234);
    EXPECT_DOUBLE_EQ(H->SrcTime2PresTime(1234), 1234);
  }
  auto Off = MakeRef<TSpeedHelper>(ClipWithSpeeds(u"0,2,1000,2", false).Get());
  EXPECT_EQ(Off->Speeds.GetCount(), 0);
  EXPECT_DOUBLE_EQ(Off->PresTime2SrcTime(500), 500);
}

TEST(SpeedMap, BadTextKeepsTheCurveAndBadNumbersCountAsZero) {
  auto Ini = ClipWithSpeeds(u"0,2,1000,2");
  auto H = MakeRef<TSpeedHelper>(Ini.Get());
  // An odd count of numbers leaves a point without its speed: the text is refused whole and the
  // two points loaded before stay in force.
  Ini->SetString(u"Speeds", u"0,2,1000");
  H->Load(Ini.Get());
  ASSERT_EQ(H->Speeds.GetCount(), 2);
  EXPECT_DOUBLE_EQ(H->PresTime2SrcTime(500), 1000);
  // Here the count is even, so the text is accepted: x becomes source time 0 and abc speed 0.
  Ini->SetString(u"Speeds", u"x,2,1000,abc");
  H->Load(Ini.Get());
  ASSERT_EQ(H->Speeds.GetCount(), 2);
  EXPECT_DOUBLE_EQ(H->Speeds.Points[0].SrcTime, 0);
  EXPECT_DOUBLE_EQ(H->Speeds.Points[1].Speed, 0);
}

TEST(SpeedMap, ClipTimingWithAndWithoutSpeeds) {
  auto Ini = MakeRef<TIniList>();
  Ini->SetString(u"StartVideoTime", u"1000");
  Ini->SetString(u"Duration", u"3000");
  Ini->SetString(u"FPSMultiplier", u"2");
  Ini->SetString(u"StartKIVTime", u"250.5");
  auto H = MakeRef<TSpeedHelper>(Ini.Get());
  // Without a curve, times are divided by the multiplier: 1000 / 2 = 500 and 3000 / 2 = 1500.
  EXPECT_DOUBLE_EQ(H->GetStartVideoTime(), 500);
  EXPECT_DOUBLE_EQ(H->GetDuration(), 1500);
  EXPECT_DOUBLE_EQ(H->GetFPSMult(), 2);
  EXPECT_DOUBLE_EQ(H->GetStartKivTime(), 250.5);

  // No Load follows: the multiplier is read from the list when a time is asked for.
  Ini->SetString(u"FPSMultiplier", u"0");  // not reversible: divides as 1
  EXPECT_DOUBLE_EQ(H->GetDuration(), 3000);

  Ini->SetString(u"UseSpeeds", u"1");  // on, but no points: as without speeds
  H->Load(Ini.Get());
  EXPECT_DOUBLE_EQ(H->GetStartVideoTime(), 1000);

  Ini->SetString(u"Speeds", u"0,4,10000,4");
  H->Load(Ini.Get());
  // With points the curve sets the timing: 1000 / 4 = 250 and 3000 / 4 = 750.
  EXPECT_DOUBLE_EQ(H->GetStartVideoTime(), 250);
  EXPECT_DOUBLE_EQ(H->GetDuration(), 750);
  EXPECT_DOUBLE_EQ(H->GetFPSMult(), 1);
}

TEST(SpeedVideoSource, PresentsTheSourceOnTheCurve) {
  auto* Fake = new TFakeFrameSource(4, 4, 25, 100);  // 4000 ms
  auto S = MakeRef<TSpeedVideoSource>(Fake);
  auto Ini = ClipWithSpeeds(u"0,2,4000,2");
  // False is no failure here: the curve applies at once, with 25 * 2 = 50 fps and 4000 / 2 = 2000
  // ms.
  EXPECT_FALSE(S->SetIni(Ini.Get()));
  EXPECT_DOUBLE_EQ(S->Params.FPS, 50);
  EXPECT_DOUBLE_EQ(S->GetDurationInMs(), 2000);

  TFrameInfo Info;
  ASSERT_TRUE(S->Seek(1000, Info));  // source 2000 ms: frame 50
  EXPECT_EQ(Fake->Decoded.back(), 50);
  EXPECT_DOUBLE_EQ(Info.StartTime, 1000);
  EXPECT_DOUBLE_EQ(Info.EndTime, 1020);
  ASSERT_TRUE(S->Decode(Info));
  EXPECT_EQ(Fake->Decoded.back(), 51);
  EXPECT_DOUBLE_EQ(Info.StartTime, 1020);

  // Frame indices are not remapped; their times come from the new rate.
  ASSERT_TRUE(S->DecodeFrameEx(10, Info));
  EXPECT_EQ(Fake->Decoded.back(), 10);
  EXPECT_DOUBLE_EQ(Info.StartTime, 200);
  // Blending position measured on the source axis.
  EXPECT_DOUBLE_EQ(S->GetFrameTimeLerp(100, 200, 150), 0.5);
}

TEST(SpeedVideoSource, WithoutSourceOrMapFails) {
  auto S = MakeRef<TSpeedVideoSource>(nullptr);
  TFrameInfo Info;
  EXPECT_FALSE(S->Seek(0, Info));
  EXPECT_FALSE(S->Decode(Info));
  EXPECT_FALSE(S->DecodeFrame(0));
  auto Ini = ClipWithSpeeds(u"0,2,1000,2");
  // A curve alone is not enough: without a source, Seek still fails.
  S->SetIni(Ini.Get());
  EXPECT_FALSE(S->Seek(0, Info));
}

}  // namespace
