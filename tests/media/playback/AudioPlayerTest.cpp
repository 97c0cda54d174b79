#include <gtest/gtest.h>

#include <vector>

#include "PlaybackTestSupport.h"
#include "base/Threads.h"
#include "media/playback/AudioPlayer.h"
#include "media/playback/WaveOut.h"

using namespace playback_test;

namespace {

template <class F>
bool PlayerTestWaitFor(F Cond) {
  for (int I = 0; I < 2000 && !Cond(); ++I) Sleep(5);
  return Cond();
}

// A player on a lag device whose files are WAV bytes of Ms milliseconds;
// Rate 0 takes the device's rate.
struct TPlayerRig {
  explicit TPlayerRig(int32_t Ms = 10000, int32_t Rate = 0) {
    Dev = TRef<TLagWaveOut>::Adopt(new TLagWaveOut());
    Player = TRef<TAudioPlayer>::Adopt(new TAudioPlayer(Dev.Get(), Rate));
    TWavSpec S;
    S.Data = SamplesToBytes(RampSamples(int32_t(int64_t(Ms) * 44100 / 1000)));
    Wav = MakeWav(S);
    Player->StreamCallback = [this](TRefObject*, const String& Name) -> TStream* {
      return Name == u"song.wav" ? MemoryStreamOf(Wav) : nullptr;
    };
  }
  TRef<TLagWaveOut> Dev;
  TRef<TAudioPlayer> Player;
  std::vector<uint8_t> Wav;
};

}  // namespace

TEST(AudioPlayerClock, SynchronisesSlewsAndNeverGoesBack) {
  TFakeClockScope Clock;
  // At 48 kHz a millisecond is a whole number of samples, so the positions
  // read back are the device's milliseconds exactly; at 44.1 kHz they come
  // a millisecond short for some start times and a 15 ms lag reads as 14.
  TPlayerRig Rig(10000, 48000);
  EXPECT_EQ(Rig.Player->GetTime(), 0.0);
  EXPECT_EQ(Rig.Player->GetClockState(), 1);
  TWaveOutChannel* CC = Rig.Player->GetClockChannel();
  ASSERT_TRUE(CC);
  auto ClockPos = [&] { return CC->GetPosition(); };
  const int32_t Started = RunUntilPlaying(ClockPos, *Rig.Dev);
  const double T0 = Rig.Player->GetTime();
  EXPECT_EQ(T0, double(FakeNow - 1000));  // plain ticks before 2000 ms
  FakeNow += 2100;
  EXPECT_EQ(Rig.Player->GetTime(), T0 + 2100);
  EXPECT_EQ(Rig.Player->GetClockState(), 2);
  // The device falls 15 ms behind: one 1 ms step per call until the gap is
  // below 10 ms, six steps in all. The time never decreases meanwhile.
  EXPECT_GE(ClockPos(), Started + 2000);
  const int32_t Before = ClockPos();
  Rig.Dev->Lag = 15;
  ASSERT_TRUE(WaitForPosition(ClockPos, Before - 15));
  double Last = Rig.Player->GetTime();
  for (int I = 0; I < 10; ++I) {
    const double T = Rig.Player->GetTime();
    EXPECT_GE(T, Last);
    Last = T;
  }
  EXPECT_EQ(Rig.Player->GetCorrection(), -6.0);
  EXPECT_EQ(Last, T0 + 2100);  // held while the correction moved back
  // A call 1500 ms after the previous one resynchronises: no further slewing.
  FakeNow += 1500;
  EXPECT_EQ(Rig.Player->GetTime(), T0 + 2100 + 1500 - 6);
  FakeNow += 1;
  Rig.Player->GetTime();
  EXPECT_EQ(Rig.Player->GetCorrection(), -6.0);
}

TEST(AudioPlayerClock, WithoutDeviceTheClockIsTheTick) {
  TFakeClockScope Clock;
  auto Player = TRef<TAudioPlayer>::Adopt(new TAudioPlayer(nullptr, 0));
  EXPECT_FALSE(Player->GetIsOpen());
  EXPECT_EQ(Player->CreateChannel(u"x.wav", 0), nullptr);
  EXPECT_EQ(Player->GetTime(), 1000.0);  // the raw tick
  FakeNow += 5000;
  EXPECT_EQ(Player->GetTime(), 6000.0);
  EXPECT_EQ(Player->GetClockState(), -1);
}

