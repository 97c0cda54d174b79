#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "media/audio/AudioSource.h"
#include "media/audio/Rational.h"

TEST(AudioFormat, StepAndPositions) {
  EXPECT_EQ(DefAudioFormat.GetStep(), 4);
  EXPECT_EQ(DefAudioFormat.SampleRate, 44100);
  EXPECT_EQ(DefAudioFormat.ChannelLayout.Channels, ChannelBit(ac_FrontL) | ChannelBit(ac_FrontR));
  EXPECT_EQ(DefAudioFormat.Position2BytePos(1000), 176400);
  // 24-bit mono: (24 + 7) div 8 = 3 bytes; 12-bit stereo: (24 + 7) div 8.
  EXPECT_EQ((TAudioFormat{8000, {24, 0}, AUDIO_CHANNEL_LAYOUT_MONO}).GetStep(), 3);
  EXPECT_EQ((TAudioFormat{8000, {12, 0}, AUDIO_CHANNEL_LAYOUT_STEREO}).GetStep(), 3);
  // Ties go to even: 2 Hz x 250 ms = 0.5 frames -> 0, x 750 ms = 1.5 -> 2.
  const TAudioFormat Slow{2, {16, SampleFlag(asf_Signed)}, AUDIO_CHANNEL_LAYOUT_MONO};
  EXPECT_EQ(Slow.Position2BytePos(250), 0);
  EXPECT_EQ(Slow.Position2BytePos(750), 4);
  // A partial frame is dropped: 6 bytes with a step of 4 at 1000 Hz is 1 ms.
  const TAudioFormat K{1000, {16, SampleFlag(asf_Signed)}, AUDIO_CHANNEL_LAYOUT_STEREO};
  EXPECT_DOUBLE_EQ(K.BytePos2Position(6), 1.0);
}

TEST(AudioFormat, LayoutsAndEquality) {
  const TAudioChannelLayout L = AudioChannelLayout(ChannelBit(ac_FrontL) | ChannelBit(ac_Low) | ChannelBit(ac_Low2));
  EXPECT_EQ(L.Count, 3);
  TAudioFormat A = DefAudioFormat, B = DefAudioFormat;
  B.ChannelLayout.Count = 5;  // only the set counts
  EXPECT_TRUE(IsEqualAudioFormats(A, B));
  B = DefAudioFormat;
  B.SampleType.Flags = 0;
  EXPECT_FALSE(IsEqualAudioFormats(A, B));
  B = DefAudioFormat;
  B.ChannelLayout = AUDIO_CHANNEL_LAYOUT_MONO;
  EXPECT_FALSE(IsEqualAudioFormats(A, B));
}

namespace {

// ReadData answers from a script of results; positive results fill bytes.
class TScriptSource : public TAudioSource {
public:
  explicit TScriptSource(std::vector<int32_t> Script)
      : TAudioSource(DefAudioFormat, 1000, 0), FScript(std::move(Script)) {}
  int32_t ReadData(uint8_t* Buffer, int32_t Count) override {
    const int32_t R = FIndex < FScript.size() ? FScript[FIndex++] : 0;
    if (R > 0) std::memset(Buffer, 1, size_t(std::min(R, Count)));
    return R;
  }

private:
  std::vector<int32_t> FScript;
  size_t FIndex = 0;
};

// Blocks from a script of lengths; each block's bytes are its index + 1.
// Records the position it sees at every call.
class TScriptBlocks : public TBlockAudioSource {
public:
  explicit TScriptBlocks(std::vector<int32_t> Lengths)
      : TBlockAudioSource(DefAudioFormat, 1000, 0), FLengths(std::move(Lengths)) {}
  std::vector<int64_t> Seen;

protected:
  int32_t NextBlock(uint8_t*& Block) override {
    Seen.push_back(FPosition);
    const int32_t N = FIndex < FLengths.size() ? FLengths[FIndex] : 0;
    FBuf.assign(size_t(std::max(N, 0)), uint8_t(FIndex + 1));
    ++FIndex;
    Block = FBuf.data();
    return N;
  }

private:
  std::vector<int32_t> FLengths;
  std::vector<uint8_t> FBuf;
  size_t FIndex = 0;
};

}  // namespace

