#pragma once
// Playback test helpers: a clock the test moves, a device whose streams play
// on that clock with a lag the test sets, and WAV bytes in memory.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "StateWait.h"
#include "../audio/AudioTestSupport.h"
#include "base/Threads.h"
#include "files/MemoryStream.h"
#include "media/playback/PlaybackClock.h"
#include "media/playback/WaveOut.h"

namespace playback_test {

inline std::atomic<uint32_t> FakeNow{1000};
inline uint32_t FakeTick() { return FakeNow.load(); }

// Puts the fake clock in place for one scope.
struct TFakeClockScope {
  TFakeClockScope() {
    FakeNow = 1000;
    PlaybackTickFunc = &FakeTick;
  }
  ~TFakeClockScope() { PlaybackTickFunc = &TimeGetTime; }
};

// A stream that has played, since its Start, the fake clock's milliseconds
// minus the device's lag; it takes whatever its channel offers.
class TLagWaveBuf : public TWaveOutBuf {
public:
  TLagWaveBuf(TWaveOut* Owner, const TAudioFormat& F, int32_t Size, std::atomic<int32_t>* Lag)
      : TWaveOutBuf(Owner, F, Size), FLag(Lag), FStaging(size_t(Size)) {}
  float GetVolume() override { return FVol; }
  void SetVolume(float V) override { FVol = V; }
  bool UpdateData() override {
    if (!DataCallback) return false;
    return DataCallback(FStaging.data(), int32_t(FStaging.size()) - 1, 4096) > 0;
  }
  void Start() override {
    if (!FStarted) FStartTick = FakeTick() - uint32_t(FPlayedMs);
    FStarted = true;
  }
  void Stop() override {
    if (FStarted) FPlayedMs = int32_t(FakeTick() - FStartTick);
    FStarted = false;
  }
  int64_t GetPlayPos() override {
    ++Reads;
    const int64_t Ms = FStarted ? int64_t(FakeTick() - FStartTick) - FLag->load() : FPlayedMs;
    return Ms < 0 ? 0 : FFormat.Position2BytePos(double(Ms));
  }
  float FVol = 1.0f;
  std::atomic<int32_t> Reads{0};  // the feeder's questions so far

private:
  std::atomic<int32_t>* FLag;
  std::vector<uint8_t> FStaging;
  bool FStarted = false;
  uint32_t FStartTick = 0;
  int32_t FPlayedMs = 0;
};

class TLagWaveOut : public TWaveOut {
public:
  TWaveOutBuf* AllocBuffer(const TAudioFormat& F, int32_t Size) override {
    ++Allocs;
    if (Refuse) return nullptr;
    auto* Stream = new TLagWaveBuf(this, F, Size, &Lag);
    Last = Stream;
    return Stream;
  }
  std::atomic<TLagWaveBuf*> Last{nullptr};  // the newest stream (not owned)
  std::atomic<int32_t> Lag{0};
  bool Refuse = false;
  int32_t Allocs = 0;
};

// Moves the fake clock 1 ms at a time until Position (a channel's play
// position) has begun to run: its feeder has started the stream. Between two
// of the feeder's questions the position runs on the tick, and a question
// asked while the clock moved may pair the stream's position with the next
// tick, a millisecond apart; so, the clock standing, it waits for a question
// asked wholly after the last move. Returns the position then: the stream's
// own, which every later question with the clock standing gives again.
template <class F>
int32_t RunUntilPlaying(F Position, TLagWaveOut& Dev) {
  const int32_t Base = Position();
  for (int I = 0; I < 20000; ++I) {
    FakeNow += 1;
    if (Position() > Base) break;
    Sleep(1);
  }
  TLagWaveBuf* Stream = Dev.Last;
  if (Stream) {
    const int32_t Asked = Stream->Reads.load();
    EXPECT_TRUE(testwait::WaitFor("a question with the clock standing",
                                  [&] { return Stream->Reads.load() >= Asked + 2; }, [] { Sleep(5); }));
  }
  return Position();
}

// Waits (clock standing, under the hang guard) until Position gives Want.
template <class F>
testing::AssertionResult WaitForPosition(F Position, int32_t Want) {
  return testwait::WaitFor("the position " + std::to_string(Want), [&] { return Position() == Want; },
                           [] { Sleep(5); });
}

// Stereo 16-bit samples at 44100 Hz that are never zero (so silence can be
// told apart): a ramp.
inline std::vector<int16_t> RampSamples(int32_t Frames) {
  std::vector<int16_t> S(size_t(Frames) * 2);
  for (int32_t I = 0; I < Frames; ++I) {
    S[2 * I] = int16_t(1 + (I * 7) % 30000);
    S[2 * I + 1] = int16_t(-1 - (I * 13) % 30000);
  }
  return S;
}

inline TStream* MemoryStreamOf(const std::vector<uint8_t>& Bytes) {
  auto* M = new TMemoryStream();
  M->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  M->SetPosition(0);
  return M;
}

}  // namespace playback_test
