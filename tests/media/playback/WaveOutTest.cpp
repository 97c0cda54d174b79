/*
 * Checks the sound output on two devices: TLagWaveOut, mostly for how a channel behaves, and
 * TMixerWaveOut, whose Render the tests call themselves to collect the mixed samples. Channel
 * tests attach a source, wait until it is ready, start it with SetPlay and then poll, because
 * changes reach the stream on a feeder pass whose moment the test does not choose. Buffer tests
 * leave the channel out and fill the rings through DataCallback and UpdateData before Start. Mixer
 * samples are 16-bit stereo, so a frame is two int16_t or 4 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PlaybackTestSupport.h"
#include "base/StrUtils.h"
#include "base/Threads.h"
#include "media/playback/AudioPlayer.h"
#include "media/playback/MixerWaveOut.h"
#include "media/playback/WaveOut.h"

using namespace playback_test;

namespace {

// Waits (bounded) until the condition holds.
template <class F>
bool WaveTestWaitFor(F Cond) {
  // Gives up after 2000 sleeps of 5 ms, about ten seconds. Cond is called once more after it first
  // holds, so a condition that renders or moves the clock does so again and must still be true
  // then.
  for (int I = 0; I < 2000 && !Cond(); ++I) Sleep(5);
  return Cond();
}

TAudioSource* RampSourceOf(int32_t Frames) {
  return new TBytesSource(Pcm16(44100, 2), SamplesToBytes(RampSamples(Frames)));
}

// Renders Frames frames from the mixer, gathering them.
void RenderInto(TMixerWaveOut* Dev, std::vector<int16_t>& Out, int32_t Frames) {
  // The old size marks where the new frames go. The pointer is taken only after the resize, which
  // may move the storage.
  const size_t At = Out.size();
  Out.resize(At + size_t(Frames) * 2);
  Dev->Render(Out.data() + At, Frames);
}

// The frames of Out that are not silent.
std::vector<int16_t> WithoutSilence(const std::vector<int16_t>& Out) {
  std::vector<int16_t> R;
  // A frame is dropped only when both samples are 0, so comparing the result with a source works
  // only if that source has no all-zero frame.
  for (size_t I = 0; I + 1 < Out.size(); I += 2)
    if (Out[I] != 0 || Out[I + 1] != 0) {
      R.push_back(Out[I]);
      R.push_back(Out[I + 1]);
    }
  return R;
}

}  // namespace

TEST(WaveOutRate, NativeRatesPickTheOutputRate) {
  // Multiples of 48000 give 48000 and 88200, twice 44100, gives 44100. An unknown rate of 0 and
  // 72000, which is 1.5 times 48000, fall back to 44100.
  const struct {
    int32_t Native, Out;
  } Cases[] = {{96000, 48000}, {48000, 48000}, {192000, 48000}, {88200, 44100},
               {44100, 44100}, {0, 44100},     {72000, 44100}};
  for (const auto& C : Cases) EXPECT_EQ(TMixerWaveOut::ChooseOutputRate(C.Native), C.Out) << C.Native;
}

TEST(WaveOutChannelTest, BufferIsTwoSecondsAndNamesCountUp) {
  auto Dev = TRef<TLagWaveOut>::Adopt(new TLagWaveOut());
  auto A = TRef<TWaveOutChannel>::Adopt(Dev->AllocChannel(new TDumbSource(DefAudioFormat)));
  auto B = TRef<TWaveOutChannel>::Adopt(Dev->AllocChannel(new TDumbSource(DefAudioFormat)));
  // 44100 frames x 4 bytes x 2 seconds = 352800 bytes.
  EXPECT_EQ(A->GetBufferSize(), 352800);
  // Names are compared with each other, not with fixed numbers, so channels made by earlier tests
  // do not matter.
  EXPECT_EQ(B->GetName(), IntToStr(StrToInt(A->GetName()) + 1));
  EXPECT_TRUE(A->WaitReady());
  A->Stop(0);
  B->Stop(0);
}

TEST(WaveOutChannelTest, ChannelWithoutFeederIsNeverWaitedFor) {
  auto Dev = TRef<TLagWaveOut>::Adopt(new TLagWaveOut());
  // Set before the allocation: the channel object still comes back, but inactive.
  Dev->Refuse = true;
  auto C = TRef<TWaveOutChannel>::Adopt(Dev->AllocChannel(RampSourceOf(100)));
  EXPECT_FALSE(C->GetActive());
  EXPECT_FALSE(C->WaitReady());  // returns at once instead of hanging
  auto Idle = TRef<TWaveOutChannel>::Adopt(new TWaveOutChannel(nullptr, DefAudioFormat, RampSourceOf(10)));
  EXPECT_FALSE(Idle->WaitReady());
  EXPECT_EQ(Idle->GetPosition(), 0);
}

TEST(WaveOutChannelTest, PositionRunsOnTheClockBetweenPasses) {
  TFakeClockScope Clock;
  auto Dev = TRef<TLagWaveOut>::Adopt(new TLagWaveOut());
  // At 48 kHz a millisecond is a whole number of samples: the position a
  // feeder pass reads back is the stream's milliseconds exactly (at 44.1 kHz
  // it can come one short, and differently from one pass to the next).
  const TAudioFormat F48 = Pcm16(48000, 2);
  auto C = TRef<TWaveOutChannel>::Adopt(
      new TWaveOutChannel(Dev.Get(), F48, new TBytesSource(F48, SamplesToBytes(RampSamples(48000)))));
  ASSERT_TRUE(C->WaitReady());
  EXPECT_EQ(C->GetPosition(), 0);
  C->SetPlay(true);
  const int32_t P0 = RunUntilPlaying([&] { return C->GetPosition(); }, *Dev);
  ASSERT_GT(P0, 0);
  // 250 ms at 48 kHz is 12000 whole samples, so the sum below can be exact, with no rounding
  // allowance.
  FakeNow += 250;
  // Whether the feeder has passed since or not, the position is the clock's.
  EXPECT_EQ(C->GetPosition(), P0 + 250);
  EXPECT_TRUE(WaitForPosition([&] { return C->GetPosition(); }, P0 + 250));
  C->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(C->GetVolume(), 0.5f);
  // Volume 0 reaches the stream as 0.00001, within one feeder pass.
  TLagWaveBuf* Stream = Dev->Last;
  C->SetVolume(0.0f);
  EXPECT_TRUE(WaveTestWaitFor([&] { return Stream->FVol == 0.00001f; }));
  C->SetPlay(false);
  // Paused: the position stands.
  ASSERT_TRUE(WaveTestWaitFor([&] {
    // The clock moves 10 ms between the two reads, so equal positions mean the pause has taken
    // hold. Until then the reads differ and the wait goes on.
    const int32_t P = C->GetPosition();
    FakeNow += 10;
    return C->GetPosition() == P;
  }));
  C->Stop(0);
}

TEST(WaveOutChannelTest, MixerPlaysSourceInOrderAcrossPause) {
  auto Dev = TRef<TMixerWaveOut>::Adopt(new TMixerWaveOut());
  const std::vector<int16_t> Ramp = RampSamples(20000);
  auto C = TRef<TWaveOutChannel>::Adopt(
      Dev->AllocChannel(new TBytesSource(Pcm16(44100, 2), SamplesToBytes(Ramp))));
  ASSERT_TRUE(C->WaitReady());
  std::vector<int16_t> Out;
  RenderInto(Dev.Get(), Out, 512);  // nothing started: silence
  EXPECT_EQ(WithoutSilence(Out).size(), 0u);
  C->SetPlay(true);
  ASSERT_TRUE(WaveTestWaitFor([&] {
    RenderInto(Dev.Get(), Out, 256);
    // The size counts samples, so 2 * 5000 means 5000 frames: the pause falls well inside the
    // 20000-frame ramp.
    return WithoutSilence(Out).size() >= 2 * 5000;
  }));
  C->SetPlay(false);
  // Once paused, renders give silence and the data stays for the resume.
  ASSERT_TRUE(WaveTestWaitFor([&] {
    std::vector<int16_t> Probe;
    RenderInto(Dev.Get(), Probe, 64);
    // Renders made before the pause takes hold can still carry sound. They are kept, or the final
    // comparison would find a gap in the ramp.
    Out.insert(Out.end(), Probe.begin(), Probe.end());
    return WithoutSilence(Probe).empty();
  }));
  C->SetPlay(true);
  ASSERT_TRUE(WaveTestWaitFor([&] {
    RenderInto(Dev.Get(), Out, 1024);
    return WithoutSilence(Out).size() >= Ramp.size();
  }));
  // Silence around the pause is filtered out, so a lost, repeated or reordered frame is what would
  // make this fail.
  EXPECT_EQ(WithoutSilence(Out), Ramp);
  C->Stop(0);
}

TEST(WaveOutChannelTest, MixerSumsWithGainAndClipping) {
  auto Dev = TRef<TMixerWaveOut>::Adopt(new TMixerWaveOut());
  const TAudioFormat F = Dev->DefBufferFormat();
  TRef<TMixerWaveOutBuf> Bufs[3];
  const int16_t Values[3][2] = {{20000, -20000}, {20000, -20000}, {1000, 400}};
  for (int K = 0; K < 3; ++K) {
    Bufs[K] = TRef<TMixerWaveOutBuf>::Adopt(static_cast<TMixerWaveOutBuf*>(Dev->AllocBuffer(F, 4096)));
    ASSERT_TRUE(Bufs[K]);
    EXPECT_EQ(Bufs[K]->GetRingSize(), 65536);  // at least 64 KiB
    // V is a pointer into Values, not a copy of the pair, so Values has to outlive every call of
    // the callback. The loop fills all the space offered, but only the returned 400 bytes count as
    // given.
    Bufs[K]->DataCallback = [V = Values[K]](uint8_t* B, int32_t, int32_t Count) {
      for (int32_t I = 0; I + 4 <= Count; I += 4) std::memcpy(B + I, V, 4);
      return 4 * 100;  // 100 frames each time
    };
    // One update before Start puts exactly 100 frames in each ring, enough for the single render
    // each stream takes part in.
    ASSERT_TRUE(Bufs[K]->UpdateData());
  }
  Bufs[0]->Start();
  Bufs[1]->Start();
  std::vector<int16_t> Out(2 * 100);
  Dev->Render(Out.data(), 100);
  for (int32_t I = 0; I < 100; ++I) {
    // 20000 + 20000 = 40000 is held at 32767, and -40000 at -32768, instead of wrapping round to
    // the other sign.
    ASSERT_EQ(Out[2 * I], 32767);
    ASSERT_EQ(Out[2 * I + 1], -32768);
  }
  // Half volume on the third stream alone: 1000 -> 500, 400 -> 200.
  Bufs[0]->Stop();
  Bufs[1]->Stop();
  Bufs[2]->SetVolume(0.5f);
  Bufs[2]->Start();
  Dev->Render(Out.data(), 100);
  EXPECT_EQ(Out[0], 500);
  EXPECT_EQ(Out[1], 200);
  // Volume is clamped to 0..1.
  Bufs[2]->SetVolume(1.5f);
  EXPECT_FLOAT_EQ(Bufs[2]->GetVolume(), 1.0f);
  Bufs[2]->SetVolume(-0.2f);
  EXPECT_FLOAT_EQ(Bufs[2]->GetVolume(), 0.0f);
  // Each stream's play position is what Render took from it.
  EXPECT_EQ(Bufs[0]->GetPlayPos(), 400);
  // Positions are in bytes: 100 frames x 4 = 400. The first buffer still reads 400 because it was
  // stopped before the second render.
  EXPECT_EQ(Bufs[2]->GetPlayPos(), 400);
}

TEST(WaveOutChannelTest, StarvedStreamGivesSilenceNotOldBytes) {
  auto Dev = TRef<TMixerWaveOut>::Adopt(new TMixerWaveOut());
  auto Buf = TRef<TMixerWaveOutBuf>::Adopt(static_cast<TMixerWaveOutBuf*>(Dev->AllocBuffer(Dev->DefBufferFormat(), 0)));
  bool Given = false;
  Buf->DataCallback = [&](uint8_t* B, int32_t, int32_t) {
    if (Given) return 0;
    Given = true;
    const int16_t V[2] = {1234, -1234};
    for (int I = 0; I < 10; ++I) std::memcpy(B + 4 * I, V, 4);
    return 40;
  };
  Buf->UpdateData();
  // This second update gets 0 bytes from the callback, so the ring keeps just the 10 frames of the
  // first.
  Buf->UpdateData();
  Buf->Start();
  // Filled with 7 so that the zeros checked below prove Render wrote the 20 missing frames itself.
  std::vector<int16_t> Out(2 * 30, 7);
  const int64_t Before = Dev->GetUnderruns();
  Dev->Render(Out.data(), 30);
  for (int I = 0; I < 10; ++I) EXPECT_EQ(Out[2 * I], 1234);
  for (int I = 10; I < 30; ++I) EXPECT_EQ(Out[2 * I], 0) << I;
  // The count goes up by one for the short render, not by one for each of the 20 missing frames.
  EXPECT_EQ(Dev->GetUnderruns(), Before + 1);
  EXPECT_EQ(Buf->GetPlayPos(), 40);  // monotonic, only what was taken
  Buf->Stop();
  // A stopped stream gives nothing to this render, so its position stays at 40.
  Dev->Render(Out.data(), 30);
  EXPECT_EQ(Buf->GetPlayPos(), 40);
}

TEST(WaveOutChannelTest, DeviceRefusesOtherFormats) {
  auto Dev = TRef<TMixerWaveOut>::Adopt(new TMixerWaveOut());
  EXPECT_EQ(Dev->DefBufferFormat().SampleRate, 44100);
  // Rate and channel count are each wrong alone, so either one is enough for a null result.
  TRefObject* B = Dev->AllocBuffer(Pcm16(22050, 2), 4096);
  EXPECT_EQ(B, nullptr);
  B = Dev->AllocBuffer(Pcm16(44100, 1), 4096);
  EXPECT_EQ(B, nullptr);
}
