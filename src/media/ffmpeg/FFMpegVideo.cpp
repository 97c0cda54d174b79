#include "media/ffmpeg/FFMpegVideo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/BasicTypes.h"
#include "base/Clock.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegUtils.h"
#include "media/ffmpeg/FrameConversion.h"

namespace {

String Str(int64_t V) { return UTF8ToWideString(std::to_string(V)); }

AVPixelFormat GetFormat(AVCodecContext* Ctx, const AVPixelFormat* Formats) {
  return AVPixelFormat(GetHWFormat(Ctx, reinterpret_cast<const int*>(Formats)));
}

bool FormatHasAlpha(int F) {
  return F == AV_PIX_FMT_ARGB || F == AV_PIX_FMT_RGBA || F == AV_PIX_FMT_BGRA || F == AV_PIX_FMT_GBRAP ||
         F == AV_PIX_FMT_YUVA422P12BE || F == AV_PIX_FMT_YUVA422P12LE || F == AV_PIX_FMT_YUVA444P12BE ||
         F == AV_PIX_FMT_YUVA444P12LE;
}

double Quotient(TRational32 R) { return R.Den ? double(R.Num) / R.Den : 0; }

// Time base with a zero denominator repaired in place: its numerator, else 1.
AVRational RepairTimeBase(AVStream* S) {
  if (S->time_base.den == 0) S->time_base.den = S->time_base.num ? S->time_base.num : 1;
  return S->time_base;
}

// A stream's time base as times are converted with it: a positive fraction,
// else 1/90000 (the demuxers' most common base).
AVRational PositiveTimeBase(AVRational TB) { return TB.num > 0 && TB.den > 0 ? TB : AVRational{1, 90000}; }

// A - B, or AV_NOPTS_VALUE when it does not fit 64 bits.
int64_t TimeDifference(int64_t A, int64_t B) {
  int64_t D;
  return __builtin_sub_overflow(A, B, &D) ? AV_NOPTS_VALUE : D;
}

// A quotient of 64-bit values whose product may not fit 64 bits, clamped.
int64_t MulDiv(int64_t A, int64_t B, int64_t C) {
  if (C == 0) return 0;
  const __int128 Q = __int128(A) * B / C;
  return int64_t(std::clamp<__int128>(Q, INT64_MIN + 1, INT64_MAX));
}

// The rate the pictures are counted at. A constant-rate stream's average; a
// variable-rate stream (its real base rate above the average) counts at the
// base rate, the rate of its fastest part, so that a clip that slows down
// keeps every picture of its fast part. A base rate of twice the average is
// the field rate of interlaced pictures and one beyond 240 a time-base
// artefact: the average stays.
AVRational PictureRate(const AVStream* S) {
  const AVRational A = S->avg_frame_rate, R = S->r_frame_rate;
  const bool AOk = A.num > 0 && A.den > 0, ROk = R.num > 0 && R.den > 0;
  if (!AOk) return ROk ? R : A;
  if (!ROk) return A;
  const double Avg = double(A.num) / A.den, Real = double(R.num) / R.den;
  const bool Faster = Real > Avg * 1.01, FieldRate = std::fabs(Real - 2 * Avg) <= Avg * 0.01;
  return Faster && !FieldRate && Real <= 240 ? R : A;
}

}  // namespace

TFFMpegVideo::TFrameInfo::TFrameInfo() : Pts(AV_NOPTS_VALUE), PacketDts(AV_NOPTS_VALUE), PacketPts(AV_NOPTS_VALUE) {}

TFFMpegVideo::TFFMpegVideo() : FAVStream(new TFFAVStream()) {
  FAVStream->StreamType = avsVideo;
  DisableAllFPUExceptions();
  Threads = 1;
  InterlockedIncrement(HWUseCount());
}

void TFFMpegVideo::Dispose() {
  TRefObject::Free(std::exchange(FConvertor, nullptr));
  CloseFile();
  TRefObject::Free(std::exchange(FAVStream, nullptr));
  HardwareDecoderRelease();
  TRefObject::Dispose();
}

bool TFFMpegVideo::Open(TStream* Stream, const String& Name) {
  CloseFile();
  const bool Ok = FAVStream->Open(Stream, Name);
  RefreshStreamsInfo();
  return Ok;
}

void TFFMpegVideo::CloseFile() {
  EndOfStream = false;
  FSeekStreamIndex = -1;
  FVideoStreamIndex = -1;
  FFrameRate = {0, 0};
  ResetPicture();
  if (FCodecCtx) FF.avcodec_free_context(&FCodecCtx);
  FAVStream->CloseFile();
  RefreshStreamsInfo();
  FUseHW = false;
  FUseHWFixed = false;
  FreeFilters();
  IsHWFrame = false;
}

void TFFMpegVideo::FixUseHW() {
  if (FUseHWFixed) return;
  FUseHW = UseHardware;
  FUseHWFixed = true;
}

