#pragma once
// The preview's music player over the wave output: `TAudioPlayer` keeps the
// device, its format, the open channels, a master volume and the audio
// clock; `TAudioPlayerChannel` plays one file or mix description through a
// `TWaveOutChannel`, opened paused at a position.
//
// The clock is the tick count from the moment a silent clock channel started,
// pulled by at most 1 ms per call towards the device's play position when
// the two differ by 10 ms or more, resynchronised after a gap of a second or
// more between calls, and never decreasing. Without a device it is the tick.
//
// Threads: the show's music player thread calls the player and its channels;
// the channel list is guarded by the player's lock; GetTime is called from
// one thread.

#include <cstdint>
#include <vector>

#include "base/Threads.h"
#include "media/audio/AudioSource.h"
#include "media/playback/MusicPlayer.h"

class TAudioPlayer : public TMusicPlayer {
public:
  // SampleRate 0 keeps the device's rate. The device is the current one.
  explicit TAudioPlayer(int32_t SampleRate);
  // On Device (nil: not open); one reference held.
  TAudioPlayer(TWaveOut* Device, int32_t SampleRate);

  bool GetIsOpen() override { return FDevice != nullptr; }
  void SetVolume(float Volume) override;
  double GetTime() override;
  TChannel* CreateChannel(const String& FileName, int32_t StartPos) override;
  // A source for the file or mix description at StartTime (ms); a new
  // reference or nil.
  virtual TAudioSource* DoGetSource(const String& FileName, double StartTime);

  TWaveOut* GetDevice() const { return FDevice; }
  const TAudioFormat& GetFormat() const { return FFormat; }
  void AddChannel(TAudioPlayerChannel* Channel);
  void RemoveChannel(TAudioPlayerChannel* Channel);
  // Clock state: 0 not started, -1 no device, 1 started, 2 synchronised.
  int32_t GetClockState() const { return FClockState; }
  double GetCorrection() const { return FCorrection; }
  TWaveOutChannel* GetClockChannel() const { return FClockChannel; }

protected:
  void Dispose() override;

private:
  void Synchronise(double T);

  TWaveOut* FDevice = nullptr;
  TAudioFormat FFormat;
  std::vector<TAudioPlayerChannel*> FChannels;
  TCriticalSection* FLock;
  TWaveOutChannel* FClockChannel = nullptr;
  int32_t FClockState = 0;
  uint32_t FStartTick = 0;
  double FCorrection = 0;
  double FOffset = 0;
  double FLastTime = 0;
};

class TAudioPlayerChannel : public TChannel {
public:
  TAudioPlayerChannel(TAudioPlayer* Owner, const String& FileName, int32_t StartPos);

  TMusicPlayer* GetOwner() override { return FOwner; }
  String GetFileName() override { return FFileName; }
  float GetVolume() override { return FVolume; }
  void SetVolume(float Volume) override;
  int32_t GetDuration() override { return int32_t(FDuration); }
  int32_t GetPosition() override;
  void SetPosition(int32_t Ms) override;
  bool Play(int32_t Arg) override;
  bool Stop(int32_t Arg) override;
  bool IsPlayed() override;

  bool OpenChannel(int64_t Position);
  bool FreeChannel(int32_t Arg);
  void UpdateVolume();
  bool IsOpen() const { return FWave != nullptr; }

protected:
  void Dispose() override;

private:
  TAudioPlayer* FOwner;
  String FFileName;
  int64_t FStartPos = 0;
  int64_t FDuration = 0;
  TWaveOutChannel* FWave = nullptr;
  float FVolume = 1.0f;
};

// Reports every requested byte as read and writes nothing: the clock
// channel's silent source.
class TDumbSource : public TAudioSource {
public:
  explicit TDumbSource(const TAudioFormat& Format) : TAudioSource(Format, 0, 0) {}
  int32_t ReadData(uint8_t*, int32_t Count) override { return Count; }
};
