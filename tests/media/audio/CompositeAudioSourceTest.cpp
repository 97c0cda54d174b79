#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/CompositeAudioSource.h"
#include "media/audio/CompositeParams.h"

namespace {

constexpr int32_t Block = 16384;  // frames

// In-memory "files": 44100 Hz stereo WAVs whose frame i holds Value(i) in both
// channels.
class TMixerTest : public ::testing::Test {
protected:
  void AddFile(const String& Name, int32_t Frames, int16_t (*Value)(int32_t)) {
    std::vector<int16_t> S;
    for (int32_t I = 0; I < Frames; ++I) {
      S.push_back(Value(I));
      S.push_back(Value(I));
    }
    TWavSpec W;
    W.Data = SamplesToBytes(S);
    FFiles[Name] = MakeWav(W);
  }

  TRef<TCompositeAudioSource> Mixer(double Duration, double Position = 0) {
    TRef<TCompositeAudioSource> M = MakeRef<TCompositeAudioSource>(44100, Duration, Position);
    M->OnGetAudioSource = Opener();
    return M;
  }

  TOnGetAudioSource Opener() {
    return [this](const String& Name, double Pos) -> TAudioSource* {
      auto It = FFiles.find(Name);
      if (It == FFiles.end()) return nullptr;
      ++Opened[Name];
      TRef<TMemoryStream> S = StreamOf(It->second);
      return LoadAudio(S.Detach(), Name, true, Pos);
    };
  }

  // Left-channel samples of Frames frames.
  static std::vector<int16_t> Left(TAudioSource* S, int64_t Frames) {
    const std::vector<int16_t> All = BytesToSamples(ReadBytes(S, Frames * 4, 20000));
    std::vector<int16_t> L;
    for (size_t I = 0; I < All.size(); I += 2) L.push_back(All[I]);
    return L;
  }

  std::map<String, std::vector<uint8_t>> FFiles;
  std::map<String, int> Opened;
};

int16_t Full(int32_t) { return 32767; }
int16_t Low(int32_t) { return -30000; }
int16_t Ramp(int32_t I) { return int16_t(I % 20000); }
int16_t Const(int32_t) { return 10000; }

}  // namespace

TEST_F(TMixerTest, SilentBlocksAreFull) {
  TRef<TCompositeAudioSource> M = Mixer(1000);
  std::vector<uint8_t> Buf(Block * 4 + 8, 0xAA);
  EXPECT_EQ(M->GetData(Buf.data(), int32_t(Buf.size())), int32_t(Buf.size()));
  for (size_t I = 0; I < Buf.size(); ++I) ASSERT_EQ(Buf[I], 0) << I;
  EXPECT_EQ(M->GetBlockSize(), 65536);
}

TEST_F(TMixerTest, OneItemPassesThroughTwoItemsClip) {
  AddFile(u"ramp", 44100, Ramp);
  TRef<TCompositeAudioSource> M = Mixer(1000);
  ASSERT_NE(M->AddItem(u"ramp", 0, 0, 1000), nullptr);
  const std::vector<int16_t> L = Left(M.Get(), 44100);
  for (int32_t I = 0; I < 44100; ++I) ASSERT_EQ(L[size_t(I)], Ramp(I)) << I;

  AddFile(u"full", 44100, Full);
  AddFile(u"low", 44100, Low);
  TRef<TCompositeAudioSource> C = Mixer(1000);
  C->AddItem(u"full", 0, 0, 1000);
  C->AddItem(u"full", 0, 0, 1000);
  C->AddItem(u"low", 0, 0, 100);
  C->AddItem(u"low", 100, 0, 900);
  C->AddItem(u"low", 100, 0, 900);
  const std::vector<int16_t> Mixed = Left(C.Get(), 44100);
  EXPECT_EQ(Mixed[0], 32767);      // 32767 + 32767 - 30000 clipped
  EXPECT_EQ(Mixed[4409], 32767);
  EXPECT_EQ(Mixed[4410], 32767 * 2 - 60000);  // 5534: in range, exact
  AddFile(u"low", 44100, Low);
  TRef<TCompositeAudioSource> D = Mixer(100);
  D->AddItem(u"low", 0, 0, 100);
  D->AddItem(u"low", 0, 0, 100);
  EXPECT_EQ(Left(D.Get(), 10)[5], -32768);
}

