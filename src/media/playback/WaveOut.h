#pragma once
// The platform-neutral side of the preview's sound output.
//
// A device (`TWaveOut`) opens output streams (`TWaveOutBuf`), one per sound;
// a playing channel (`TWaveOutChannel`) converts one pull source to the
// device's format and keeps its stream filled from a feeder thread of its
// own. The process has one current device, reached through `WaveOut`: it is
// made on first use by the allocator a platform layer installs
// (`AllocWaveOutFunc`) and stays nil when there is none or it cannot start,
// so a preview then plays silently on the tick clock.
//
// Threads: only the feeder calls the stream and the source after creation;
// the control calls (SetPlay, SetVolume, Stop, GetPosition, WaitReady) come
// from the player's thread and take the channel's monitor.

#include <cstdint>
#include <functional>

#include "base/Monitor.h"
#include "base/Types.h"
#include "media/audio/AudioSource.h"
#include "media/playback/Forward.h"

class TWaveOut : public TRefObject {
public:
  // The format the device plays; DefAudioFormat here.
  virtual TAudioFormat DefBufferFormat();
  // Opens an output stream for Format with a buffer of BufferSize bytes;
  // returns a new reference or nil when the device cannot.
  virtual TWaveOutBuf* AllocBuffer(const TAudioFormat& Format, int32_t BufferSize) = 0;
  // A channel on this device in DefBufferFormat playing Source (taken over);
  // returns a new reference.
  TWaveOutChannel* AllocChannel(TAudioSource* Source);
};

// Pulls up to Count bytes into Buffer (High is its highest index); returns
// the bytes written.
using TWaveDataCallback = std::function<int32_t(uint8_t* Buffer, int32_t High, int32_t Count)>;

class TWaveOutBuf : public TRefObject {
public:
  // Keeps the device (one reference) and the format.
  TWaveOutBuf(TWaveOut* Owner, const TAudioFormat& Format, int32_t BufferSize);

  TWaveOut* GetOwner() const { return FOwner; }
  const TAudioFormat& GetFormat() const { return FFormat; }
  int32_t GetBufferSize() const { return FBufferSize; }
  int32_t GetStep() const { return FStep; }

  virtual float GetVolume() = 0;
  virtual void SetVolume(float Volume) = 0;
  // Pulls from the data callback into the device; true when something was
  // written.
  virtual bool UpdateData() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Bytes of this stream the device has played.
  virtual int64_t GetPlayPos() = 0;
  // The byte position at which a fade of Ms would end; no fade here, so the
  // current position.
  virtual int64_t FadeOut(int32_t Ms);

  TWaveDataCallback DataCallback;

protected:
  void Dispose() override;

  TWaveOut* FOwner;
  TAudioFormat FFormat;
  int32_t FBufferSize;
  int32_t FStep;
};

class TWaveOutChannel : public TActiveMonitor {
public:
  // Device nil makes an idle channel. Takes Source over.
  TWaveOutChannel(TWaveOut* Device, const TAudioFormat& Format, TAudioSource* Source);

  void SetPlay(bool Play);
  bool GetPlay();
  void SetVolume(float Volume);
  float GetVolume();
  // Ends the sound; cannot be undone.
  void Stop(int32_t Ms);
  void Abort() override;
  // Waits until the feeder has pre-filled the stream; returns at once when the
  // feeder is not running (idle channel, or a feeder that has ended). True
  // when ready.
  bool WaitReady();
  // Milliseconds played; advances on the tick clock between feeder passes.
  int32_t GetPosition();
  bool GetActive() const { return FActive; }
  const String& GetName() const { return FName; }
  int32_t GetBufferSize() const { return FBufferSize; }
  // The data callback: the source, then zero bytes; always Count.
  int32_t GetData(uint8_t* Buffer, int32_t High, int32_t Count);

protected:
  void Dispose() override;

private:
  void Loop();
  void ApplyVolume(float Volume);

  TWaveOut* FDevice = nullptr;
  TAudioFormat FFormat;
  TAudioSource* FSource = nullptr;
  int32_t FBufferSize = 0;
  TWaveOutBuf* FBuffer = nullptr;
  bool FActive = false;
  bool FReady = false;
  bool FPlay = false;
  TEventMPSemaphore* FEvent = nullptr;
  float FVolume = 1.0f;
  int64_t FPlayedBytes = 0;
  uint32_t FStamp = 0;
  bool FRunning = false;
  int32_t FStopParam = 0;
  String FName;
};

// The current device; made on first use by AllocWaveOutFunc (nil without
// one, or when it gives nil). No new reference.
TWaveOut* WaveOut();
// Frees the current device and makes Device (taken over; may be nil)
// current. Start-up and shut-down only.
void SetWaveOut(TWaveOut* Device);
// Frees the current device; the next WaveOut makes one again.
void ResetWaveOut();
// Installed by a platform layer: makes the process's device (a new
// reference) or nil when sound cannot start.
using TAllocWaveOutFunc = TWaveOut* (*)();
extern TAllocWaveOutFunc AllocWaveOutFunc;
// The channel counter (tests of the names).
int32_t WaveChannelCounter();
