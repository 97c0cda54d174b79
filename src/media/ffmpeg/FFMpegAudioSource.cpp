#include "media/ffmpeg/FFMpegAudioSource.h"

#include "media/ffmpeg/FFMpegStillImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/BasicTypes.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "media/audio/AudioFactories.h"
#include "media/ffmpeg/FFAudioResampler.h"
#include "media/ffmpeg/FFMpegAudio.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"

namespace {

// Each engine channel with its bit of FFmpeg's channel mask.
struct TChannelMask {
  TAudioChannel Channel;
  uint64_t Mask;
};
const TChannelMask AudioChannelMasks[AudioChannelCount] = {
    {ac_FrontL, AV_CH_FRONT_LEFT},
    {ac_FrontR, AV_CH_FRONT_RIGHT},
    {ac_FrontC, AV_CH_FRONT_CENTER},
    {ac_Low, AV_CH_LOW_FREQUENCY},
    {ac_BackL, AV_CH_BACK_LEFT},
    {ac_BackR, AV_CH_BACK_RIGHT},
    {ac_CenterL, AV_CH_FRONT_LEFT_OF_CENTER},
    {ac_CenterR, AV_CH_FRONT_RIGHT_OF_CENTER},
    {ac_BackC, AV_CH_BACK_CENTER},
    {ac_SideL, AV_CH_SIDE_LEFT},
    {ac_SideR, AV_CH_SIDE_RIGHT},
    {ac_Top, AV_CH_TOP_CENTER},
    {ac_TopL, AV_CH_TOP_FRONT_LEFT},
    {ac_TopC, AV_CH_TOP_FRONT_CENTER},
    {ac_TopR, AV_CH_TOP_FRONT_RIGHT},
    {ac_TopBackL, AV_CH_TOP_BACK_LEFT},
    {ac_TopBackC, AV_CH_TOP_BACK_CENTER},
    {ac_TopBackR, AV_CH_TOP_BACK_RIGHT},
    {ac_StereoDownL, AV_CH_STEREO_LEFT},
    {ac_StereoDownR, AV_CH_STEREO_RIGHT},
    {ac_WideL, AV_CH_WIDE_LEFT},
    {ac_WideR, AV_CH_WIDE_RIGHT},
    {ac_SurroundL, AV_CH_SURROUND_DIRECT_LEFT},
    {ac_SurroundR, AV_CH_SURROUND_DIRECT_RIGHT},
    {ac_Low2, AV_CH_LOW_FREQUENCY_2},
};

TGetAudioSourceFunc PreviousSourceFunc = nullptr;

bool IsPlanar(const TAudioFormat& F) { return (F.SampleType.Flags & SampleFlag(asf_Planar)) != 0; }

TAudioFormat GetFFMpegAudioFormat(const TWaveInfo& W) {
  TAudioFormat F;
  F.SampleRate = W.SampleRate;
  F.SampleType = AvSampleFormat2AudioSampleType(W.SampleFormat);
  F.ChannelLayout = W.Channels == 1   ? AUDIO_CHANNEL_LAYOUT_MONO
                    : W.Channels == 2 ? AUDIO_CHANNEL_LAYOUT_STEREO
                                      : TAudioChannelLayout{};
  return F;
}

TAudioSource* OpenFFMpegAudioSource(TStream* Src, const String& SrcFN, bool TakeOwnership, double APosition) {
  if (!Src || !FFmpegInit(0)) return nullptr;
  TFFMpegAudio* Decoder = nullptr;
  try {
    Decoder = new TFFMpegAudio();
  } catch (const Exception&) {
    return nullptr;
  }
  // Keep the file's rate; 16-bit interleaved, mono stays mono. A start at or
  // after the end opens nothing (a file of unknown length opens at any start).
  if (!Decoder->Open(Src, SrcFN, true) || (Decoder->Duration > 0 && APosition * 1000 >= double(Decoder->Duration)) ||
      (AvSampleFormat2AudioSampleType(Decoder->WaveInfo.SampleFormat).Flags & SampleFlag(asf_Planar))) {
    Decoder->Free();
    return nullptr;
  }
  TAudioSource* Source = nullptr;
  try {
    Source = new TFFMpegAudioSource(Decoder, Src, APosition, SrcFN);
  } catch (const Exception&) {
    Decoder->Free();
    return nullptr;
  }
  if (!TakeOwnership) TRefObject::AddRef(Src);
  return Source;
}

}  // namespace

