#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../audio/AudioTestSupport.h"
#include "CommandOutput.h"
#include "TestClips.h"
#include "files/MemoryStream.h"
#include "media/audio/AudioFactories.h"
#include "media/ffmpeg/FFMpegAudioSource.h"
#include "media/ffmpeg/FFmpegImports.h"

namespace {

constexpr TAudioSampleFlags Signed = SampleFlag(asf_Signed), Float = SampleFlag(asf_Float),
                            Planar = SampleFlag(asf_Planar);

TEST(FFmpegAudioMaps, SampleTypesToFormats) {
  struct {
    TAudioSampleType Type;
    int Format;
  } const Cases[] = {
      {{32, Float}, AV_SAMPLE_FMT_FLT},
      {{32, TAudioSampleFlags(Float | Signed | Planar)}, AV_SAMPLE_FMT_FLTP},
      {{64, Float}, AV_SAMPLE_FMT_DBL},
      {{16, Signed}, AV_SAMPLE_FMT_S16},
      {{16, TAudioSampleFlags(Signed | Planar)}, AV_SAMPLE_FMT_S16P},
      {{32, Signed}, AV_SAMPLE_FMT_S32},
      {{64, Signed}, AV_SAMPLE_FMT_S64},
      {{8, 0}, AV_SAMPLE_FMT_U8},
      {{8, Planar}, AV_SAMPLE_FMT_U8P},
      {{24, Signed}, AV_SAMPLE_FMT_NONE},
      {{8, Signed}, AV_SAMPLE_FMT_NONE},
      {{16, 0}, AV_SAMPLE_FMT_NONE},
      {{16, Float}, AV_SAMPLE_FMT_NONE},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(AudioSampleType2AvSampleFormat(C.Type), C.Format) << C.Type.Bits << " bits, flags " << int(C.Type.Flags);
}

TEST(FFmpegAudioMaps, FormatsToSampleTypesAndBack) {
  for (int F = AV_SAMPLE_FMT_U8; F < AV_SAMPLE_FMT_NB; ++F) {
    const TAudioSampleType T = AvSampleFormat2AudioSampleType(F);
    EXPECT_EQ(AudioSampleType2AvSampleFormat(T), F) << F;
    if (T.Flags & Float) {
      EXPECT_TRUE(T.Flags & Signed) << F;
    }
  }
  for (int F : {-1, int(AV_SAMPLE_FMT_NB), 99}) {
    const TAudioSampleType T = AvSampleFormat2AudioSampleType(F);
    EXPECT_EQ(T.Bits, 0);
    EXPECT_EQ(T.Flags, 0);
  }
  const TAudioSampleType Flt = AvSampleFormat2AudioSampleType(AV_SAMPLE_FMT_FLT);
  EXPECT_EQ(Flt.Bits, 32);
  EXPECT_EQ(Flt.Flags, Signed | Float);
}

TEST(FFmpegAudioMaps, ChannelLayoutsAndMasks) {
  EXPECT_EQ(AudioChannelLayout2AvChannelLayout(AUDIO_CHANNEL_LAYOUT_STEREO), 0x3u);
  EXPECT_EQ(AudioChannelLayout2AvChannelLayout(AUDIO_CHANNEL_LAYOUT_MONO), uint64_t(AV_CH_LAYOUT_MONO));
  const TAudioChannelLayout Seven = AudioChannelLayout(
      ChannelBit(ac_FrontL) | ChannelBit(ac_FrontR) | ChannelBit(ac_FrontC) | ChannelBit(ac_Low) |
      ChannelBit(ac_BackL) | ChannelBit(ac_BackR) | ChannelBit(ac_SideL) | ChannelBit(ac_SideR));
  EXPECT_EQ(AudioChannelLayout2AvChannelLayout(Seven), 0x63Fu);
  // The set decides, not the count.
  EXPECT_EQ(AudioChannelLayout2AvChannelLayout({5, AUDIO_CHANNEL_LAYOUT_STEREO.Channels}), 0x3u);
  EXPECT_EQ(AudioChannelLayout2AvChannelLayout({}), 0u);
  EXPECT_EQ(AudioChannelLayout2AvChannelLayout({1, ChannelBit(ac_Low2)}), uint64_t(AV_CH_LOW_FREQUENCY_2));

  const TAudioChannelLayout S = AvChannelLayout2AudioChannelLayout(0x3);
  EXPECT_EQ(S.Count, 2);
  EXPECT_EQ(S.Channels, AUDIO_CHANNEL_LAYOUT_STEREO.Channels);
  EXPECT_EQ(AvChannelLayout2AudioChannelLayout(0x4).Channels, AUDIO_CHANNEL_LAYOUT_MONO.Channels);
  EXPECT_EQ(AvChannelLayout2AudioChannelLayout(0x60F).Count, 6);
  // Bits 18 to 28 have no engine channel.
  const TAudioChannelLayout Odd = AvChannelLayout2AudioChannelLayout(0x1FFC0000ull | 0x3);
  EXPECT_EQ(Odd.Count, 2);
  EXPECT_EQ(AvChannelLayout2AudioChannelLayout(AV_CH_LAYOUT_7POINT1).Channels, Seven.Channels);
}

class FFmpegAudioSource : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FFmpegInit(0));
    InstallFFMpegAudio();
    Clips = new TTestClips();
    Mono = Clips->Make("mono.mp3", SineSource(22050, "1") + " -ac 1 -c:a libmp3lame");
    Surround = Clips->Make("surround.m4a", SineSource(48000, "1") + " -ac 6 -c:a aac");
    Video = Clips->Make("video.mp4", TestSource("32x24", "10", "1") + " " + SineSource(44100, "1") +
                                         " -ac 2 -c:v mpeg4 -c:a aac -shortest");
    Wav = Clips->Make("tone.wav", SineSource(44100, "0.5") + " -ac 2 -c:a pcm_s16le");
  }
  static void TearDownTestSuite() { delete Clips; }
  static TRef<TAudioSource> Load(const std::string& Path, double Start = 0) {
    return TRef<TAudioSource>::Adopt(LoadAudioFromFile(SysPathToString(Path), Start));
  }
  static inline TTestClips* Clips = nullptr;
  static inline std::string Mono, Surround, Video, Wav;
};

