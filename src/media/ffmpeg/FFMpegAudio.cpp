/*
 * Decodes one sound stream of a container into a chosen channel count, rate and sample format.
 * Open reads the container's facts, but the stream is chosen and its decoder opened by the first
 * DecodeAudio. Each DecodeAudio call sends packets through FAVStream until one yields sound,
 * stamps it by its first frame and appends every converted frame to one buffer. WaveInfo describes
 * that buffer, which belongs to the object and is overwritten by the next call. Seek moves the
 * input and then decodes forward to the wanted time. The packet state in FAVStream and the buffers
 * in FState last from call to call until CloseFile.
 */
#include "media/ffmpeg/FFMpegAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "media/ffmpeg/FFAudioResampler.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"

// These settings are copied by the constructor and by each Open, so a change takes effect with the
// next file opened and not in the one playing.
int32_t OutputAudioChannels = 2;
int32_t OutputAudioSampleRate = 44100;
int32_t OutputAudioSampleFormat = AV_SAMPLE_FMT_S16;

namespace {
String AudioStr(int64_t V) { return UTF8ToWideString(std::to_string(V)); }
}  // namespace

// Times start as AV_NOPTS_VALUE because 0 is a valid time and could not mark an unknown one.
TWaveInfo::TWaveInfo() : Pts(AV_NOPTS_VALUE), PacketDts(AV_NOPTS_VALUE), PacketPts(AV_NOPTS_VALUE), DataDuration(AV_NOPTS_VALUE) {}

// What the resampler was made for, and the buffers kept between calls.
struct TFFMpegAudio::TState {
  // Made by the first DecodeAudio and reused for each frame. Seek takes a nil frame as a sign that
  // nothing has been decoded yet.
  AVFrame* Frame = nullptr;
  // Zero channels means not set. DoAudioResample then derives it from OutChannels and keeps it
  // until CloseFile.
  AVChannelLayout OutLayout{};
  AVChannelLayout FrameLayout{};  // the last frame's layout as the resampler saw it
  // -1 matches no usable frame, so the first one sets the source description.
  int32_t SrcRate = -1;
  AVChannelLayout SrcLayout{};
  int32_t SrcFormat = -1;
  SwrContext* Swr = nullptr;
  // Grows when needed and is kept between calls. WaveInfo.Data points into it.
  uint8_t* OutBuffer = nullptr;
  int32_t OutBufferSize = 0;
  int32_t LastResampled = 0;
  uint8_t* ResampleBuffer = nullptr;
  unsigned ResampleBufferSize = 0;
  int64_t PartShift = 0;  // the shift of the part the last frame came from
};

TFFMpegAudio::TFFMpegAudio() : FAVStream(new TFFAVStream()), FState(new TState()) {
  FAVStream->StreamType = avsAudio;
  DisableAllFPUExceptions();
  OutChannels = OutputAudioChannels;
  OutSampleRate = OutputAudioSampleRate;
  OutSampleFormat = OutputAudioSampleFormat;
  ResetWaveInfo();
}

void TFFMpegAudio::Dispose() {
  // Must come first: it works on both FAVStream and FState, which are given up next.
  CloseFile();
  TRefObject::Free(std::exchange(FAVStream, nullptr));
  delete std::exchange(FState, nullptr);
  TRefObject::Dispose();
}

bool TFFMpegAudio::Open(TStream* Stream, const String& Name, bool KeepSourceFormat) {
  CloseFile();
  // Each file starts from the settings: a mono file opened before leaves no
  // mono output behind.
  OutChannels = OutputAudioChannels;
  OutSampleRate = OutputAudioSampleRate;
  OutSampleFormat = OutputAudioSampleFormat;
  const bool Ok = FAVStream->Open(Stream, Name);
  RefreshStreamsInfo();
  if (Ok && KeepSourceFormat) {
    // Only the rate and mono are taken from the source. With the default settings, a 5.1 file at
    // 48000 Hz comes out as stereo at 48000 Hz and a mono file stays mono; the sample format
    // remains the setting's.
    if (AudioInfo.SampleRate > 0) OutSampleRate = AudioInfo.SampleRate;
    if (AudioInfo.Channels == 1) OutChannels = 1;
  }
  // Runs again because the output fields may have changed since CloseFile filled WaveInfo from
  // them.
  ResetWaveInfo();
  return Ok;
}

