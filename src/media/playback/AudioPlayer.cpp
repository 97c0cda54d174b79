/*
 * Plays files and mix descriptions by opening an audio source, wrapping it in a wave channel and
 * building that wave channel anew for a seek or a stop. The player supplies device, format and
 * sources; a channel holds a reference on the player and enters itself in its list, which is how a
 * master volume change reaches it. GetTime is separate from these channels: its first call starts
 * a silent one, and later calls steer the tick count with FOffset and FCorrection.
 */
#include "media/playback/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "files/Stream.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/CompositeAudioSource.h"
#include "media/playback/PlaybackClock.h"
#include "media/playback/WaveOut.h"

namespace {

// Milliseconds, as are the three below. Until the clock has run longer than this, GetTime returns
// the bare tick difference and takes no offset from the device.
constexpr double ClockSyncDelay = 2000;
constexpr double ClockResyncGap = 1000;
constexpr double ClockTolerance = 10;
constexpr double ClockWrap = 1000000000;

TMusicPlayer* AllocAudioPlayer() { return new TAudioPlayer(0); }

}  // namespace

TMusicAllocFunc MusicAlloc = nullptr;

void InstallPreviewAudio() { MusicAlloc = &AllocAudioPlayer; }

// StreamCallback wins over ReadFile when both are set; with neither the result is nil, which
// DoGetSource passes on as no source.
TStream* TMusicPlayer::DoGetStream(TRefObject* Sender, const String& FileName) {
  if (StreamCallback) return StreamCallback(Sender, FileName);
  return ReadFile ? ReadFile(FileName) : nullptr;
}

// ---- TAudioPlayer ----------------------------------------------------------------------

TAudioPlayer::TAudioPlayer(int32_t SampleRate) : TAudioPlayer(WaveOut(), SampleRate) {}

TAudioPlayer::TAudioPlayer(TWaveOut* Device, int32_t SampleRate) : FLock(new TCriticalSection()) {
  FVolume = 1.0f;
  FDevice = Device;
  TRefObject::AddRef(FDevice);
  FFormat = FDevice ? FDevice->DefBufferFormat() : DefAudioFormat;
  if (SampleRate > 0) FFormat.SampleRate = SampleRate;
}

// The clock channel plays on the device, so it is stopped and freed before the device reference is
// given up.
void TAudioPlayer::Dispose() {
  if (FClockChannel) {
    FClockChannel->Stop(1);
    FClockChannel->Free();
    FClockChannel = nullptr;
  }
  TRefObject::Free(FDevice);
  FDevice = nullptr;
  TRefObject::Free(FLock);
  FLock = nullptr;
  TMusicPlayer::Dispose();
}

// Mix descriptions are tried first. The callback leads back into this virtual method, so a part of
// a mix may itself be a mix, and an override sees the parts too.
TAudioSource* TAudioPlayer::DoGetSource(const String& FileName, double StartTime) {
  TAudioSource* Src = GetCompositeAudioSource(
      FileName, FFormat.SampleRate, [this](const String& N, double P) { return DoGetSource(N, P); }, StartTime);
  if (Src) return Src;
  TStream* Stream = DoGetStream(this, FileName);
  if (!Stream) return nullptr;
  return LoadAudio(Stream, FileName, true, StartTime);
}

TChannel* TAudioPlayer::CreateChannel(const String& FileName, int32_t StartPos) {
  if (!GetIsOpen()) return nullptr;
  return new TAudioPlayerChannel(this, FileName, StartPos);
}

void TAudioPlayer::SetVolume(float Volume) {
  if (Volume == FVolume) return;
  // Stored before the walk, because UpdateVolume multiplies by the owner's volume.
  FVolume = Volume;
  std::lock_guard G(*FLock);
  for (TAudioPlayerChannel* C : FChannels) C->UpdateVolume();
}

// The list holds plain pointers without references; a channel must remove itself before it goes,
// as its Dispose does.
void TAudioPlayer::AddChannel(TAudioPlayerChannel* Channel) {
  std::lock_guard G(*FLock);
  FChannels.push_back(Channel);
}

void TAudioPlayer::RemoveChannel(TAudioPlayerChannel* Channel) {
  std::lock_guard G(*FLock);
  auto It = std::find(FChannels.begin(), FChannels.end(), Channel);
  if (It != FChannels.end()) FChannels.erase(It);
}

// Needs a clock channel. Position 2100 at T 2010 gives FOffset 90, so a later position of 3090
// stands for time 3000.
void TAudioPlayer::Synchronise(double T) {
  FOffset = FClockChannel->GetPosition() - T;
  FLastTime = T;
  FClockState = 2;
}

