// The SDL sound device under SDL's disk driver (what it plays goes to a
// file) and its dummy driver; a missing driver leaves no device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StateWait.h"

#include "../../media/playback/PlaybackTestSupport.h"
#include "base/Threads.h"
#include "media/playback/AudioPlayer.h"
#include "media/playback/MixerWaveOut.h"
#include "media/playback/WaveOut.h"
#include "platform/sdl/SDLWaveOut.h"

using namespace playback_test;

namespace {

// A device on SDL's disk driver writing to a file of its own; reads the file
// back once the device is closed.
class SDLDiskAudio : public ::testing::Test {
protected:
  // The driver and its output file are chosen through the environment, so both variables must be
  // set before the device is made. The test's name in the path keeps one test's sound out of
  // another's file.
  void SetUp() override {
    FPath = std::string(::testing::TempDir()) + "sdl_disk_audio_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
    // Sound left by an earlier run must not be read back as this run's.
    std::remove(FPath.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", FPath.c_str(), 1);
    Dev = TRef<TWaveOut>::Adopt(AllocSDLWaveOut());
    ASSERT_TRUE(Dev) << "SDL's disk audio driver did not open";
  }
  void TearDown() override {
    // The device is released before the file it writes to is removed.
    Dev = TRef<TWaveOut>();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(FPath.c_str());
  }
  // Closes the device and returns every frame it wrote.
  std::vector<int16_t> CloseAndRead() {
    // Releasing the device comes before reading, so that the file is complete. Buffers and
    // channels made from it must be released earlier still, as the tests do.
    Dev = TRef<TWaveOut>();
    std::vector<int16_t> Out;
    // A file that can't be opened gives an empty result, which then fails the caller's comparison.
    if (FILE* F = std::fopen(FPath.c_str(), "rb")) {
      int16_t Buf[4096];
      size_t N;
      while ((N = std::fread(Buf, 2, 4096, F)) > 0) Out.insert(Out.end(), Buf, Buf + N);
      std::fclose(F);
    }
    return Out;
  }
  // Drops the stereo frames in which both samples are zero, and keeps a frame whole if either is
  // not: {0,0, 5,0, 0,0} becomes {5,0}. Silence around and between sounds thus doesn't count, so
  // the tests compare content and not timing. Test material must hold no silent frame of its own.
  static std::vector<int16_t> NonSilent(const std::vector<int16_t>& Out) {
    std::vector<int16_t> R;
    for (size_t I = 0; I + 1 < Out.size(); I += 2)
      if (Out[I] != 0 || Out[I + 1] != 0) {
        R.push_back(Out[I]);
        R.push_back(Out[I + 1]);
      }
    return R;
  }
  template <class F>
  static testing::AssertionResult SDLWaitFor(F Cond) {
    // The condition is polled with 5 ms sleeps in between, as the device moves on by itself in
    // real time.
    return testwait::WaitFor("the device's progress", Cond, [] { Sleep(5); });
  }

  std::string FPath;
  TRef<TWaveOut> Dev;
};

}  // namespace

TEST_F(SDLDiskAudio, WavThroughThePlayerArrivesInOrder) {
  // 11025 frames at 44100 a second make the 250 ms.
  const std::vector<int16_t> Ramp = RampSamples(11025);  // 250 ms
  TWavSpec S;
  S.Data = SamplesToBytes(Ramp);
  const std::vector<uint8_t> Wav = MakeWav(S);
  {
    // The player works on the fixture's device, so it and its channel live in a block that ends
    // before CloseAndRead releases that device.
    auto Player = TRef<TAudioPlayer>::Adopt(new TAudioPlayer(Dev.Get(), 0));
    ASSERT_EQ(Player->GetFormat().SampleRate, 44100);
    // Each call opens a fresh stream over the same bytes, which outlive the player.
    Player->StreamCallback = [&](TRefObject*, const String&) { return MemoryStreamOf(Wav); };
    auto Ch = TRef<TChannel>::Adopt(Player->CreateChannel(u"ramp.wav", 0));
    ASSERT_TRUE(Ch);
    ASSERT_TRUE(Ch->Play(0));
    // 600 lies well past the clip's 250 ms, so the whole ramp has been taken by then. The exact
    // comparison below also shows that it was played just once.
    ASSERT_TRUE(SDLWaitFor([&] { return Ch->GetPosition() > 600; }));
  }
  const std::vector<int16_t> Played = NonSilent(CloseAndRead());
  EXPECT_EQ(Played, Ramp);
}

TEST_F(SDLDiskAudio, PauseAndResumeLeaveNoGap) {
  const std::vector<int16_t> Ramp = RampSamples(22050);  // 500 ms
  auto C = TRef<TWaveOutChannel>::Adopt(
      Dev->AllocChannel(new TBytesSource(Pcm16(44100, 2), SamplesToBytes(Ramp))));
  // Playing starts only once the channel reports that it is ready.
  ASSERT_TRUE(C->WaitReady());
  C->SetPlay(true);
  ASSERT_TRUE(SDLWaitFor([&] { return C->GetPosition() > 100; }));
  C->SetPlay(false);
  // The silence of this pause is filtered out by NonSilent, so the final comparison tells whether
  // a sample was lost, repeated or reordered around the pause.
  Sleep(100);
  C->SetPlay(true);
  ASSERT_TRUE(SDLWaitFor([&] { return C->GetPosition() > 900; }));
  C->Stop(0);
  C = TRef<TWaveOutChannel>();
  EXPECT_EQ(NonSilent(CloseAndRead()), Ramp);
}

TEST_F(SDLDiskAudio, TwoStreamsAreSummedWithClipping) {
  auto* Mixer = static_cast<TMixerWaveOut*>(Dev.Get());
  const TAudioFormat F = Mixer->DefBufferFormat();
  TRef<TMixerWaveOutBuf> A = TRef<TMixerWaveOutBuf>::Adopt(static_cast<TMixerWaveOutBuf*>(Mixer->AllocBuffer(F, 0)));
  TRef<TMixerWaveOutBuf> B = TRef<TMixerWaveOutBuf>::Adopt(static_cast<TMixerWaveOutBuf*>(Mixer->AllocBuffer(F, 0)));
  ASSERT_TRUE(A && B);
  auto Fill = [](TMixerWaveOutBuf* Buf, int16_t L, int16_t R) {
    // A frame is two 16-bit samples, 4 bytes, so at most 4410 frames or 17640 bytes are written,
    // and fewer if Count is smaller. The returned number tells the buffer how much is valid.
    Buf->DataCallback = [L, R](uint8_t* Data, int32_t, int32_t Count) {
      const int16_t V[2] = {L, R};
      const int32_t N = std::min(Count, 4 * 4410);
      for (int32_t I = 0; I < N; I += 4) std::memcpy(Data + I, V, 4);
      return N;
    };
    Buf->UpdateData();
    // With the callback gone the buffer can't be refilled, so it holds this one block and then
    // runs dry.
    Buf->DataCallback = nullptr;
  };
  // The left samples add up to 40000, beyond 16 bits, and must clip to 32767 and not wrap round.
  // The right ones give -20000 + 300 = -19700.
  Fill(A.Get(), 20000, -20000);
  Fill(B.Get(), 20000, 300);
  // Both start before the next callback can take from either.
  A->Start();
  B->Start();
  // Play positions are in bytes: both must reach the 17640 that were filled.
  ASSERT_TRUE(SDLWaitFor([&] { return A->GetPlayPos() == 4 * 4410 && B->GetPlayPos() == 4 * 4410; }));
  A = TRef<TMixerWaveOutBuf>();
  B = TRef<TMixerWaveOutBuf>();
  const std::vector<int16_t> Played = NonSilent(CloseAndRead());
  // Every frame is one of: both summed (left clipped), or one alone where the
  // callback took the two starts apart.
  int32_t Summed = 0;
  for (size_t I = 0; I < Played.size(); I += 2) {
    const bool Both = Played[I] == 32767 && Played[I + 1] == -19700;
    const bool OnlyA = Played[I] == 20000 && Played[I + 1] == -20000;
    const bool OnlyB = Played[I] == 20000 && Played[I + 1] == 300;
    ASSERT_TRUE(Both || OnlyA || OnlyB) << Played[I] << "," << Played[I + 1];
    Summed += Both;
  }
  // At least one frame must hold the sum, or the two streams never overlapped and the mixing went
  // untested.
  EXPECT_GT(Summed, 0);
}

TEST_F(SDLDiskAudio, StarvedStreamPlaysSilenceNotOldBytes) {
  auto* Mixer = static_cast<TMixerWaveOut*>(Dev.Get());
  auto Buf = TRef<TMixerWaveOutBuf>::Adopt(
      static_cast<TMixerWaveOutBuf*>(Mixer->AllocBuffer(Mixer->DefBufferFormat(), 0)));
  std::vector<int16_t> Pattern;
  // The samples run 1, -2, 3, -4 up to -2000. None is zero, so NonSilent keeps each frame, and no
  // value occurs twice, so replayed bytes would show.
  for (int I = 0; I < 2 * 1000; ++I) Pattern.push_back(int16_t(I % 2 ? -(I + 1) : I + 1));
  // Writes 4000 bytes without looking at the count, so the buffer must hold at least that many.
  Buf->DataCallback = [&](uint8_t* Data, int32_t, int32_t) {
    std::memcpy(Data, Pattern.data(), Pattern.size() * 2);
    return int32_t(Pattern.size() * 2);
  };
  Buf->UpdateData();
  Buf->DataCallback = nullptr;
  // Taken before the start, so that the wait below sees only underruns that come after it. Four
  // more mean the mixer has asked repeatedly with nothing left to give.
  const int64_t Underruns = Mixer->GetUnderruns();
  Buf->Start();
  ASSERT_TRUE(SDLWaitFor([&] { return Mixer->GetUnderruns() > Underruns + 3; }));
  // The position stops at the 4000 bytes supplied; silence played afterwards doesn't move it.
  EXPECT_EQ(Buf->GetPlayPos(), int64_t(Pattern.size() * 2));
  Buf = TRef<TMixerWaveOutBuf>();
  EXPECT_EQ(NonSilent(CloseAndRead()), Pattern);
}

TEST(SDLAudioDrivers, DummyDriverTakesFromTheStreams) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto Dev = TRef<TWaveOut>::Adopt(AllocSDLWaveOut());
  ASSERT_TRUE(Dev);
  auto* Mixer = static_cast<TMixerWaveOut*>(Dev.Get());
  {
    auto C = TRef<TWaveOutChannel>::Adopt(Dev->AllocChannel(new TDumbSource(Dev->DefBufferFormat())));
    ASSERT_TRUE(C->WaitReady());
    C->SetPlay(true);
    // The device's callback consumes: the stream's position (and so the
    // channel's, at the feeder's next pass) moves on.
    EXPECT_TRUE(testwait::WaitFor("the stream's position moving on", [&] { return C->GetPosition() > 50; },
                                  [] { Sleep(5); }));
    C->Stop(0);
  }
  auto Buf = TRef<TMixerWaveOutBuf>::Adopt(static_cast<TMixerWaveOutBuf*>(Mixer->AllocBuffer(Mixer->DefBufferFormat(), 0)));
  // Claims the whole block as filled without writing to it: only the consumption matters here, not
  // the sound.
  Buf->DataCallback = [](uint8_t*, int32_t, int32_t Count) { return Count; };
  Buf->UpdateData();
  Buf->Start();
  EXPECT_TRUE(testwait::WaitFor("the buffer taken", [&] { return Buf->GetPlayPos() > 0; }, [] { Sleep(5); }));
  // The buffer is released before its device, which goes when the test returns.
  Buf = TRef<TMixerWaveOutBuf>();
  unsetenv("SDL_AUDIODRIVER");
}

