#include "media/ffmpeg/FFAVStream.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "base/UTF8.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/formats/HeifLoader.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegUtils.h"

namespace {

// Custom I/O over a TStream. No exception may cross into FFmpeg.
int ReadPacket(void* Opaque, uint8_t* Buf, int Size) {
  try {
    const int32_t N = static_cast<TStream*>(Opaque)->ReadBuffer(Buf, Size);
    return N > 0 ? N : AVERROR_EOF;
  } catch (...) {
    return AVERROR_EOF;
  }
}


// Demuxers that would open further inputs (playlists, concat lists,
// references) are refused every one.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

int32_t MetaInt(const AVDictionary* Dict, const char* Key) {
  if (!FF.av_dict_get) return 0;
  const AVDictionaryEntry* E = FF.av_dict_get(Dict, Key, nullptr, 0);
  if (!E || !E->value) return 0;
  const std::string_view V = E->value;
  int32_t N = 0;
  auto [P, Ec] = std::from_chars(V.data(), V.data() + V.size(), N);
  return Ec == std::errc() && P == V.data() + V.size() ? N : 0;
}

}  // namespace

int64_t FFStreamSeek(void* Opaque, int64_t Offset, int Whence) {
  auto* S = static_cast<TStream*>(Opaque);
  try {
    if (Whence < 0) return 0;
    switch (Whence) {
      case SEEK_SET: S->SetPosition(Offset); return 0;
      case SEEK_CUR: S->SetPosition(S->GetPosition() + Offset); return 0;
      case SEEK_END: S->SetPosition(S->GetSize() + Offset); return 0;
      case AVSEEK_SIZE: return S->GetSize();
      default: return 0;
    }
  } catch (...) {
    return AVERROR(EIO);
  }
}

TFFAVStream::TFFAVStream() : LastPts(AV_NOPTS_VALUE) { (void)FFmpegInit(0); }

void TFFAVStream::Dispose() {
  CloseFile();
  TRefObject::Dispose();
}

bool TFFAVStream::Open(TStream* Stream, const String& Name) {
  FStream = Stream;
  if (!Stream || !FF.avformat_alloc_context || !FF.avcodec_send_packet) {
    ErrorText = Name.empty() ? u"FFmpeg is not loaded" : Name + u": FFmpeg is not loaded";
    return false;
  }
  // A HEIF file the structure check refuses is read by no decoder: FFmpeg
  // too decodes the sizes its streams state, as a clip or as a picture.
  if (std::string Why; IsRefusedHeifMedia(Stream, Name, Why)) {
    ErrorText = Name + u": " + UTF8ToWideString(Why);
    return false;
  }
  FFormatCtx = FF.avformat_alloc_context();
  if (!FFormatCtx) return false;
  FIOBuffer = static_cast<uint8_t*>(FF.av_malloc(FFIOBufferSize));
  FOwnsIOBuffer = FIOBuffer != nullptr;
  FIOCtx = FIOBuffer ? FF.avio_alloc_context(FIOBuffer, FFIOBufferSize, 0, Stream, ReadPacket, nullptr, FFStreamSeek)
                     : nullptr;
  if (!FIOCtx) {
    FF.av_free(std::exchange(FIOBuffer, nullptr));
    FOwnsIOBuffer = false;
    FF.avformat_free_context(std::exchange(FFormatCtx, nullptr));
    return false;
  }
  // libavformat may replace the buffer while probing; from here on the I/O
  // context's own pointer is the one to free.
  FIOBuffer = nullptr;
  FFormatCtx->pb = FIOCtx;
  FFormatCtx->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NONBLOCK;
  FFormatCtx->io_open = RefuseNestedOpen;
  FFormatCtx->protocol_whitelist = FF.av_strdup("");
  const std::string Hint = WideStringToUTF8(Name);
  int R = FF.avformat_open_input(&FFormatCtx, Hint.c_str(), nullptr, nullptr);
  if (R < 0) {
    // A failed open has freed the format context, not our I/O context.
    ErrorText = Print_Error(Name, R);
    CloseFile();
    return false;
  }
  R = FF.avformat_find_stream_info(FFormatCtx, nullptr);
  if (R < 0) {
    ErrorText = u"Could not find codec parameters: " + Name;
    CloseFile();
    return false;
  }
  FIOCtx->eof_reached = 0;
  FIOCtx->error = 0;
  return true;
}