double TAudioPlayer::GetTime() {
  if (!FClockChannel && FClockState != -1) {
    if (GetIsOpen()) {
      FClockChannel = new TWaveOutChannel(FDevice, FFormat, new TDumbSource(FFormat));
      FClockChannel->WaitReady();
      FClockChannel->SetPlay(true);
      FStartTick = PlaybackTick();
      FClockState = 1;
    } else {
      FClockState = -1;
    }
  }
  // The unsigned 32-bit difference stays right when the tick counter itself wraps. Without a
  // device FStartTick is still 0, so this is the tick.
  double T = double(uint32_t(PlaybackTick() - FStartTick));
  if (FClockChannel) {
    if (FClockState == 1) {
      if (T > ClockSyncDelay) Synchronise(T);
    } else if (FClockState == 2) {
      // Moves whole spans from the tick difference into FCorrection before that difference can
      // overflow: 1000000005 becomes 5 plus a correction of 1000000000, the same sum.
      if (T > ClockWrap) {
        FStartTick += uint32_t(ClockWrap);
        T -= ClockWrap;
        FCorrection += ClockWrap;
      }
      T += FCorrection;
      if (T >= FLastTime + ClockResyncGap) {
        Synchronise(T);
      } else {
        const double D = FClockChannel->GetPosition() - FOffset;
        // With T 5000 and D 4985 the gap is 15, so FCorrection drops by 1. T is already computed,
        // so the step shows from the next call on.
        if (std::fabs(T - D) >= ClockTolerance) FCorrection += D < T ? -1 : 1;
      }
    }
  }
  // A downward correction can put T behind the last answer; the old time is then repeated until
  // the ticks catch up.
  if (T < FLastTime)
    T = FLastTime;
  else
    FLastTime = T;
  return T;
}

// ---- TAudioPlayerChannel ---------------------------------------------------------------------

TAudioPlayerChannel::TAudioPlayerChannel(TAudioPlayer* Owner, const String& FileName, int32_t StartPos)
    : FOwner(Owner), FFileName(FileName) {
  TRefObject::AddRef(FOwner);
  FOwner->AddChannel(this);
  if (OpenChannel(StartPos)) FWave->WaitReady();
}

void TAudioPlayerChannel::Dispose() {
  if (FOwner) {
    FOwner->RemoveChannel(this);
    FOwner->Free();
    FOwner = nullptr;
  }
  FreeChannel(30);
  TChannel::Dispose();
}

// Replaces the current wave channel. FStartPos is set even when no source is found, so GetPosition
// still reports the requested place; FDuration then keeps its former value.
bool TAudioPlayerChannel::OpenChannel(int64_t Position) {
  FreeChannel(30);
  FStartPos = Position;
  if (!FOwner) return false;
  TAudioSource* Src = FOwner->DoGetSource(FFileName, double(Position));
  if (!Src) return false;
  const int64_t Duration = int64_t(Src->GetDuration());
  FWave = new TWaveOutChannel(FOwner->GetDevice(), FOwner->GetFormat(), Src);
  UpdateVolume();
  FDuration = Duration;
  return true;
}

bool TAudioPlayerChannel::FreeChannel(int32_t Arg) {
  if (!FWave) return false;
  const bool WasPlaying = FWave->GetPlay();
  FWave->Stop(Arg);
  FWave->Free();
  FWave = nullptr;
  return WasPlaying;
}

bool TAudioPlayerChannel::IsPlayed() { return FWave && FWave->GetPlay(); }

bool TAudioPlayerChannel::Play(int32_t) {
  if (!FWave || FWave->GetPlay()) return false;
  FWave->WaitReady();
  FWave->SetPlay(true);
  return true;
}

// Stopping discards the wave channel and opens a paused one at the same place, ready for Play. The
// position is read first because it depends on FWave. At or past the end nothing is reopened, and
// Play returns false until SetPosition opens the channel again.
bool TAudioPlayerChannel::Stop(int32_t Arg) {
  if (!IsPlayed()) return false;
  const int64_t Pos = GetPosition();
  FreeChannel(Arg);
  if (FDuration > Pos)
    OpenChannel(Pos);
  else
    FStartPos = Pos;
  return true;
}

void TAudioPlayerChannel::SetPosition(int32_t Ms) {
  const bool WasPlaying = IsPlayed();
  OpenChannel(Ms);
  if (WasPlaying) Play(30);
}

int32_t TAudioPlayerChannel::GetPosition() {
  if (!FWave) return int32_t(FStartPos);
  // The wave channel counts from its own opening: opened at 60000 and played for 1500, the
  // position is 61500.
  return int32_t(FWave->GetPosition() + FStartPos);
}

void TAudioPlayerChannel::SetVolume(float Volume) {
  if (Volume == FVolume) return;
  FVolume = Volume;
  UpdateVolume();
}

void TAudioPlayerChannel::UpdateVolume() {
  if (FWave) FWave->SetVolume(FVolume * FOwner->GetVolume());
}
