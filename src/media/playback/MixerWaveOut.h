#pragma once
// A device that mixes its streams itself: every stream is a single-producer
// ring filled by its channel's feeder, and `Render` sums the started streams
// into 16-bit stereo frames of the device's rate, with each stream's volume
// as a gain and clipping at the 16-bit range. A platform layer calls Render
// from its sound callback (the SDL device); tests call it to consume on
// demand.
//
// Render never blocks and allocates nothing: it reads the streams through
// atomics only, takes what each ring holds and writes silence for the rest
// (an underrun, counted). Streams are registered in a fixed table of slots;
// releasing one waits until a Render that may still read it has returned.

#include <atomic>
#include <cstdint>

#include "media/playback/WaveOut.h"

class TMixerWaveOut : public TWaveOut {
public:
  static constexpr int32_t MaxStreams = 64;

  TMixerWaveOut();

  // DefAudioFormat at the output rate (chosen once from GetNativeRate).
  TAudioFormat DefBufferFormat() override;
  // Streams of 16-bit stereo at the output rate only; nil for another format
  // or when every slot is taken.
  TWaveOutBuf* AllocBuffer(const TAudioFormat& Format, int32_t BufferSize) override;

  // Fills Frames stereo frames of 16-bit samples at Out. Any thread, one at a
  // time.
  void Render(int16_t* Out, int32_t Frames);
  // How many times a started stream had less than Render asked of it.
  int64_t GetUnderruns() const { return FUnderruns.load(); }

  // 48000 when Native is a whole multiple of 48000, else 44100.
  static int32_t ChooseOutputRate(int32_t Native);

protected:
  // The rate the hardware runs at; 0 when unknown.
  virtual int32_t GetNativeRate() { return 0; }

private:
  friend class TMixerWaveOutBuf;
  void Unregister(TMixerWaveOutBuf* Buf);

  std::atomic<TMixerWaveOutBuf*> FSlots[MaxStreams];
  std::atomic<uint32_t> FRenderSeq{0};  // odd while Render runs
  std::atomic<int64_t> FUnderruns{0};
  std::atomic<int32_t> FRate{0};
};

class TMixerWaveOutBuf : public TWaveOutBuf {
public:
  TMixerWaveOutBuf(TMixerWaveOut* Owner, const TAudioFormat& Format, int32_t BufferSize);

  float GetVolume() override { return FVolume.load(); }
  // Clamped to 0..1.
  void SetVolume(float Volume) override;
  bool UpdateData() override;
  void Start() override { FStarted.store(true); }
  void Stop() override { FStarted.store(false); }
  int64_t GetPlayPos() override { return FRead.load(std::memory_order_acquire); }
  bool GetStarted() const { return FStarted.load(); }
  // Bytes waiting in the ring, and its capacity.
  int64_t GetFill() const { return FWrite.load() - FRead.load(); }
  int32_t GetRingSize() const { return FRingSize; }

  // Render's side: adds up to Frames frames into Acc (gain applied); returns
  // the frames taken.
  int32_t MixInto(int32_t* Acc, int32_t Frames);

protected:
  void Dispose() override;

private:
  uint8_t* FRing = nullptr;
  uint8_t* FStaging = nullptr;
  int32_t FRingSize = 0;  // a power of two
  std::atomic<int64_t> FWrite{0};
  std::atomic<int64_t> FRead{0};
  std::atomic<float> FVolume{1.0f};
  std::atomic<bool> FStarted{false};
  friend class TMixerWaveOut;
  bool FRegistered = false;
};

// Sums Frames stereo frames of Count sources with clipping: the plain loop
// the bench compares Render with.
void PlainMixClip(const int16_t* const* Sources, int32_t Count, int16_t* Out, int32_t Frames);