TAVSampleFormat AudioSampleType2AvSampleFormat(const TAudioSampleType& T) {
  const bool Planar = T.Flags & SampleFlag(asf_Planar);
  auto Pick = [Planar](AVSampleFormat I, AVSampleFormat P) { return TAVSampleFormat(Planar ? P : I); };
  if (T.Flags & SampleFlag(asf_Float)) {
    if (T.Bits == 32) return Pick(AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP);
    if (T.Bits == 64) return Pick(AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_DBLP);
    return AV_SAMPLE_FMT_NONE;
  }
  if (T.Flags & SampleFlag(asf_Signed)) {
    if (T.Bits == 16) return Pick(AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P);
    if (T.Bits == 32) return Pick(AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32P);
    if (T.Bits == 64) return Pick(AV_SAMPLE_FMT_S64, AV_SAMPLE_FMT_S64P);
    return AV_SAMPLE_FMT_NONE;
  }
  if (T.Bits == 8) return Pick(AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_U8P);
  return AV_SAMPLE_FMT_NONE;
}

TAudioSampleType AvSampleFormat2AudioSampleType(TAVSampleFormat F) {
  const TAudioSampleFlags S = SampleFlag(asf_Signed), Fl = SampleFlag(asf_Float), P = SampleFlag(asf_Planar);
  switch (F) {
    case AV_SAMPLE_FMT_U8: return {8, 0};
    case AV_SAMPLE_FMT_S16: return {16, S};
    case AV_SAMPLE_FMT_S32: return {32, S};
    case AV_SAMPLE_FMT_FLT: return {32, TAudioSampleFlags(S | Fl)};
    case AV_SAMPLE_FMT_DBL: return {64, TAudioSampleFlags(S | Fl)};
    case AV_SAMPLE_FMT_U8P: return {8, P};
    case AV_SAMPLE_FMT_S16P: return {16, TAudioSampleFlags(S | P)};
    case AV_SAMPLE_FMT_S32P: return {32, TAudioSampleFlags(S | P)};
    case AV_SAMPLE_FMT_FLTP: return {32, TAudioSampleFlags(S | Fl | P)};
    case AV_SAMPLE_FMT_DBLP: return {64, TAudioSampleFlags(S | Fl | P)};
    case AV_SAMPLE_FMT_S64: return {64, S};
    case AV_SAMPLE_FMT_S64P: return {64, TAudioSampleFlags(S | P)};
    default: return {0, 0};
  }
}

uint64_t AudioChannelLayout2AvChannelLayout(const TAudioChannelLayout& L) {
  uint64_t Mask = 0;
  for (const auto& R : AudioChannelMasks)
    if (L.Channels & ChannelBit(R.Channel)) Mask |= R.Mask;
  return Mask;
}

TAudioChannelLayout AvChannelLayout2AudioChannelLayout(uint64_t Mask) {
  TAudioChannelLayout L;
  for (const auto& R : AudioChannelMasks)
    if (Mask & R.Mask) {
      L.Channels |= ChannelBit(R.Channel);
      ++L.Count;
    }
  return L;
}

// ---- TFFMpegAudioSource ---------------------------------------------------------------

namespace {

// How far a block's stamp may stray from the end of the sound before it and
// still follow it directly: the millisecond stamps of Matroska and FLV stray
// by half a millisecond, a lost packet leaves a hole of 20 ms or more.
constexpr int64_t SoundJitterUs = 5000;
// A jump of the stamps by more than this in a format whose stamps may start
// anew is such a new start.
constexpr int64_t MaxSoundJumpUs = 10000000;
// A hole in the sound of such a format longer than this is a stretch the
// recording lost (a lost packet of sound leaves 20 ms or more; stamps of a
// broadcast stray by a few milliseconds).
constexpr int64_t LostSoundUs = 15000;

// Where a decoded block of sound goes against the sound handed out before
// it, in frames: Silence frames fill a hole before it, or its first Drop
// frames overlap what was handed out and are left out. Block is where its
// stamp puts its first frame, Next where the sound handed out ends; they
// meet when they differ by at most Tolerance frames.
struct TSoundPlacement {
  int64_t Silence = 0;
  int64_t Drop = 0;
};
TSoundPlacement PlaceSoundBlock(int64_t Block, int64_t Next, int64_t Tolerance) {
  TSoundPlacement P;
  const int64_t Off = Block - Next;
  if (Off > Tolerance) P.Silence = Off;
  else if (Off < -Tolerance) P.Drop = -Off;
  return P;
}

}  // namespace

