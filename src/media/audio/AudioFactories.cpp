/*
 * Opens, measures and converts audio, with built-in code standing behind the hooks. The file
 * functions turn a name into a stream and pass it to the stream functions, so ownership and
 * failure are settled in LoadAudio and GetAudioDuration. Both note the stream position before
 * their first try and put it back when a hook declines, so the next reader starts at the same
 * byte.
 */
#include "media/audio/AudioFactories.h"

#include <cmath>

#include "files/Stream.h"
#include "media/audio/AudioResampler.h"
#include "media/audio/Mono2StereoResampler.h"
#include "media/audio/PCM8To16Converter.h"
#include "media/audio/WavAudioSource.h"

TGetAudioSourceFunc GetAudioSourceFunc = nullptr;
TGetAudioConverterFunc GetAudioConverterFunc = nullptr;
TGetAudioDurationFunc GetAudioDurationFunc = nullptr;

namespace {

// Swallows a failed seek, so the caller can go on to its next try or return nil instead of
// raising.
void RestorePosition(TStream* S, int64_t Pos) {
  try {
    S->SetPosition(Pos);
  } catch (const Exception&) {
  }
}

}  // namespace

TAudioSource* LoadAudio(TStream* Src, const String& SrcFN, bool TakeOwnership, double APosition) {
  if (!Src) return nullptr;
  int64_t Start = 0;
  try {
    Start = Src->GetPosition();
  } catch (const Exception&) {
    if (TakeOwnership) Src->Free();
    return nullptr;
  }
  if (GetAudioSourceFunc) {
    if (TAudioSource* S = GetAudioSourceFunc(Src, SrcFN, TakeOwnership, APosition)) return S;
    RestorePosition(Src, Start);
  }
  TWavInfo Info;
  if (ReadWavInfo(Src, Info) == 1) {
    try {
      TAudioSource* S = new TWavAudioSource(Src, Info, APosition);
      // The new source holds the reference that was passed in, so a caller who keeps its own needs
      // a second one. It is added only once the constructor has succeeded, which leaves the count
      // unchanged after a throw.
      if (!TakeOwnership) TRefObject::AddRef(Src);
      return S;
    } catch (const Exception&) {
      RestorePosition(Src, Start);
    }
  }
  if (TakeOwnership) Src->Free();
  return nullptr;
}

TAudioSource* LoadAudioFromFile(const String& FileName, double Position) {
  if (FileName.empty() || !ReadFile) return nullptr;
  TStream* S = nullptr;
  try {
    S = ReadFile(FileName);
  } catch (const Exception&) {
    return nullptr;
  }
  return LoadAudio(S, FileName, true, Position);
}

bool GetAudioDuration(TStream* Stream, const String& FileName, double& Duration) {
  Duration = 0;
  if (!Stream) return false;
  int64_t Pos = 0;
  try {
    Pos = Stream->GetPosition();
  } catch (const Exception&) {
    return false;
  }
  if (GetAudioDurationFunc) {
    double D = 0;
    const bool Ok = GetAudioDurationFunc(Stream, FileName, D);
    RestorePosition(Stream, Pos);
    if (Ok) {
      Duration = D;
      return true;
    }
  }
  // LoadAudio uses up this extra reference either way: it releases it on failure, and S->Free()
  // does so on success. The caller's own reference keeps the stream alive for RestorePosition
  // below.
  TRefObject::AddRef(Stream);
  TAudioSource* S = LoadAudio(Stream, FileName, true, 0);
  bool Ok = false;
  if (S) {
    Duration = S->GetDuration();
    S->Free();
    Ok = true;
  }
  RestorePosition(Stream, Pos);
  return Ok;
}

bool GetAudioFileDuration(const String& FileName, double& Duration) {
  Duration = 0;
  if (FileName.empty() || !ReadFile) return false;
  TStream* S = nullptr;
  try {
    S = ReadFile(FileName);
  } catch (const Exception&) {
    return false;
  }
  if (!S) return false;
  const bool Ok = GetAudioDuration(S, FileName, Duration);
  S->Free();
  return Ok;
}

TAudioSource* ConvertAudioSource(TAudioSource* Source, const TAudioFormat& Format) {
  if (!Source) return nullptr;
  const TAudioFormat& From = Source->GetFormat();
  // Rate and sample type are converted while the audio is still mono, and the channel is doubled
  // last. 8-bit mono at 22050 Hz thus becomes 16-bit, then 44100 Hz, then stereo, if the hook
  // declines. The inner call asks for one channel, so it cannot enter this branch again.
  if (From.ChannelLayout.Count == 1 && Format.ChannelLayout.Count == 2) {
    TAudioFormat Mono = Format;
    Mono.ChannelLayout = From.ChannelLayout;
    TAudioSource* M = ConvertAudioSource(Source, Mono);
    return M ? new TMono2StereoResampler(M) : nullptr;
  }
  if (IsEqualAudioFormats(From, Format)) return Source;
  if (GetAudioConverterFunc)
    if (TAudioSource* C = GetAudioConverterFunc(Source, Format)) return C;
  if (From.ChannelLayout.Count == Format.ChannelLayout.Count && Format.SampleType.Bits == 16 &&
      Format.SampleType.Flags == SampleFlag(asf_Signed)) {
    // 8-bit WAV data is unsigned: widen it first, then go on as 16-bit.
    if (IsUnsigned8Bit(From)) return ConvertAudioSource(new TPCM8To16Converter(Source), Format);
    if (From.SampleType.Bits == 16 && From.SampleType.Flags == SampleFlag(asf_Signed) && From.SampleRate > 0 &&
        Format.SampleRate > 0)
      return new TAudioResampler(Source, Format.SampleRate);
  }
  Source->Free();
  return nullptr;
}

// In the default rounding mode ties go to even: 1500.5 ms gives 1500, 1501.5 ms gives 1502.
int32_t GetMusicFileDuration(const String& FileName) {
  double D = 0;
  return GetAudioFileDuration(FileName, D) ? int32_t(std::nearbyint(D)) : 0;
}

int32_t GetMusicFileDuration(TStream* Stream, const String& FileName) {
  double D = 0;
  return GetAudioDuration(Stream, FileName, D) ? int32_t(std::nearbyint(D)) : 0;
}