TEST_F(FFmpegAudioSource, FilesOpenWithTheirRateAsSixteenBit) {
  struct {
    const std::string* Clip;
    int Rate;
    TAudioChannelLayout Layout;
  } const Cases[] = {{&Mono, 22050, AUDIO_CHANNEL_LAYOUT_MONO},
                     {&Surround, 48000, AUDIO_CHANNEL_LAYOUT_STEREO},
                     {&Video, 44100, AUDIO_CHANNEL_LAYOUT_STEREO}};
  for (const auto& C : Cases) {
    TRef<TAudioSource> S = Load(*C.Clip);
    ASSERT_TRUE(S) << *C.Clip;
    const TAudioFormat& F = S->GetFormat();
    EXPECT_EQ(F.SampleRate, C.Rate);
    EXPECT_EQ(F.SampleType.Bits, 16);
    EXPECT_EQ(F.SampleType.Flags, Signed);
    EXPECT_EQ(F.ChannelLayout.Count, C.Layout.Count) << *C.Clip;
    EXPECT_EQ(F.ChannelLayout.Channels, C.Layout.Channels);
    EXPECT_NEAR(S->GetDuration(), 1000, 100) << *C.Clip;
    const std::vector<uint8_t> All = ReadBytes(S.Get(), int64_t(1) << 30);
    EXPECT_NEAR(double(All.size()), C.Rate * S->GetStep() * 1.0, C.Rate * S->GetStep() * 0.06) << *C.Clip;
  }
}