TFFMpegAudioSource::TFFMpegAudioSource(TFFMpegAudio* Decoder, TStream* Stream, double Start, const String& Name)
    : TBlockAudioSource(GetFFMpegAudioFormat(Decoder->WaveInfo), double(std::max<int64_t>(Decoder->Duration, 0)) / 1000,
                        Start),
      FDecoder(Decoder),
      FStream(Stream),
      FName(Name) {
  (void)FFmpegInit(0);
  FOffsetUs = FDecoder->SoundOffsetUs();
  FAlignUs = std::max<int64_t>(int64_t(std::nearbyint(Start * 1000)), 0);
  // The seek goes to the sound's own time; a start before the sound's first
  // sample is padded instead.
  const int64_t SoundUs = FAlignUs - FOffsetUs;
  if (Start > 0 && SoundUs > 0)
    FHeldBlock = FDecoder->Seek(SoundUs, 0) && FDecoder->WaveInfo.Valid && FDecoder->WaveInfo.DataSize > 0;
}

void TFFMpegAudioSource::Dispose() {
  if (FDecoder) SayDamage();
  TRefObject::Free(std::exchange(FDecoder, nullptr));
  TRefObject::Free(std::exchange(FStream, nullptr));
  TBlockAudioSource::Dispose();
}

void TFFMpegAudioSource::SayDamage() {
  const TDamagedSound D = FDecoder->DamagedSound();
  if ((D.Packets == 0 && FMissingHoles == 0) || std::exchange(FDamageSaid, true)) return;
  auto Seconds = [this](int64_t Us) { return FloatToStr(double(Us + FOffsetUs) / 1e6, 2); };
  const String Name = FName.empty() ? String(u"a clip") : FName;
  if (D.Packets > 0) {
    String Line = Name + u": part of the sound is damaged: " + Int64ToStr(D.Packets) +
                  (D.Packets == 1 ? u" packet" : u" packets");
    if (D.Timed) Line += u" between " + Seconds(D.FirstUs) + u" s and " + Seconds(D.LastUs) + u" s";
    UserNotice(Line + u" could not be decoded and are silent in the output");
  }
  // A recording's lost stretches (on the clip's time line already).
  if (FMissingHoles > 0)
    UserNotice(Name + u": part of the sound is damaged: " + Int64ToStr(FMissingHoles) +
               (FMissingHoles == 1 ? u" stretch" : u" stretches") + u" between " +
               FloatToStr(double(FMissingFirstUs) / 1e6, 2) + u" s and " + FloatToStr(double(FMissingLastUs) / 1e6, 2) +
               u" s could not be read and " + (FMissingHoles == 1 ? u"is" : u"are") + u" silent in the output");
}

bool TFFMpegAudioSource::DecodeBlock(const uint8_t*& Data, int32_t& Size, int64_t& StartUs, bool& Timed) {
  const TWaveInfo& W = FDecoder->WaveInfo;
  if (!std::exchange(FHeldBlock, false)) {
    // A packet that converts to nothing is no end of the audio.
    do {
      if (!FDecoder->DecodeAudio(0, -1)) return false;
    } while (W.DataSize <= 0);
  }
  Data = W.Data;
  Size = W.DataSize;
  Timed = W.Pts != AV_NOPTS_VALUE;
  StartUs = Timed ? W.Pts + FOffsetUs + FShiftUs : FAlignUs;
  FNewPart = W.NewPart;
  return true;
}

