#pragma once
// Connects the engine's own media to TFFEncoder: an audio source (and,
// optionally, a decoded video) becomes the encoder's two callbacks.
// SaveAudioSource encodes a whole audio source, as the soundtrack's MP3
// export does. One thread at a time.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Stream.h"
#include "media/audio/AudioSource.h"
#include "media/ffmpeg/FFMpegVideo.h"

class TFFEncoder;
struct TFFPicture;

class TAVEncodeHelper : public TRefObject {
public:
  // Encodes Source into Stream with the FFmpeg audio encoder Codec at
  // BitRate bit/s, stereo at the source's rate. Only "libmp3lame" has a
  // container (MP3); any other codec fails without writing. True when the
  // file was opened and every step encoded. The caller keeps Source and
  // Stream; Source is read to its end.
  [[nodiscard]] static bool SaveAudioSource(TAudioSource* Source, TStream* Stream, int32_t BitRate,
                                            const String& Codec);

  // Takes Source over, releasing the previous source.
  void SetAudioSource(TAudioSource* Source);
  // Takes Video over, releasing the previous decoder.
  void SetVideoSource(TFFMpegVideo* Video);
  void Close();
  // Opens FileName as a video decoder and as an audio source; true when
  // either side opened.
  [[nodiscard]] bool Open(const String& FileName);
  // Converts the audio source to Format; false (source kept) when it cannot.
  [[nodiscard]] bool SetDstAudioFormat(const TAudioFormat& Format);
  // Sets the encoder's source format and callbacks from the sources.
  void BindEncoder(TFFEncoder* Encoder);

  bool Callback_GetVideo(const TFFPicture& Frame, int32_t Index);
  int32_t Callback_GetAudio(TFFEncoder* Sender, uint8_t* Buffer, int32_t Size);

  TAudioSource* AudioSource() const { return FAudioSource.Get(); }
  // What the last audio callback delivered (0 at the source's end).
  int32_t LastAudioRead() const { return FLastAudioRead; }

protected:
  void Dispose() override;

private:
  TRef<TStream> FAudioStream;
  TRef<TStream> FVideoStream;
  TRef<TAudioSource> FAudioSource;
  TRef<TFFMpegVideo> FVideo;
  int32_t FLastAudioRead = -1;
};