TEST_F(FFmpegAudioSource, StartTimes) {
  TRef<TAudioSource> Whole = Load(Surround);
  ASSERT_TRUE(Whole);
  const double Duration = Whole->GetDuration();
  EXPECT_FALSE(Load(Surround, Duration));
  TRef<TAudioSource> Half = Load(Surround, 500);
  ASSERT_TRUE(Half);
  EXPECT_DOUBLE_EQ(Half->GetPosition(), 500);
  const std::vector<uint8_t> Rest = ReadBytes(Half.Get(), int64_t(1) << 30);
  EXPECT_NEAR(double(Rest.size()), 48000 * 4 * (Duration - 500) / 1000, 48000 * 4 * 0.06);
}

TEST_F(FFmpegAudioSource, StreamOwnership) {
  TRef<TStream> Kept = OpenRead(Mono);
  {
    TRef<TAudioSource> S = TRef<TAudioSource>::Adopt(LoadAudio(Kept.Get(), u"mono.mp3", false, 0));
    ASSERT_TRUE(S);
    EXPECT_EQ(Kept->RefCount(), 2);
  }
  EXPECT_EQ(Kept->RefCount(), 1);
  TRef<TMemoryStream> Junk = MakeRef<TMemoryStream>();
  Junk->WriteBuffer("not audio at all, not even close", 33);
  Junk->SetPosition(0);
  EXPECT_FALSE(TRef<TAudioSource>::Adopt(LoadAudio(Junk.Get(), u"junk.bin", false, 0)));
  EXPECT_EQ(Junk->RefCount(), 1);
}

// The time (ms, from the source's position 0) of the first sample of a 16-bit
// source louder than a quarter of full scale; -1 when none is.
double AudioOnsetMs(TAudioSource* S) {
  const std::vector<int16_t> Samples = BytesToSamples(ReadBytes(S, int64_t(1) << 30));
  const size_t Channels = size_t(std::max(S->GetFormat().ChannelLayout.Count, 1));
  for (size_t I = 0; I < Samples.size(); ++I)
    if (std::abs(int(Samples[I])) > 8192) return double(I / Channels) * 1000.0 / S->GetSampleRate();
  return -1;
}

// Sound that starts after the picture (audio delayed by 0.5 s) stays where
// the file has it on the picture's time line: a tone 0.3 s into the sound is
// heard 0.8 s into the picture. Sound that starts before it (the picture
// delayed by 0.2 s) starts the clip and keeps all of itself: the tone is
// heard 0.3 s in. Also when the source opens part-way.
TEST_F(FFmpegAudioSource, SoundKeepsItsPlaceAgainstThePicture) {
  const std::string Tone = "-f lavfi -i 'aevalsrc=if(gte(t\\,0.3)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=1.5'";
  const std::string Picture = TestSource("320x240", "25", "1.5");
  const std::string Codecs = " -c:v libx264 -preset ultrafast -c:a pcm_s16le";
  const std::string Late = Clips->Make("late.mkv", Picture + " -itsoffset 0.5 " + Tone + Codecs);
  const std::string Early = Clips->Make("early.mkv", "-itsoffset 0.2 " + Picture + " " + Tone + Codecs);
  struct {
    const std::string* Clip;
    double Start, Onset;
  } const Cases[] = {{&Late, 0, 800}, {&Early, 0, 300}, {&Late, 300, 500}, {&Late, 700, 100}, {&Early, 50, 250}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(*C.Clip + " from " + std::to_string(C.Start));
    TRef<TAudioSource> S = Load(*C.Clip, C.Start);
    ASSERT_TRUE(S);
    EXPECT_NEAR(AudioOnsetMs(S.Get()), C.Onset, 23.0);
  }
}

