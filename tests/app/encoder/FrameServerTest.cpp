// The frame server's parameter text, its flags and its relaunch arguments.
#include "app/encoder/FrameServer.h"

#include <gtest/gtest.h>

namespace {

// Writes a filled record to text and parses that text back, so a field put in the wrong place by
// either direction shows up.
TEST(FrameServerParams, TenFieldsRoundTrip) {
  TFrameServerParams P;
  P.Name = u"pool7";
  P.Width = 1920;
  P.Height = 1080;
  P.RateNum = 30000;
  P.RateDen = 1001;
  P.PreviewSeconds = 12;
  P.Flags = FrameServerInterlaced | FrameServerFillFrame;
  // The path holds the separator itself. It survives because the project is the last field and
  // takes the rest of the text, so a field added after it would break such paths.
  P.ProjectFile = u"/tmp/show|1.kiv";
  const String Text = FrameServerParamText(P);
  // The source size was left unset and is written as 0|0; the two flags, 1 and 8, are written as
  // their sum, 9.
  EXPECT_EQ(Text, u"pool7|1920|1080|0|0|30000|1001|12|9|/tmp/show|1.kiv");
  const TFrameServerParams R = ParseFrameServerParams(Text);
  EXPECT_EQ(R.Name, u"pool7");
  EXPECT_EQ(R.Width, 1920);
  EXPECT_EQ(R.Height, 1080);
  EXPECT_EQ(R.SourceWidth, 0);
  EXPECT_EQ(R.SourceHeight, 0);
  EXPECT_EQ(R.RateNum, 30000);
  EXPECT_EQ(R.RateDen, 1001);
  EXPECT_EQ(R.PreviewSeconds, 12);
  EXPECT_EQ(R.Flags, 9);
  EXPECT_EQ(R.ProjectFile, u"/tmp/show|1.kiv");
}

TEST(FrameServerParams, FieldsThatDoNotParseReadAsZero) {
  // Nine fields with no project after them: "wide" and "x" become 0, while -3 is kept as a
  // negative number and not clamped.
  const TFrameServerParams R = ParseFrameServerParams(u"n|wide|480|||25|x|-3|16");
  EXPECT_EQ(R.Width, 0);
  EXPECT_EQ(R.Height, 480);
  EXPECT_EQ(R.RateNum, 25);
  EXPECT_EQ(R.RateDen, 0);
  EXPECT_EQ(R.PreviewSeconds, -3);
  EXPECT_EQ(R.Flags, 16);
  EXPECT_EQ(R.ProjectFile, u"");
  EXPECT_EQ(CreateFrameServer(u"n|wide|480"), nullptr);  // no project: nothing opens
}

// One row of the table: a flag word and the five switches it must turn into, in rising bit order
// from 1 to 16.
struct TFrameServerFlagCase {
  int32_t Flags;
  bool Interlaced, SwapFields, MotionBlur, FillFrame, CorrectRGB;
};

class FrameServerFlags : public testing::TestWithParam<TFrameServerFlagCase> {};

TEST_P(FrameServerFlags, MapToTheProducerAndBack) {
  const TFrameServerFlagCase& C = GetParam();
  TFrameServerParams P;
  P.Width = 320;
  P.Height = 240;
  P.SourceWidth = 640;
  P.SourceHeight = 480;
  // The rate is a fraction, 50 / 2, which the producer receives as the single number 25.
  P.RateNum = 50;
  P.RateDen = 2;
  P.PreviewSeconds = 3;
  P.Flags = C.Flags;
  P.ProjectFile = u"/p.kiv";
  const TFrameProducerParams R = FrameServerProducerParams(P);
  EXPECT_EQ(R.Interlaced, C.Interlaced);
  EXPECT_EQ(R.SwapFields, C.SwapFields);
  EXPECT_EQ(R.MotionBlur, C.MotionBlur);
  EXPECT_EQ(R.FillFrame, C.FillFrame);
  EXPECT_EQ(R.CorrectRGB, C.CorrectRGB);
  // No bit in the table turns this switch on, not even 31.
  EXPECT_FALSE(R.FrameServer);
  EXPECT_EQ(R.FrameSize, (TSize{320, 240}));
  EXPECT_EQ(R.SourceSize, (TSize{640, 480}));
  EXPECT_DOUBLE_EQ(R.FrameRate, 25);
  EXPECT_EQ(R.PreviewSeconds, 3);
  EXPECT_EQ(R.ProjectFile, u"/p.kiv");
  // The way back must give the same number, so no bit is lost or added.
  EXPECT_EQ(FrameServerFlagsOf(R), C.Flags);
}

// Each bit stands alone once, which exposes two swapped bits; 31 = 1 + 2 + 4 + 8 + 16 alone would
// not.
INSTANTIATE_TEST_SUITE_P(Table, FrameServerFlags,
                         testing::Values(TFrameServerFlagCase{0, false, false, false, false, false},
                                         TFrameServerFlagCase{1, true, false, false, false, false},
                                         TFrameServerFlagCase{2, false, true, false, false, false},
                                         TFrameServerFlagCase{4, false, false, true, false, false},
                                         TFrameServerFlagCase{8, false, false, false, true, false},
                                         TFrameServerFlagCase{16, false, false, false, false, true},
                                         TFrameServerFlagCase{31, true, true, true, true, true}));

TEST(FrameServerLaunch, TheTextTravelsAsOneArgument) {
  TFrameServerParams P;
  P.Name = u"a b";
  P.ProjectFile = u"/my shows/\"quoted\" $(x).kiv";
  const std::vector<String> Args = FrameServerArgs(P);
  // Stops the test here on a wrong count, since the lines below index both elements.
  ASSERT_EQ(Args.size(), 2u);
  EXPECT_EQ(Args[0], u"-frameserver");
  // Spaces, quotes and $( ) come through unchanged, with no shell quoting added; the eight unset
  // numbers are written as 0.
  EXPECT_EQ(Args[1], u"a b|0|0|0|0|0|0|0|0|/my shows/\"quoted\" $(x).kiv");
}

}  // namespace
