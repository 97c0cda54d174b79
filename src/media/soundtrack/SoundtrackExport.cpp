/*
 * Streams an audio source into a file, either as WAV in chunks or through the encoder hook.
 * ConvertTracksToFile builds the show's source, removes the old target and picks one of the two
 * ways by the output type. Exceptions from reading, encoding and opening the output become a false
 * or 0 result.
 */
#include "media/soundtrack/SoundtrackExport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Clock.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/WavWriter.h"

int32_t DBG_ENCODE_TIME = 0;
TSaveAudioSourceFunc SaveAudioSource = nullptr;

namespace {

// A whole number of 16-bit stereo frames: 102400 / 4 = 25600.
constexpr int32_t ChunkBytes = 102400;

void DeleteQuietly(const String& FileName) {
  try {
    if (FileExists(FileName)) FileDelete(FileName);
  } catch (const Exception&) {
  }
}

}  // namespace

bool SaveAudioSourceToWave(TStream* Stream, TAudioSource* Source, int32_t SampleRate, bool WriteHeader) {
  if (!Stream || !Source) return false;
  if (SampleRate == 0) SampleRate = Source->GetSampleRate();
  // This reference is for the converter to use up, so the caller still holds its own afterwards.
  TRefObject::AddRef(Source);
  TRef<TAudioSource> Conv = TRef<TAudioSource>::Adopt(ConvertAudioSource(
      Source, {SampleRate, {16, SampleFlag(asf_Signed)}, AUDIO_CHANNEL_LAYOUT_STEREO}));
  if (!Conv) return false;
  bool Written = false, Failed = false;
  try {
    TRef<TWavWriter> W = MakeRef<TWavWriter>(Stream, false);
    if (WriteHeader) W->WriteHeader(Conv->GetSampleRate(), 16, 2);
    std::vector<uint8_t> Buf(ChunkBytes);
    while (Conv->GetBytePosition() < Conv->GetSize()) {
      // Never asks past the end: 250000 bytes are read as 102400, 102400 and 45200. A short read
      // therefore means a cancel or an error, not the end of the source.
      const int32_t Want = int32_t(std::min<int64_t>(Conv->GetSize() - Conv->GetBytePosition(), ChunkBytes));
      const int32_t Got = Conv->GetData(Buf.data(), Want);
      if (Got < Want) {
        Failed = true;
        break;
      }
      W->WriteWavBuffer(Buf.data(), Got);
      Written = true;
    }
    W->Close();
  } catch (const Exception&) {
    Failed = true;
  }
  // A source with no data counts as a failure too, even though its header may have been written.
  return Written && !Failed;
}

bool SaveAudioSourceToAnyCodec(const String& FileName, TAudioSource* Source, int32_t BitRate,
                               const String& CodecName) {
  // Checked before the file is created, so a missing encoder leaves the target untouched.
  if (!Source || !SaveAudioSource || !WriteFile) return false;
  TStream* S = nullptr;
  try {
    S = WriteFile(FileName, true);
  } catch (const Exception&) {
    return false;
  }
  if (!S) return false;
  bool Ok = false;
  try {
    Ok = SaveAudioSource(Source, S, BitRate, CodecName);
  } catch (const Exception&) {
    Ok = false;
  }
  S->Free();
  return Ok;
}

int32_t ConvertTracksToFile(TIniFile* Ini, const String& FileName, TAudioOutput Output, int32_t BitRate,
                            const TOnWaveProgress& Progress) {
  TRef<TKivAudioSource> Source = TRef<TKivAudioSource>::Adopt(GetKivAudioSource(Ini, 44100, nullptr));
  if (!Source) return 0;
  if (Progress) Source->OnProgress = Progress;
  try {
    if (FileExists(FileName)) FileDelete(FileName);
  } catch (const Exception&) {
    return 0;
  }
  // The time covers only the writing, not the building of the source, and is stored for failed
  // runs as well.
  const int64_t Start = TimeGetTimeEx();
  bool Ok = false;
  if (Output == aoWAV) {
    TStream* S = nullptr;
    try {
      S = WriteFile ? WriteFile(FileName, true) : nullptr;
    } catch (const Exception&) {
      S = nullptr;
    }
    if (S) {
      Ok = SaveAudioSourceToWave(S, Source.Get(), Source->GetSampleRate(), true);
      // Freeing the stream may still throw, and that counts as a failed write. It comes before the
      // deletion below, which needs the file closed.
      try {
        S->Free();
      } catch (const Exception&) {
        Ok = false;
      }
    }
    if (!Ok) DeleteQuietly(FileName);
  } else {
    Ok = SaveAudioSourceToAnyCodec(FileName, Source.Get(), BitRate, u"libmp3lame");
  }
  DBG_ENCODE_TIME = int32_t(TimeGetTimeEx() - Start);
  return Ok ? int32_t(std::nearbyint(Source->GetDuration())) : 0;
}
