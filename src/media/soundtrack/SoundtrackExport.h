#pragma once
// Writing a show's soundtrack (or any audio source) to a file: 16-bit stereo
// WAV by the engine itself, other codecs through the encoder.

#include <cstdint>

#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"
#include "media/soundtrack/KivAudioSource.h"

enum TAudioOutput : uint8_t { aoMP3, aoWAV };

// Milliseconds the last ConvertTracksToFile spent writing.
extern int32_t DBG_ENCODE_TIME;

// Encodes Source into Stream with the named codec; filled by the encoder.
// Unset, encoding fails.
using TSaveAudioSourceFunc = bool (*)(TAudioSource* Source, TStream* Stream, int32_t BitRate,
                                      const String& CodecName);
extern TSaveAudioSourceFunc SaveAudioSource;

// Writes Source (0 = its own rate) as 16-bit stereo to Stream, with the WAV
// header when asked. True only when the whole source was written; a cancel
// or short read fails. The caller keeps Source and Stream.
bool SaveAudioSourceToWave(TStream* Stream, TAudioSource* Source, int32_t SampleRate, bool WriteHeader);
// Creates FileName and encodes Source into it through SaveAudioSource.
bool SaveAudioSourceToAnyCodec(const String& FileName, TAudioSource* Source, int32_t BitRate,
                               const String& CodecName);
// Writes the show's soundtrack at 44100 Hz to FileName (replacing it); the
// soundtrack's duration in ms, or 0 on failure or cancel. A failed WAV
// write leaves no file; the project's own files are only read.
int32_t ConvertTracksToFile(TIniFile* Ini, const String& FileName, TAudioOutput Output, int32_t BitRate,
                            const TOnWaveProgress& Progress);