// Every block of sound lands where its time stamp puts it, to the sample,
// read against a stereo sawtooth decoded by the ffmpeg command line (a
// sample a place too early or late reads a different value): a hole in the
// stamps (the frames from 1.0 s to 1.5 s left out) is filled with as much
// silence; two recordings spliced into one MPEG transport stream, the second
// starting 0.25 s before the first ends (its sound over sound handed out
// already loses what overlaps) or 0.5 s after it (silence between); the
// millisecond stamps of Matroska, off by up to half a millisecond, move no
// sample: the sound reads back unchanged. A recording whose stamps start
// anew (a second recording spliced after 12 s of a first, its stamps from
// 0) goes on with the second one's sound.
TEST_F(FFmpegAudioSource, EveryBlockLandsAtItsTime) {
  // The sawtooth from sample From on, Seconds long.
  auto Saw = [](int From, const char* Seconds) {
    return "-f lavfi -i \"aevalsrc='mod(n+" + std::to_string(From) +
           "\\,997)/997*0.8-0.4':s=48000:c=stereo:d=" + Seconds + "\"";
  };
  const std::string Pcm = " -c:a pcm_s16le", Spliced = " -c:a s302m -sample_fmt s16 -strict -2 -muxdelay 0 -muxpreload 0";
  const std::string First = Clips->Make("first.ts", Saw(0, "2") + Spliced);
  const std::string Long = Clips->Make("long.ts", Saw(0, "12") + Spliced);
  // First, then From on for Seconds stamped from At.
  auto Splice = [&](const char* Name, const std::string& First, int From, const char* Seconds, const char* At) {
    const std::string Second = Clips->Make(std::string("second-") + Name, Saw(From, Seconds) + Spliced +
                                                                               " -output_ts_offset " + At);
    if (First.empty() || Second.empty()) return std::string();
    return Clips->Write(Name, TTestClips::Read(First) + TTestClips::Read(Second));
  };
  struct {
    const char* Name;
    std::string Clip;
    int64_t Frames, From, Hole;  // the sound's length, the hole's first frame and its length
  } const Cases[] = {
      {"hole", Clips->Make("hole.nut", Saw(0, "2") + Pcm + " -af \"aselect='not(between(t\\,1\\,1.4999))'\""), 96000,
       47 * 1024, 24 * 1024},
      {"jitter", Clips->Make("jitter.mkv", Saw(0, "2") + Pcm), 96000, 0, 0},
      {"overlap", Splice("overlap.ts", First, 84000, "1.25", "1.75"), 144000, 0, 0},
      {"gap", Splice("gap.ts", First, 120000, "0.5", "2.5"), 144000, 96000, 24000},
      {"restart", Splice("restart.ts", Long, 576000, "1", "0"), 624000, 0, 0}};
  const std::string Raw =
      CommandOutput("ffmpeg -nostdin -v error " + Saw(0, "13") + " -f s16le -acodec pcm_s16le -");
  std::vector<int16_t> Want(Raw.size() / 2);
  std::memcpy(Want.data(), Raw.data(), Want.size() * 2);
  ASSERT_EQ(Want.size(), 2 * 624000u);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_FALSE(C.Clip.empty());
    TRef<TAudioSource> S = Load(C.Clip);
    ASSERT_TRUE(S);
    ASSERT_EQ(S->GetFormat().ChannelLayout.Count, 2);
    const std::vector<int16_t> Got = BytesToSamples(ReadBytes(S.Get(), int64_t(1) << 30));
    ASSERT_EQ(int64_t(Got.size()), 2 * C.Frames);
    int64_t Wrong = 0, At = -1;
    for (int64_t I = 0; I < int64_t(Got.size()); ++I) {
      const bool Silent = I / 2 >= C.From && I / 2 < C.From + C.Hole;
      if (Got[size_t(I)] != (Silent ? 0 : Want[size_t(I)]) && Wrong++ == 0) At = I / 2;
    }
    EXPECT_EQ(Wrong, 0) << "the first at frame " << At;
  }
}

// With FFmpeg off the hooks decline: WAV still opens through the engine's own
// reader, MP3 not at all.
TEST_F(FFmpegAudioSource, WithoutFFmpegTheEngineReadersRemain) {
  const String Saved = FFMpegDllsPath;
  FFMpegDllsPath.clear();
  ResetFFmpegInit();
  TRef<TAudioSource> W = Load(Wav);
  TRef<TAudioSource> M = Load(Mono);
  TRef<TBytesSource> Bytes = MakeRef<TBytesSource>(Pcm16(44100, 2), std::vector<uint8_t>(400));
  TAudioSource* C = GetFFMpegAudioConverter(Bytes.Get(), Pcm16(48000, 2));
  FFMpegDllsPath = Saved;
  ResetFFmpegInit();
  ASSERT_TRUE(FFmpegInit(0));
  EXPECT_TRUE(W);
  EXPECT_FALSE(M);
  EXPECT_EQ(C, nullptr);
}