TEST_F(TMixerTest, ItemStartingInsideABlockEndsAtItsLength) {
  AddFile(u"c", 44100, Const);
  TRef<TCompositeAudioSource> M = Mixer(2000);
  // Starts 100 ms in (frame 4410) and lasts 50 ms (2205 frames).
  ASSERT_NE(M->AddItem(u"c", 100, 0, 50), nullptr);
  const std::vector<int16_t> L = Left(M.Get(), 44100);
  EXPECT_EQ(L[4409], 0);
  // The file is longer than the item: the end fades to 1/128 over 10 ms.
  EXPECT_EQ(L[4410], 10000);
  EXPECT_EQ(L[4410 + 2205 - 441 - 1], 10000);
  EXPECT_LT(L[4410 + 2204], 200);
  EXPECT_EQ(L[4410 + 2205], 0);
  EXPECT_EQ(M->GetItem(0)->GetLength(), 2205 * 4);
}

TEST_F(TMixerTest, StartingInsideAnItemFadesIn) {
  AddFile(u"c", 88200, Const);
  // The mix starts at 500 ms, inside an item that starts at 0.
  TRef<TCompositeAudioSource> M = Mixer(2000, 500);
  ASSERT_NE(M->AddItem(u"c", 0, 0, 2000), nullptr);
  const std::vector<int16_t> L = Left(M.Get(), 2000);
  // 10000 x round(65536 / 128) div 65536 = 78 at the first frame.
  EXPECT_EQ(L[0], 78);
  EXPECT_GT(L[220], 4000);
  EXPECT_LT(L[220], 6000);
  EXPECT_EQ(L[441], 10000);
  // Played from 500 ms into the file: the opener was asked for that position.
  EXPECT_EQ(Opened[u"c"], 1);
}

TEST_F(TMixerTest, FadesOfShortCutItemsAreCapped) {
  AddFile(u"c", 44100, Const);
  TRef<TCompositeAudioSource> M = Mixer(1000);
  TSourceItem* I = M->AddItem(u"c", 0, 0, 12);
  ASSERT_NE(I, nullptr);
  (void)Left(M.Get(), 10);
  ASSERT_EQ(I->GetVolumeListCount(), 1);
  const TVolumeList* V = I->GetVolumeList(0);
  ASSERT_EQ(V->GetCount(), 4);
  EXPECT_EQ(V->GetPoint(1).Position, 0);              // no fade-in: the file starts at its start
  EXPECT_EQ(V->GetPoint(2).Position, M->Position2BytePos(6));  // fade-out capped at 12 / 2
  EXPECT_FLOAT_EQ(V->GetPoint(3).Gain, 1.0f / 128);
}

TEST_F(TMixerTest, ReversedItemStartedLate) {
  AddFile(u"ramp", 44100 * 5, Ramp);
  // A reversed item of 4 s begun 2 s in: the first 2 s of the file, backwards.
  TRef<TCompositeAudioSource> M = Mixer(4000, 2000);
  TSourceItem* I = M->AddItem(u"ramp", 0, 0, 4000);
  ASSERT_NE(I, nullptr);
  I->AddFilter(aft_Reverse, u"");
  const std::vector<int16_t> L = Left(M.Get(), 88200);
  EXPECT_EQ(L[1000], Ramp(88199 - 1000));
  EXPECT_EQ(L[88199], Ramp(0));
  // With filters off it plays forwards from 2 s.
  ENABLEFILTERS = false;
  TRef<TCompositeAudioSource> F = Mixer(4000, 2000);
  F->AddItem(u"ramp", 0, 0, 4000)->AddFilter(aft_Reverse, u"");
  const std::vector<int16_t> Fw = Left(F.Get(), 2000);
  ENABLEFILTERS = true;
  EXPECT_EQ(Fw[1000], Ramp(88200 + 1000));
}