void TFFMpegAudio::CloseFile() {
  FAudioStreamIndex = -1;
  TState& S = *FState;
  S.SrcRate = -1;
  S.SrcFormat = -1;
  S.PartShift = 0;
  // The entry is nil when the libraries did not load, and this method also runs then, from Open
  // and Dispose.
  if (FF.av_channel_layout_uninit) {
    FF.av_channel_layout_uninit(&S.SrcLayout);
    FF.av_channel_layout_uninit(&S.OutLayout);
    FF.av_channel_layout_uninit(&S.FrameLayout);
  }
  S.SrcLayout = {};
  S.OutLayout = {};
  S.FrameLayout = {};
  DecodedPackets = 0;
  ResetWaveInfo();
  CloseAudioResampler();
  if (FAVStream->Packets.CodecCtx) FF.avcodec_free_context(&FAVStream->Packets.CodecCtx);
  if (S.Frame) FF.av_frame_free(&S.Frame);
  if (S.ResampleBuffer) FF.av_freep(&S.ResampleBuffer);
  // av_fast_malloc goes by this size to decide whether the buffer is large enough, so it must be
  // cleared together with the pointer.
  S.ResampleBufferSize = 0;
  if (S.OutBuffer) FF.av_free(std::exchange(S.OutBuffer, nullptr));
  S.OutBufferSize = 0;
  FAVStream->CloseFile();
  RefreshStreamsInfo();
}

void TFFMpegAudio::CloseAudioResampler() {
  // swr_free also sets the pointer to nil, which makes DoAudioResample build a new context when it
  // next needs one.
  if (FState->Swr) FF.swr_free(&FState->Swr);
}

bool TFFMpegAudio::Resampling() const { return FState->Swr != nullptr; }