int32_t TFFMpegAudioSource::NextBlock(uint8_t*& Block) {
  const int32_t Step = GetStep();
  const int32_t Rate = GetSampleRate();
  if (Step <= 0 || Rate <= 0) return 0;
  const int64_t Tolerance = SoundJitterUs * Rate / 1000000;
  const AVFormatContext* Ctx = FDecoder->AVStream()->FormatCtx();
  const bool NewStarts = Ctx && Ctx->iformat && (Ctx->iformat->flags & AVFMT_TS_DISCONT);
  // Silence first (zero bytes for the signed sample types the decoder hands
  // out; unsigned 8-bit sits at its middle), a second at a time, while the
  // decoder keeps the block that follows it.
  if (FSilenceLeft > 0) {
    const uint8_t Zero = GetFormat().SampleType.Flags & SampleFlag(asf_Signed) ? 0 : 0x80;
    const int64_t Count = std::min<int64_t>(FSilenceLeft, Rate);
    FSilence.assign(size_t(Count) * size_t(Step), Zero);
    FSilenceLeft -= Count;
    FPlaced += Count;
    Block = FSilence.data();
    return int32_t(FSilence.size());
  }
  for (;;) {
    const uint8_t* Data = nullptr;
    int32_t Size = 0;
    int64_t StartUs = 0;
    bool Timed = false;
    if (!DecodeBlock(Data, Size, StartUs, Timed)) return 0;
    const int64_t Frames = Size / Step;
    if (Frames <= 0) continue;
    // The first block lands where the file places it, to the frame; a later
    // one where its stamp puts it, unless that is within the jitter of
    // stamps, or it comes without a stamp: then it follows on.
    const int64_t Next = FPlaced;
    // (Stamps of a damaged file may lie anywhere: the frame count is kept
    // within a range that cannot overflow.)
    int64_t At = Timed ? int64_t(std::clamp(std::nearbyint(double(StartUs - FAlignUs) * Rate / 1e6), -1e15, 1e15))
                       : Next;
    if (FAligned && FNewPart) {
      // A later part of a joined recording, placed by the end the demuxer
      // reckoned for the part before (its last packet's length a guess):
      // the sound follows on where the sound handed out ends.
      FShiftUs += int64_t(std::nearbyint(double(Next - At) * 1e6 / Rate));
      At = Next;
    } else if (FAligned && NewStarts && double(std::abs(At - Next)) * 1e6 > double(MaxSoundJumpUs) * Rate) {
      // The stamps started anew: the sound follows on from here.
      FShiftUs += int64_t(std::nearbyint(double(Next - At) * 1e6 / Rate));
      At = Next;
    }
    const TSoundPlacement P = PlaceSoundBlock(At, Next, FAligned ? Tolerance : 0);
    if (P.Silence > 0 && FAligned && NewStarts && P.Silence * 1000000 > LostSoundUs * Rate) {
      // A transport or program stream carries its sound without a break: a
      // hole in it is a stretch the recording lost (damage the demuxer
      // skipped), told beside the packets the decoder refused.
      const int64_t From = FAlignUs + int64_t(double(Next) * 1e6 / Rate);
      const int64_t To = FAlignUs + int64_t(double(At) * 1e6 / Rate);
      if (FMissingHoles++ == 0) FMissingFirstUs = From;
      FMissingLastUs = To;
    }
    if (P.Silence > 0) {
      FSilenceLeft = P.Silence;
      FHeldBlock = true;
      return NextBlock(Block);
    }
    // What lies before the sound's place is dropped (over as many blocks as
    // it takes).
    if (P.Drop >= Frames) continue;
    FAligned = true;
    FPlaced += Frames - P.Drop;
    Block = const_cast<uint8_t*>(Data) + P.Drop * Step;
    return int32_t((Frames - P.Drop) * Step);
  }
}

// ---- TFFMpegAudioConverter ------------------------------------------------------------

TFFMpegAudioConverter::TFFMpegAudioConverter(TAudioSource* Source, const TAudioFormat& Format)
    : TBlockAudioSource(Format, Source->GetDuration(), 0), FSource(Source) {
  (void)FFmpegInit(0);
  const TAudioFormat& From = Source->GetFormat();
  FRatio = Rational(From.SampleRate, Format.SampleRate);
  if (FRatio.Num <= 0 || FRatio.Den <= 0) return;
  const int32_t K = 1023 / FRatio.Den + 1;
  FInSize = K * FRatio.Num * From.GetStep();
  FOutSize = K * FRatio.Den * Format.GetStep();
  FIn = static_cast<uint8_t*>(FF.av_realloc(nullptr, size_t(std::max(FInSize, 1))));
  FOut = static_cast<uint8_t*>(FF.av_realloc(nullptr, size_t(std::max(FOutSize, 1))));
  if (!FIn || !FOut || From.GetStep() <= 0 || Format.GetStep() <= 0) return;
  const TAVSampleFormat OutFormat = AudioSampleType2AvSampleFormat(Format.SampleType);
  const TAVSampleFormat InFormat = AudioSampleType2AvSampleFormat(From.SampleType);
  // swresample takes a missing format for a real one (and divides by its
  // zero sample size): a type FFmpeg lacks gets no resampler at all.
  if (OutFormat < 0 || InFormat < 0) return;
  AVChannelLayout Out{}, In{};
  FF.av_channel_layout_from_mask(&Out, AudioChannelLayout2AvChannelLayout(Format.ChannelLayout));
  FF.av_channel_layout_from_mask(&In, AudioChannelLayout2AvChannelLayout(From.ChannelLayout));
  if (FF.swr_alloc_set_opts2(&FSwr, &Out, AVSampleFormat(OutFormat), Format.SampleRate, &In, AVSampleFormat(InFormat),
                             From.SampleRate, 0, nullptr) < 0)
    FSwr = nullptr;
  MixSurroundPairsAsOne(FSwr, In, Out);
  FF.av_channel_layout_uninit(&Out);
  FF.av_channel_layout_uninit(&In);
  if (FSwr && FF.swr_init(FSwr) < 0) FF.swr_free(&FSwr);
  if (!FSwr) return;
  // A block of silence first, so that each later input block gives one whole
  // output block; its output is dropped.
  std::memset(FIn, 0, size_t(FInSize));
  const uint8_t* InPlanes[1] = {FIn};
  uint8_t* OutPlanes[1] = {FOut};
  FF.swr_convert(FSwr, OutPlanes, FOutSize / Format.GetStep(), InPlanes, FInSize / From.GetStep());
}