TEST_F(TMixerTest, AddItemAndMissingFiles) {
  AddFile(u"c", 44100, Const);
  TRef<TCompositeAudioSource> M = Mixer(2000, 1000);
  EXPECT_EQ(M->AddItem(u"c", 0, 0, 1000), nullptr);  // ends exactly at the position
  ASSERT_NE(M->AddItem(u"missing", 500, 0, 1000), nullptr);
  ASSERT_NE(M->AddItem(u"c", 900, 0, 1000), nullptr);
  const std::vector<int16_t> L = Left(M.Get(), 100);
  // "c" started 100 ms before: it fades in from its skip point; the missing
  // file is dropped and the rest plays.
  EXPECT_EQ(L[0], 78);
  EXPECT_EQ(L[99] > 78, true);
  EXPECT_TRUE(M->GetItem(0)->IsDone() || M->GetItem(1)->IsDone());
}

TEST_F(TMixerTest, EnvelopeGainsAre16Dot16) {
  AddFile(u"c", 44100, Const);
  TRef<TCompositeAudioSource> M = Mixer(1000);
  TSourceItem* I = M->AddItem(u"c", 0, 0, 1000);
  // From 0 to 1 over the first 100 ms, then a flat half.
  const TFloatPoint Ramp[] = {{0, 0}, {100, 1}, {100, 0.5f}, {1000, 0.5f}};
  TSourceItem::AddVolumes(I, Ramp, 1000);
  const std::vector<int16_t> L = Left(M.Get(), 44100);
  // Reference: gain at frame f = f / 4410 (as a float stepped per frame),
  // scaled in 16.16 and truncated toward zero.
  float Gain = 0;
  const float Delta = (1.0f - 0.0f) / float(4410 * 4);
  for (int32_t F = 0; F < 4410; ++F) {
    const int32_t G = int32_t(std::nearbyintf(Gain * 65536.0f));
    ASSERT_EQ(L[size_t(F)], int16_t((int64_t(G) * 10000) / 65536)) << F;
    Gain += 4 * Delta;
  }
  EXPECT_EQ(L[4410], 5000);
  EXPECT_EQ(L[44099], 5000);
}

TEST(GetCompositeAudioSource, BuildsAMixerOrNil) {
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  P->Duration = 3000;
  TCompositeItem* A = P->Add(u"a", 0);
  A->Duration = 1000;
  A->Reverse = true;
  A->AddVolumeParams()->AddPoint(0, 500);
  A->AddVolumeParams();  // an empty envelope adds no list
  TCompositeItem* B = P->Add(u"b", 1500);
  B->Duration = 1500;
  B->BeginTime = 200;
  const String Text = P->GetParamStr();
  EXPECT_EQ(GetCompositeAudioSource(u"a.wav", 44100, nullptr, 0), nullptr);
  EXPECT_EQ(GetCompositeAudioSource(Text, 44100, nullptr, 3000), nullptr);
  TRef<TCompositeAudioSource> M =
      TRef<TCompositeAudioSource>::Adopt(GetCompositeAudioSource(Text, 48000, nullptr, 1200));
  ASSERT_NE(M.Get(), nullptr);
  EXPECT_EQ(M->GetSampleRate(), 48000);
  EXPECT_DOUBLE_EQ(M->GetDuration(), 3000);
  EXPECT_EQ(M->GetBytePosition(), M->Position2BytePos(1200));
  // Item "a" ends before the start: not added.
  ASSERT_EQ(M->GetItemCount(), 1);
  EXPECT_EQ(M->GetItem(0)->GetFileName(), u"b");
  EXPECT_DOUBLE_EQ(M->GetItem(0)->GetBeginTime(), 200);
  TRef<TCompositeAudioSource> All = TRef<TCompositeAudioSource>::Adopt(GetCompositeAudioSource(Text, 44100, nullptr, 0));
  ASSERT_EQ(All->GetItemCount(), 2);
  EXPECT_EQ(All->GetItem(0)->GetVolumeListCount(), 1);
  EXPECT_FLOAT_EQ(All->GetItem(0)->GetVolumeList(0)->GetPoint(0).Gain, 0.5f);
}
