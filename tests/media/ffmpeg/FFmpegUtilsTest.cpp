#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/UTF8.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegUtils.h"

namespace {

TEST(FFmpegUtils, AspectClasses) {
  struct {
    float Ratio;
    TAspectRatio Class;
  } const Cases[] = {{1.7778f, ar169}, {1.776f, arNone}, {1.3333f, ar43}, {0, arNone},
                     {std::nanf(""), arNone}, {16.0f / 9, ar169}, {1.3345f, arNone}, {1.3324f, ar43}};
  for (const auto& C : Cases) EXPECT_EQ(GetAspectRatioOfVideo(C.Ratio), C.Class) << C.Ratio;
}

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
  EXPECT_EQ(_sprintf(Small, "%d", {123456}), 3);
  EXPECT_STREQ(Small, "123");
}

TEST(FFmpegUtils, EveryBGRAClassFormatCarriesAlpha) {
  int BGRA = 0;
  for (int F = -1; F < AV_PIX_FMT_NB; ++F) {
    if (!IsBGRAPixelFormat(F)) continue;
    ++BGRA;
    EXPECT_TRUE(IsAlphaPixelFormat(F)) << F;
  }
  EXPECT_EQ(BGRA, 4 + 4 + 3 + 4);
  for (int F : {AV_PIX_FMT_ARGB, AV_PIX_FMT_RGBA, AV_PIX_FMT_ABGR, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUVA420P,
                AV_PIX_FMT_YUVA444P16LE, AV_PIX_FMT_GBRAP16LE})
    EXPECT_TRUE(IsAlphaPixelFormat(F)) << F;
  for (int F : {int(AV_PIX_FMT_YUV420P), int(AV_PIX_FMT_NV12), int(AV_PIX_FMT_P010LE), int(AV_PIX_FMT_YA8), -1})
    EXPECT_FALSE(IsAlphaPixelFormat(F)) << F;
  EXPECT_FALSE(IsBGRAPixelFormat(AV_PIX_FMT_YUVA420P));
}

TEST(FFmpegUtils, ErrorTexts) {
  ASSERT_TRUE(FFmpegInit(0));
  EXPECT_EQ(Print_Error(u"clip.mp4", AVERROR_INVALIDDATA), u"clip.mp4: Invalid data found when processing input");
  EXPECT_EQ(Print_Error({}, AVERROR(ENOMEM)), u"Cannot allocate memory");
  EXPECT_EQ(Print_Error({}, -123456789), u"Error number -123456789 occurred");
}

}  // namespace