void TFFMpegVideo::RefreshStreamsInfo() {
  Duration = 0;
  LeadUs = 0;
  FrameCount = 0;
  StreamCount = 0;
  VideoStreamCount = 0;
  FirstVideoStream = -1;
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  if (!Ctx) {
    VideoInfo = TVideoStreamInfo();
    return;
  }
  StreamCount = int32_t(Ctx->nb_streams);
  for (int32_t I = 0; I < StreamCount; ++I) {
    const ::AVStream* S = Ctx->streams[I];
    if (S->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(S->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      if (FirstVideoStream < 0) FirstVideoStream = I;
      ++VideoStreamCount;
    }
  }
  VideoInfo = GetVideoStreamInfos(-1);
  Duration = FileStreamInfo().Duration;
  // A track header may state a length that ends before its last picture
  // does (the picture is stamped past it): every picture is read all the
  // same, so the clip lasts to the end of its last picture.
  const int64_t Span = FirstVideoStream >= 0 ? FAVStream->IndexedSpanUs(FirstVideoStream) : -1;
  if (Span >= VideoInfo.DurationUs + 1000) {
    LogOut(u"ffmpeg: the pictures end at " + Str(Span) + u" us, after the stated " + Str(VideoInfo.DurationUs) +
           u" us");
    VideoInfo.DurationUs = Span;
    const int64_t FileStart = FileStreamInfo().StartTime;
    const int64_t Offset = VideoInfo.StartTimeUs > 0 && FileStart != AV_NOPTS_VALUE
                               ? std::max<int64_t>(VideoInfo.StartTimeUs - FileStart, 0)
                               : 0;
    Duration = std::max(Duration, Offset + Span);
  }
  DataEndUs = FirstVideoStream >= 0 ? FindDataEnd(Ctx->streams[FirstVideoStream]) : -1;
  if (DataEndUs >= 0) {
    LogOut(u"ffmpeg: the file's data ends at " + Str(DataEndUs) + u" us, before its index does");
    Duration = std::min(Duration, DataEndUs);
    VideoInfo.DurationUs = VideoInfo.DurationUs > 0 ? std::min(VideoInfo.DurationUs, DataEndUs) : DataEndUs;
  }
  // Recordings joined end to end: each part's stamps start anew, and the
  // parts follow on one another (the stated length holds the last one only
  // from the first one's start).
  if (const int64_t Added = FirstVideoStream >= 0 ? FAVStream->FindStampRestarts(FirstVideoStream) : 0; Added > 0) {
    LogOut(u"ffmpeg: the file's parts add " + Str(Added) + u" us to its stated length");
    Duration += Added;
    if (VideoInfo.DurationUs > 0) VideoInfo.DurationUs += Added;
  }
  // The sound's lead on the nearest picture of the pictures' rate.
  LeadUs = FirstVideoStream >= 0 ? FAVStream->SoundLeadUs(FirstVideoStream) : 0;
  const TRational32 Rate = VideoInfo.FrameRate;
  if (LeadUs > 0 && Rate.Num > 0 && Rate.Den > 0)
    LeadUs = FF.av_rescale_q(FF.av_rescale_q(LeadUs, AV_TIME_BASE_Q, AVRational{Rate.Den, Rate.Num}),
                             AVRational{Rate.Den, Rate.Num}, AV_TIME_BASE_Q);
  if (LeadUs > 0) {
    LogOut(u"ffmpeg: the sound starts " + Str(LeadUs) + u" us before the pictures; the first picture is shown from it");
    Duration = std::max(Duration, LeadUs + std::max<int64_t>(VideoInfo.DurationUs, 0));
  }
  if (VideoStreamCount > 0 && VideoInfo.FrameRate.Den > 0) {
    const double Seconds =
        VideoInfo.DurationUs > 0 ? double(VideoInfo.DurationUs + (LeadUs > 0 ? LeadUs : 0)) / 1e6 : Duration / 1e6;
    const double Count = std::nearbyint(VideoInfo.FrameRate.Num * Seconds / VideoInfo.FrameRate.Den);
    FrameCount = std::isnan(Count) ? 0 : int64_t(std::clamp(Count, 0.0, double(INT32_MAX)));
  }
}

int64_t TFFMpegVideo::FindDataEnd(::AVStream* S) const {
  const int64_t Size = FAVStream->InputSize();
  if (Size <= 0 || !FF.avformat_index_get_entries_count) return -1;
  // The index lists every picture with its place in the file, in decoding
  // order: the first one that does not fit is where the pictures end. Every
  // picture before it is decoded (the decoder hands out the ones it holds
  // back for reordering at the end), so the pictures present last to the
  // end of the latest shown of them.
  const int Count = FF.avformat_index_get_entries_count(S);
  for (int I = 0; I < Count; ++I) {
    const AVIndexEntry* E = FF.avformat_index_get_entry(S, I);
    if (!E || E->pos < 0 || E->pos + E->size <= Size) continue;
    if (I == 0) return 0;
    // Reading back (ShownEndUs) adds entries to the index and may move it:
    // the times are taken before.
    const AVIndexEntry* First = FF.avformat_index_get_entry(S, 0);
    if (!First) return 0;
    int64_t Span = 0;
    if (__builtin_sub_overflow(E->timestamp, First->timestamp, &Span)) Span = 0;
    const int64_t End = FAVStream->ShownEndUs(S->index, I);
    if (End >= 0) return End;
    // Nothing read back: the decoding times from the first picture to the
    // missing one.
    const AVRational TB = RepairTimeBase(S);
    return std::max<int64_t>(FF.av_rescale_q(Span, TB, AV_TIME_BASE_Q), 0);
  }
  return -1;
}

TVideoStreamInfo TFFMpegVideo::GetVideoStreamInfos(int32_t Index) {
  TVideoStreamInfo I;
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  if (!Ctx) return I;
  if (Index < 0) {
    Index = FirstVideoStream;
    if (Index == -1) {
      LogOut(u"ffmpeg: no video stream.");
      return I;
    }
  }
  if (Index >= int32_t(Ctx->nb_streams)) {
    LogOut(u"ffmpeg: stream index #" + Str(Index) + u" is invalid.");
    return I;
  }
  ::AVStream* S = Ctx->streams[Index];
  const AVCodecParameters* P = S->codecpar;
  if (P->codec_type != AVMEDIA_TYPE_VIDEO) {
    LogOut(u"ffmpeg: stream #" + Str(Index) + u" is not video stream.");
    return I;
  }
  I.Language = GetMetaValue(S->metadata, u"language", {});
  I.CodecName = GetCodecDisplayName(P);
  I.CodecID = P->codec_id;
  const AVRational TB = RepairTimeBase(S);
  I.StartTime = S->start_time;
  I.Duration = S->duration;
  if (S->start_time != AV_NOPTS_VALUE) I.StartTimeUs = FF.av_rescale_q(S->start_time, TB, AV_TIME_BASE_Q);
  if (S->duration != AV_NOPTS_VALUE) I.DurationUs = FF.av_rescale_q(S->duration, TB, AV_TIME_BASE_Q);
  // A Matroska track states its length in its "DURATION" tag only: without
  // it the file's length (the longest track's, a late sound's end) would
  // stand for the pictures'. The tag holds where the track ends on the
  // file's time line, so a track that starts late lasts that much less.
  else if (const int64_t Tagged = TagDurationUs(GetMetaValue(S->metadata, u"DURATION", {})); Tagged > 0) {
    const int64_t Start = S->start_time != AV_NOPTS_VALUE ? std::max<int64_t>(I.StartTimeUs, 0) : 0;
    if (Tagged > Start) I.DurationUs = Tagged - Start;
  }
  I.BitRate = int32_t(uint32_t(P->bit_rate));
  I.Height = P->height;
  I.Width = P->width;
  const AVRational SAR = S->sample_aspect_ratio.num ? S->sample_aspect_ratio : P->sample_aspect_ratio;
  I.SampleAspectRatio = {SAR.num, SAR.den};
  I.PixelAspect = float(Quotient(I.SampleAspectRatio));
  if (SAR.num) {
    int DN = 0, DD = 1;
    FF.av_reduce(&DN, &DD, int64_t(P->width) * SAR.num, int64_t(P->height) * SAR.den, 1048576);
    I.DisplayAspectRatio = {DN, DD};
    I.DisplayAspect = float(Quotient(I.DisplayAspectRatio));
  }
  if (I.DisplayAspect == -1.0f && P->height > 0) I.DisplayAspect = float(double(P->width) / P->height);
  I.PixelFormat = P->format;
  const AVPixFmtDescriptor* D = FF.av_pix_fmt_desc_get(AVPixelFormat(P->format));
  I.BitDepth = D ? D->comp[0].depth : 0;
  I.ColorSpace = ColorSpaceOf(P->color_space);
  I.ColorRange = ColorRangeOf(P->color_range);
  I.ColorPrimaries = ColorPrimariesOf(P->color_primaries);
  I.ColorTrc = ColorTrcOf(P->color_trc);
  I.HasAlpha = FormatHasAlpha(P->format);
  const AVRational FR = PictureRate(S);
  I.FrameRate = {FR.num, FR.den};
  size_t Size = 0;
  const uint8_t* M = FF.av_stream_get_side_data(S, AV_PKT_DATA_DISPLAYMATRIX, &Size);
  if (M && Size >= 9 * sizeof(int32_t)) {
    const double A = FF.av_display_rotation_get(reinterpret_cast<const int32_t*>(M));
    if (!std::isnan(A)) I.Rotation = ((int32_t(std::trunc(-A)) % 360) + 360) % 360;
  }
  return I;
}

int32_t TFFMpegVideo::SelectVideoStreamIndex(int32_t Index) {
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  if (!Ctx) return -1;
  int32_t Choice;
  if (Index >= 0) {
    if (Index >= int32_t(Ctx->nb_streams)) {
      LogOut(u"ffmpeg: stream index #" + Str(Index) + u" is invalid.");
      return -1;
    }
    if (Ctx->streams[Index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
      LogOut(u"ffmpeg: stream #" + Str(Index) + u" is not video stream.");
      return -1;
    }
    Choice = Index;
  } else if (FVideoStreamIndex >= 0) {
    Choice = FVideoStreamIndex;
  } else {
    Choice = FirstVideoStream;
    if (Choice < 0) {
      LogOut(u"ffmpeg: no video stream.");
      return -1;
    }
  }
  if (Choice != FVideoStreamIndex) {
    ResetPicture();
    const ::AVStream* S = Ctx->streams[Choice];
    if (!S->avg_frame_rate.num || !S->avg_frame_rate.den) {
      AVCodecContext* C = FF.avcodec_alloc_context3(nullptr);
      AVRational Rate = S->r_frame_rate;
      if (C && FF.avcodec_parameters_to_context(C, S->codecpar) >= 0 && C->framerate.den == S->r_frame_rate.den &&
          C->framerate.num == S->r_frame_rate.num * C->ticks_per_frame)
        Rate = C->framerate;
      FF.avcodec_free_context(&C);
      FFrameRate = {Rate.num, Rate.den};
    } else {
      const AVRational Rate = PictureRate(S);
      FFrameRate = {Rate.num, Rate.den};
    }
    FVideoStreamIndex = Choice;
    FSeekStreamIndex = Choice;
  }
  return Choice;
}

AVCodecContext* TFFMpegVideo::OpenVideoDecoder(int32_t Index) {
  ::AVStream* S = FAVStream->FormatCtx()->streams[Index];
  AVCodecContext* C = FF.avcodec_alloc_context3(nullptr);
  if (!C) return nullptr;
  auto Fail = [&C]() -> AVCodecContext* {
    FF.avcodec_free_context(&C);
    return nullptr;
  };
  if (FF.avcodec_parameters_to_context(C, S->codecpar) < 0) return Fail();
  if (C->width == 0 || C->height == 0) {
    LogOut(u"ffmpeg: frame size of codec is invalid in OpenVideoDecoder");
    return Fail();
  }
  const bool HW = FUseHW && HWDecoderOK();
  FThreadCount = std::clamp(Threads, 1, 16);
  C->thread_count = HW ? 1 : FThreadCount;
  // Frame threads keep every core busy on sources of one slice a picture
  // (most cameras and encoders write one); slice threads serve the rest. A
  // caller after one picture near its key frame keeps to slice threads:
  // frame threads would decode pictures it never takes, and closing waits
  // for them.
  if (C->thread_count > 1)
    C->thread_type = OnePicture && !FPictureThreads ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (FCodecCtx) FF.avcodec_free_context(&FCodecCtx);
  const AVCodec* Decoder = C->codec_id == AV_CODEC_ID_AV1 && HW ? FF.avcodec_find_decoder_by_name("av1")
                                                                 : FF.avcodec_find_decoder(C->codec_id);
  if (!Decoder) {
    LogOut(u"ffmpeg: avcodec_find_decoder: Unsupported codec");
    return Fail();
  }
  LogOut(u"ffmpeg: avcodec_find_decoder: LDecoder.name = " + UTF8ToWideString(Decoder->name));
  if (HW) {
    C->get_format = GetFormat;
    if (!HWDeviceCtx()) return Fail();
    C->hw_device_ctx = FF.av_buffer_ref(static_cast<AVBufferRef*>(HWDeviceCtx()));
  }
  if (FF.avcodec_open2(C, Decoder, nullptr) < 0) {
    LogOut(u"ffmpeg: Error while opening codec for input file stream");
    return Fail();
  }
  // A graph that cannot be built leaves the frames unfiltered (the failing
  // step has logged why).
  if (!FilterGraphText.empty() && !InitFilters(C, Index, FilterGraphText)) FreeFilters();
  FCodecCtx = C;
  return C;
}

bool TFFMpegVideo::InitFilters(AVCodecContext* Ctx, int32_t StreamIndex, const String& Text) {
  FreeFilters();
  // avfilter is loaded on the first filter graph (start-up loads the
  // decoder's libraries only).
  (void)FFmpegInit(FFLibrariesWithFilters);
  const AVFilter* Src = FF.avfilter_get_by_name ? FF.avfilter_get_by_name("buffer") : nullptr;
  const AVFilter* Sink = FF.avfilter_get_by_name ? FF.avfilter_get_by_name("buffersink") : nullptr;
  FGraph = FF.avfilter_graph_alloc ? FF.avfilter_graph_alloc() : nullptr;
  if (!FGraph) {
    LogOut(u"ffmpeg: Could not allocate filter graph");
    return false;
  }
  const AVRational TB = FAVStream->FormatCtx()->streams[StreamIndex]->time_base;
  char Args[512];
  _sprintf(Args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
           {Ctx->width, Ctx->height, Ctx->pix_fmt, TB.num, TB.den, Ctx->sample_aspect_ratio.num,
            Ctx->sample_aspect_ratio.den});
  if (!Src || FF.avfilter_graph_create_filter(&FSrcCtx, Src, "in", Args, nullptr, FGraph) < 0) {
    LogOut(u"ffmpeg: Could not create buffer source");
    return false;
  }
  if (!Sink || FF.avfilter_graph_create_filter(&FSinkCtx, Sink, "out", nullptr, nullptr, FGraph) < 0) {
    LogOut(u"ffmpeg: Could not create buffer sink");
    return false;
  }
  AVFilterInOut* Outputs = FF.avfilter_inout_alloc();
  AVFilterInOut* Inputs = FF.avfilter_inout_alloc();
  bool Ok = Outputs && Inputs;
  if (Ok) {
    Outputs->name = FF.av_strdup("in");
    Outputs->filter_ctx = FSrcCtx;
    Outputs->pad_idx = 0;
    Outputs->next = nullptr;
    Inputs->name = FF.av_strdup("out");
    Inputs->filter_ctx = FSinkCtx;
    Inputs->pad_idx = 0;
    Inputs->next = nullptr;
    if (FF.avfilter_graph_parse_ptr(FGraph, WideStringToUTF8(Text).c_str(), &Inputs, &Outputs, nullptr) < 0) {
      LogOut(u"ffmpeg: Error while parsing filter graph");
      Ok = false;
    } else if (FF.avfilter_graph_config(FGraph, nullptr) < 0) {
      LogOut(u"ffmpeg: Error while configuring filter graph");
      Ok = false;
    }
  }
  FF.avfilter_inout_free(&Inputs);
  FF.avfilter_inout_free(&Outputs);
  return Ok;
}

void TFFMpegVideo::FreeFilters() {
  if (FGraph) FF.avfilter_graph_free(&FGraph);
  FGraph = nullptr;
  FSrcCtx = nullptr;
  FSinkCtx = nullptr;
}

bool TFFMpegVideo::InitVideoPackets() {
  TPacketStream& P = FAVStream->Packets;
  if (!P.Initialized) {
    P.Initialized = true;
    P.StreamIndex = SelectVideoStreamIndex(-1);
    if (P.StreamIndex >= 0) {
      P.CodecCtx = OpenVideoDecoder(P.StreamIndex);
      if (P.CodecCtx && !P.Packet) P.Packet = FF.av_packet_alloc();
    }
  }
  return P.CodecCtx != nullptr && P.Packet != nullptr;
}

bool TFFMpegVideo::DecodeFrame(int64_t Position) {
  IsHWFrame = false;
  FixUseHW();
  FDecodedFrame = nullptr;
  FOutputFrame = nullptr;
  FMasteringEntry = nullptr;
  FLightEntry = nullptr;
  ICCProfile.clear();
  if (FAVStream->EndOfFile && FAVStream->ReadErrorSeen) return false;
  if (!InitVideoPackets()) return false;
  if (!FFrame) FFrame = FF.av_frame_alloc();
  if (!FSwFrame) FSwFrame = FF.av_frame_alloc();
  if (!FFilteredFrame) FFilteredFrame = FF.av_frame_alloc();
  if (!FFrame || !FSwFrame || !FFilteredFrame) return false;
  TPacketStream& P = FAVStream->Packets;
  int32_t DrainErrors = 0;
  for (;;) {
    if (!FAVStream->NeedPacket(FAVStream->FormatCtx(), P)) {
      if (FAVStream->EndOfFile) EndOfStream = true;
      return false;
    }
    const int R = FF.avcodec_receive_frame(FCodecCtx, FFrame);
    if (R >= 0) {
      FMasteringEntry = FF.av_frame_get_side_data(FFrame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
      FLightEntry = FF.av_frame_get_side_data(FFrame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
      const AVFrameSideData* ICC = FF.av_frame_get_side_data(FFrame, AV_FRAME_DATA_ICC_PROFILE);
      if (ICC && ICC->size > 0) ICCProfile.assign(ICC->data, ICC->data + ICC->size);
      if (FMasteringEntry && FMasteringEntry->size >= sizeof(AVMasteringDisplayMetadata)) {
        const auto* M = reinterpret_cast<const AVMasteringDisplayMetadata*>(FMasteringEntry->data);
        for (int I = 0; I < 3; ++I)
          for (int J = 0; J < 2; ++J)
            MasteringDisplay.DisplayPrimaries[I][J] = {M->display_primaries[I][J].num, M->display_primaries[I][J].den};
        for (int J = 0; J < 2; ++J) MasteringDisplay.WhitePoint[J] = {M->white_point[J].num, M->white_point[J].den};
        MasteringDisplay.MinLuminance = {M->min_luminance.num, M->min_luminance.den};
        MasteringDisplay.MaxLuminance = {M->max_luminance.num, M->max_luminance.den};
        MasteringDisplay.HasPrimaries = M->has_primaries;
        MasteringDisplay.HasLuminance = M->has_luminance;
      }
      if (FLightEntry && FLightEntry->size >= sizeof(AVContentLightMetadata)) {
        const auto* L = reinterpret_cast<const AVContentLightMetadata*>(FLightEntry->data);
        ContentLight = {L->MaxCLL, L->MaxFALL};
      }
      break;
    }
    if (R == AVERROR_EOF) EndOfStream = true;
    // A decoder that reports a damaged packet late (on its threads) does so
    // here: that packet is skipped like one refused when sent.
    // While draining, the frames after it are still to come.
    if (R == AVERROR_INVALIDDATA) {
      FAVStream->NoteBadPacket(R);
      if (FAVStream->ReadErrorSeen && ++DrainErrors < 1000) continue;
    }
    if (R == AVERROR(EAGAIN) || R == AVERROR_EOF || R == AVERROR_INVALIDDATA) {
      FAVStream->ReleasePacket(P);
      continue;
    }
    return false;
  }
  UpdateVideoPts();
  if (Position > FrameInfo.Pts) return true;
  if (FUseHW && HWDecoderOK() && FFrame->format == HWPixFmt()) {
    IsHWFrame = true;
    if (FF.av_hwframe_transfer_data(FSwFrame, FFrame, 0) < 0) return false;
    FDecodedFrame = FSwFrame;
  } else {
    FDecodedFrame = FFrame;
  }
  // The buffer source takes the decoded picture over, so the frame's facts
  // are kept from before the filter stage.
  AVFrame Decoded;
  std::memcpy(&Decoded, FFrame, sizeof(AVFrame));
  if (FGraph) {
    if (FFilteredFrame->width > 0) FF.av_frame_unref(FFilteredFrame);
    if (FDecodedFrame->width > 0) {
      if (!FSinkFrame) FSinkFrame = FF.av_frame_alloc();
      if (!FSinkFrame || FF.av_buffersrc_add_frame(FSrcCtx, FDecodedFrame) < 0) return false;
      // The last picture the graph gives for this frame is kept.
      while (FF.av_buffersink_get_frame(FSinkCtx, FSinkFrame) == 0) {
        FF.av_frame_unref(FFilteredFrame);
        FF.av_frame_move_ref(FFilteredFrame, FSinkFrame);
      }
      FOutputFrame = FFilteredFrame;
    } else {
      FOutputFrame = FDecodedFrame;
    }
  } else {
    FOutputFrame = FDecodedFrame;
  }
  UpdateFrameInfo(Decoded);
  return true;
}

void TFFMpegVideo::UpdateVideoPts() {
  const ::AVStream* S = FAVStream->FormatCtx()->streams[FVideoStreamIndex];
  const AVPacket* Pkt = FAVStream->Packets.Packet;
  int64_t& P = FrameInfo.Pts;
  const int64_t Start = S->start_time;
  // Times from the stream are checked before they are converted: a
  // difference beyond 64 bits, or a time the conversion cannot give in
  // microseconds, is no time.
  // A later part of a file whose stamps start anew follows on the one
  // before it (the part holding the picture's packet).
  const int64_t Shift = FAVStream->StampShiftAt(FFrame->pkt_pos >= 0 ? FFrame->pkt_pos : Pkt->pos);
  auto ToUs = [&](int64_t T) {
    if (Shift != 0 && __builtin_add_overflow(T, Shift, &T)) return int64_t(AV_NOPTS_VALUE);
    const int64_t Rel = Start != AV_NOPTS_VALUE ? TimeDifference(T, Start) : T;
    if (Rel == AV_NOPTS_VALUE) return int64_t(AV_NOPTS_VALUE);
    return FF.av_rescale_q(Rel, PositiveTimeBase(S->time_base), AV_TIME_BASE_Q);
  };
  if (FFrame->pts == AV_NOPTS_VALUE) {
    int64_t T;
    if (Pkt->dts == AV_NOPTS_VALUE && FFrame->best_effort_timestamp != AV_NOPTS_VALUE)
      T = FFrame->best_effort_timestamp;
    else
      T = Pkt->dts != AV_NOPTS_VALUE ? Pkt->dts : Pkt->pts;
    int64_t Guess = AV_NOPTS_VALUE;
    if (T == AV_NOPTS_VALUE && FAVStream->ReadErrorSeen && P != AV_NOPTS_VALUE && FAVStream->LastPts != AV_NOPTS_VALUE) {
      // One more step of the last one, when that fits.
      const int64_t Step = TimeDifference(P, FAVStream->LastPts);
      if (Step != AV_NOPTS_VALUE && __builtin_add_overflow(P, Step, &Guess)) Guess = AV_NOPTS_VALUE;
    }
    if (P != AV_NOPTS_VALUE) FAVStream->LastPts = P;
    P = T != AV_NOPTS_VALUE ? ToUs(T) : Guess;
  } else {
    const int64_t T = FFrame->best_effort_timestamp;
    FFrame->pts = T;
    P = T != AV_NOPTS_VALUE ? ToUs(T) : AV_NOPTS_VALUE;
  }
  // Pictures after the first move by the sound's lead; the first one is
  // shown from the clip's start.
  if (LeadUs > 0 && P != AV_NOPTS_VALUE && P > 0 && P <= INT64_MAX - LeadUs) P += LeadUs;
}

void TFFMpegVideo::UpdateFrameInfo(const AVFrame& Decoded) {
  FrameInfo.PixelFormat = FOutputFrame->format;
  FrameInfo.PictType = FOutputFrame->pict_type;
  FrameInfo.Width = Decoded.width;
  FrameInfo.Height = Decoded.height;
  FrameInfo.KeyFrame = Decoded.key_frame != 0;
  FrameInfo.Interlaced = Decoded.interlaced_frame != 0;
  FrameInfo.TopFieldFirst = Decoded.top_field_first != 0;
  TRational32& R = VideoInfo.FrameRate;
  if (FrameInfo.Interlaced && R.Num > 0 && R.Den > 0 && double(R.Num) / R.Den > 48.0) {
    R.Num /= 2;
    FrameCount /= 2;
  }
  const AVPacket* Pkt = FAVStream->Packets.Packet;
  FrameInfo.PacketDts = Pkt->dts;
  FrameInfo.PacketPts = Pkt->pts;
  FrameInfo.PacketStreamIndex = Pkt->stream_index;
  FrameInfo.PacketPos = Pkt->pos;
  FrameInfo.Valid = true;
}

void TFFMpegVideo::ResetPicture() {
  FOutputFrame = nullptr;
  FDecodedFrame = nullptr;
  FMasteringEntry = nullptr;
  FLightEntry = nullptr;
  ICCProfile.clear();
  if (FFrame) FF.av_frame_free(&FFrame);
  if (FSwFrame) FF.av_frame_free(&FSwFrame);
  if (FFilteredFrame) FF.av_frame_free(&FFilteredFrame);
  if (FSinkFrame) FF.av_frame_free(&FSinkFrame);
  if (FrameInfo.Pts != AV_NOPTS_VALUE) FAVStream->LastPts = FrameInfo.Pts;
  FrameInfo = TFrameInfo();
}

int64_t TFFMpegVideo::GetFrameIndex() const {
  const int64_t P = FrameInfo.Pts;
  if (!FAVStream->CheckHandle() || !FrameInfo.Valid || P < 1 || Duration == 0) return 0;
  const uint32_t D = FrameCount < 1 ? 1 : uint32_t(Duration / FrameCount);
  return MulDiv(int64_t(D >> 1) + std::min<int64_t>(P, INT64_MAX / 2), FrameCount, Duration);
}

int64_t TFFMpegVideo::FrameToPts(int32_t Frame) const {
  if (!FAVStream->CheckHandle() || FirstVideoStream < 0 || Frame < 1 || FrameCount < 1) return 0;
  int64_t F = Frame;
  if (F >= FrameCount - 5) F = FrameCount - 5;
  return MulDiv(F, Duration, FrameCount);
}

bool TFFMpegVideo::SeekKeyFrameBeforeTime(int64_t Position) {
  EndOfStream = false;
  FixUseHW();
  const bool Ok = FAVStream->Seek(FCodecCtx, FSeekStreamIndex, Position, 0);
  if (!Ok && FAVStream->EndOfFile) EndOfStream = true;
  ResetPicture();
  return Ok;
}

int32_t TFFMpegVideo::PicturesPastKeyFrame(int64_t PositionUs) const {
  AVFormatContext* Ctx = FAVStream->FormatCtx();
  if (!Ctx || FSeekStreamIndex < 0 || FSeekStreamIndex >= int32_t(Ctx->nb_streams) ||
      !FF.avformat_index_get_entries_count || FFrameRate.Num <= 0 || FFrameRate.Den <= 0)
    return -1;
  ::AVStream* S = Ctx->streams[FSeekStreamIndex];
  // The seek's own reckoning of the time (TFFAVStream::Seek).
  const int64_t T = FF.av_rescale_q(PositionUs, AV_TIME_BASE_Q, S->time_base);
  const int Count = FF.avformat_index_get_entries_count(S);
  // The last entry at or before T (the index is in time order), then back
  // to the key frame.
  int Lo = 0, Hi = Count - 1, At = -1;
  while (Lo <= Hi) {
    const int Mid = Lo + (Hi - Lo) / 2;
    const AVIndexEntry* E = FF.avformat_index_get_entry(S, Mid);
    if (!E) return -1;
    if (E->timestamp <= T) {
      At = Mid;
      Lo = Mid + 1;
    } else {
      Hi = Mid - 1;
    }
  }
  for (; At >= 0; --At) {
    const AVIndexEntry* E = FF.avformat_index_get_entry(S, At);
    if (!E) return -1;
    if (!(E->flags & AVINDEX_KEYFRAME)) continue;
    // Counted by the picture rate: an index of key frames only counts alike.
    const AVRational TB = PositiveTimeBase(S->time_base);
    const double Seconds = (double(T) - double(E->timestamp)) * TB.num / TB.den;
    return int32_t(std::min(Seconds * FFrameRate.Num / FFrameRate.Den, 1e6));
  }
  return -1;
}

void TFFMpegVideo::ChooseThreadsForOnePicture(int64_t PositionUs) {
  FThreadsChosen = true;
  if (FThreadCount <= 1 || !FCodecCtx) return;
  const int32_t N = PicturesPastKeyFrame(PositionUs);
  if (N >= 0 && N <= 2) return;
  // Far from its key frame (or not known): the decoder opens again with a
  // picture on each thread at the next decode.
  FPictureThreads = true;
  TPacketStream& P = FAVStream->Packets;
  FAVStream->ReleasePacket(P);
  ResetPicture();
  FreeFilters();
  FF.avcodec_free_context(&FCodecCtx);
  P.CodecCtx = nullptr;
  P.Initialized = false;
}

bool TFFMpegVideo::Seek(int64_t Position, TSeekFlags) {
  if (OnePicture && !FThreadsChosen) ChooseThreadsForOnePicture(Position);
  if (!SeekKeyFrameBeforeTime(Position)) return false;
  const int64_t D = FrameCount < 1 ? 1 : int64_t(uint32_t(Duration / FrameCount));
  const int64_t H = D >> 1;
  for (;;) {
    if (!DecodeFrame(Position - H)) return false;
    const int64_t P = FrameInfo.Pts;
    if (FAVStream->EndOfFile || P == AV_NOPTS_VALUE || P >= Position + H || Position < 1 || (Position + H) - P < D)
      return true;
  }
}

bool TFFMpegVideo::DecodeFrameEx(int64_t N) {
  const uint32_t Start = TimeGetTime();
  const int64_t C = GetFrameIndex();
  if (FrameCount == 0 || N < 0)
    N = 0;
  else if (N > FrameCount - 1)
    N = FrameCount - 1;
  bool R;
  String Type;
  if (N == C + 1) {
    R = DecodeFrame(0);
    Type = u"Decode next";
  } else if (N == C + 2) {
    DecodeFrame(2147483647);
    R = DecodeFrame(0);
    Type = u"Decode 2 next";
  } else {
    LogOut(u"Seek Frame (" + Str(N) + u") current: " + Str(C));
    R = Seek(FrameToPts(int32_t(N)), 0);
    Type = u"seek";
  }
  LogOut(u"Frame: " + Str(N) + u" current: " + Str(C) + u"; Decoding: " + Str(int64_t(TimeGetTime() - Start)) +
         u" ms.; Type: " + Type);
  return R;
}

bool TFFMpegVideo::GetBitmap(TSysBitmap* Bitmap) {
  if (!FOutputFrame || !FrameInfo.Valid || !Bitmap) return false;
  if (Bitmap->Width != FrameInfo.Width || Bitmap->Height != FrameInfo.Height) return false;
  if (Bitmap->PixelFormat->BitsPerPixel == 32)
    return AVPictureToRGBA(Bitmap, FOutputFrame, FrameInfo.PixelFormat, FConvertor);
  return AVPictureToRGB(Bitmap, FOutputFrame, FrameInfo.PixelFormat, FConvertor);
}

bool TFFMpegVideo::IsVideoCodecNeedHW() {
  const int32_t Id = VideoInfo.CodecID;
  if (!(Id == AV_CODEC_ID_H264 || Id == AV_CODEC_ID_VP9 || Id == AV_CODEC_ID_HEVC ||
        (Id == AV_CODEC_ID_AV1 && IsAV1HardwareSupported())))
    return false;
  const TRational32 FR = VideoInfo.FrameRate;
  const int64_t Rate = FR.Num && FR.Den ? int64_t(std::nearbyint(double(FR.Num) / FR.Den)) : 30;
  return Rate * VideoInfo.Width * VideoInfo.Height > 30000000;
}

bool TFFMpegVideo::IsVideoCodecSupportsThreading() const {
  const int32_t Id = VideoInfo.CodecID;
  return Id == AV_CODEC_ID_H264 || Id == AV_CODEC_ID_VP9 || Id == AV_CODEC_ID_HEVC || Id == AV_CODEC_ID_AV1;
}

bool TFFMpegVideo::IsAV1HardwareSupported() {
  if (!HWDecoderOK()) {
    LogOut(u"ffmpeg: AV1 HW check: hardware decoder not available");
    return false;
  }
  const AVCodec* Decoder = FF.avcodec_find_decoder_by_name("av1");
  if (!Decoder) {
    LogOut(u"ffmpeg: AV1 HW check: av1 decoder not found");
    return false;
  }
  LogOut(u"ffmpeg: AV1 HW check: checking hw_configs for decoder");
  int I = 0;
  for (;; ++I) {
    const AVCodecHWConfig* C = FF.avcodec_get_hw_config(Decoder, I);
    if (!C) break;
    LogOut(u"ffmpeg: AV1 HW check: config[" + Str(I) + u"] device_type=" + Str(C->device_type) + u" methods=" +
           Str(C->methods));
    if (C->device_type == AV_HWDEVICE_TYPE_VIDEOTOOLBOX && (C->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) {
      LogOut(u"ffmpeg: AV1 HW check: SUPPORTED via AV_HWDEVICE_TYPE_VIDEOTOOLBOX");
      return true;
    }
  }
  LogOut(u"ffmpeg: AV1 HW check: no more hw configs (checked " + Str(I) + u" configs)");
  LogOut(u"ffmpeg: AV1 HW check: NOT SUPPORTED");
  return false;
}