struct TBlockCase {
  int From, To;
  TRational Ratio;
  int InFrames, OutFrames;
};

class ConverterBlocks : public testing::TestWithParam<TBlockCase> {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(FFmpegInit(0)); }
};

TEST_P(ConverterBlocks, SizedForWholeOutputBlocks) {
  const TBlockCase& C = GetParam();
  TRef<TAudioSource> Conv = TRef<TAudioSource>::Adopt(GetFFMpegAudioConverter(
      new TBytesSource(Pcm16(C.From, 2), std::vector<uint8_t>(4 * 5000)), Pcm16(C.To, 2)));
  ASSERT_TRUE(Conv);
  auto* F = static_cast<TFFMpegAudioConverter*>(Conv.Get());
  EXPECT_EQ(F->Ratio(), C.Ratio);
  EXPECT_EQ(F->InputBlockSize(), C.InFrames * 4);
  EXPECT_EQ(F->OutputBlockSize(), C.OutFrames * 4);
  EXPECT_EQ(Conv->GetFormat().SampleRate, C.To);
  // 5000 input frames come out as about 5000 x To / From, the short last
  // block included and nothing stale after it.
  const std::vector<uint8_t> Out = ReadBytes(Conv.Get(), int64_t(1) << 30, 3000);
  EXPECT_NEAR(double(Out.size()) / 4, 5000.0 * C.To / C.From, 64) << C.From << " -> " << C.To;
}

INSTANTIATE_TEST_SUITE_P(Rates, ConverterBlocks,
                         testing::Values(TBlockCase{44100, 48000, {147, 160}, 1029, 1120},
                                         TBlockCase{48000, 44100, {160, 147}, 1120, 1029},
                                         TBlockCase{22050, 44100, {1, 2}, 512, 1024},
                                         TBlockCase{44100, 44100, {1, 1}, 1024, 1024}));

TEST(FFmpegAudioConverter, EqualFormatsPassEverySampleUnchanged) {
  ASSERT_TRUE(FFmpegInit(0));
  std::vector<int16_t> Samples(2 * 2500);
  for (size_t I = 0; I < Samples.size(); ++I) Samples[I] = int16_t(std::lround(8000 * std::sin(I * 0.01)));
  // The source hands out odd-sized reads.
  TRef<TAudioSource> Conv = TRef<TAudioSource>::Adopt(GetFFMpegAudioConverter(
      new TBytesSource(Pcm16(44100, 2), SamplesToBytes(Samples), -1, 1000), Pcm16(44100, 2)));
  ASSERT_TRUE(Conv);
  EXPECT_EQ(BytesToSamples(ReadBytes(Conv.Get(), int64_t(1) << 30, 777)), Samples);
}

TEST(FFmpegAudioConverter, PlanarAndUnknownFormats) {
  ASSERT_TRUE(FFmpegInit(0));
  TAudioFormat PlanarF = Pcm16(44100, 2);
  PlanarF.SampleType.Flags |= Planar;
  auto* Src = new TBytesSource(Pcm16(44100, 2), std::vector<uint8_t>(400));
  EXPECT_EQ(GetFFMpegAudioConverter(Src, PlanarF), nullptr);
  EXPECT_EQ(GetFFMpegAudioConverter(nullptr, Pcm16(44100, 2)), nullptr);
  // 24-bit has no FFmpeg format: no resampler, the converter ends at once.
  TAudioFormat F24 = Pcm16(44100, 2);
  F24.SampleType.Bits = 24;
  TRef<TAudioSource> Conv = TRef<TAudioSource>::Adopt(GetFFMpegAudioConverter(Src, F24));
  ASSERT_TRUE(Conv);
  uint8_t Buf[64];
  EXPECT_EQ(Conv->GetData(Buf, 64), 0);
}

}  // namespace
