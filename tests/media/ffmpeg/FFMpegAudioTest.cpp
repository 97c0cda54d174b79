/*
 * Encodes short sine clips and checks what TFFMpegAudio reports, decodes and seeks to in them. A
 * suite makes its shared clips once, and a test opens one through TOpenAudio. DecodeAudio then
 * steps through the sound, with WaveInfo describing the block just decoded, so a test must copy a
 * block before asking for the next. Expected samples come from FFmpeg's own conversion of the same
 * clip or straight from the bytes of a WAV file.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestClips.h"
#include "media/ffmpeg/FFMpegAudio.h"
#include "media/ffmpeg/FFmpegImports.h"

namespace {

// Audio is declared after Stream and so is destroyed first, while the stream it was opened on is
// still held here.
struct TOpenAudio {
  TRef<TStream> Stream;
  TRef<TFFMpegAudio> Audio = MakeRef<TFFMpegAudio>();
  TOpenAudio(const std::string& Path, bool Keep) : Stream(OpenRead(Path)) {
    // EXPECT rather than ASSERT: a fatal assertion returns from its function, which GoogleTest
    // cannot do in a constructor. A test therefore runs on after a failed open.
    EXPECT_TRUE(Stream) << Path;
    EXPECT_TRUE(Audio->Open(Stream.Get(), SysPathToString(Path), Keep)) << WideStringToUTF8(Audio->AVStream()->ErrorText);
  }
  TFFMpegAudio* operator->() const { return Audio.Get(); }
  // Every block to the end, joined.
  std::string DecodeAll() {
    // Starts from the current position, so blocks the caller has already decoded are not in the
    // result.
    std::string All;
    while (Audio->DecodeAudio(0, -1))
      All.append(reinterpret_cast<const char*>(Audio->WaveInfo.Data), size_t(Audio->WaveInfo.DataSize));
    return All;
  }
};

class AudioDecoder : public testing::Test {
protected:
  // GoogleTest runs this once for each suite, the derived OutputFormat and SeekAudio included, so
  // each of them gets its own set of clips.
  static void SetUpTestSuite() {
    ASSERT_TRUE(FFmpegInit(0));
    Clips = new TTestClips();
    Surround = Clips->Make("surround.m4a", SineSource(48000, "1") + " -ac 6 -c:a aac");
    Mono = Clips->Make("mono.mp3", SineSource(22050, "1") + " -ac 1 -c:a libmp3lame");
    Wav = Clips->Make("plain.wav", SineSource(44100, "1") + " -ac 2 -c:a pcm_s16le");
  }
  static void TearDownTestSuite() { delete Clips; }
  static inline TTestClips* Clips = nullptr;
  static inline std::string Surround, Mono, Wav;
};

TEST_F(AudioDecoder, StreamFacts) {
  TOpenAudio A(Surround, false);
  EXPECT_EQ(A->StreamCount, 1);
  EXPECT_EQ(A->AudioStreamCount, 1);
  EXPECT_EQ(A->FirstAudioStream, 0);
  EXPECT_EQ(A->AudioInfo.Channels, 6);
  EXPECT_EQ(A->AudioInfo.SampleRate, 48000);
  EXPECT_EQ(A->AudioInfo.CodecName, u"AAC");
  EXPECT_EQ(A->AudioInfo.SampleFormat, AV_SAMPLE_FMT_FLTP);
  // Durations are in microseconds: one second, give or take 50 ms.
  EXPECT_NEAR(double(A->AudioInfo.DurationUs), 1e6, 5e4);
  EXPECT_NEAR(double(A->Duration), 1e6, 5e4);
}

// Rate and Channels are the expected output. Without Keep that is 44100 Hz stereo; with it the
// source's rate stays, yet six channels still become two while mono stays mono.
struct TFormatCase {
  const char* Clip;
  bool Keep;
  int Rate, Channels;
};

// AudioDecoder is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class OutputFormat : public AudioDecoder, public testing::WithParamInterface<TFormatCase> {};

TEST_P(OutputFormat, FollowsTheSettingsOrTheSource) {
  const TFormatCase& C = GetParam();
  const std::string& Clip = std::string(C.Clip) == "surround" ? Surround : Mono;
  TOpenAudio A(Clip, C.Keep);
  ASSERT_TRUE(A->DecodeAudio(0, -1));
  EXPECT_EQ(A->WaveInfo.SampleRate, C.Rate);
  EXPECT_EQ(A->WaveInfo.Channels, C.Channels);
  EXPECT_EQ(A->WaveInfo.SampleFormat, AV_SAMPLE_FMT_S16);
  EXPECT_EQ(A->WaveInfo.BytesPerSample, 2);
  EXPECT_EQ(A->WaveInfo.BytesPerSecond, C.Rate * C.Channels * 2);
  // Holds even for mono kept at 22050 Hz, so an unchanged rate and channel count do not by
  // themselves mean a plain copy.
  EXPECT_TRUE(A->Resampling());
  const std::string All = A.DecodeAll();
  EXPECT_NEAR(double(All.size() + size_t(A->WaveInfo.DataSize)), C.Rate * C.Channels * 2.0, C.Rate * C.Channels * 2 * 0.1);
}

INSTANTIATE_TEST_SUITE_P(Files, OutputFormat,
                         testing::Values(TFormatCase{"surround", false, 44100, 2}, TFormatCase{"surround", true, 48000, 2},
                                         TFormatCase{"mono", true, 22050, 1}, TFormatCase{"mono", false, 44100, 2}));

TEST_F(AudioDecoder, ConvertedSamplesMatchSwresample) {
  const std::string Ref = TTestClips::Read(Clips->Make("surround.raw", "-i '" + Surround + "' -ac 2 -ar 44100 -f s16le"));
  TOpenAudio A(Surround, false);
  const std::string All = A.DecodeAll();
  // The tool also drains the resampler at the end; everything before that is
  // the same byte for byte.
  ASSERT_GT(All.size(), 100000u);
  // Must come before the subtraction below, which is unsigned and would wrap if All were the
  // longer one. The 2048 bytes allowed there are 512 stereo frames.
  ASSERT_LE(All.size(), Ref.size());
  EXPECT_LT(Ref.size() - All.size(), 2048u);
  EXPECT_TRUE(Ref.compare(0, All.size(), All) == 0);
}

TEST_F(AudioDecoder, OutputFormatSourceIsCopied) {
  const std::string Pcm = TTestClips::Read(Wav);
  TOpenAudio A(Wav, false);
  ASSERT_TRUE(A->DecodeAudio(0, -1));
  EXPECT_FALSE(A->Resampling());
  EXPECT_EQ(A->WaveInfo.DataSize, 4096);
  // 4096 bytes are 1024 frames of 4 bytes, and 1024 / 44100 s is 23219.95 us, rounded to 23220.
  EXPECT_EQ(A->WaveInfo.DataDuration, 23220);
  EXPECT_EQ(A->WaveInfo.Pts, 0);
  EXPECT_EQ(A->WaveInfo.PacketStreamIndex, 0);
  EXPECT_TRUE(A->WaveInfo.Valid);
  // Copied now because DecodeAll moves WaveInfo on to later blocks.
  std::string All(reinterpret_cast<const char*>(A->WaveInfo.Data), 4096);
  All += A.DecodeAll();
  EXPECT_EQ(All.size(), 44100u * 4);
  // Compares with the tail of the WAV file, so the length of its header need not be known.
  EXPECT_EQ(Pcm.compare(Pcm.size() - All.size(), All.size(), All), 0);
  EXPECT_TRUE(A->GetEndOfFile());
}

struct TSeekCase {
  const char* File;
  const char* Args;
};

class SeekAudio : public AudioDecoder, public testing::WithParamInterface<TSeekCase> {};

// A seek leaves the first block at or after the position; position 0 leaves
// the first block (which may start before 0 where the stream starts late).
TEST_P(SeekAudio, LandsOnTheFirstBlockAtOrAfterThePosition) {
  const std::string Clip = Clips->Make(GetParam().File, SineSource(44100, "2") + " " + GetParam().Args);
  TOpenAudio A(Clip, true);
  // One decoder jumps forward, back to the start, far forward and back again, so a seek cannot
  // lean on the state a fresh open leaves.
  for (int64_t P : {int64_t(1000000), int64_t(0), int64_t(1500000), int64_t(500000)}) {
    ASSERT_TRUE(A->Seek(P, 0)) << P;
    if (P > 0) {
      EXPECT_GE(A->WaveInfo.Pts, P);
    }
    EXPECT_LT(A->WaveInfo.Pts, P + 100000) << P;
    EXPECT_GT(A->WaveInfo.DataSize, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, SeekAudio,
                         testing::Values(TSeekCase{"tone.mp3", "-c:a libmp3lame"}, TSeekCase{"tone.mp2", "-c:a mp2"},
                                         TSeekCase{"tone.ac3", "-c:a ac3"}, TSeekCase{"tone.m4a", "-c:a aac"}),
                         [](const testing::TestParamInfo<TSeekCase>& I) {
                           // GoogleTest allows no dot in a test name, so "tone.mp3" becomes "mp3".
                           std::string N = I.param.File;
                           return N.substr(N.find('.') + 1);
                         });

TEST_F(AudioDecoder, SoundtrackOfAVideoAndFilesWithoutAudio) {
  const std::string Both = Clips->Make("both.mp4", TestSource("32x24", "10", "1") + " " + SineSource(44100, "1") +
                                                       " -c:v mpeg4 -c:a aac -shortest");
  const std::string Silent = Clips->Make("silent.avi", TestSource("32x24", "10", "0.3") + " -c:v mpeg4");
  TOpenAudio A(Both, false);
  EXPECT_EQ(A->StreamCount, 2);
  // The index counts all streams of the file, not just the audio ones: the video is 0 and the
  // sound 1.
  EXPECT_EQ(A->FirstAudioStream, 1);
  ASSERT_TRUE(A->DecodeAudio(0, -1));
  EXPECT_EQ(A->AudioStreamIndex(), 1);
  EXPECT_EQ(A->WaveInfo.PacketStreamIndex, 1);
  // A file without sound still opens; its absence shows in the counts, in Channels of -1 and in
  // DecodeAudio returning false.
  TOpenAudio S(Silent, false);
  EXPECT_EQ(S->AudioStreamCount, 0);
  EXPECT_EQ(S->AudioInfo.Channels, -1);
  EXPECT_FALSE(S->DecodeAudio(0, -1));
}

}  // namespace
