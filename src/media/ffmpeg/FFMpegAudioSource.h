#pragma once
// The audio engine over FFmpeg: the implementations behind the audio-source
// and audio-converter hooks of the audio factories, and the maps between the
// engine's sample types and channel layouts and FFmpeg's sample formats and
// channel masks (which the encoder uses as well).
//
// InstallFFMpegAudio (start-up, before other threads) installs the hooks; the
// source hook keeps the previous one and asks it when FFmpeg opens nothing.
// The hooks load the decoder libraries on first use; without them both
// decline and the engine's own readers and converters take over.

#include <cstdint>

#include "files/Forward.h"
#include "media/audio/AudioSource.h"
#include "media/audio/Rational.h"

class TFFMpegAudio;

// FFmpeg's sample format numbers (AV_SAMPLE_FMT_...).
using TAVSampleFormat = int32_t;

// The float flag first, then the signed one; -1 for a type FFmpeg lacks.
TAVSampleFormat AudioSampleType2AvSampleFormat(const TAudioSampleType& T);
// Zero bits and no flags for an unknown format; float types carry asf_Signed.
TAudioSampleType AvSampleFormat2AudioSampleType(TAVSampleFormat F);
// The union of the mask bits of the layout's channels (the count is not
// consulted).
uint64_t AudioChannelLayout2AvChannelLayout(const TAudioChannelLayout& L);
// The channels of the mask that the engine knows, and their count.
TAudioChannelLayout AvChannelLayout2AudioChannelLayout(uint64_t Mask);

// A pull source over an opened decoder; takes the decoder and the stream over.
class TFFMpegAudioSource : public TBlockAudioSource {
public:
  // Start is in ms; a positive start seeks the decoder there.
  TFFMpegAudioSource(TFFMpegAudio* Decoder, TStream* Stream, double Start);

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  TFFMpegAudio* FDecoder;
  TStream* FStream;
};

// Converts a source to a target format with swresample in whole blocks of at
// least 1024 output frames; takes the source over.
class TFFMpegAudioConverter : public TBlockAudioSource {
public:
  TFFMpegAudioConverter(TAudioSource* Source, const TAudioFormat& Format);

  const TRational& Ratio() const { return FRatio; }
  int32_t InputBlockSize() const { return FInSize; }
  int32_t OutputBlockSize() const { return FOutSize; }

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  TAudioSource* FSource;
  TRational FRatio;
  int32_t FInSize = 0;
  int32_t FOutSize = 0;
  uint8_t* FIn = nullptr;
  uint8_t* FOut = nullptr;
  struct SwrContext* FSwr = nullptr;
  bool FEnded = false;
};

// The hook implementations (see AudioFactories.h for their contracts).
TAudioSource* GetFFMpegAudioSource(TStream* Src, const String& SrcFN, bool TakeOwnership, double APosition);
TAudioSource* GetFFMpegAudioConverter(TAudioSource* Source, const TAudioFormat& Format);

// Installs both hooks once; later calls do nothing.
void InstallFFMpegAudio();
