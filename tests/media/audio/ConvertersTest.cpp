/*
 * Checks the audio stages that wrap another source: doubling mono to stereo, changing the sample
 * rate in blocks, widening 8-bit samples, playing backwards, and running a chain of filters. A
 * typical test hands a small in-memory source to one stage and compares what is pulled from that
 * stage with values worked out by hand. Block interpolation and frame reversal are static
 * functions, so they are also run directly on plain arrays.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "media/audio/AudioFilter.h"
#include "media/audio/AudioResampler.h"
#include "media/audio/Mono2StereoResampler.h"
#include "media/audio/PCM8To16Converter.h"
#include "media/audio/ReverseAudioSource.h"

TEST(Mono2StereoResampler, DuplicatesEachFrame) {
  TBytesSource* Src = new TBytesSource(Pcm16(44100, 1), SamplesToBytes({100, -200, 300}));
  TRef<TMono2StereoResampler> R = TRef<TMono2StereoResampler>::Adopt(new TMono2StereoResampler(Src));
  EXPECT_EQ(R->GetFormat().ChannelLayout.Count, 2);
  EXPECT_DOUBLE_EQ(R->GetDuration(), Src->GetDuration());
  const std::vector<uint8_t> Out = ReadBytes(R.Get(), 100);
  EXPECT_EQ(BytesToSamples(Out), (std::vector<int16_t>{100, 100, -200, -200, 300, 300}));
  // Pulled with ReadData: the inner source's position stays.
  EXPECT_EQ(Src->GetBytePosition(), 0);
}

struct TBlockCase {
  int32_t From, To, In, Out;
};

TEST(AudioResampler, BlockSizes) {
  // Blocks hold whole multiples of the reduced ratio: 44100:48000 is 147:160, and 7 x 147 = 1029
  // frames become 7 x 160 = 1120. Equal rates keep 1024 on both sides. A zero or negative rate, or
  // a ratio that cannot be reduced to a usable block, gives 0 for both lengths.
  const TBlockCase Cases[] = {
      {44100, 48000, 1029, 1120}, {22050, 44100, 512, 1024}, {48000, 44100, 1120, 1029}, {44100, 44100, 1024, 1024},
      {0, 44100, 0, 0},           {44100, -1, 0, 0},          {2147483647, 44100, 0, 0},
  };
  for (const TBlockCase& C : Cases) {
    TRef<TAudioResampler> R =
        TRef<TAudioResampler>::Adopt(new TAudioResampler(new TBytesSource(Pcm16(C.From, 2), {}), C.To));
    EXPECT_EQ(R->GetInputFrames(), C.In) << C.From << " -> " << C.To;
    EXPECT_EQ(R->GetOutputFrames(), C.Out) << C.From << " -> " << C.To;
  }
}

TEST(AudioResampler, InterpolatesBetweenFrames) {
  // 22050 -> 44100: input frames hold 0, 1024, 2048, ... on the left and the
  // negative on the right.
  std::vector<int16_t> In;
  for (int I = 0; I < 512; ++I) {
    In.push_back(int16_t(I * 64));
    In.push_back(int16_t(-I * 64));
  }
  std::vector<int16_t> Out(1024 * 2);
  // The expected values fit a block stretched end to end in steps of 1/256 frame, so output frame
  // 1023 lands on input frame 511. Output frame 4 is at 4 x 511 / 1023 = 1.998, taken as 1 +
  // 255/256, and 64 + 64 x 255/256 = 127.75 is cut to 127.
  TAudioResampler::Interpolate(In.data(), 512, Out.data(), 1024, 2);
  EXPECT_EQ(Out[0], 0);
  EXPECT_EQ(Out[2], 32);       // frame 1: halfway between 0 and 64
  EXPECT_EQ(Out[3], -32);
  EXPECT_EQ(Out[4], 64);       // frame 2 = input frame 1
  EXPECT_EQ(Out[8], 64 + 63);  // frame 4: 255/256 from 64 to 128
  EXPECT_EQ(Out[9], -(64 + 63));  // truncated toward zero
  EXPECT_EQ(Out[2046], 511 * 64);
  EXPECT_EQ(Out[2047], -511 * 64);
}

TEST(AudioResampler, OddRatesNeverReadPastTheLastFrame) {
  // A large reduced ratio: the last output positions may round past the end.
  const int32_t InFrames = 7919, OutFrames = 7907;
  std::vector<int16_t> In(size_t(InFrames), 5), Out(size_t(OutFrames), 0);
  // Only the last input frame holds 9, so the final output is 9 only if its position is held at
  // that frame.
  In.back() = 9;
  TAudioResampler::Interpolate(In.data(), InFrames, Out.data(), OutFrames, 1);
  EXPECT_EQ(Out.back(), 9);
}

TEST(AudioResampler, ShortLastBlockGivesWholeFramesAndSilentTail) {
  // 44100 -> 48000: 4116-byte input blocks, 4480-byte output blocks. A first
  // full block of loud audio, then a source that ends 100 bytes into the
  // next block.
  std::vector<int16_t> S(size_t(1029 * 2 + 50), 20000);
  TBytesSource* Src = new TBytesSource(Pcm16(44100, 2), SamplesToBytes(S));
  TRef<TAudioResampler> R = TRef<TAudioResampler>::Adopt(new TAudioResampler(Src, 48000));
  std::vector<uint8_t> Buf(8192);
  EXPECT_EQ(R->GetData(Buf.data(), 4480), 4480);
  // ceil(4480 x 100 / 4116) = 109 bytes, rounded up to 28 whole frames.
  EXPECT_EQ(R->GetData(Buf.data(), 8192), 112);
  const std::vector<int16_t> Tail = BytesToSamples(std::vector<uint8_t>(Buf.begin(), Buf.begin() + 112));
  // The 25 frames delivered are loud until the interpolation reaches the
  // zero-filled rest; the previous block's samples never come back.
  EXPECT_EQ(Tail[0], 20000);
  // Sample 55 is the right channel of the last frame, 27, which maps to about 27 x 1029 / 1120 =
  // 24.8: between the last delivered frame, 24, and the silence after it.
  EXPECT_LT(Tail[55], 20000);
  EXPECT_EQ(R->GetData(Buf.data(), 8192), 0);
}

TEST(PCM8To16Converter, CentresUnsignedSamples) {
  TBytesSource* Src = new TBytesSource({8000, {8, 0}, AUDIO_CHANNEL_LAYOUT_MONO}, {0, 128, 255, 129});
  TRef<TPCM8To16Converter> C = TRef<TPCM8To16Converter>::Adopt(new TPCM8To16Converter(Src));
  EXPECT_EQ(C->GetFormat().SampleType.Bits, 16);
  EXPECT_EQ(C->GetStep(), 2);
  // Each byte becomes (b - 128) x 256, so 128 is silence and 255 gives 127 x 256 = 32512, not
  // 32767.
  EXPECT_EQ(BytesToSamples(ReadBytes(C.Get(), 100)), (std::vector<int16_t>{-32768, 0, 32512, 256}));
}

TEST(ReverseAudioSource, ReversesFramesOfEveryStep) {
  uint8_t B2[] = {1, 2, 3, 4, 5, 6};
  // Takes the length in bytes and the bytes per frame. Frames swap places but keep their inner
  // byte order, or samples and channels would be scrambled.
  TReverseAudioSource::ReverseFrames(B2, 6, 2);
  EXPECT_EQ(std::vector<uint8_t>(B2, B2 + 6), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
  uint8_t B4[] = {1, 2, 3, 4, 5, 6, 7, 8};
  TReverseAudioSource::ReverseFrames(B4, 8, 4);
  EXPECT_EQ(std::vector<uint8_t>(B4, B4 + 8), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  uint8_t B3[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  TReverseAudioSource::ReverseFrames(B3, 9, 3);
  EXPECT_EQ(std::vector<uint8_t>(B3, B3 + 9), (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
  uint8_t Small[] = {1, 2};
  TReverseAudioSource::ReverseFrames(Small, 2, 3);
  EXPECT_EQ(Small[0], 1);
}

TEST(ReverseAudioSource, ShortSourceStartsWithSilence) {
  // 1 s at 1000 Hz mono over a source that delivers 0.5 s (500 frames).
  const TAudioFormat F = Pcm16(1000, 1);
  std::vector<int16_t> S;
  for (int I = 1; I <= 500; ++I) S.push_back(int16_t(I));
  TBytesSource* Src = new TBytesSource(F, SamplesToBytes(S), 1000, 77);
  TRef<TReverseAudioSource> R = TRef<TReverseAudioSource>::Adopt(new TReverseAudioSource(Src, 1000));
  // 1000 ms at 1000 Hz and 2 bytes a frame: the size follows the requested duration, not the 500
  // frames delivered.
  EXPECT_EQ(R->GetSize(), 2000);
  const std::vector<int16_t> Out = BytesToSamples(ReadBytes(R.Get(), 4000));
  ASSERT_EQ(Out.size(), 1000u);
  // The part the source could not deliver comes first when played backwards, so silence leads and
  // sample 500 follows it.
  for (int I = 0; I < 500; ++I) ASSERT_EQ(Out[size_t(I)], 0) << I;
  for (int I = 0; I < 500; ++I) ASSERT_EQ(Out[size_t(500 + I)], 500 - I) << I;
  uint8_t Buf[8];
  EXPECT_EQ(R->GetData(Buf, 8), 0);
}

TEST(ReverseAudioSource, PlaysOnlyTheFirstDurationBackwards) {
  const TAudioFormat F = Pcm16(1000, 2);
  std::vector<int16_t> S;
  for (int I = 0; I < 6000 * 2; ++I) S.push_back(int16_t(I / 2));
  TRef<TReverseAudioSource> R =
      TRef<TReverseAudioSource>::Adopt(new TReverseAudioSource(new TBytesSource(F, SamplesToBytes(S)), 5000));
  const std::vector<int16_t> Out = BytesToSamples(ReadBytes(R.Get(), 1 << 20, 1000));
  ASSERT_EQ(Out.size(), 10000u);
  EXPECT_EQ(Out[0], 4999);
  EXPECT_EQ(Out[1], 4999);
  EXPECT_EQ(Out[9998], 0);
}

namespace {

// Passes the source through unchanged and notes its tag, so the log shows the running order. The
// log is borrowed and must outlive the filter.
class TTagFilter : public TAudioFilter {
public:
  TTagFilter(TAudioFilter* Prev, std::vector<int>* Log, int Tag)
      : TAudioFilter(Prev, aft_Custom, u""), FLog(Log), FTag(Tag) {}
  TAudioSource* GetFilteredInt(TAudioSource* Source) override {
    FLog->push_back(FTag);
    return Source;
  }

private:
  std::vector<int>* FLog;
  int FTag;
};

}  // namespace

TEST(AudioFilter, ChainRunsOldestFirst) {
  std::vector<int> Log;
  // Each filter is given the one before it, so the pointer kept is the newest, tag 3, and the
  // older ones are reached through it.
  TAudioFilter* Head = new TTagFilter(new TTagFilter(new TTagFilter(nullptr, &Log, 1), &Log, 2), &Log, 3);
  TRef<TBytesSource> Src = MakeRef<TBytesSource>(DefAudioFormat, std::vector<uint8_t>{});
  EXPECT_EQ(Head->GetFiltered(Src.Get()), Src.Get());
  EXPECT_EQ(Log, (std::vector<int>{1, 2, 3}));
  Head->Free();  // frees the whole chain
  TRef<TAudioFilter> One = MakeRef<TAudioFilter>(nullptr, aft_Reverse, u"x");
  EXPECT_EQ(One->GetFiltered(Src.Get()), Src.Get());
  EXPECT_EQ(One->GetType(), aft_Reverse);
}