void TFFAVStream::CloseFile() {
  EndOfFile = false;
  ReadErrorSeen = false;
  BadPacketLogged = false;
  LastPts = AV_NOPTS_VALUE;
  FreePacket(Packets);
  Packets.CodecCtx = nullptr;
  Packets.Initialized = false;
  Packets.Reopen = nullptr;
  Packets.Refused = Packets.RefusedInRow = 0;
  Packets.RefusedTimed = false;
  StampParts.clear();
  StampPartsStream = -1;
  if (FIOCtx) {
    // The context's current buffer, whichever libavformat left there, is
    // freed exactly once.
    if (FOwnsIOBuffer) FF.av_freep(&FIOCtx->buffer);
    FOwnsIOBuffer = false;
    FF.avio_context_free(&FIOCtx);
    if (FFormatCtx) FFormatCtx->pb = nullptr;
  }
  if (FFormatCtx) FF.avformat_close_input(&FFormatCtx);
  FFormatCtx = nullptr;
  FStream = nullptr;
}

int64_t TFFAVStream::InputSize() const { return FFormatCtx && FStream ? FStream->GetSize() : -1; }

int64_t TFFAVStream::IndexedSpanUs(int32_t Index) {
  if (!FFormatCtx || Index < 0 || Index >= int32_t(FFormatCtx->nb_streams) || !FF.avformat_index_get_entries_count)
    return -1;
  AVStream* S = FFormatCtx->streams[Index];
  const int Count = FF.avformat_index_get_entries_count(S);
  if (Count < 2 || S->nb_frames != Count) return -1;
  return ShownEndUs(Index, Count);
}

