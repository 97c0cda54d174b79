#pragma once
// Decodes a media file (or a mix description) into a waveform container; see
// WaveMapper.h for the layout. Runs on the caller's thread and calls the
// progress callback there, at most once per interval.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "media/audio/AudioSource.h"
#include "media/audio/WavTypes.h"

class TWmScan : public TRefObject {
public:
  explicit TWmScan(uint32_t ProgressInterval) : FInterval(ProgressInterval) {}

  // True when the container was written completely. An unreadable media file
  // gives a complete container of no sound; a container that cannot be
  // created or a cancelled scan gives false and leaves an incomplete file for
  // the caller to delete.
  bool ScanFile(const String& Media, const String& Container);
  // Opens the media as 44100 Hz 16-bit stereo; true even when nothing opened.
  bool OpenMediaFile(const String& Media);
  void CloseMediaFile();

  TProgressCallback Callback;

protected:
  void Dispose() override;

private:
  bool ProgressCall(int32_t Position);
  void EndProgressCall();

  TAudioSource* FSource = nullptr;
  uint32_t FInterval;
  uint32_t FLastCall = 0;
  bool FCalled = false;
};
