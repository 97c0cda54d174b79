/*
 * Feeds a stream of sound from a source on a thread of its own, and holds the process's current
 * output device. A channel opens its stream and starts Loop in the constructor; after that,
 * control calls leave their wishes in fields under the monitor and Loop picks them up on a later
 * pass. In return Loop publishes a byte position with the tick at which it was read, from which
 * GetPosition computes the time. Loop releases the stream and the source when it ends.
 */
#include "media/playback/WaveOut.h"

#include <atomic>

#include "base/Threads.h"
#include "media/audio/AudioFactories.h"
#include "media/playback/PlaybackClock.h"

namespace {

// Holds a monitor for one scope.
struct TMonitorHold {
  explicit TMonitorHold(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TMonitorHold() { FM->Unlock(); }
  TMonitorHold(const TMonitorHold&) = delete;
  TMonitorHold& operator=(const TMonitorHold&) = delete;
  TMonitor* FM;
};

std::atomic<int32_t> ChannelCounter{0};
TSysLock DeviceLock;
TWaveOut* CurrentDevice = nullptr;
bool DeviceMade = false;

constexpr float MinStreamVolume = 0.00001f;

}  // namespace

TAllocWaveOutFunc AllocWaveOutFunc = nullptr;

TWaveOut* WaveOut() {
  std::lock_guard G(DeviceLock);
  // The flag, not the pointer, records the attempt: a nil result is kept too, and the allocator is
  // not asked again until ResetWaveOut.
  if (!DeviceMade) {
    DeviceMade = true;
    if (AllocWaveOutFunc) CurrentDevice = AllocWaveOutFunc();
  }
  return CurrentDevice;
}

void SetWaveOut(TWaveOut* Device) {
  TWaveOut* Old;
  {
    std::lock_guard G(DeviceLock);
    Old = CurrentDevice;
    CurrentDevice = Device;
    DeviceMade = true;
  }
  TRefObject::Free(Old);
}

void ResetWaveOut() {
  SetWaveOut(nullptr);
  std::lock_guard G(DeviceLock);
  // SetWaveOut has just set the flag, so it is cleared afterwards; otherwise WaveOut would go on
  // returning nil.
  DeviceMade = false;
}

int32_t WaveChannelCounter() { return ChannelCounter.load(); }

// ---- TWaveOut -----------------------------------------------------------------------

TAudioFormat TWaveOut::DefBufferFormat() { return DefAudioFormat; }

TWaveOutChannel* TWaveOut::AllocChannel(TAudioSource* Source) {
  return new TWaveOutChannel(this, DefBufferFormat(), Source);
}

// ---- TWaveOutBuf --------------------------------------------------------------------

TWaveOutBuf::TWaveOutBuf(TWaveOut* Owner, const TAudioFormat& Format, int32_t BufferSize)
    : FOwner(Owner), FFormat(Format), FBufferSize(BufferSize), FStep(Format.GetStep()) {
  TRefObject::AddRef(FOwner);
}

int64_t TWaveOutBuf::FadeOut(int32_t) { return GetPlayPos(); }

void TWaveOutBuf::Dispose() {
  TRefObject::Free(FOwner);
  FOwner = nullptr;
  TRefObject::Dispose();
}

// ---- TWaveOutChannel ----------------------------------------------------------------

TWaveOutChannel::TWaveOutChannel(TWaveOut* Device, const TAudioFormat& Format, TAudioSource* Source) {
  FName = IntToStr(ChannelCounter.fetch_add(1));
  FEvent = new TEventMPSemaphore();
  FDevice = Device;
  if (!FDevice) {
    TRefObject::Free(Source);
    return;
  }
  FFormat = Format;
  FSource = Source ? ConvertAudioSource(Source, Format) : nullptr;
  // Two seconds of sound: 44100 Hz with 2 channels of 16 bits gives 44100 * 2 * 2 * 16 / 8 =
  // 352800 bytes. The product counts bits until the division, hence the 64-bit arithmetic.
  const int64_t Size = int64_t(Format.SampleRate) * 2 * Format.ChannelLayout.Count * Format.SampleType.Bits / 8;
  FBufferSize = int32_t(Size);
  FBuffer = FDevice->AllocBuffer(Format, FBufferSize);
  if (FBuffer) FActive = StartActivity(MakeMethod<&TWaveOutChannel::Loop>(this), false);
  if (!FActive) {
    TRefObject::Free(FBuffer);
    FBuffer = nullptr;
    TRefObject::Free(FSource);
    FSource = nullptr;
  }
}

void TWaveOutChannel::Dispose() {
  TRefObject::Free(FEvent);
  FEvent = nullptr;
  // A channel whose feeder never ran still owns what it made.
  if (!FActive) {
    TRefObject::Free(FSource);
    FSource = nullptr;
  }
  TActiveMonitor::Dispose();
}

int32_t TWaveOutChannel::GetData(uint8_t* Buffer, int32_t, int32_t Count) {
  int32_t Done = 0;
  while (FSource && Done < Count) {
    const int32_t N = FSource->GetData(Buffer + Done, Count - Done);
    // A short read is followed by another; only 0 or less ends the pull. The rest becomes silence,
    // so the stream runs on after the source's end until it is stopped.
    if (N <= 0) break;
    Done += N;
  }
  std::fill(Buffer + Done, Buffer + Count, uint8_t(0));
  return Count;
}

void TWaveOutChannel::ApplyVolume(float Volume) {
  FBuffer->SetVolume(Volume < MinStreamVolume ? MinStreamVolume : Volume);
}

void TWaveOutChannel::Loop() {
  FBuffer->DataCallback = [this](uint8_t* B, int32_t High, int32_t Count) { return GetData(B, High, Count); };
  float Vol;
  {
    TMonitorHold H(this);
    Vol = FVolume;
  }
  if (Vol != FBuffer->GetVolume()) ApplyVolume(Vol);
  // The first fill comes before FReady is set, which is what lets WaitReady promise a filled
  // stream.
  FBuffer->UpdateData();
  while (!GetAborted()) {
    // The monitor is held across Await, which releases it while waiting.
    Lock();
    FReady = true;
    while (!GetAborted() && !FPlay) Await();
    Unlock();
    if (GetAborted()) break;
    FBuffer->Start();
    for (;;) {
      bool Go;
      {
        TMonitorHold H(this);
        Go = !GetAborted() && FPlay;
      }
      if (!Go) break;
      FBuffer->UpdateData();
      const int64_t Pos = FBuffer->GetPlayPos();
      const uint32_t T = PlaybackTick();
      bool VolChanged = false;
      {
        TMonitorHold H(this);
        if (FVolume != Vol) {
          Vol = FVolume;
          VolChanged = true;
        }
        // Position and tick are stored in one hold, so GetPosition never pairs a new position with
        // an old tick.
        FPlayedBytes = Pos;
        FStamp = T;
        FRunning = true;
        FEvent->ResetEvent();
      }
      if (VolChanged) ApplyVolume(Vol);
      // SetPlay and Abort signal the event to cut this wait short. SetVolume does not, so a new
      // volume waits for the next pass.
      FEvent->Wait(100);
    }
    int32_t StopParam;
    {
      TMonitorHold H(this);
      StopParam = FStopParam;
    }
    // A stream without a fade of its own returns its current position, and the loop below then
    // ends at once.
    const int64_t Target = FBuffer->FadeOut(StopParam);
    while (FBuffer->GetPlayPos() < Target) Sleep(10);
    FBuffer->Stop();
    {
      TMonitorHold H(this);
      // The clock stops where the stream stopped.
      FPlayedBytes = FBuffer->GetPlayPos();
      FStamp = PlaybackTick();
      FRunning = false;
    }
    FBuffer->Stop();
  }
  TRefObject::Free(FSource);
  FSource = nullptr;
  FBuffer->DataCallback = nullptr;
  TRefObject::Free(FBuffer);
  FBuffer = nullptr;
}

void TWaveOutChannel::SetPlay(bool Play) {
  TMonitorHold H(this);
  if (FPlay == Play) return;
  FPlay = Play;
  FEvent->SetEvent();
}

bool TWaveOutChannel::GetPlay() {
  TMonitorHold H(this);
  return FPlay;
}

void TWaveOutChannel::SetVolume(float Volume) {
  TMonitorHold H(this);
  if (FVolume != Volume) FVolume = Volume;
}

float TWaveOutChannel::GetVolume() {
  TMonitorHold H(this);
  return FVolume;
}

void TWaveOutChannel::Stop(int32_t Ms) {
  TMonitorHold H(this);
  FStopParam = Ms;
  FPlay = false;
  // Abort locks the monitor again while it is held here, so the monitor has to be re-entrant. The
  // fade length is stored in the same hold, so Loop finds it when it sees the stop.
  Abort();
}

void TWaveOutChannel::Abort() {
  TMonitorHold H(this);
  TActiveMonitor::Abort();
  if (FEvent) FEvent->SetEvent();
}

bool TWaveOutChannel::WaitReady() {
  TMonitorHold H(this);
  // A feeder that never started or has ended will never set the flag.
  while (!FReady && !GetAborted() && FActive && GetState() != as_Closed) AwaitEx(5);
  return FReady;
}

int32_t TWaveOutChannel::GetPosition() {
  int64_t Played;
  uint32_t Stamp;
  bool Running;
  {
    TMonitorHold H(this);
    Played = FPlayedBytes;
    Stamp = FStamp;
    Running = FRunning;
  }
  const int64_t Div = int64_t(FFormat.SampleRate) * FFormat.SampleType.Bits * FFormat.ChannelLayout.Count;
  // Div is in bits per second, so 8000 is 8 bits times 1000 ms: 176400 bytes of 44100 Hz 16-bit
  // stereo give 176400 * 8000 / 1411200 = 1000.
  int64_t Ms = Div > 0 ? Played * 8000 / Div : 0;
  // The unsigned difference stays right when the tick wraps: from 0xFFFFFFF0 to 0x10 is 32.
  if (Running) Ms += int32_t(PlaybackTick() - Stamp);
  return int32_t(Ms);
}
