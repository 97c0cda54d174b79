/*
 * Checks small helpers around FFmpeg: sorting aspect ratios into classes, a minimal integer
 * formatter, two pixel format tests, error texts and the parsing of a duration tag. Most tests
 * walk a table of inputs and expected results, and stream the input into the failure message so
 * that a failing row can be told apart. FFmpegInit is called in the error text test alone; the
 * others run without it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/UTF8.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegUtils.h"

namespace {

// The classes have a tolerance of about 0.001: 1.3324 is 0.0009 below 4/3 and still counts as
// ar43, while 1.3345 is 0.0012 above it and does not. Zero and NaN give arNone.
TEST(FFmpegUtils, AspectClasses) {
  struct {
    float Ratio;
    TAspectRatio Class;
  } const Cases[] = {{1.7778f, ar169}, {1.776f, arNone}, {1.3333f, ar43}, {0, arNone},
                     {std::nanf(""), arNone}, {16.0f / 9, ar169}, {1.3345f, arNone}, {1.3324f, ar43}};
  for (const auto& C : Cases) EXPECT_EQ(GetAspectRatioOfVideo(C.Ratio), C.Class) << C.Ratio;
}

// "%%" shrinks to "%" only while an argument is left: "%%%d" gives "%7", but in "%d%%" the 7 is
// already used, so the rest is copied as it stands. An unknown "%x" is copied too and uses up no
// argument.
TEST(FFmpegUtils, FormatterStopsOnceTheArgumentsAreUsed) {
  struct {
    const char* Format;
    std::initializer_list<int64_t> Args;
    const char* Out;
  } const Cases[] = {
      {"%%%d", {7}, "%7"},
      {"%d%%", {7}, "7%%"},
      {"%d-%i-%u", {1, -2}, "1--2-%u"},
      {"%x%d", {5}, "%x5"},
      {"video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
       {1920, 1080, 0, 1, 25, 4, 3},
       "video_size=1920x1080:pix_fmt=0:time_base=1/25:pixel_aspect=4/3"},
  };
  for (const auto& C : Cases) {
    char Buf[128];
    _sprintf(Buf, C.Format, C.Args);
    EXPECT_STREQ(Buf, C.Out) << C.Format;
  }
  char Small[4];
  // Unlike snprintf, the result is the count of characters that fitted, 3, not the 6 the whole
  // number needs; the fourth byte holds the terminator.
  EXPECT_EQ(_sprintf(Small, "%d", {123456}), 3);
  EXPECT_STREQ(Small, "123");
}

TEST(FFmpegUtils, EveryBGRAClassFormatCarriesAlpha) {
  int BGRA = 0;
  // Starts at -1, FFmpeg's value for no format, so that it is tried as well.
  for (int F = -1; F < AV_PIX_FMT_NB; ++F) {
    if (!IsBGRAPixelFormat(F)) continue;
    ++BGRA;
    EXPECT_TRUE(IsAlphaPixelFormat(F)) << F;
  }
  // Pins the set at 15 formats; without the count the loop would also pass if no format were in
  // the class.
  EXPECT_EQ(BGRA, 4 + 4 + 3 + 4);
  for (int F : {AV_PIX_FMT_ARGB, AV_PIX_FMT_RGBA, AV_PIX_FMT_ABGR, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUVA420P,
                AV_PIX_FMT_YUVA444P16LE, AV_PIX_FMT_GBRAP16LE})
    EXPECT_TRUE(IsAlphaPixelFormat(F)) << F;
  // YA8 does have an alpha channel in FFmpeg, yet is expected to be refused, so the helper is no
  // plain test of the descriptor's alpha flag. The casts give the list one type beside the plain
  // -1.
  for (int F : {int(AV_PIX_FMT_YUV420P), int(AV_PIX_FMT_NV12), int(AV_PIX_FMT_P010LE), int(AV_PIX_FMT_YA8), -1})
    EXPECT_FALSE(IsAlphaPixelFormat(F)) << F;
  EXPECT_FALSE(IsBGRAPixelFormat(AV_PIX_FMT_YUVA420P));
}

TEST(FFmpegUtils, ErrorTexts) {
  ASSERT_TRUE(FFmpegInit(0));
  EXPECT_EQ(Print_Error(u"clip.mp4", AVERROR_INVALIDDATA), u"clip.mp4: Invalid data found when processing input");
  // An empty name drops the ": " along with it.
  EXPECT_EQ(Print_Error({}, AVERROR(ENOMEM)), u"Cannot allocate memory");
  EXPECT_EQ(Print_Error({}, -123456789), u"Error number -123456789 occurred");
}

// Matroska's "DURATION" tag: three fields with an optional fraction; the
// longest hour count read (nine digits) stays inside int64_t and a longer one
// is refused rather than wrapped.
TEST(FFmpegUtils, MatroskaDurationTag) {
  // The largest hour count gives 3599999999999999999 microseconds, below the int64_t limit of
  // about 9.22e18. Digits past the sixth of the fraction are cut, not rounded: .0000019 is 1. The
  // nine digit limit holds for minutes as well, so ten digits are refused even when their value is
  // 1.
  struct {
    const char16_t* Text;
    int64_t Us;
  } const Cases[] = {
      {u"00:00:03.900000000", 3900000},
      {u"00:00:03", 3000000},
      {u"01:02:03", 3723000000},
      {u"1:2:3.5", 3723500000},
      {u"00:00:00.", 0},
      {u"00:00:00.0000019", 1},
      {u"00:00:00.999999999", 999999},
      {u"00:59:59.999999", 3599999999},
      {u"999999999:59:59.999999", 3599999999999999999},
      {u"000000001:000000059:000000059", 7199000000},
      {u"", -1},
      {u"3.9", -1},
      {u"00:03.9", -1},
      {u"00:60:00", -1},
      {u"00:00:60", -1},
      {u"00:00:03,9", -1},
      {u"00:00:03.9s", -1},
      {u" 00:00:03", -1},
      {u"00:00:03 ", -1},
      {u"-01:00:00", -1},
      {u"00::03", -1},
      {u"00:00:", -1},
      {u"1000000000:00:00", -1},
      {u"99999999999999999999:00:00", -1},
      {u"00:0000000001:00", -1},
      {u"\uFF10\uFF10:00:03", -1},
  };
  for (const auto& C : Cases) EXPECT_EQ(TagDurationUs(C.Text), C.Us) << WideStringToUTF8(C.Text);
}

}  // namespace