void TFFMpegAudioConverter::Dispose() {
  if (FSwr) FF.swr_free(&FSwr);
  if (FIn) FF.av_free(std::exchange(FIn, nullptr));
  if (FOut) FF.av_free(std::exchange(FOut, nullptr));
  TRefObject::Free(std::exchange(FSource, nullptr));
  TBlockAudioSource::Dispose();
}

int32_t TFFMpegAudioConverter::NextBlock(uint8_t*& Block) {
  if (FEnded || !FSwr) return 0;
  const int32_t InStep = FSource->GetStep(), OutStep = GetStep();
  const int32_t OutFrames = FOutSize / OutStep;
  // The source may hand out less than asked before its end: read on until
  // the block is whole or the source is done.
  int32_t Got = 0;
  while (Got < FInSize) {
    const int32_t N = FSource->GetData(FIn + Got, FInSize - Got);
    if (N <= 0) break;
    Got += N;
  }
  const int32_t InFrames = Got / InStep;
  const uint8_t* InPlanes[1] = {FIn};
  uint8_t* OutPlanes[1] = {FOut};
  int Done = 0;
  if (InFrames > 0) {
    // Only the frames read go in: a short last block carries no stale tail.
    Done = FF.swr_convert(FSwr, OutPlanes, OutFrames, InPlanes, InFrames);
    if (Done < 0) {
      FEnded = true;
      return 0;
    }
    if (InFrames * InStep == FInSize && Done == OutFrames) {
      Block = FOut;
      return Done * OutStep;
    }
  }
  // The end of the source (or a short block): what the resampler still
  // holds is drained into the rest of the block, and the converter ends.
  FEnded = true;
  uint8_t* Rest[1] = {FOut + size_t(Done) * OutStep};
  const int Drained = FF.swr_convert(FSwr, Rest, OutFrames - Done, nullptr, 0);
  if (Drained > 0) Done += Drained;
  if (Done <= 0) return 0;
  Block = FOut;
  return Done * OutStep;
}

// ---- Hooks -------------------------------------------------------------------------------

TAudioSource* GetFFMpegAudioSource(TStream* Src, const String& SrcFN, bool TakeOwnership, double APosition) {
  TAudioSource* S = OpenFFMpegAudioSource(Src, SrcFN, TakeOwnership, APosition);
  if (!S && PreviousSourceFunc) return PreviousSourceFunc(Src, SrcFN, TakeOwnership, APosition);
  return S;
}

TAudioSource* GetFFMpegAudioConverter(TAudioSource* Source, const TAudioFormat& Format) {
  if ((Source && IsPlanar(Source->GetFormat())) || IsPlanar(Format)) return nullptr;
  if (!FFmpegInit(0) || !Source) return nullptr;
  try {
    return new TFFMpegAudioConverter(Source, Format);
  } catch (const Exception&) {
    return nullptr;
  }
}

void InstallFFMpegAudio() {
  static bool Installed = false;
  if (Installed) return;
  Installed = true;
  PreviousSourceFunc = GetAudioSourceFunc;
  GetAudioSourceFunc = GetFFMpegAudioSource;
  GetAudioConverterFunc = GetFFMpegAudioConverter;
}

void InstallFFmpegMedia() {
  static bool Installed = false;
  InstallFFMpegAudio();
  if (Installed) return;
  Installed = true;
  RegisterFFmpegImageLoader(FFmpegImageExtensions());
}

bool StartFFmpeg(uint32_t Libraries) { return FFmpegInit(TLibraries(Libraries)); }

bool StartFFmpegInBackground(uint32_t Libraries) {
  // avfilter (with its 30 more libraries) waits for the first filter graph.
  FFmpegInitInBackground(TLibraries(Libraries & ~uint32_t(LibBit(avFilter))));
  return true;
}

void StopFFmpeg() { HardwareDecoderClose(); }
