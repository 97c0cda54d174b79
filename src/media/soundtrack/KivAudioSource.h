#pragma once
// The whole soundtrack of a show as one audio source: a mixer holding the
// show's tracks (mix descriptions open as nested mixers), with an optional
// progress report that can cancel the read.

#include <cstdint>
#include <functional>

#include "ini/Forward.h"
#include "media/audio/CompositeAudioSource.h"

class TKIVEffectManager;

// Pos and Total in bytes; setting Cancel makes the read return -1.
using TOnWaveProgress = std::function<void(TRefObject* Sender, int32_t Pos, int32_t Total, bool& Cancel)>;

class TKivAudioSource : public TCompositeAudioSource {
public:
  // The mixer at SampleRate over Duration ms, from position 0.
  TKivAudioSource(double Duration, int32_t SampleRate);
  // Mix descriptions open as nested mixers, anything else as a file (path
  // variables expanded, the direct-load prefix removed).
  TAudioSource* DoGetSource(const String& FileName, double Position);
  int32_t ReadData(uint8_t* Buffer, int32_t Count) override;
  void BeginGetMusic() {}

  TOnWaveProgress OnProgress;
};

// The soundtrack at SampleRate, 16-bit signed stereo, over the show length,
// or nil when the show has no sound. EffectManager may be nil. Returns a new
// reference. Like every mixer it delivers silence past its duration: read at
// most its size.
TKivAudioSource* GetKivAudioSource(TIniFile* Ini, int32_t SampleRate, TKIVEffectManager* EffectManager);
