#pragma once
// The functions through which every part of the system opens, measures and
// converts audio. Each asks a replaceable hook first (a decoder fills the
// source and converter hooks at start-up); when a hook is empty or declines,
// the engine's own PCM WAV reader, 8-to-16-bit widener, mono-to-stereo
// duplicator and 16-bit resampler take over.
//
// Loaders and converters never raise for unreadable input: they return nil
// and release what they took over.

#include "base/Types.h"
#include "files/Forward.h"
#include "media/audio/AudioSource.h"

// Opens Src positioned at APosition ms, or returns nil. It never releases Src
// when it declines. On success with TakeOwnership it takes the caller's
// reference over, without it adds one of its own. The stream's position is
// free to use only on success.
using TGetAudioSourceFunc = TAudioSource* (*)(TStream* Src, const String& SrcFN, bool TakeOwnership,
                                              double APosition);
// Returns a source delivering Format from Source, taking Source over on
// success; returns nil and leaves Source to the caller when it declines.
using TGetAudioConverterFunc = TAudioSource* (*)(TAudioSource* Source, const TAudioFormat& Format);
// Measures Stream (its position is put back by the caller); true with the
// duration in ms.
using TGetAudioDurationFunc = bool (*)(TStream* Stream, const String& FileName, double& Duration);

// Empty until a decoder installs itself (written before other threads run).
extern TGetAudioSourceFunc GetAudioSourceFunc;
extern TGetAudioConverterFunc GetAudioConverterFunc;
extern TGetAudioDurationFunc GetAudioDurationFunc;

// Nil for a nil stream. With TakeOwnership the stream is released when
// nothing opens it; without, the caller's reference is never touched.
[[nodiscard]] TAudioSource* LoadAudio(TStream* Src, const String& SrcFN, bool TakeOwnership, double APosition);
// Opens the file for reading (ReadFile) and LoadAudio with TakeOwnership.
[[nodiscard]] TAudioSource* LoadAudioFromFile(const String& FileName, double Position);
// True with the duration in ms, false with 0. Leaves Stream's position.
bool GetAudioDuration(TStream* Stream, const String& FileName, double& Duration);
bool GetAudioFileDuration(const String& FileName, double& Duration);
// A source delivering Format from Source; takes Source over (also on
// failure, when it returns nil).
[[nodiscard]] TAudioSource* ConvertAudioSource(TAudioSource* Source, const TAudioFormat& Format);

// The duration of a music file (or stream) to the nearest whole millisecond;
// 0 when it is not available.
int32_t GetMusicFileDuration(const String& FileName);
int32_t GetMusicFileDuration(TStream* Stream, const String& FileName);