// Gives how long after the clip's start the sound begins, measured against the first real picture
// stream. If the pictures start at 0 and the sound at 200000, the result is 200000. If the played
// sound starts 500000 before the pictures, the difference of -500000 and the lead of 500000 cancel
// to 0.
int64_t TFFMpegAudio::SoundOffsetUs() const {
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  const int32_t Audio = FAudioStreamIndex >= 0 ? FAudioStreamIndex : FirstAudioStream;
  if (!Ctx || Audio < 0 || Audio >= int32_t(Ctx->nb_streams)) return 0;
  const ::AVStream* A = Ctx->streams[Audio];
  for (uint32_t I = 0; I < Ctx->nb_streams; ++I) {
    const ::AVStream* V = Ctx->streams[I];
    // An attached picture is a cover image kept as a video stream and has no place on the time
    // line.
    if (V->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (V->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    if (V->start_time == AV_NOPTS_VALUE || A->start_time == AV_NOPTS_VALUE || V->time_base.den <= 0 ||
        A->time_base.den <= 0)
      return 0;
    // The pictures start as far into the clip as the played sound leads
    // them: that sound starts at the clip's start.
    return FF.av_rescale_q(A->start_time, A->time_base, AV_TIME_BASE_Q) -
           FF.av_rescale_q(V->start_time, V->time_base, AV_TIME_BASE_Q) + FAVStream->SoundLeadUs(int32_t(I));
  }
  return 0;
}

void TFFMpegAudio::RefreshStreamsInfo() {
  Duration = 0;
  StreamCount = 0;
  AudioStreamCount = 0;
  FirstAudioStream = -1;
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  if (!Ctx) {
    AudioInfo = TAudioStreamInfo();
    return;
  }
  StreamCount = int32_t(Ctx->nb_streams);
  for (int32_t I = 0; I < StreamCount; ++I)
    if (Ctx->streams[I]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++AudioStreamCount;
  // The track a player plays.
  FirstAudioStream = FAVStream->PlayedSoundStream();
  AudioInfo = GetAudioStreamInfo();
  const TFileStreamInfo File = FileStreamInfo();
  Duration = File.Duration;
  // Recordings joined end to end: the parts follow on one another (see
  // TFFAVStream::FindStampRestarts).
  if (const int64_t Added = FirstAudioStream >= 0 ? FAVStream->FindStampRestarts(FirstAudioStream) : 0; Added > 0) {
    // An unknown length of -1 stays unknown; the added time goes only to lengths the file states.
    if (Duration > 0) Duration += Added;
    if (AudioInfo.DurationUs > 0) AudioInfo.DurationUs += Added;
  }
  // The file's stated length may end before its sound does (taken from a
  // picture track that states too little): the sound lasts as its own track
  // says.
  if (Duration >= 0 && AudioInfo.DurationUs > 0) {
    // The sound may begin after the file does, and that gap counts towards its end. With a file
    // start of 0, a sound start of 500000 and a sound length of 10000000, a stated length of
    // 8000000 becomes 10500000.
    const int64_t Offset = AudioInfo.StartTimeUs > 0 && File.StartTime != AV_NOPTS_VALUE
                               ? std::max<int64_t>(AudioInfo.StartTimeUs - File.StartTime, 0)
                               : 0;
    Duration = std::max(Duration, Offset + AudioInfo.DurationUs);
  }
}

TAudioStreamInfo TFFMpegAudio::GetAudioStreamInfos(int32_t Index) const {
  TAudioStreamInfo I;
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  if (!Ctx) return I;
  // A negative Index means the played track, so RefreshStreamsInfo sets FirstAudioStream before it
  // asks for the facts.
  if (Index < 0) Index = FirstAudioStream;
  if (Index < 0 || Index >= int32_t(Ctx->nb_streams)) return I;
  ::AVStream* S = Ctx->streams[Index];
  const AVCodecParameters* P = S->codecpar;
  if (P->codec_type != AVMEDIA_TYPE_AUDIO) return I;
  I.Language = GetMetaValue(S->metadata, u"language", {});
  I.CodecName = GetCodecDisplayName(P);
  // Keeps a zero denominator out of the rescaling below: 5/0 becomes 5/5, one second a tick. The
  // correction is written into FFmpeg's own stream, although this method is const.
  if (S->time_base.den == 0) S->time_base.den = S->time_base.num ? S->time_base.num : 1;
  I.StartTime = S->start_time;
  I.Duration = S->duration;
  if (S->start_time != AV_NOPTS_VALUE) I.StartTimeUs = FF.av_rescale_q(S->start_time, S->time_base, AV_TIME_BASE_Q);
  if (S->duration != AV_NOPTS_VALUE) I.DurationUs = FF.av_rescale_q(S->duration, S->time_base, AV_TIME_BASE_Q);
  I.BitRate = int32_t(uint32_t(P->bit_rate));
  I.Channels = P->ch_layout.nb_channels;
  I.SampleRate = P->sample_rate;
  I.SampleFormat = P->format;
  return I;
}

// Fills WaveInfo from the current output fields, so it must run again after they change. Stereo
// 16-bit sound at 44100 Hz gives 2 * 44100 * 2 = 176400 bytes a second. The sample size is 0 while
// the libraries are not loaded.
void TFFMpegAudio::ResetWaveInfo() {
  TWaveInfo W;
  W.Channels = OutChannels;
  W.SampleRate = OutSampleRate;
  W.SampleFormat = OutSampleFormat;
  W.BytesPerSample = FF.av_get_bytes_per_sample ? FF.av_get_bytes_per_sample(AVSampleFormat(OutSampleFormat)) : 0;
  W.BytesPerSecond = OutChannels * OutSampleRate * W.BytesPerSample;
  WaveInfo = W;
}

// Chooses a stream without opening its decoder. A valid Index wins, then the stream chosen before,
// then the played track. A refused Index returns -1 and leaves the earlier choice in place.
int32_t TFFMpegAudio::SelectAudioStreamIndex(int32_t Index) {
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  if (!Ctx) return -1;
  int32_t Choice;
  if (Index >= 0) {
    if (Index >= int32_t(Ctx->nb_streams)) {
      LogOut(u"ffmpeg: Stream index is invalid (" + AudioStr(Index) + u")");
      return -1;
    }
    if (Ctx->streams[Index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
      LogOut(u"ffmpeg: Stream is not audio stream (" + AudioStr(Index) + u")");
      return -1;
    }
    Choice = Index;
  } else if (FAudioStreamIndex >= 0) {
    Choice = FAudioStreamIndex;
  } else if (FirstAudioStream >= 0) {
    Choice = FirstAudioStream;
  } else {
    LogOut(u"ffmpeg: No audio stream.");
    return -1;
  }
  // Another stream may have another format, so the resampler made for the old one is dropped.
  if (Choice != FAudioStreamIndex) {
    ResetWaveInfo();
    CloseAudioResampler();
  }
  FAudioStreamIndex = Choice;
  FSeekStreamIndex = Choice;
  return Choice;
}

bool TFFMpegAudio::OpenAudioDecoder(int32_t Index) {
  const AVCodecParameters* P = FAVStream->FormatCtx()->streams[Index]->codecpar;
  AVCodecContext* C = FF.avcodec_alloc_context3(nullptr);
  if (!C) return false;
  if (FF.avcodec_parameters_to_context(C, P) < 0) {
    FF.avcodec_free_context(&C);
    return false;
  }
  // The old decoder goes before the new one is known to open. If a later step fails, CodecCtx
  // stays nil and InitAudioPackets reports that there is no decoder.
  if (FAVStream->Packets.CodecCtx) FF.avcodec_free_context(&FAVStream->Packets.CodecCtx);
  const AVCodec* Decoder = FF.avcodec_find_decoder(P->codec_id);
  if (!Decoder) {
    LogOut(u"ffmpeg: Unsupported codec (id=" + AudioStr(P->codec_id) + u") for input file stream #" + AudioStr(Index));
    FF.avcodec_free_context(&C);
    return false;
  }
  // The decoder moves a frame's stamp past the samples it leaves out at the
  // start only when it knows the packets' time base.
  C->pkt_timebase = FAVStream->FormatCtx()->streams[Index]->time_base;
  if (FF.avcodec_open2(C, Decoder, nullptr) < 0) {
    LogOut(u"ffmpeg: Error while opening codec for input file stream #" + AudioStr(Index));
    FF.avcodec_free_context(&C);
    return false;
  }
  FAVStream->Packets.CodecCtx = C;
  return true;
}

bool TFFMpegAudio::InitAudioPackets(int32_t Index) {
  TPacketStream& P = FAVStream->Packets;
  if (!P.Initialized) {
    // Set before the attempt, so a stream that cannot be opened is not tried again on each call;
    // the test at the end keeps returning false instead.
    P.Initialized = true;
    P.StreamIndex = SelectAudioStreamIndex(Index);
    if (P.StreamIndex >= 0 && OpenAudioDecoder(P.StreamIndex) && !P.Packet) P.Packet = FF.av_packet_alloc();
    // Damaged packets may put the decoder out of step (see NeedPacket).
    P.Reopen = [this] { return FAVStream->Packets.StreamIndex >= 0 && OpenAudioDecoder(FAVStream->Packets.StreamIndex); };
  }
  return P.CodecCtx && P.Packet;
}

// Returns the sound of one packet, which may hold several frames. Both parameters are ignored.
bool TFFMpegAudio::DecodeAudio(int64_t, int32_t) {
  if (FAVStream->EndOfFile && FAVStream->ReadErrorSeen) return false;
  if (!InitAudioPackets(-1)) return false;
  TState& S = *FState;
  if (!S.Frame) S.Frame = FF.av_frame_alloc();
  if (!S.Frame) return false;
  TPacketStream& P = FAVStream->Packets;
  for (;;) {
    // Done on each pass, so the stamp of a skipped packet cannot stay behind in WaveInfo.
    ResetWaveInfo();
    if (!FAVStream->NeedPacket(FAVStream->FormatCtx(), P)) return false;
    int R = FF.avcodec_receive_frame(P.CodecCtx, S.Frame);
    // The decoder has no more frames from what it was sent. Releasing the packet makes NeedPacket
    // send the next one or, after the drain, end the file.
    if (R == AVERROR(EAGAIN) || R == AVERROR_EOF) {
      FAVStream->ReleasePacket(P);
      continue;
    }
    // Lack of memory is not the packet's fault, so decoding stops here instead of counting the
    // packet as damaged.
    if (R == AVERROR(ENOMEM)) return false;
    // A packet the decoder could not decode, or whose sound cannot be
    // converted (damage read as a layout or rate that cannot be), is
    // skipped: the sound goes on with the next one, at its own time.
    if (R < 0) {
      FAVStream->RefusePacket(P, R);
      continue;
    }
    // Called for the packet's first frame only. Later frames are appended behind it, so Pts stays
    // the time of the buffer's first byte.
    UpdateAudioPts();
    int32_t Total = 0;
    for (;;) {
      const int32_t N = DoAudioResample(Total);
      S.LastResampled = N;
      if (N <= 0) {
        // Passes the conversion error on to the tests after the loop, which treat it like a
        // decoding error.
        if (N < 0) R = N;
        break;
      }
      Total += N;
      R = FF.avcodec_receive_frame(P.CodecCtx, S.Frame);
      if (R != 0) break;
    }
    if (R == AVERROR(ENOMEM)) return false;
    // The packet is refused only when it gave no sound at all. If an error follows frames already
    // converted, their sound is kept and returned.
    if (R < 0 && R != AVERROR(EAGAIN) && R != AVERROR_EOF && Total == 0) {
      FAVStream->RefusePacket(P, R);
      continue;
    }
    // Read while the packet is still held.
    const int32_t StreamIndex = P.Packet->stream_index;
    FAVStream->ReleasePacket(P);
    WaveInfo.PacketStreamIndex = StreamIndex;
    // 4608 bytes of 16-bit stereo at 44100 Hz are 1152 samples per channel, which gives 26122
    // microseconds.
    if (WaveInfo.BytesPerSample > 0 && OutSampleRate > 0 && OutChannels > 0)
      WaveInfo.DataDuration = int64_t(std::nearbyint(double(WaveInfo.DataSize) * 1000000.0 / WaveInfo.BytesPerSample /
                                                      OutSampleRate / OutChannels));
    WaveInfo.Valid = true;
    ++DecodedPackets;
    return true;
  }
}

TDamagedSound TFFMpegAudio::DamagedSound() const {
  TDamagedSound D;
  const TPacketStream& P = FAVStream->Packets;
  D.Packets = P.Refused;
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  // Without a usable stamp or stream, the result still carries the number of refused packets.
  if (!P.RefusedTimed || !Ctx || P.StreamIndex < 0 || P.StreamIndex >= int32_t(Ctx->nb_streams)) return D;
  const ::AVStream* St = Ctx->streams[P.StreamIndex];
  const int64_t Start = St->start_time != AV_NOPTS_VALUE ? St->start_time : 0;
  D.Timed = true;
  // Times count from the stream's start. With a time base of 1/1000 and a start of 100, a stamp of
  // 2100 gives 2000000 microseconds.
  D.FirstUs = FF.av_rescale_q(P.FirstRefusedTs - Start, St->time_base, AV_TIME_BASE_Q);
  D.LastUs = FF.av_rescale_q(P.LastRefusedTs - Start, St->time_base, AV_TIME_BASE_Q);
  return D;
}

// Turns the frame's stamp into microseconds from the stream's start. With a time base of 1/90000,
// a start of 45000 and no shift, a stamp of 90000 gives 500000.
void TFFMpegAudio::UpdateAudioPts() {
  const AVPacket* Pkt = FAVStream->Packets.Packet;
  const ::AVStream* S = FAVStream->FormatCtx()->streams[FAudioStreamIndex];
  // The frame's own stamp: the packet's, moved past the samples a decoder
  // leaves out at the start (an encoder's delay), which the frame lacks.
  int64_t T = FState->Frame->best_effort_timestamp;
  if (T == AV_NOPTS_VALUE) T = Pkt->dts != AV_NOPTS_VALUE ? Pkt->dts : Pkt->pts;
  // A later part of a file whose stamps start anew follows on the one
  // before it.
  const int64_t Shift =
      FAVStream->StampShiftAt(FState->Frame->pkt_pos >= 0 ? FState->Frame->pkt_pos : Pkt->pos);
  // A damaged stamp can be so large that adding the shift overflows; the time then counts as
  // unknown instead of wrapping round.
  if (T != AV_NOPTS_VALUE && Shift != 0 && __builtin_add_overflow(T, Shift, &T)) T = AV_NOPTS_VALUE;
  // The exchange stores this frame's shift and gives back the last one, so the flag is set only on
  // the first sound after the part changes.
  WaveInfo.NewPart = Shift != std::exchange(FState->PartShift, Shift);
  if (T != AV_NOPTS_VALUE)
    WaveInfo.Pts = FF.av_rescale_q(S->start_time != AV_NOPTS_VALUE ? T - S->start_time : T, S->time_base, AV_TIME_BASE_Q);
  else
    WaveInfo.Pts = AV_NOPTS_VALUE;
  // Unlike Pts, these two stay as the packet has them, in the stream's time base and without the
  // shift.
  WaveInfo.PacketDts = Pkt->dts;
  WaveInfo.PacketPts = Pkt->pts;
}

// Converts the current frame, writes it at byte Offset of OutBuffer and returns the bytes added or
// a negative error. DecodeAudio passes the running total as Offset, so the frames of one packet
// lie end to end.
int32_t TFFMpegAudio::DoAudioResample(int32_t Offset) {
  TState& S = *FState;
  AVFrame* F = S.Frame;
  const AVChannelLayout& FL = F->ch_layout;
  // A stereo frame without channel order never equals the stored default layout, so that layout is
  // made anew for each such frame. The comparison with SrcLayout still finds no change, and the
  // resampler is kept.
  if (FL.nb_channels != S.FrameLayout.nb_channels || FL.order != S.FrameLayout.order ||
      (FL.order == AV_CHANNEL_ORDER_NATIVE && FL.u.mask != S.FrameLayout.u.mask)) {
    FF.av_channel_layout_uninit(&S.FrameLayout);
    // A layout without channel order (plain WAV headers) is the default
    // layout of its channel count, as swresample itself takes it.
    if (FF.av_channel_layout_check(&FL) && FL.order != AV_CHANNEL_ORDER_UNSPEC)
      FF.av_channel_layout_copy(&S.FrameLayout, &FL);
    else
      FF.av_channel_layout_default(&S.FrameLayout, FL.nb_channels);
  }
  if (FF.av_channel_layout_compare(&S.SrcLayout, &S.FrameLayout) != 0 || S.SrcRate != F->sample_rate ||
      S.SrcFormat != F->format) {
    // The format may change in mid-stream. Dropping the context here makes the code below build
    // one for the new source.
    CloseAudioResampler();
    FF.av_channel_layout_uninit(&S.SrcLayout);
    FF.av_channel_layout_copy(&S.SrcLayout, &S.FrameLayout);
    S.SrcRate = F->sample_rate;
    S.SrcFormat = F->format;
  }
  if (S.OutLayout.nb_channels == 0) FF.av_channel_layout_default(&S.OutLayout, OutChannels);
  const uint8_t* Bytes;
  int32_t Count;
  if (FF.av_channel_layout_compare(&S.OutLayout, &S.SrcLayout) == 0 && OutSampleRate == S.SrcRate &&
      OutSampleFormat == S.SrcFormat) {
    // Sound already in the output format skips the resampler. Alignment 1 counts no padding: 1024
    // samples of 16-bit stereo are 4096 bytes.
    Count = FF.av_samples_get_buffer_size(nullptr, F->ch_layout.nb_channels, F->nb_samples, AVSampleFormat(F->format), 1);
    if (Count < 0) return Count;
    Bytes = F->data[0];
  } else {
    if (!S.Swr) {
      if (FF.swr_alloc_set_opts2(&S.Swr, &S.OutLayout, AVSampleFormat(OutSampleFormat), OutSampleRate, &S.SrcLayout,
                                 AVSampleFormat(S.SrcFormat), S.SrcRate, 0, nullptr) < 0)
        S.Swr = nullptr;
      // Must stand between allocating and initialising, for swr_init reads the option set here.
      MixSurroundPairsAsOne(S.Swr, S.SrcLayout, S.OutLayout);
      if (S.Swr && FF.swr_init(S.Swr) < 0) {
        LogOut(u"ffmpeg: swr_init() failed");
        FF.swr_free(&S.Swr);
      }
      if (!S.Swr) {
        LogOut(u"ffmpeg: Can not resample");
        return -1;
      }
    }
    // Guards the division below.
    if (F->sample_rate <= 0) return -1;
    // The frame's length at the output rate, plus 256 samples of reserve for what the resampler
    // still holds. 1024 samples from 48000 to 44100 Hz give 940 + 256 = 1196. The product is
    // 64-bit because at 44100 Hz an int would overflow from 48696 samples on.
    const int Room = int(int64_t(OutSampleRate) * F->nb_samples / F->sample_rate + 256);
    const int Need = FF.av_samples_get_buffer_size(nullptr, OutChannels, Room, AVSampleFormat(OutSampleFormat), 0);
    if (Need < 0) return Need;
    // Keeps the buffer when it is large enough and does not preserve its content otherwise, which
    // is fine for a buffer filled afresh each time.
    FF.av_fast_malloc(&S.ResampleBuffer, &S.ResampleBufferSize, size_t(Need));
    if (!S.ResampleBuffer) {
      LogOut(u"ffmpeg: av_fast_malloc() failed");
      return AVERROR(ENOMEM);
    }
    uint8_t* Out[1] = {S.ResampleBuffer};
    const int Got = FF.swr_convert(S.Swr, Out, Room, const_cast<const uint8_t**>(F->extended_data), F->nb_samples);
    if (Got < 0) {
      LogOut(u"ffmpeg: swr_convert() failed");
      return Got;
    }
    // A completely filled buffer means more samples may be waiting inside. Initialising again
    // discards them, so that they do not build up as a delay.
    if (Got == Room) FF.swr_init(S.Swr);
    // Counted from the samples really produced, since Need covers the full room and may include
    // padding.
    Count = Got * OutChannels * FF.av_get_bytes_per_sample(AVSampleFormat(OutSampleFormat));
    Bytes = S.ResampleBuffer;
  }
  if (!S.OutBuffer || Offset + Count > S.OutBufferSize) {
    // Growing must preserve the bytes before Offset, which are the packet's earlier frames. The
    // old pointer is replaced only on success, so CloseFile can still free it after a failure.
    void* P = FF.av_realloc(S.OutBuffer, size_t(Offset + Count));
    if (!P) return AVERROR(ENOMEM);
    S.OutBuffer = static_cast<uint8_t*>(P);
    S.OutBufferSize = Offset + Count;
  }
  if (Count > 0) std::memcpy(S.OutBuffer + Offset, Bytes, size_t(Count));
  // Set on each call because growing may have moved the buffer.
  WaveInfo.Data = S.OutBuffer;
  WaveInfo.DataSize = Offset + Count;
  return Count;
}

// Goes to Position in microseconds and leaves the first sound at or after it in WaveInfo. The
// flags are ignored.
bool TFFMpegAudio::Seek(int64_t Position, TSeekFlags) {
  TState& S = *FState;
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  // These decoders learn the stream's parameters from a first packet.
  if (!S.Frame && !FAVStream->Packets.CodecCtx && Ctx && FirstAudioStream >= 0) {
    const AVCodecID Id = Ctx->streams[FirstAudioStream]->codecpar->codec_id;
    if (Id == AV_CODEC_ID_MP2 || Id == AV_CODEC_ID_AC3) DecodeAudio(0, -1);
  }
  bool Ok = FAVStream->Seek(FAVStream->Packets.CodecCtx, FSeekStreamIndex, Position, 0);
  ResetWaveInfo();
  if (!Ok) {
    // A failed seek to 0 still succeeds when no packet has been decoded, because the input has not
    // moved past its start.
    if (!(DecodedPackets == 0 && Position == 0)) return false;
    Ok = true;
  }
  do {
    // Sound before Position is decoded and dropped: for 1000000, a packet at 990000 is passed over
    // and the next, at 1016000, is kept. A Position of 0 takes a single call. An unknown stamp
    // also ends the loop, which covers a decode that fails after WaveInfo was reset.
    DecodeAudio(0, -1);
  } while (!(FAVStream->EndOfFile || WaveInfo.Pts >= Position || Position < 1 || WaveInfo.Pts == AV_NOPTS_VALUE));
  return Ok;
}