int64_t TFFAVStream::ShownEndUs(int32_t Index, int End) {
  if (!FFormatCtx || Index < 0 || Index >= int32_t(FFormatCtx->nb_streams) || !FF.avformat_index_get_entries_count)
    return -1;
  AVStream* S = FFormatCtx->streams[Index];
  const int Count = FF.avformat_index_get_entries_count(S);
  if (End < 1 || End > Count || S->time_base.num <= 0 || S->time_base.den <= 0) return -1;
  // H.264 and HEVC hold back at most 16 pictures for reordering.
  constexpr int Reordered = 48;
  const int From = std::max(End - Reordered, 0);
  // Reading adds entries to the index and may move it: what is needed of an
  // entry is copied before the first read.
  const AVIndexEntry* StartEntry = FF.avformat_index_get_entry(S, From);
  const AVIndexEntry* FirstEntry = FF.avformat_index_get_entry(S, 0);
  if (!StartEntry || !FirstEntry) return -1;
  const int64_t StartTime = StartEntry->timestamp, FirstTime = FirstEntry->timestamp;
  const AVIndexEntry* MissingEntry = End < Count ? FF.avformat_index_get_entry(S, End) : nullptr;
  const bool HasMissing = MissingEntry != nullptr;
  const int64_t MissingPos = HasMissing ? MissingEntry->pos : 0;
  AVPacket* Packet = FF.av_packet_alloc();
  if (!Packet) return -1;
  const int64_t Size = InputSize();
  int64_t Latest = AV_NOPTS_VALUE;
  // A packet lasts as the demuxer says. One without a duration lasts to the
  // next one's decoding time (the last one as long as the step before it),
  // no longer than a picture at the stream's average rate (a gap after the
  // last picture is no part of it, as the ffmpeg command line ends it);
  // where the other packets have durations, one stamped at the end the
  // track states lasts nothing (one stamped past it is kept).
  int64_t Shown = AV_NOPTS_VALUE, Decoded = AV_NOPTS_VALUE, Lasts = 0, Step = 0;
  bool Durations = false;
  const AVRational Rate = S->avg_frame_rate.num > 0 && S->avg_frame_rate.den > 0 ? S->avg_frame_rate : S->r_frame_rate;
  const int64_t Picture =
      Rate.num > 0 && Rate.den > 0 ? FF.av_rescale_q(1, AVRational{Rate.den, Rate.num}, S->time_base) : 0;
  int64_t Stated = AV_NOPTS_VALUE;
  if (S->duration > 0 && __builtin_add_overflow(S->start_time != AV_NOPTS_VALUE ? S->start_time : 0, S->duration,
                                                &Stated))
    Stated = AV_NOPTS_VALUE;
  auto Keep = [&] {
    if (Shown == AV_NOPTS_VALUE) return;
    int64_t Until = Lasts;
    if (Until <= 0 && (!Durations || Stated == AV_NOPTS_VALUE || Shown > Stated))
      Until = Picture > 0 ? std::min(Step, Picture) : Step;
    int64_t Ends;
    if (!__builtin_add_overflow(Shown, Until, &Ends) && (Latest == AV_NOPTS_VALUE || Ends > Latest)) Latest = Ends;
  };
  if (FF.av_seek_frame(FFormatCtx, Index, StartTime, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0) {
    // Other streams' packets come between; a bound keeps a demuxer that
    // seeks elsewhere from reading the whole input.
    for (int Read = 0; Read < 64 * Reordered;) {
      if (FF.av_read_frame(FFormatCtx, Packet) < 0) break;
      ++Read;
      const bool Whole = !(Packet->flags & AV_PKT_FLAG_CORRUPT) &&
                         (Packet->pos < 0 || Size < 0 || Packet->pos + Packet->size <= Size);
      const bool Theirs = Packet->stream_index != Index;
      const bool Ours = !Theirs && Whole && !(HasMissing && Packet->pos >= MissingPos);
      if (Ours) {
        const int64_t Dts = Packet->dts != AV_NOPTS_VALUE ? Packet->dts : Packet->pts;
        int64_t Gap = 0;
        if (Decoded != AV_NOPTS_VALUE && Dts != AV_NOPTS_VALUE && !__builtin_sub_overflow(Dts, Decoded, &Gap) && Gap > 0)
          Step = Gap;
        Keep();
        Shown = Packet->pts != AV_NOPTS_VALUE ? Packet->pts : Dts;
        Decoded = Dts;
        Lasts = std::max<int64_t>(Packet->duration, 0);
        Durations = Durations || Lasts > 0;
      }
      FF.av_packet_unref(Packet);
      if (!Theirs && !Ours) break;
    }
    Keep();
    FF.av_seek_frame(FFormatCtx, Index, FirstTime, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
  }
  FF.av_packet_free(&Packet);
  if (Latest == AV_NOPTS_VALUE) return -1;
  const int64_t Zero = S->start_time != AV_NOPTS_VALUE ? S->start_time : FirstTime;
  int64_t Span;
  if (__builtin_sub_overflow(Latest, Zero, &Span) || Span <= 0) return -1;
  return FF.av_rescale_q(Span, S->time_base, AV_TIME_BASE_Q);
}

namespace {

// A packet's place in the file and its stamp (decoding order).
struct TStampSample {
  int64_t Pos = -1;
  int64_t Stamp = AV_NOPTS_VALUE;
  bool Valid() const { return Pos >= 0 && Stamp != AV_NOPTS_VALUE; }
};

// A place where the stamps start anew: the first packet of the new part,
// where the part before it ends (its last stamp and step) and its first
// stamp.
struct TStampRestart {
  int64_t Pos = 0;
  int64_t PreviousEnd = 0;
  int64_t First = 0;
};

int64_t PacketStamp(const AVPacket* P) { return P->dts != AV_NOPTS_VALUE ? P->dts : P->pts; }

}  // namespace

int64_t TFFAVStream::FindStampRestarts(int32_t Index) {
  StampParts.clear();
  StampPartsStream = -1;
  if (!FFormatCtx || Index < 0 || Index >= int32_t(FFormatCtx->nb_streams) || !FFormatCtx->iformat ||
      !(FFormatCtx->iformat->flags & AVFMT_TS_DISCONT) || !FFormatCtx->pb)
    return 0;
  const int64_t Size = InputSize();
  AVStream* S = FFormatCtx->streams[Index];
  if (Size <= 0 || S->time_base.num <= 0 || S->time_base.den <= 0) return 0;
  // A jump by more than this either way is a new start, as the sound takes
  // it (a smaller step back is sound over sound, left out where it lands).
  const int64_t Jump = FF.av_rescale_q(10000000, AV_TIME_BASE_Q, S->time_base);
  AVPacket* Packet = FF.av_packet_alloc();
  if (!Packet) return 0;
  // The first whole packet of the stream with a stamp at or after byte Pos
  // (a bounded read: other streams' packets come between).
  auto Probe = [&](int64_t Pos) {
    TStampSample Sample;
    if (FF.av_seek_frame(FFormatCtx, -1, Pos, AVSEEK_FLAG_BYTE) < 0) return Sample;
    for (int Read = 0; Read < 4096; ++Read) {
      if (FF.av_read_frame(FFormatCtx, Packet) < 0) break;
      const bool Ours = Packet->stream_index == Index && PacketStamp(Packet) != AV_NOPTS_VALUE && Packet->pos >= Pos &&
                        !(Packet->flags & AV_PKT_FLAG_CORRUPT);
      if (Ours) Sample = {Packet->pos, PacketStamp(Packet)};
      FF.av_packet_unref(Packet);
      if (Ours) break;
    }
    return Sample;
  };
  // Stamps at places spread over the file, the last one near its end.
  constexpr int64_t Places = 32;
  std::vector<TStampSample> Samples;
  for (int64_t I = 0; I <= Places; ++I) {
    const int64_t Pos =
        I < Places ? Size / Places * I : std::max<int64_t>(Size - std::min<int64_t>(Size / Places / 2, 1 << 20), 0);
    const TStampSample X = Probe(Pos);
    if (X.Valid() && (Samples.empty() || X.Pos > Samples.back().Pos)) Samples.push_back(X);
  }
  // The stamps' usual advance per byte, to tell a jump forward from the time
  // a stretch of the file holds.
  std::vector<double> Rates;
  for (size_t I = 1; I < Samples.size(); ++I)
    if (Samples[I].Stamp > Samples[I - 1].Stamp)
      Rates.push_back(double(Samples[I].Stamp - Samples[I - 1].Stamp) / double(Samples[I].Pos - Samples[I - 1].Pos));
  double Rate = 0;
  if (!Rates.empty()) {
    std::nth_element(Rates.begin(), Rates.begin() + Rates.size() / 2, Rates.end());
    Rate = Rates[Rates.size() / 2];
  }
  // How far B's stamp lies past where A's advance would put it.
  auto Excess = [&](const TStampSample& A, const TStampSample& B) {
    return double(B.Stamp) - double(A.Stamp) - Rate * double(B.Pos - A.Pos);
  };
  auto Jumps = [&](const TStampSample& A, const TStampSample& B) {
    return B.Stamp < A.Stamp || (B.Stamp - A.Stamp > Jump && Excess(A, B) > double(Jump));
  };
  std::vector<TStampRestart> Restarts;
  constexpr int64_t Near = 256 << 10;
  for (size_t I = 1; I < Samples.size(); ++I) {
    TStampSample A = Samples[I - 1], B = Samples[I];
    if (!Jumps(A, B)) continue;
    // Narrowed to a short stretch: halved towards the jump down, or the
    // larger jump forward.
    while (B.Pos - A.Pos > Near) {
      const TStampSample M = Probe(A.Pos + (B.Pos - A.Pos) / 2);
      if (!M.Valid() || M.Pos <= A.Pos || M.Pos >= B.Pos) break;
      if (M.Stamp < A.Stamp) B = M;
      else if (B.Stamp < M.Stamp) A = M;
      else if (Excess(A, M) >= Excess(M, B)) B = M;
      else A = M;
    }
    // The packets of the stretch, one after another.
    if (FF.av_seek_frame(FFormatCtx, -1, A.Pos, AVSEEK_FLAG_BYTE) < 0) continue;
    int64_t Previous = AV_NOPTS_VALUE, Step = 0;
    for (int Read = 0; Read < 1 << 16; ++Read) {
      if (FF.av_read_frame(FFormatCtx, Packet) < 0) break;
      const int64_t Pos = Packet->pos, Stamp = PacketStamp(Packet), Lasts = Packet->duration;
      const bool Ours = Packet->stream_index == Index && Stamp != AV_NOPTS_VALUE && Pos >= A.Pos &&
                        !(Packet->flags & AV_PKT_FLAG_CORRUPT);
      FF.av_packet_unref(Packet);
      if (!Ours) continue;
      if (Pos > B.Pos) break;
      int64_t Delta = 0;
      if (Previous != AV_NOPTS_VALUE && !__builtin_sub_overflow(Stamp, Previous, &Delta)) {
        if (Delta < -Jump || Delta > Jump) {
          if (Restarts.empty() || Pos > Restarts.back().Pos)
            Restarts.push_back({Pos, Previous + Step, Stamp});
        } else if (Delta > 0) {
          Step = Delta;
        }
      }
      if (Lasts > 0) Step = std::min(Lasts, Jump);
      Previous = Stamp;
    }
  }
  FF.av_packet_free(&Packet);
  FF.av_seek_frame(FFormatCtx, -1, 0, AVSEEK_FLAG_BYTE);
  if (Restarts.empty()) return 0;
  StampPartsStream = Index;
  StampParts.push_back({0, 0, S->start_time != AV_NOPTS_VALUE ? S->start_time : Samples.front().Stamp});
  for (const TStampRestart& R : Restarts) {
    int64_t Shift;
    if (__builtin_add_overflow(StampParts.back().Shift, R.PreviousEnd - R.First, &Shift)) break;
    StampParts.push_back({R.Pos, Shift, R.First});
  }
  LogOut(u"ffmpeg: the stamps of stream #" + UTF8ToWideString(std::to_string(Index)) + u" start anew " +
         UTF8ToWideString(std::to_string(StampParts.size() - 1)) + u" time(s): the parts follow on one another");
  // The file's stated length runs from its first stamp to its last one:
  // each later part adds what its shift moves it by.
  return std::max<int64_t>(FF.av_rescale_q(StampParts.back().Shift, S->time_base, AV_TIME_BASE_Q), 0);
}

int64_t TFFAVStream::StampPartPosition(int64_t Stamp) const {
  const AVStream* S = FFormatCtx->streams[StampPartsStream];
  // The stamp on the parts' one time line, counted from the first part's
  // start as the seek counts it.
  const int64_t Joined = Stamp + StampParts.front().First;
  size_t K = 0;
  while (K + 1 < StampParts.size() && StampParts[K + 1].First + StampParts[K + 1].Shift <= Joined) ++K;
  const TStampPart& P = StampParts[K];
  const int64_t Size = InputSize();
  const int64_t EndPos = K + 1 < StampParts.size() ? StampParts[K + 1].Pos : Size;
  // The part's length: up to the next part's start, the last one as the
  // file's stated length leaves it.
  int64_t EndStamp = AV_NOPTS_VALUE;
  if (K + 1 < StampParts.size()) {
    EndStamp = StampParts[K + 1].First + StampParts[K + 1].Shift;
  } else if (FFormatCtx->duration > 0) {
    EndStamp = StampParts.front().First + FF.av_rescale_q(FFormatCtx->duration, AV_TIME_BASE_Q, S->time_base) + P.Shift;
  }
  const int64_t Begin = P.First + P.Shift;
  if (EndStamp == AV_NOPTS_VALUE || EndStamp <= Begin || EndPos <= P.Pos) return P.Pos;
  const double BytesPerStamp = double(EndPos - P.Pos) / double(EndStamp - Begin);
  const double Early = double(FF.av_rescale_q(3000000, AV_TIME_BASE_Q, S->time_base));
  const double At = double(P.Pos) + (double(Joined - Begin) - Early) * BytesPerStamp;
  return int64_t(std::clamp(At, double(P.Pos), double(std::max<int64_t>(EndPos - 1, P.Pos))));
}

int64_t TFFAVStream::StampShiftAt(int64_t Pos) const {
  if (StampParts.empty() || Pos < 0) return 0;
  int64_t Shift = 0;
  for (const TStampPart& P : StampParts) {
    if (P.Pos > Pos) break;
    Shift = P.Shift;
  }
  return Shift;
}

int32_t TFFAVStream::PlayedSoundStream() const {
  if (!FFormatCtx) return -1;
  int32_t First = -1;
  for (int32_t I = 0; I < int32_t(FFormatCtx->nb_streams); ++I) {
    const AVStream* S = FFormatCtx->streams[I];
    if (S->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (S->disposition & AV_DISPOSITION_DEFAULT) return I;
    if (First < 0) First = I;
  }
  return First;
}

int64_t TFFAVStream::SoundLeadUs(int32_t Video) const {
  const int32_t Sound = PlayedSoundStream();
  if (!FFormatCtx || Sound < 0 || Video < 0 || Video >= int32_t(FFormatCtx->nb_streams)) return 0;
  const AVStream* V = FFormatCtx->streams[Video];
  const AVStream* A = FFormatCtx->streams[Sound];
  if (V->start_time == AV_NOPTS_VALUE || A->start_time == AV_NOPTS_VALUE || V->time_base.num <= 0 ||
      V->time_base.den <= 0 || A->time_base.num <= 0 || A->time_base.den <= 0)
    return 0;
  const int64_t Lead = FF.av_rescale_q(V->start_time, V->time_base, AV_TIME_BASE_Q) -
                       FF.av_rescale_q(A->start_time, A->time_base, AV_TIME_BASE_Q);
  return std::max<int64_t>(Lead, 0);
}

TFileStreamInfo TFFAVStream::GetFileStreamInfo() const {
  TFileStreamInfo I;
  I.Duration = -1;
  if (!FFormatCtx) {
    I.StartTime = AV_NOPTS_VALUE;
    return I;
  }
  I.StartTime = FFormatCtx->start_time;
  if (FFormatCtx->duration != AV_NOPTS_VALUE) I.Duration = FFormatCtx->duration;
  I.BitRate = int32_t(uint32_t(FFormatCtx->bit_rate));
  const AVDictionary* M = FFormatCtx->metadata;
  I.Year = MetaInt(M, "year");
  I.Track = MetaInt(M, "track");
  I.Title = GetMetaValue(M, u"title", {});
  I.Author = GetMetaValue(M, u"author", {});
  I.Copyright = GetMetaValue(M, u"copyright", {});
  I.Comment = GetMetaValue(M, u"comment", {});
  I.Album = GetMetaValue(M, u"album", {});
  I.Genre = GetMetaValue(M, u"genre", {});
  return I;
}

bool TFFAVStream::NeedPacket(AVFormatContext* Ctx, TPacketStream& P) {
  if (P.HasPacket) return true;
  if (!Ctx || !P.Packet || !P.CodecCtx) return false;
  // After the drain the decoder takes no more packets: the input has ended.
  if (ReadErrorSeen) {
    EndOfFile = true;
    return false;
  }
  for (;;) {
    const int R = FF.av_read_frame(Ctx, P.Packet);
    if (R >= 0) {
      if (P.Packet->stream_index != P.StreamIndex) {
        FF.av_packet_unref(P.Packet);
        continue;
      }
      int Sent = FF.avcodec_send_packet(P.CodecCtx, P.Packet);
      const bool Damage = Sent < 0 && Sent != AVERROR(EAGAIN) && Sent != AVERROR(ENOMEM);
      // A decoder that refuses packet after packet may have been put out of
      // step by a damaged one (AAC takes a channel layout from garbage and
      // refuses every later packet): a fresh one gets the packet again.
      if (Damage && P.Reopen && P.RefusedInRow > 0 && P.Reopen()) Sent = FF.avcodec_send_packet(P.CodecCtx, P.Packet);
      if (Sent >= 0) {
        P.RefusedInRow = 0;
        P.HasPacket = true;
        return true;
      }
      // A damaged packet costs its own frame, not the rest of the clip.
      if (Sent == AVERROR_INVALIDDATA || (Damage && P.Reopen)) {
        RefusePacket(P, Sent);
        continue;
      }
      FF.av_packet_unref(P.Packet);
      return false;
    }
    if (R == AVERROR(EAGAIN)) return false;
    break;
  }
  // Whatever ended the reading, the end of the input or an error before
  // it, the decoder is drained once so that the frames it holds come out.
  ReadErrorSeen = true;
  if (FF.avcodec_send_packet(P.CodecCtx, nullptr) == AVERROR_EOF) {
    EndOfFile = true;
    return false;
  }
  P.HasPacket = true;
  return true;
}

void TFFAVStream::NoteBadPacket(int Error) {
  if (BadPacketLogged) return;
  BadPacketLogged = true;
  LogOut(u"ffmpeg: a packet that cannot be decoded was skipped (" + Print_Error(String(), Error) +
         u"); later ones in this clip are skipped silently");
}

void TFFAVStream::RefusePacket(TPacketStream& P, int Error) {
  NoteBadPacket(Error);
  ++P.Refused;
  ++P.RefusedInRow;
  if (P.Packet) {
    const int64_t Ts = P.Packet->pts != AV_NOPTS_VALUE ? P.Packet->pts : P.Packet->dts;
    if (Ts != AV_NOPTS_VALUE) {
      if (!P.RefusedTimed) P.FirstRefusedTs = Ts;
      P.FirstRefusedTs = std::min(P.FirstRefusedTs, Ts);
      P.LastRefusedTs = P.RefusedTimed ? std::max(P.LastRefusedTs, Ts) : Ts;
      P.RefusedTimed = true;
    }
    FF.av_packet_unref(P.Packet);
  }
  P.HasPacket = false;
}

void TFFAVStream::ReleasePacket(TPacketStream& P) {
  if (P.HasPacket && P.Packet) FF.av_packet_unref(P.Packet);
  P.HasPacket = false;
}

void TFFAVStream::FreePacket(TPacketStream& P) {
  ReleasePacket(P);
  if (P.Packet) FF.av_packet_free(&P.Packet);
}

bool TFFAVStream::IsOurStream(int32_t Index, int32_t MediaType) const {
  if (!FFormatCtx) {
    LogOut(u"ffmpeg: File not loaded");
    return false;
  }
  if (Index < 0 || Index >= int32_t(FFormatCtx->nb_streams)) {
    LogOut(u"ffmpeg: Stream index is invalid");
    return false;
  }
  return FFormatCtx->streams[Index]->codecpar->codec_type == MediaType;
}

bool TFFAVStream::Seek(AVCodecContext* CodecCtx, int32_t StreamIndex, int64_t Position, TSeekFlags Flags) {
  if (!FFormatCtx) return false;
  if (!(Flags & SeekFlag(sfByte)) && StreamIndex >= 0 && StreamIndex < int32_t(FFormatCtx->nb_streams))
    Position = FF.av_rescale_q(Position, AV_TIME_BASE_Q, FFormatCtx->streams[StreamIndex]->time_base);
  if (CodecCtx) FF.avcodec_flush_buffers(CodecCtx);
  EndOfFile = false;
  ReadErrorSeen = false;
  if (!(Flags & SeekFlag(sfByte)) && !StampParts.empty() && StreamIndex == StampPartsStream) {
    // Stamps that start anew send the demuxer's search astray: the place is
    // reckoned from the part's bytes, a few seconds early, and the decoder
    // goes on from there.
    const int64_t Pos = StampPartPosition(Position);
    const int R = FF.av_seek_frame(FFormatCtx, -1, Pos, AVSEEK_FLAG_BYTE);
    if (R < 0) LogOut(u"ffmpeg: Could not seek to position");
    ReleasePacket(Packets);
    return R >= 0;
  }
  int R = FF.av_seek_frame(FFormatCtx, StreamIndex, Position, AVSEEK_FLAG_BACKWARD);
  if (R < 0 && StreamType == avsAudio) R = FF.av_seek_frame(FFormatCtx, StreamIndex, Position, AVSEEK_FLAG_ANY);
  if (R < 0) LogOut(u"ffmpeg: Could not seek to position");
  ReleasePacket(Packets);
  return R >= 0;
}
