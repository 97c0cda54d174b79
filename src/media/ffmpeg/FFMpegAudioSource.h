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
#include <vector>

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
//
// The source's time line is the clip's, as the frame sources count:
// position 0 is where the first video stream starts, or where the played
// sound track starts when that is earlier (the pictures then start that far
// in; an audio-only file counts from its own start). Sound that starts after
// the picture begins with silence for the difference; another track that
// starts before the clip loses the samples before it; so a clip keeps its
// sound where the file has it, to the sample. So does every later block: a
// hole in the sound (a stretch the file lacks, or packets that could not be
// decoded) is filled with silence and sound stamped over sound already
// handed out is left out, as the ffmpeg command line's aresample=async
// places it (stamps within 5 ms of the sound before them follow it: the
// millisecond stamps of Matroska stray by half a millisecond); a jump of the
// stamps by more than 10 s in a format whose stamps may start anew (MPEG
// transport and program streams) is taken for such a new start, and the
// sound after it follows on. A hole in the sound of such a stream is a
// stretch the recording lost: the source says it (with the packets its
// decoder refused) when it is disposed.
class TFFMpegAudioSource : public TBlockAudioSource {
public:
  // Start is in ms on the picture's time line; a positive start seeks the
  // decoder there. Name is the file's, for the line that says the sound was
  // damaged.
  TFFMpegAudioSource(TFFMpegAudio* Decoder, TStream* Stream, double Start, const String& Name = {});

  // Microseconds from the clip's start to the sound's start (negative for a
  // track that starts before the clip).
  int64_t SoundOffsetUs() const { return FOffsetUs; }

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  // The next decoded block with its start on the picture's time line
  // (Timed false when the file gives it no time); false at the end.
  bool DecodeBlock(const uint8_t*& Data, int32_t& Size, int64_t& StartUs, bool& Timed);
  // Says once that part of the sound could not be decoded.
  void SayDamage();

  TFFMpegAudio* FDecoder;
  TStream* FStream;
  String FName;
  int64_t FOffsetUs = 0;
  // The time line position (µs) of the first frame handed out, and the
  // frames handed out since (silence included).
  int64_t FAlignUs = 0;
  int64_t FPlaced = 0;
  // Added to the file's stamps after a new start of them.
  int64_t FShiftUs = 0;
  bool FAligned = false;
  // The block decoded last begins a later part of a joined recording.
  bool FNewPart = false;
  // The decoder's current block is still to be handed out (after a seek or
  // the silence before it), and the frames of silence still due before it.
  bool FHeldBlock = false;
  int64_t FSilenceLeft = 0;
  bool FDamageSaid = false;
  // Holes in the sound of a transport or program stream (stretches the
  // recording lost): how many, from the start of the first to the end of
  // the last (µs on the clip's time line).
  int64_t FMissingHoles = 0;
  int64_t FMissingFirstUs = 0, FMissingLastUs = 0;
  std::vector<uint8_t> FSilence;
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