TEST(SDLAudioDrivers, MissingDriverLeavesThePlayerSilentOnTheClock) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(AllocSDLWaveOut(), nullptr);
  AllocWaveOutFunc = &AllocSDLWaveOut;
  // The current device is kept between uses, so it is reset for the new allocator to be asked.
  ResetWaveOut();
  {
    TFakeClockScope Clock;
    // The current device is made on first use; none here.
    auto Player = TRef<TAudioPlayer>::Adopt(new TAudioPlayer(0));
    EXPECT_FALSE(Player->GetIsOpen());
    EXPECT_EQ(Player->CreateChannel(u"a.wav", 0), nullptr);
    const double T0 = Player->GetTime();
    // Without a device the player's time follows the clock, which is faked here, so the difference
    // is exactly 1234.
    FakeNow += 1234;
    EXPECT_EQ(Player->GetTime(), T0 + 1234);
  }
  // The hook and the current device are process-wide; both are cleared so that later tests start
  // without them.
  AllocWaveOutFunc = nullptr;
  ResetWaveOut();
  unsetenv("SDL_AUDIODRIVER");
}

#if defined(__SANITIZE_ADDRESS__)
// SDL's audio start talks to the session bus when there is one; libdbus keeps
// what it allocated until its own shut-down, which SDL never runs.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by name, and the pattern matches leaks with that library
  // in their allocation stack.
  return "leak:libdbus-1.so\n";
}
#endif
