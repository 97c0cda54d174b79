/*
 * Tests the encoding of an audio source to MP3, once through the path-based export and otherwise
 * straight onto a stream with TAVEncodeHelper. A generated sine is the input, so its length and
 * format are known exactly. The fixture starts FFmpeg and holds a temporary folder for each test.
 * Results are judged by ffprobe's report, by the stream's size and by how far the source was read.
 */
#include "media/encode/AudioEncoding.h"

#include <gtest/gtest.h>

#include "CommandOutput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "media/audio/AudioSource.h"
#include "media/ffmpeg/AVEncodeHelper.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/soundtrack/SoundtrackExport.h"

namespace {

// Ms milliseconds of a 16-bit stereo sine at Rate.
class TSineSource : public TAudioSource {
public:
  TSineSource(int32_t Rate, double Ms)
      : TAudioSource({Rate, {16, SampleFlag(asf_Signed)}, AUDIO_CHANNEL_LAYOUT_STEREO}, Ms, 0) {}
  // Hands out whole 4-byte frames (two 16-bit channels): with plenty left, a Count of 10 yields 8
  // bytes. Zero means the end, or a Count below 4. FFrame runs on between calls, so the sine has
  // no jump where two blocks meet.
  int32_t ReadData(uint8_t* Buffer, int32_t Count) override {
    const int64_t Left = GetSize() - FDone;
    const int32_t N = int32_t(std::min<int64_t>(Count, Left)) / 4 * 4;
    auto* S = reinterpret_cast<int16_t*>(Buffer);
    for (int32_t I = 0; I < N / 2; I += 2, ++FFrame)
      S[I] = S[I + 1] = int16_t(8000 * std::sin(FFrame * 2 * M_PI * 440 / GetSampleRate()));
    FDone += N;
    return N;
  }

private:
  int64_t FDone = 0;
  int64_t FFrame = 0;
};

class AudioEncodingTest : public testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test encodes without FFmpeg.
    ASSERT_TRUE(FFmpegInit(0));
    InstallFFmpegMedia();
  }
  TTempFolder Folder;
};

TEST_F(AudioEncodingTest, SoundtrackExportWritesMp3) {
  InstallAudioEncoding();
  ASSERT_NE(SaveAudioSource, nullptr);
  const std::string Path = Folder.SysPath() + "/track.mp3";
  auto Source = MakeRef<TSineSource>(44100, 1500);
  ASSERT_TRUE(SaveAudioSourceToAnyCodec(SysPathToString(Path), Source.Get(), 128000, u"libmp3lame"));
  // The caller's source stays usable, and was read to its end.
  EXPECT_EQ(Source->GetBytePosition(), Source->GetSize());
  EXPECT_NEAR(Source->GetDuration(), 1500, 1);
  const std::string Info = CommandOutput("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bit_rate"
                                      ":format=duration -of default=noprint_wrappers=1 '" + Path + "'");
  EXPECT_NE(Info.find("codec_name=mp3"), std::string::npos) << Info;
  EXPECT_NE(Info.find("sample_rate=44100"), std::string::npos) << Info;
  EXPECT_NE(Info.find("channels=2"), std::string::npos) << Info;
  EXPECT_NE(Info.find("bit_rate=128000"), std::string::npos) << Info;
  const size_t At = Info.find("duration=");
  ASSERT_NE(At, std::string::npos) << Info;
  // The 9 skips the text "duration=". MP3 holds whole frames of 1152 samples, so 66150 samples
  // need at least 58 frames, about 1.515 s; hence the tolerance.
  EXPECT_NEAR(std::atof(Info.c_str() + At + 9), 1.5, 0.15) << Info;
}

TEST_F(AudioEncodingTest, RefusesWhatItCannotWrite) {
  auto Source = MakeRef<TSineSource>(22050, 500);
  const std::string Path = Folder.SysPath() + "/x.bin";
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  EXPECT_FALSE(TAVEncodeHelper::SaveAudioSource(nullptr, Stream.Get(), 128000, u"libmp3lame"));
  EXPECT_FALSE(TAVEncodeHelper::SaveAudioSource(Source.Get(), nullptr, 128000, u"libmp3lame"));
  // Only the MP3 encoder has a container.
  EXPECT_FALSE(TAVEncodeHelper::SaveAudioSource(Source.Get(), Stream.Get(), 128000, u"aac"));
  // A refusal must come before the first read or write, because the same source and stream are
  // used again below.
  EXPECT_EQ(Stream->GetSize(), 0);
  EXPECT_EQ(Source->GetBytePosition(), 0);
  // The source is still the caller's: it encodes afterwards.
  EXPECT_TRUE(TAVEncodeHelper::SaveAudioSource(Source.Get(), Stream.Get(), 64000, u"libmp3lame"));
  EXPECT_GT(Stream->GetSize(), 0);
}

// A source that ends before its stated length stops the export instead of
// running forever.
TEST_F(AudioEncodingTest, SourceEndingEarlyStops) {
  class TShortSource : public TSineSource {
  public:
    TShortSource() : TSineSource(44100, 1000) {}
    int32_t ReadData(uint8_t* Buffer, int32_t Count) override {
      // The source states 176400 bytes but stops after about a quarter of them. The limit is
      // tested before a read, so the total can pass 44100 by less than one Count; the last check
      // of the test relies on reads shorter than the missing part.
      if (FGiven >= 44100) return 0;
      const int32_t N = TSineSource::ReadData(Buffer, Count);
      FGiven += N;
      return N;
    }
    int32_t FGiven = 0;
  };
  auto Source = MakeRef<TShortSource>();
  const std::string Path = Folder.SysPath() + "/short.mp3";
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  EXPECT_TRUE(TAVEncodeHelper::SaveAudioSource(Source.Get(), Stream.Get(), 128000, u"libmp3lame"));
  EXPECT_LT(Source->GetBytePosition(), Source->GetSize());
}

}  // namespace