TEST(AudioSource, GetDataMovesOnlyOnPositiveResults) {
  TRef<TScriptSource> S = MakeRef<TScriptSource>(std::vector<int32_t>{-1, 8});
  uint8_t Buf[16];
  EXPECT_EQ(S->GetData(Buf, 0), -1);  // the script's -1 with a count of 0
  EXPECT_EQ(S->GetBytePosition(), 0);
  EXPECT_EQ(S->GetData(Buf, 16), 8);
  EXPECT_EQ(S->GetBytePosition(), 8);
  EXPECT_EQ(S->GetData(Buf, 0), 0);
  EXPECT_EQ(S->GetBytePosition(), 8);
  EXPECT_EQ(S->GetSize(), 176400);
  S->SetDuration(500);
  EXPECT_EQ(S->GetSize(), 88200);
}

TEST(BlockAudioSource, CopiesAcrossBlocksAndResumesAfterAnEmptyBlock) {
  TRef<TScriptBlocks> S = MakeRef<TScriptBlocks>(std::vector<int32_t>{8, 4, 0, 12});
  uint8_t Buf[32] = {};
  EXPECT_EQ(S->GetData(Buf, 10), 10);
  EXPECT_EQ(Buf[7], 1);
  EXPECT_EQ(Buf[8], 2);
  // The second block has 2 bytes left, then the empty block ends this read.
  EXPECT_EQ(S->GetData(Buf, 10), 2);
  // The next read asks again and gets the fourth block.
  EXPECT_EQ(S->GetData(Buf, 10), 10);
  EXPECT_EQ(Buf[0], 4);
  EXPECT_EQ(S->GetBytePosition(), 22);
  // NextBlock saw the byte position of each block's first byte.
  EXPECT_EQ(S->Seen, (std::vector<int64_t>{0, 8, 12, 12}));
}

TEST(BlockAudioSource, NegativeBlockEndsForGood) {
  TRef<TScriptBlocks> S = MakeRef<TScriptBlocks>(std::vector<int32_t>{4, -1, 8});
  uint8_t Buf[16];
  EXPECT_EQ(S->GetData(Buf, 16), 4);
  EXPECT_EQ(S->GetData(Buf, 16), 0);
  EXPECT_EQ(S->Seen.size(), 2u);
}

struct TRationalCase {
  const char* Name;
  TRational Got;
  TRational Want;
};

TEST(Rational, Table) {
  const TRationalCase Cases[] = {
      {"44100/48000", Rational(44100, 48000), {147, 160}},
      {"48000/44100", Rational(48000, 44100), {160, 147}},
      {"22050/44100", Rational(22050, 44100), {1, 2}},
      {"3/-6", Rational(3, -6), {-1, 2}},
      {"5/1 kept", Rational(10, 1), {10, 1}},
      {"n/0", Rational(-7, 0), {-1, 0}},
      {"1/2 - 3/4", RationalSub({1, 2}, {3, 4}), {-1, 4}},
      {"1/2 + 1/3", RationalAdd({1, 2}, {1, 3}), {5, 6}},
      {"2/3 x 3/4", RationalMul({2, 3}, {3, 4}), {1, 2}},
      {"1/2 / -1/3", RationalDiv({1, 2}, {-1, 3}), {-3, 2}},
  };
  for (const TRationalCase& C : Cases) EXPECT_EQ(C.Got, C.Want) << C.Name;
  EXPECT_EQ(GCD(-4, 6), 2);
  EXPECT_EQ(GCD(0, -5), 5);
  EXPECT_EQ(GCD(7, 0), 7);
  EXPECT_EQ(GCD(0, 0), 0);
  EXPECT_EQ(LCM(4, 6), 12);
  EXPECT_EQ(LCM(-4, 6), -12);
  EXPECT_EQ(LCM(0, 0), 0);
  EXPECT_EQ(LCM(65536, 65537), int64_t(65536) * 65537);
}
