#include "media/ffmpeg/FFMpegEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "TestClips.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"

namespace {

// The output of a command, or empty.
std::string Run(const std::string& Cmd) {
  std::string Out;
  std::unique_ptr<FILE, int (*)(FILE*)> P(popen(Cmd.c_str(), "r"), pclose);
  if (!P) return Out;
  char Buf[512];
  while (size_t N = fread(Buf, 1, sizeof Buf, P.get())) Out.append(Buf, N);
  return Out;
}

std::string Probe(const std::string& Path, const std::string& Entries) {
  return Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries " + Entries +
             " -of default=noprint_wrappers=1 '" + Path + "'");
}

// Pictures that change with their number: Y ramps, chroma flat.
bool FillPicture(const TFFPicture& P, int32_t Index) {
  for (int32_t Y = 0; Y < P.Height; ++Y)
    std::memset(P.Data[0] + ptrdiff_t(Y) * P.Linesize[0], (Y * 3 + Index * 7) & 0xFF, size_t(P.Width));
  const int32_t CH = (P.Height + 1) / 2;
  if (P.PixelFormat == ffPixNV12) {
    for (int32_t Y = 0; Y < CH; ++Y) std::memset(P.Data[1] + ptrdiff_t(Y) * P.Linesize[1], 128, size_t(P.Width));
  } else {
    for (int32_t Y = 0; Y < CH; ++Y) {
      std::memset(P.Data[1] + ptrdiff_t(Y) * P.Linesize[1], 100, size_t((P.Width + 1) / 2));
      std::memset(P.Data[2] + ptrdiff_t(Y) * P.Linesize[2], 150, size_t((P.Width + 1) / 2));
    }
  }
  return true;
}

struct TEncodeCase {
  const char* Name;
  const char* Codec;
  int32_t PixelFormat;
  const char* ProbeCodec;
};

class FFMpegEncoderTest : public testing::TestWithParam<TEncodeCase> {
protected:
  void SetUp() override { ASSERT_TRUE(FFmpegInit(0)); }
  TTestClips Clips;
};

// Encodes Count pictures of W x H at 25 fps into Name.
bool EncodeFile(const std::string& Path, const String& Codec, int32_t PixelFormat, int32_t W, int32_t H,
                int32_t Count, const String& Options, double Rotation = 0) {
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  auto E = MakeRef<TFFEncoder>();
  E->VideoOptions.Codec = Codec;
  E->VideoOptions.Width = W;
  E->VideoOptions.Height = H;
  E->VideoOptions.PixelFormat = PixelFormat;
  E->VideoOptions.FrameRateNum = 25;
  E->VideoOptions.FrameRateDen = 1;
  E->VideoOptions.Rotation = Rotation;
  E->OnGetVideo = [Count](const TFFPicture& P, int32_t Index) { return Index < Count && FillPicture(P, Index); };
  if (!E->CreateFile(Stream.Get(), SysPathToString(Path), Options, u"", osVideo, true)) return false;
  while (E->Encode()) {
  }
  E->CloseFile(true);
  return true;
}

TEST_P(FFMpegEncoderTest, EncodesEveryPicture) {
  const TEncodeCase& C = GetParam();
  const std::string Path = Clips.Path(C.Name);
  ASSERT_TRUE(EncodeFile(Path, UTF8ToWideString(C.Codec), C.PixelFormat, 64, 48, 10, u"-crf 30"));
  const std::string Info = Probe(Path, "stream=codec_name,width,height,nb_read_frames");
  EXPECT_NE(Info.find(std::string("codec_name=") + C.ProbeCodec), std::string::npos) << Info;
  EXPECT_NE(Info.find("width=64"), std::string::npos) << Info;
  EXPECT_NE(Info.find("height=48"), std::string::npos) << Info;
  EXPECT_NE(Info.find("nb_read_frames=10"), std::string::npos) << Info;
}

INSTANTIATE_TEST_SUITE_P(Containers, FFMpegEncoderTest,
                         testing::Values(TEncodeCase{"a.mp4", "libx264", ffPixYUV420P, "h264"},
                                         TEncodeCase{"b.mkv", "libx264", ffPixNV12, "h264"},
                                         TEncodeCase{"c.avi", "mpeg4", ffPixYUV420P, "mpeg4"}),
                         [](const testing::TestParamInfo<TEncodeCase>& I) { return std::string(I.param.Codec) + "_" + std::to_string(I.index); });

TEST(FFMpegEncoderTags, ColourTagsRotationAndFrameCount) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  const std::string Path = Clips.Path("r.mp4");
  // 10 s at 25 fps plus the closing picture.
  ASSERT_TRUE(EncodeFile(Path, u"libx264", ffPixYUV420P, 64, 112, 251, u"-preset ultrafast", 90));
  const std::string Info = Probe(Path, "stream=color_range,color_space,color_primaries,color_transfer,nb_read_frames"
                                       ":stream_side_data=rotation");
  EXPECT_NE(Info.find("nb_read_frames=251"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_range=tv"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_space=bt709"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_primaries=bt709"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_transfer=bt709"), std::string::npos) << Info;
  EXPECT_TRUE(Info.find("rotation=90") != std::string::npos || Info.find("rotation=-90") != std::string::npos) << Info;
}

TEST(FFMpegEncoderErrors, RefusesBadSettings) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  struct {
    const char* File;
    const char16_t* Codec;
    int32_t FrameRateNum;
  } const Table[] = {{"noext", u"libx264", 25}, {"x.unknownext", u"libx264", 25}, {"y.mp4", u"", 25},
                     {"z.mp4", u"nosuchcodec", 25}, {"w.mp4", u"libx264", 0}};
  for (const auto& R : Table) {
    const std::string Path = Clips.Path(R.File);
    auto Stream =
        TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
    auto E = MakeRef<TFFEncoder>();
    E->VideoOptions.Codec = R.Codec;
    E->VideoOptions.Width = 64;
    E->VideoOptions.Height = 48;
    E->VideoOptions.FrameRateNum = R.FrameRateNum;
    EXPECT_FALSE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"", u"", osVideo, true)) << R.File;
    E->CloseFile(true);
    EXPECT_FALSE(E->IsOpen());
  }
  // Closing an encoder that never opened does nothing.
  auto E = MakeRef<TFFEncoder>();
  E->CloseFile(true);
  EXPECT_EQ(MacQualityToGlobalQuality(2.5), 236);
  EXPECT_EQ(MacQualityToGlobalQuality(3.5), 472);
}

TEST(FFMpegEncoderErrors, FileOptionsAreRefused) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  const std::string Stats = Clips.Path("stats.log");
  const std::string Path = Clips.Path("s.mp4");
  ASSERT_TRUE(EncodeFile(Path, u"libx264", ffPixYUV420P, 64, 48, 3,
                         UTF8ToWideString("-stats " + Stats + " -x264-params stats=" + Stats + ":pass=1")));
  EXPECT_FALSE(FileExists(SysPathToString(Stats)));
  EXPECT_FALSE(FileExists(SysPathToString(Stats + ".temp")));
  EXPECT_NE(Probe(Path, "stream=nb_read_frames").find("nb_read_frames=3"), std::string::npos);
}

}  // namespace