TEST(AudioPlayerRate, CreationRateOverridesTheDevice) {
  auto Dev = TRef<TLagWaveOut>::Adopt(new TLagWaveOut());
  EXPECT_EQ(TRef<TAudioPlayer>::Adopt(new TAudioPlayer(Dev.Get(), 0))->GetFormat().SampleRate, 44100);
  EXPECT_EQ(TRef<TAudioPlayer>::Adopt(new TAudioPlayer(Dev.Get(), 48000))->GetFormat().SampleRate, 48000);
}

TEST(AudioPlayerChannel, StopResumeAndEnd) {
  TFakeClockScope Clock;
  TPlayerRig Rig;
  auto Ch = TRef<TChannel>::Adopt(Rig.Player->CreateChannel(u"song.wav", 0));
  ASSERT_TRUE(Ch);
  auto* A = static_cast<TAudioPlayerChannel*>(Ch.Get());
  EXPECT_TRUE(A->IsOpen());
  EXPECT_EQ(Ch->GetDuration(), 10000);
  EXPECT_FALSE(Ch->IsPlayed());
  EXPECT_TRUE(Ch->Play(0));
  EXPECT_FALSE(Ch->Play(0));  // already playing
  const int32_t P0 = RunUntilPlaying([&] { return Ch->GetPosition(); }, *Rig.Dev);
  FakeNow += 5000 - P0;
  EXPECT_EQ(Ch->GetPosition(), 5000);
  // Stop reopens the channel paused where it stopped; Play resumes there.
  EXPECT_TRUE(Ch->Stop(0));
  EXPECT_TRUE(A->IsOpen());
  EXPECT_FALSE(Ch->IsPlayed());
  EXPECT_EQ(Ch->GetPosition(), 5000);
  FakeNow += 700;
  EXPECT_EQ(Ch->GetPosition(), 5000);
  EXPECT_TRUE(Ch->Play(0));
  const int32_t P1 = RunUntilPlaying([&] { return Ch->GetPosition(); }, *Rig.Dev);
  FakeNow += 11000 - P1;
  EXPECT_EQ(Ch->GetPosition(), 11000);
  // Past the end: closed, the position kept.
  EXPECT_TRUE(Ch->Stop(0));
  EXPECT_FALSE(A->IsOpen());
  EXPECT_EQ(Ch->GetPosition(), 11000);
  EXPECT_FALSE(Ch->Play(0));
}

TEST(AudioPlayerChannel, SeekKeepsPauseAndVolumesMultiply) {
  TFakeClockScope Clock;
  TPlayerRig Rig;
  auto Ch = TRef<TChannel>::Adopt(Rig.Player->CreateChannel(u"song.wav", 1000));
  ASSERT_TRUE(Ch);
  Ch->SetPosition(3000);
  EXPECT_FALSE(Ch->IsPlayed());
  EXPECT_EQ(Ch->GetPosition(), 3000);
  Ch->Play(0);
  Ch->SetPosition(4000);
  EXPECT_TRUE(Ch->IsPlayed());
  Rig.Player->SetVolume(0.5f);
  Ch->SetVolume(0.5f);
  ASSERT_TRUE(Ch->GetVolume() == 0.5f);
  // The wave channel plays at the product of the two.
  TLagWaveBuf* Stream = Rig.Dev->Last;
  EXPECT_TRUE(PlayerTestWaitFor([&] { return Stream->FVol == 0.25f; }));
  Ch->Stop(0);
}

TEST(AudioPlayerChannel, UnreadableFileStaysClosed) {
  TPlayerRig Rig;
  auto Ch = TRef<TChannel>::Adopt(Rig.Player->CreateChannel(u"missing.wav", 250));
  ASSERT_TRUE(Ch);
  EXPECT_FALSE(static_cast<TAudioPlayerChannel*>(Ch.Get())->IsOpen());
  EXPECT_FALSE(Ch->Play(0));
  EXPECT_EQ(Ch->GetPosition(), 250);
  EXPECT_EQ(Rig.Dev->Allocs, 0);
}
