/*
 * Encodes pictures and sound with FFmpeg and muxes them into a caller's stream, and reads a source
 * file's language, colour and light tags. CreateFile builds the muxer, then the video and audio
 * encoders, then the header; Encode pulls one picture or one frame of sound through the OnGetVideo
 * and OnGetAudio callbacks and sends it on; CloseFile drains the codecs, writes the trailer and
 * frees everything. TState is shared by these steps. Its counts of pictures and samples decide
 * whether sound or picture comes next, and the first write error found is kept for the caller.
 */
#include "media/ffmpeg/FFMpegEncoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/Exception.h"
#include "base/Localization.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "files/FileStream.h"
#include "files/Stream.h"
#include "media/ffmpeg/CommandLine.h"
#include "media/ffmpeg/FFAudioResampler.h"
#include "media/ffmpeg/FFAVStream.h"
#include "media/ffmpeg/FFMpegVideo.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegUtils.h"
#include "media/ffmpeg/OptionFilter.h"

// The options' pixel format goes into the codec parameters unconverted, so the project's own
// numbers have to equal FFmpeg's; a mismatch stops the build here.
static_assert(ffPixYUV420P == AV_PIX_FMT_YUV420P && ffPixNV12 == AV_PIX_FMT_NV12);

namespace {

void FFLog(const String& Text) { LogOut(u"ffmpeg: " + Text); }

// Keeps the low 32 bits, which is enough for FFmpeg's int error codes and for the frame counters.
String Code(int64_t C) { return IntToStr(int32_t(C)); }

std::string Utf8(const String& S) { return WideStringToUTF8(S); }

}  // namespace

// The state of one output at a time; the encoder reuses it for the next file. Streams and their
// codecpar belong to FormatCtx, so CloseFile only clears those pointers, while codec contexts,
// frames and packets are owned here and freed one by one. The error texts and the counters outlive
// CloseFile, so they can still be read after the file is finished.
struct TFFEncoder::TState {
  // One loan on its way through the codec: the buffer's free function runs
  // Return and frees the record for the next loan. Records are made once and
  // reused, so lending allocates nothing of ours per picture.
  struct TLoanRecord {
    // Moved in by TakeLoan and moved out by ReturnLoan, so it runs once for each loan.
    std::function<void()> Return;
    // Set while a buffer made from this record exists. The release store when it is cleared pairs
    // with the acquire load in TakeLoan's search, so a thread that reuses the record sees Return
    // already emptied.
    std::atomic<bool> Busy{false};
  };

  // Borrowed. It must stay usable until CloseFile has returned, because draining the codecs and
  // writing the trailer still go through it.
  TStream* Stream = nullptr;
  String FileName;
  TOutputStreams Mode = osVideo;
  AVFormatContext* FormatCtx = nullptr;
  AVIOContext* IOCtx = nullptr;
  // Owned here only until the I/O context exists. FFmpeg may swap the context's buffer for another
  // one, so afterwards this pointer must not be used for freeing.
  uint8_t* IOBuffer = nullptr;
  bool OwnsIOBuffer = false;
  bool HeaderWritten = false;  // a trailer needs a header
  // The first write that failed (a packet, the trailer, the I/O context's
  // own writes), with its reason; empty while every write succeeded.
  String WriteError;
  // The first reason the last CreateFile gave up.
  String CreateError;
  const AVOutputFormat* OutputFormat = nullptr;

  AVStream* VideoStream = nullptr;
  AVCodecContext* VideoCtx = nullptr;
  const AVCodec* VideoCodec = nullptr;
  AVCodecParameters* VideoParams = nullptr;
  // Keeps CloseFile from writing a trailer for an encoder that never opened.
  bool VideoOpenFailed = false;
  // The encoder's own picture, allocated once. OnGetVideo fills its planes unless it lends planes
  // of its own.
  AVFrame* VideoFrame = nullptr;
  // Over planes an owner lent (TFFLoan); holds them only from TakeLoan until
  // the picture is sent.
  AVFrame* LentFrame = nullptr;
  bool SendLent = false;  // the next picture sent is LentFrame
  std::deque<TLoanRecord> LoanRecords;  // never moved: codec threads hold them
  AVPacket* VideoPacket = nullptr;
  int64_t LastVideoPts = 0;
  // Raised by the final flush too, unlike VideoFramesEncoded: 100 pictures and the flush give 101.
  // Before the flush it is the index that Encode passes to OnGetVideo.
  int32_t VideoFramesSent = 0;
  int32_t VideoFramesEncoded = 0;  // pictures given, flushes not counted
  int32_t VideoPacketsWritten = 0;
  bool VideoActive = false;

  AVStream* AudioStream = nullptr;
  AVCodecContext* AudioCtx = nullptr;
  AVCodecParameters* AudioParams = nullptr;
  const AVCodec* AudioCodec = nullptr;
  bool AudioOpenFailed = false;
  AVFrame* AudioFrame = nullptr;
  AVPacket* AudioPacket = nullptr;
  int32_t AudioFrameByteSize = 0;
  int64_t LastAudioPts = 0;
  int32_t AudioFramesSent = 0;
  int64_t AudioSamplesSent = 0;  // the next audio frame's pts, in samples
  TRef<TFFAudioResampler> Resampler;
  // Samples in the source's format as OnGetAudio delivers them, before resampling. It grows on
  // demand and is kept until CloseFile.
  uint8_t* InputBuffer = nullptr;
  int32_t InputBufferSize = 0;
  bool AudioActive = false;

  TRef<TCommandLine> VideoOptions;
  TRef<TCommandLine> AudioOptions;
};

namespace {

// Falls back to the bare number when the library is not loaded or knows no text for the code.
String AVErrorText(int Code) {
  char Buf[AV_ERROR_MAX_STRING_SIZE] = {};
  if (FF.av_strerror && FF.av_strerror(Code, Buf, sizeof Buf) == 0) return UTF8ToWideString(Buf);
  return u"error " + IntToStr(Code);
}

// The custom I/O's callbacks: opaque is the encoder's state.
int WritePacket(void* Opaque, uint8_t* Buf, int Size) {
  auto* S = static_cast<TFFEncoder::TState*>(Opaque);
  // Cleared first, so that a value left by some earlier call is not reported as the reason of this
  // write's failure.
  errno = 0;
  // FFmpeg's C code calls this function, so no exception may leave it. Every failure becomes
  // AVERROR(EIO) for the muxer, and the detail that code cannot carry is kept in WriteError.
  try {
    const int32_t N = S->Stream->WriteBuffer(Buf, Size);
    if (N == Size) return N;
    // A short write counts as a failure. Only the first reason is stored, since later writes
    // usually fail as a consequence of it.
    if (S->WriteError.empty()) S->WriteError = u"a write stored " + IntToStr(N) + u" of " + IntToStr(Size) + u" bytes";
  } catch (const Exception& E) {
    // Read before any text is built, because allocating strings may change errno.
    const int Err = errno;
    if (S->WriteError.empty()) S->WriteError = Err ? E.Message() + u" (" + AVErrorText(AVERROR(Err)) + u")" : E.Message();
  } catch (...) {
    if (S->WriteError.empty()) S->WriteError = u"the output could not be written";
  }
  return AVERROR(EIO);
}

// Lets a muxer go back in the output, as MP4's does to fill in sizes it knows only at the end.
int64_t SeekPacket(void* Opaque, int64_t Offset, int Whence) {
  return FFStreamSeek(static_cast<TFFEncoder::TState*>(Opaque)->Stream, Offset, Whence);
}

}  // namespace

// Called after muxer calls whether they succeeded or not. The I/O context buffers its output, so a
// failed write may show up in its error field while the call itself returned success; that field
// is therefore looked at first. A reason already stored by WritePacket is more exact and is never
// replaced.
void TFFEncoder::NoteWriteError(const String& What, int Code) {
  if (F->IOCtx && F->IOCtx->error < 0 && F->WriteError.empty())
    F->WriteError = What + u": " + AVErrorText(F->IOCtx->error);
  if (Code < 0 && F->WriteError.empty()) F->WriteError = What + u": " + AVErrorText(Code);
}

// The text stays after CloseFile and is cleared by the next CreateFile, so a caller can close
// first and ask afterwards.
const String& TFFEncoder::WriteError() const { return F->WriteError; }

const String& TFFEncoder::CreateError() const { return F->CreateError; }

// Returns false so that a failing step can log, store its reason and leave in one statement. The
// first reason wins.
bool TFFEncoder::Refuse(const String& Reason) {
  FFLog(Reason);
  if (F->CreateError.empty()) F->CreateError = Reason;
  return false;
}

namespace {

// Why the output's container cannot hold what Codec makes, or empty. Asked
// before anything is written: the muxer would only refuse the header later,
// with "Invalid argument". A container that cannot tell (a negative answer)
// is let try. Asked at the loosest compliance: only what the muxer cannot
// write at all is refused (Matroska takes any picture codec through its
// compatibility mapping, which the stricter answer leaves out).
String ContainerRefusal(const AVOutputFormat* Format, const AVCodec* Codec, const String& FileName,
                        const char16_t* What) {
  // Only the answer 0 is a refusal. A missing query function, format or codec gives an empty text
  // as well, which lets the set-up go on.
  if (!Format || !Codec || !FF.avformat_query_codec ||
      FF.avformat_query_codec(Format, Codec->id, FF_COMPLIANCE_EXPERIMENTAL) != 0)
    return String();
  // For "out.mkv" the message shows ".mkv"; for a name without a dot, substr starts at the end and
  // gives an empty text instead of throwing.
  const size_t Dot = FileName.rfind(u'.');
  return u"the " + UTF8ToWideString(Format->name) + u" container of the output (" +
         FileName.substr(Dot == String::npos ? FileName.size() : Dot) + u") cannot hold " + What + u" made by " +
         UTF8ToWideString(Codec->name) + u": name an output extension that holds it";
}

}  // namespace

// Rounds to a whole quantiser before scaling to FFmpeg's lambda units, of which there are 118 to
// one step. In the default rounding mode halves go to the even number: 2.5 becomes 2 and gives
// 236, and 3.5 becomes 4 and gives 472.
int32_t MacQualityToGlobalQuality(double Value) { return int32_t(std::nearbyint(Value)) * FF_QP2LAMBDA; }

// The result of loading the libraries is dropped here; CreateFile looks at the function pointers
// and refuses with a reason when they are missing.
TFFEncoder::TFFEncoder() : F(std::make_unique<TState>()) { (void)FFmpegInit(0); }

// Finishes a file that is still open, trailer included, so the output stream must outlive the
// encoder unless CloseFile was called before.
void TFFEncoder::Dispose() {
  CloseFile(true);
  TRefObject::Dispose();
}

// These counters are reset when an encoder is set up, not when the file is closed, so they
// describe the last file until then. The last pts values are in the time base of the muxer's
// stream, not in pictures or samples.
int32_t TFFEncoder::FramesSent() const { return F->VideoFramesSent; }
int32_t TFFEncoder::PacketsWritten() const { return F->VideoPacketsWritten; }
int64_t TFFEncoder::LastVideoPts() const { return F->LastVideoPts; }
int32_t TFFEncoder::AudioFramesSent() const { return F->AudioFramesSent; }
int64_t TFFEncoder::LastAudioPts() const { return F->LastAudioPts; }

namespace {

// A zero denominator, which an unset rational may have, gives 0 instead of a division by zero.
double RationalValue(AVRational R) { return R.den != 0 ? double(R.num) / R.den : 0; }

// The facts of FFmpeg's mastering display and content light records (either
// may be missing).
THDRLight LightOf(const AVMasteringDisplayMetadata* M, const AVContentLightMetadata* L) {
  // Rows 0 to 2 of Primaries are red, green and blue, as FFmpeg stores them, and row 3 is the
  // white point. Primaries and luminance are taken separately because a record may state one
  // without the other.
  THDRLight H;
  if (M && M->has_primaries) {
    H.HasPrimaries = true;
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 2; ++J) H.Primaries[I][J] = RationalValue(M->display_primaries[I][J]);
    for (int J = 0; J < 2; ++J) H.Primaries[3][J] = RationalValue(M->white_point[J]);
  }
  if (M && M->has_luminance) {
    H.HasLuminance = true;
    H.MinLuminance = RationalValue(M->min_luminance);
    H.MaxLuminance = RationalValue(M->max_luminance);
  }
  if (L) {
    H.MaxCLL = L->MaxCLL;
    H.MaxFALL = L->MaxFALL;
  }
  return H;
}

// The light of the first picture of the file's first video stream, as its
// decoder reports it (HEVC and AV1 carry it in the coded stream).
THDRLight FirstPictureLight(const String& FileName) {
  // Declared before the decoder so that it is destroyed after it, since the decoder reads from it.
  TRef<TStream> Stream;
  try {
    Stream = TRef<TStream>::Adopt(FileStreamReadFile(FileName));
  } catch (const Exception&) {
    // The light is an extra: a file that cannot be read gives an empty record, not an error.
    return {};
  }
  TRef<TFFMpegVideo> Video = MakeRef<TFFMpegVideo>();
  // Picture 0 has to be decoded before the two light fields are read, because the metadata arrives
  // with the picture and not with the file's header.
  if (!Stream || !Video->Open(Stream.Get(), FileName) || !Video->DecodeFrame(0)) return {};
  const TMasteringDisplay& M = Video->MasteringDisplay;
  THDRLight H;
  auto Value = [](const TRational32& R) { return R.Den != 0 ? double(R.Num) / R.Den : 0.0; };
  if (M.HasPrimaries) {
    H.HasPrimaries = true;
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 2; ++J) H.Primaries[I][J] = Value(M.DisplayPrimaries[I][J]);
    for (int J = 0; J < 2; ++J) H.Primaries[3][J] = Value(M.WhitePoint[J]);
  }
  if (M.HasLuminance) {
    H.HasLuminance = true;
    H.MinLuminance = Value(M.MinLuminance);
    H.MaxLuminance = Value(M.MaxLuminance);
  }
  H.MaxCLL = Video->ContentLight.MaxCLL;
  H.MaxFALL = Video->ContentLight.MaxFALL;
  Video->CloseFile();
  return H;
}

// The light as x264's and x265's own parameters ("mastering-display" or
// "master-display", and "cll" or "max-cll"): chromaticities in 1/50000,
// luminances in 1/10000 cd/m2, green, blue, red, white in that order.
String X26xLightParams(const THDRLight& H, bool Hevc) {
  // The mastering display part is written only when both primaries and luminance are known,
  // because its syntax has no way to leave one out. With neither part the result is empty, and
  // CreateVideoEncoder then adds no parameter.
  std::string P;
  if (H.HasPrimaries && H.HasLuminance) {
    // A chromaticity of 0.708 becomes 35400. Values outside 0 to 1 are clamped before they are
    // scaled.
    auto C = [&](int I, int J) { return std::to_string(std::lround(std::clamp(H.Primaries[I][J], 0.0, 1.0) * 50000)); };
    // 1000 cd/m2 becomes 10000000 and 0.005 becomes 50. The upper clamp of a million keeps odd
    // input from producing absurdly long numbers.
    auto L = [](double V) { return std::to_string(std::llround(std::clamp(V, 0.0, 1e6) * 10000)); };
    P += std::string(Hevc ? "master-display=" : "mastering-display=") + "G(" + C(1, 0) + "," + C(1, 1) + ")B(" +
         C(2, 0) + "," + C(2, 1) + ")R(" + C(0, 0) + "," + C(0, 1) + ")WP(" + C(3, 0) + "," + C(3, 1) + ")L(" +
         L(H.MaxLuminance) + "," + L(H.MinLuminance) + ")";
  }
  // One known value is enough, and the other is then written as 0: MaxCLL 1000 without a MaxFALL
  // gives "max-cll=1000,0" for x265. Both are capped at 65535 because the coded message has 16
  // bits for each.
  if (H.MaxCLL > 0 || H.MaxFALL > 0) {
    if (!P.empty()) P += ":";
    P += std::string(Hevc ? "max-cll=" : "cll=") + std::to_string(std::min<uint32_t>(H.MaxCLL, 65535)) + "," +
         std::to_string(std::min<uint32_t>(H.MaxFALL, 65535));
  }
  return UTF8ToWideString(P);
}

// The light as the stream's side data, which the containers that keep it
// write (Matroska's colour element, MP4's mdcv and clli boxes).
void SetStreamLight(AVStream* S, const THDRLight& H) {
  if (H.HasPrimaries || H.HasLuminance) {
    // The stream owns the memory returned. When it cannot be allocated the tag is left out and
    // encoding goes on.
    auto* M = reinterpret_cast<AVMasteringDisplayMetadata*>(
        FF.av_stream_new_side_data(S, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata)));
    if (M) {
      // New side data is not cleared by FFmpeg, and the record has to be well defined even where
      // the flags say that a part is absent.
      std::memset(M, 0, sizeof *M);
      // Stores a value as a fraction with a fixed denominator: a white point x of 0.3127 becomes
      // 15635/50000.
      auto Q = [](double V, int Den) { return AVRational{int(std::lround(V * Den)), Den}; };
      M->has_primaries = H.HasPrimaries;
      M->has_luminance = H.HasLuminance;
      for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 2; ++J) M->display_primaries[I][J] = Q(H.Primaries[I][J], 50000);
      for (int J = 0; J < 2; ++J) M->white_point[J] = Q(H.Primaries[3][J], 50000);
      M->min_luminance = Q(H.MinLuminance, 10000);
      M->max_luminance = Q(H.MaxLuminance, 10000);
    }
  }
  if (H.MaxCLL > 0 || H.MaxFALL > 0) {
    auto* L = reinterpret_cast<AVContentLightMetadata*>(
        FF.av_stream_new_side_data(S, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, sizeof(AVContentLightMetadata)));
    if (L) {
      L->MaxCLL = H.MaxCLL;
      L->MaxFALL = H.MaxFALL;
    }
  }
}

// Hands every command to Ctx (a "macquality" command to the video context
// VideoCtx): av_opt_set with child search; options that touch files are
// refused. Joined names a command whose value Joined's is put in front of
// (parted by ':'); without that command Joined's value is set alone.
void ParseOptions(AVCodecContext* Ctx, AVCodecContext* VideoCtx, TCommandLine* Options,
                  std::pair<String, String> Joined = {}) {
  const String Kind = Ctx->codec_type == AVMEDIA_TYPE_VIDEO ? u"video" : u"audio";
  for (int32_t I = 0; I < TCommandLine::GetCount(Options); ++I) {
    const TCommandLine::TCommand* C = TCommandLine::GetItem(Options, I);
    const String Name = TCommandLine::TCommand::GetName(C);
    const String Value = TCommandLine::TCommand::GetValue(C);
    if (Name == u"macquality") {
      // Without a video encoder, as in a sound-only file, the command has nothing to act on and is
      // skipped.
      if (!VideoCtx) continue;
      double Q = 0;
      if (!StrToFloatEx(Value, Q)) Q = 0;
      VideoCtx->flags = AV_CODEC_FLAG_QSCALE;
      VideoCtx->global_quality = MacQualityToGlobalQuality(Q);
      continue;
    }
    // The fixed quantiser of the MPEG-4 Part 2 family ("-q 4" of the AVI
    // settings): no codec option of that name exists, the command line
    // tool sets it on the context as here.
    if ((Name == u"q" || Name == u"qscale") && Ctx == VideoCtx) {
      double Q = 0;
      // "4" gives 4 * 118 = 472. The scaling comes before the rounding here, so fractions count:
      // 2.5 gives 295. A value that is not a positive number falls through to the general path
      // below.
      if (StrToFloatEx(Value, Q) && Q > 0) {
        VideoCtx->flags |= AV_CODEC_FLAG_QSCALE;
        VideoCtx->global_quality = int(std::lround(Q * FF_QP2LAMBDA));
        FFLog(u"video quantiser " + Value);
        continue;
      }
    }
    // Checked before av_opt_set, so a refused option never reaches the codec. The user is told,
    // and the encode goes on without it.
    if (OptionTouchesFiles(Name, Value)) {
      FFLog(u"option refused, it reads or writes files: " + Kind + u", " + Name + u"," + Value);
      UserNotice(u"the " + Kind + u" encoder option -" + Name + u" " + Value +
                 u" is left out: it reads or writes files");
      continue;
    }
    String Given = Value;
    if (!Joined.first.empty() && Name == Joined.first) {
      // The user's own value comes second: "crf=18" becomes "master-display=...:crf=18". Setting
      // the two one after the other would not do, since the second av_opt_set would replace the
      // first string.
      Given = Value.empty() ? Joined.second : Joined.second + u":" + Value;
      // Marks the joined value as used. Otherwise the step after the loop would set the option
      // again and wipe out the combined string.
      Joined.first.clear();
    }
    // The child search reaches the codec's private options, such as preset or crf, as well as the
    // context's general ones. An unknown name or bad value is reported and skipped and does not
    // fail the set-up.
    const int R = FF.av_opt_set(Ctx, Utf8(Name).c_str(), Utf8(Given).c_str(), AV_OPT_SEARCH_CHILDREN);
    FFLog(u"av_opt_set(" + Kind + u", " + Name + u"," + Given + u") Result: " + Code(R));
    if (R < 0)
      UserNotice(u"the " + Kind + u" encoder option -" + Name + u" " + Given + u" is left out: " + AVErrorText(R));
  }
  if (!Joined.first.empty() && !Joined.second.empty()) {
    const int R = FF.av_opt_set(Ctx, Utf8(Joined.first).c_str(), Utf8(Joined.second).c_str(), AV_OPT_SEARCH_CHILDREN);
    FFLog(u"av_opt_set(" + Kind + u", " + Joined.first + u"," + Joined.second + u") Result: " + Code(R));
  }
}

}  // namespace

// Finishes any file still open, then runs the set-up as a chain that stops at the first step to
// fail. Video comes before audio, so it gets the lower stream index, and the header comes last
// because the muxer needs the streams complete. With WriteHeaderNow false the header is left to a
// later WriteHeader call. After a failure the partly built state stays until CloseFile, the next
// CreateFile or Dispose releases it.
bool TFFEncoder::CreateFile(TStream* Stream, const String& FileName, const String& VideoOptionString,
                            const String& AudioOptionString, TOutputStreams Mode, bool WriteHeaderNow) {
  CloseFile(true);
  F->WriteError.clear();
  F->CreateError.clear();
  F->Stream = Stream;
  F->FileName = FileName;
  F->Mode = Mode;
  F->VideoOptions = TRef<TCommandLine>::Adopt(new TCommandLine(VideoOptionString, u'-'));
  F->AudioOptions = TRef<TCommandLine>::Adopt(new TCommandLine(AudioOptionString, u'-'));
  // Set before the first step that can fail, because CloseFile does nothing while this is false
  // and would leave a half-built state allocated.
  FOpen = true;
  if (!FF.avcodec_find_encoder_by_name || !FF.av_guess_format) return Refuse(u"the FFmpeg encoding libraries are not loaded");
  if (!Stream) return Refuse(u"no output stream for " + FileName);
  const bool Made = CreateOutputFile() && (Mode == osAudio || CreateVideoEncoder()) &&
                    (Mode == osVideo || CreateAudioEncoder()) && (!WriteHeaderNow || WriteHeader());
  if (Made) return true;
  // Refuse has normally stored the reason. Next comes a write error, as when the header could not
  // be stored, and last a general text, so a failure never leaves CreateError empty.
  if (F->CreateError.empty())
    F->CreateError = F->WriteError.empty() ? u"the encoder could not be set up for " + FileName : F->WriteError;
  return false;
}

bool TFFEncoder::CreateOutputFile() {
  F->IOBuffer = static_cast<uint8_t*>(FF.av_malloc(FFIOBufferSize));
  if (!F->IOBuffer) return false;
  // Opened for writing, so there is no read callback. FFmpeg passes F.get() back to both
  // callbacks, which works because the state object stays at one address.
  F->IOCtx = FF.avio_alloc_context(F->IOBuffer, FFIOBufferSize, 1, F.get(), nullptr, WritePacket, SeekPacket);
  if (!F->IOCtx) {
    FF.av_free(F->IOBuffer);
    F->IOBuffer = nullptr;
    return false;
  }
  // From here on the buffer is freed through the I/O context, not through IOBuffer.
  F->OwnsIOBuffer = true;
  const size_t Dot = F->FileName.rfind(u'.');
  const size_t Slash = F->FileName.rfind(u'/');
  // A dot counts only after the last slash: "/a.b/out.mkv" gives ".mkv", while "/a.b/out" gives no
  // extension and is refused below.
  const String Ext = Dot == String::npos || (Slash != String::npos && Dot < Slash) ? String() : F->FileName.substr(Dot);
  // FFmpeg chooses the muxer by the extension alone; the real name is not needed because all
  // output goes through the custom I/O.
  const std::string GuessName = "test" + Utf8(Ext);
  F->OutputFormat = Ext.empty() ? nullptr : FF.av_guess_format(nullptr, GuessName.c_str(), nullptr);
  if (!F->OutputFormat) return Refuse(u"no output format for the file name " + F->FileName);
  const int R = FF.avformat_alloc_output_context2(&F->FormatCtx, F->OutputFormat, nullptr, GuessName.c_str());
  if (R < 0 || !F->FormatCtx) {
    FFLog(u"avformat_alloc_output_context2() failed: " + Code(R));
    return false;
  }
  F->FormatCtx->pb = F->IOCtx;
  // Tells libavformat that pb belongs to the caller, so that it does not close it.
  F->FormatCtx->flags |= AVFMT_FLAG_CUSTOM_IO;
  return true;
}

// Adds a display matrix, a tag for players; the pixels are not turned. It needs the video stream
// and must come before the header, in which the muxer stores it. A failure only loses the tag.
void TFFEncoder::SetRotation(double Degrees) {
  if (!F->VideoStream) return;
  // FFmpeg 5.1 keeps stream side data on the stream itself.
  auto* Matrix = reinterpret_cast<int32_t*>(
      FF.av_stream_new_side_data(F->VideoStream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
  if (!Matrix) {
    std::puts("Cannot create side data for rotation.");
    return;
  }
  FF.av_display_rotation_set(Matrix, Degrees);
}

// Settings travel in a fixed order: the options fill the stream's parameters, those fill the codec
// context, the context gets its timing and the user's commands, and the result is copied back
// around avcodec_open2. What is set on the context after opening is in general too late for the
// encoder.
bool TFFEncoder::CreateVideoEncoder() {
  const TFFVideoOptions& O = VideoOptions;
  if (O.Codec.empty()) return Refuse(u"no video encoder is named");
  if (O.FrameRateNum <= 0 || O.FrameRateDen <= 0) {
    return Refuse(u"the video frame rate is not valid: " + Code(O.FrameRateNum) + u"/" + Code(O.FrameRateDen));
  }
  if (O.Width <= 0 || O.Height <= 0) {
    return Refuse(u"the video size is not valid: " + Code(O.Width) + u"x" + Code(O.Height));
  }
  F->VideoCodec = FF.avcodec_find_encoder_by_name(Utf8(O.Codec).c_str());
  if (!F->VideoCodec) return Refuse(u"no encoder named " + O.Codec);
  if (String Why = ContainerRefusal(F->OutputFormat, F->VideoCodec, F->FileName, u"video"); !Why.empty())
    return Refuse(Why);
  F->VideoStream = FF.avformat_new_stream(F->FormatCtx, F->VideoCodec);
  if (!F->VideoStream) {
    FFLog(u"avformat_new_stream(video) failed.");
    return false;
  }
  F->VideoStream->id = int(F->FormatCtx->nb_streams) - 1;
  if (O.Rotation != 0) SetRotation(O.Rotation);
  F->VideoCtx = FF.avcodec_alloc_context3(F->VideoCodec);
  if (!F->VideoCtx) {
    FFLog(u"fVideoCtx is nil.");
    return false;
  }
  // Owned by the stream, so it is filled in place and never freed here.
  F->VideoParams = F->VideoStream->codecpar;
  if (!F->VideoParams) {
    FFLog(u"fVideoParams is nil.");
    return false;
  }
  AVCodecParameters* P = F->VideoParams;
  P->codec_id = F->VideoCodec->id;
  P->codec_type = AVMEDIA_TYPE_VIDEO;
  P->bit_rate = O.BitRate;
  P->width = O.Width;
  P->height = O.Height;
  P->format = O.PixelFormat;
  const AVCodecID Id = F->VideoCodec->id;
  // The pictures are studio range, whatever the codec; matrix, primaries
  // and transfer are the options' (BT.709 unless the pictures pass through
  // as their source coded them).
  P->color_range = AVCOL_RANGE_MPEG;
  // Numbers outside FFmpeg's table, and 0, fall back to BT.709. The value 2, FFmpeg's
  // "unspecified", is inside the range and is passed on as it is. The transfer and the matrix
  // below are treated the same way.
  P->color_primaries = O.ColorPrimaries > 0 && O.ColorPrimaries < AVCOL_PRI_NB ? AVColorPrimaries(O.ColorPrimaries)
                                                                                : AVCOL_PRI_BT709;
  P->color_trc = O.ColorTrc > 0 && O.ColorTrc < AVCOL_TRC_NB ? AVColorTransferCharacteristic(O.ColorTrc)
                                                              : AVCOL_TRC_BT709;
  P->color_space = O.ColorSpace > 0 && O.ColorSpace < AVCOL_SPC_NB ? AVColorSpace(O.ColorSpace) : AVCOL_SPC_BT709;
  if (!O.Language.empty()) FF.av_dict_set(&F->VideoStream->metadata, "language", Utf8(O.Language).c_str(), 0);
  int R = FF.avcodec_parameters_to_context(F->VideoCtx, P);
  if (R < 0) {
    FFLog(u"avcodec_parameters_to_context(fVideoCtx, fVideoParams) failed: " + Code(R));
    return false;
  }
  AVCodecContext* C = F->VideoCtx;
  C->ticks_per_frame = 1;
  // One tick is one picture: 30000/1001 pictures a second give a tick of 1001/30000 s.
  // EncodeVideoFrame relies on this when it uses the picture count as the pts.
  C->time_base = AVRational{O.FrameRateDen, O.FrameRateNum};
  C->framerate = AVRational{O.FrameRateNum, O.FrameRateDen};
  C->gop_size = Id == AV_CODEC_ID_MPEG4 ? 25 : 250;
  C->keyint_min = 25;
  C->max_b_frames = O.MaxBFrames;
  // A wish only: the muxer may choose another time base when it writes the header, so packets are
  // rescaled later.
  F->VideoStream->time_base = C->time_base;
  // Must be set before the codec is opened, as it makes the encoder put its parameter sets into
  // extradata, which such containers store in their header.
  if (F->FormatCtx->oformat->flags & AVFMT_GLOBALHEADER) C->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Set before ParseOptions, so that a preset among the user's commands replaces it. An encoder
  // that does not take "slow" merely gets a line in the log.
  if ((Id == AV_CODEC_ID_H264 || Id == AV_CODEC_ID_HEVC) && C->priv_data) {
    R = FF.av_opt_set(C->priv_data, "preset", "slow", 0);
    if (R < 0) FFLog(u"av_opt_set() failed: " + Code(R));
  }
  const String Name = FoldCase(O.Codec);
  // An HDR source's light goes into the stream's side data and, for x264
  // and x265, into their own messages in the coded stream.
  std::pair<String, String> Light;
  if (!O.Light.Empty()) {
    SetStreamLight(F->VideoStream, O.Light);
    if (Name == u"libx264") Light = {u"x264-params", X26xLightParams(O.Light, false)};
    if (Name == u"libx265") Light = {u"x265-params", X26xLightParams(O.Light, true)};
    if (Light.second.empty()) Light.first.clear();
  }
  ParseOptions(C, C, F->VideoOptions.Get(), Light);
  // Comes after ParseOptions and therefore overrides both MaxBFrames and any command of the user's
  // for these encoders.
  if (Name == u"h264_qsv" || Name == u"h264_videotoolbox") C->max_b_frames = 0;
  // Limits the peaks of large pictures encoded without a bit rate: 60 Mbit/s with a buffer of 60
  // Mbit, one second's worth. The bit rate is read after ParseOptions, so a rate given as a
  // command also switches this off.
  if (Name == u"libx264" && C->bit_rate == 0 && (O.Width >= 3840 || O.Height >= 2160)) {
    C->rc_max_rate = 60000000;
    C->rc_buffer_size = 60000000;
  }
  if (Name.find(u"nvenc") != String::npos) C->refs = 0;
  R = FF.avcodec_parameters_from_context(P, C);
  if (R < 0) FFLog(u"avcodec_parameters_from_context(fVideoParams, fVideoCtx) failed: " + Code(R));
  R = FF.avcodec_open2(C, F->VideoCodec, nullptr);
  if (R < 0) {
    F->VideoOpenFailed = true;
    return Refuse(u"the encoder " + O.Codec + u" cannot be opened: " + AVErrorText(R));
  }
  // Copied a second time because opening the encoder fills in extradata and may adjust settings,
  // and the muxer reads them from the stream's parameters.
  R = FF.avcodec_parameters_from_context(P, C);
  if (R < 0) FFLog(u"avcodec_parameters_from_context(fVideoParams, fVideoCtx) failed: " + Code(R));
  if (!InitVideoFrame()) return false;
  F->LastVideoPts = 0;
  F->VideoFramesSent = 0;
  F->VideoFramesEncoded = 0;
  F->VideoPacketsWritten = 0;
  return true;
}

// Runs after the codec is opened and takes format, size and colour tags from the context, so the
// picture matches what the encoder really accepted.
bool TFFEncoder::InitVideoFrame() {
  F->VideoFrame = FF.av_frame_alloc();
  if (!F->VideoFrame) {
    FFLog(u"av_frame_alloc(video) failed");
    return false;
  }
  AVFrame* Frame = F->VideoFrame;
  Frame->format = F->VideoCtx->pix_fmt;
  Frame->width = F->VideoCtx->width;
  Frame->height = F->VideoCtx->height;
  Frame->pts = 0;
  Frame->color_range = F->VideoCtx->color_range;
  Frame->color_primaries = F->VideoCtx->color_primaries;
  Frame->color_trc = F->VideoCtx->color_trc;
  Frame->colorspace = F->VideoCtx->colorspace;
  int R = FF.av_frame_get_buffer(Frame, 0);
  if (R < 0) {
    FFLog(u"av_frame_get_buffer() failed: " + Code(R));
    return false;
  }
  R = FF.av_frame_make_writable(Frame);
  if (R < 0) {
    FFLog(u"av_frame_make_writable() failed: " + Code(R));
    return false;
  }
  return true;
}

bool TFFEncoder::WriteHeader() {
  if (!F->FormatCtx) return false;
  if (F->Mode != osAudio && F->VideoStream)
    F->VideoStream->avg_frame_rate = AVRational{VideoOptions.FrameRateNum, VideoOptions.FrameRateDen};
  // May change the streams' time bases, so no packet may be rescaled before this call.
  const int R = FF.avformat_write_header(F->FormatCtx, nullptr);
  NoteWriteError(u"writing the header", R);
  if (R < 0) {
    FFLog(u"avformat_write_header() failed: " + Code(R));
    return false;
  }
  // CloseFile writes a trailer only when this is set; a muxer must not be given a trailer without
  // a header.
  F->HeaderWritten = true;
  return true;
}

namespace {

// The free function of a lent picture's buffer (on whichever thread lets go
// last): frees the record, then returns the loan.
void ReturnLoan(void* Opaque, uint8_t*) {
  auto* R = static_cast<TFFEncoder::TState::TLoanRecord*>(Opaque);
  // Taken out before the record is marked free: from that store on, another loan may claim the
  // record and put its own function there. The callback runs last, from the local copy.
  std::function<void()> Return = std::exchange(R->Return, nullptr);
  R->Busy.store(false, std::memory_order_release);
  if (Return) Return();
}

bool Aligned(const void* P) { return reinterpret_cast<uintptr_t>(P) % FFPlaneAlignment == 0; }

}  // namespace

// Makes the lent planes the next picture to send, without copying when they suit the codec and by
// copying them into the own picture otherwise. In both cases the loan's Return runs once: when the
// last reference to the buffer goes, or right after the copy. The caller must not run it itself
// afterwards.
bool TFFEncoder::TakeLoan(TFFLoan& Loan) {
  AVFrame* Own = F->VideoFrame;
  F->SendLent = false;
  // Wrapping needs a known block, the planar 4:2:0 format, and planes and strides aligned to
  // FFPlaneAlignment. Whatever misses one of these is copied.
  bool Fits = Loan.Block && Loan.Bytes > 0 && Own && Own->format == AV_PIX_FMT_YUV420P;
  for (int P = 0; P < 3 && Fits; ++P)
    Fits = Loan.Data[P] && Aligned(Loan.Data[P]) && Loan.Linesize[P] > 0 && Loan.Linesize[P] % FFPlaneAlignment == 0;
  if (Fits && !F->LentFrame) F->LentFrame = FF.av_frame_alloc();
  if (Fits && F->LentFrame) {
    AVFrame* L = F->LentFrame;
    FF.av_frame_unref(L);
    TState::TLoanRecord* Record = nullptr;
    // An encoder with lookahead or B-frames holds several pictures at once, so the list grows to
    // the largest number of loans out at the same time and is then reused.
    for (TState::TLoanRecord& R : F->LoanRecords)
      if (!Record && !R.Busy.load(std::memory_order_acquire)) Record = &R;
    if (!Record) Record = &F->LoanRecords.emplace_back();
    Record->Busy.store(true, std::memory_order_relaxed);
    Record->Return = std::exchange(Loan.Return, nullptr);
    // One buffer stands for all three planes, so they have to lie inside Loan.Block: references to
    // this buffer are what keeps the planes from being returned too early.
    L->buf[0] = FF.av_buffer_create(Loan.Block, Loan.Bytes, ReturnLoan, Record, 0);
    if (L->buf[0]) {
      L->format = Own->format;
      L->width = Own->width;
      L->height = Own->height;
      CopyColorTags(L, Own);
      for (int P = 0; P < 3; ++P) {
        L->data[P] = Loan.Data[P];
        L->linesize[P] = Loan.Linesize[P];
      }
      F->SendLent = true;
      return true;
    }
    // No buffer was made, so ReturnLoan will never run for this record. The function goes back
    // into the loan for the copying path to call.
    Loan.Return = std::exchange(Record->Return, nullptr);
    Record->Busy.store(false, std::memory_order_release);
  }
  // Copied into the own picture, rows of the picture's width.
  bool Ok = Own && Loan.Data[0] && FF.av_frame_make_writable(Own) >= 0;
  for (int P = 0; P < 3 && Ok; ++P) {
    // Chroma is rounded up for odd sizes: a picture of 1081 rows has 541 rows in each chroma
    // plane.
    const int Rows = P == 0 ? Own->height : (Own->height + 1) / 2;
    const int Bytes = P == 0 ? Own->width : (Own->width + 1) / 2;
    for (int Y = 0; Y < Rows; ++Y)
      std::memcpy(Own->data[P] + ptrdiff_t(Y) * Own->linesize[P], Loan.Data[P] + ptrdiff_t(Y) * Loan.Linesize[P],
                  size_t(Bytes));
  }
  // Only after the copy, since the owner may refill the planes as soon as this runs.
  if (Loan.Return) std::exchange(Loan.Return, nullptr)();
  return Ok;
}

// Sends one picture, or a null frame that starts draining, and then writes whatever packets are
// ready. A true result does not mean that a packet was written. After a flush the encoder takes no
// more pictures, so CloseFile is the place for it.
bool TFFEncoder::EncodeVideoFrame(bool Flush) {
  if (!FOpen || !F->VideoCtx || !F->FormatCtx) return false;
  // A lent picture holds for a single send; clearing SendLent next makes the following call use
  // the own picture again.
  AVFrame* Frame = Flush ? nullptr : F->SendLent ? F->LentFrame : F->VideoFrame;
  F->SendLent = false;
  if (!Flush && !Frame) return false;
  ++F->VideoFramesSent;
  // Tells CloseFile that there is something to drain; the flush itself clears it.
  F->VideoActive = !Flush;
  if (!F->VideoPacket) {
    F->VideoPacket = FF.av_packet_alloc();
    if (!F->VideoPacket) {
      FFLog(u"av_packet_alloc(video) failed");
      return false;
    }
  }
  if (Frame) Frame->pts = F->VideoFramesEncoded++;
  // A fixed quantiser is read from each picture by the MPEG family's
  // encoders, as the command line tool hands it over.
  if (Frame && (F->VideoCtx->flags & AV_CODEC_FLAG_QSCALE)) Frame->quality = F->VideoCtx->global_quality;
  int R = FF.avcodec_send_frame(F->VideoCtx, Frame);
  // A lent picture is held from here on only by the codec (when at all).
  if (Frame && Frame == F->LentFrame) FF.av_frame_unref(Frame);
  if (R < 0) {
    FFLog(u"avcodec_send_frame() failed: " + Code(R));
    return false;
  }
  // Every packet the encoder has ready is written: an encoder may give more
  // than one for a picture (and all the delayed ones when flushing).
  for (;;) {
    AVPacket* Pkt = F->VideoPacket;
    R = FF.avcodec_receive_packet(F->VideoCtx, Pkt);
    // The encoder wants more input. This is the normal way out, and while an encoder is still
    // collecting pictures it comes before the first packet.
    if (R == AVERROR(EAGAIN)) return true;
    // The end of the stream is expected when draining; without a flush it falls through to the
    // failure below.
    if (R == AVERROR_EOF && Flush) return true;
    if (R < 0) {
      FFLog(u"avcodec_receive_packet(" + Code(F->VideoFramesSent) + u") failed: " + Code(R));
      return false;
    }
    ++F->VideoPacketsWritten;
    // From one tick per picture to the time base the muxer chose: with 25 pictures a second and a
    // container that counts milliseconds, pts 3 becomes 120.
    FF.av_packet_rescale_ts(Pkt, F->VideoCtx->time_base, F->VideoStream->time_base);
    // Read before the packet is written, because av_interleaved_write_frame takes the packet's
    // contents over and leaves it blank.
    F->LastVideoPts = Pkt->pts;
    Pkt->stream_index = F->VideoStream->index;
    R = FF.av_interleaved_write_frame(F->FormatCtx, Pkt);
    FF.av_packet_unref(Pkt);
    NoteWriteError(u"writing a video packet", R);
    if (R < 0) {
      FFLog(u"Saving video frame failed (" + Code(F->VideoFramesSent) + u"): " + Code(R));
      return false;
    }
  }
}

int64_t TFFEncoder::AudioSamplesOfPictures() const {
  const AVCodecContext* V = F->VideoCtx;
  const AVCodecContext* A = F->AudioCtx;
  if (!V || !A || V->time_base.den <= 0 || V->time_base.num <= 0) return 0;
  // Pictures times their duration (time base num / den) in samples, rounded.
  const int64_t Num = int64_t(F->VideoFramesEncoded) * V->time_base.num * A->sample_rate;
  // Adding half the divisor rounds to the nearest sample in whole numbers. One picture at
  // 30000/1001 with 48000 Hz lasts 1601.6 samples: (2 * 48048000 + 30000) / 60000 gives 1602.
  // Working from the total count each time keeps rounding errors from adding up.
  return (2 * Num + V->time_base.den) / (2 * int64_t(V->time_base.den));
}

// With 25 pictures a second, 48000 Hz and frames of 1024 samples, the first picture allows 1920
// samples and so one frame. The second allows 3840, so two more frames go out, up to 3072; the
// next would end at 4096 and waits.
bool TFFEncoder::AudioDue() const {
  // Whole frames of sound go out while they end within the pictures given;
  // the sound thus trails the pictures by less than one audio frame until
  // the end, where CatchUpAudio gives it the pictures' length.
  return F->AudioCtx && F->AudioFrame && F->VideoCtx &&
         F->AudioSamplesSent + F->AudioFrame->nb_samples <= AudioSamplesOfPictures();
}

// Sends sound until it reaches the pictures' length; with no sound set up there is nothing to do,
// which counts as success. With 3840 samples due and 3072 sent, 768 are left: a codec that takes
// short frames gets exactly 768, any other a full frame that ends at 4096.
bool TFFEncoder::CatchUpAudio() {
  if (!F->AudioCtx || !F->AudioFrame) return true;
  const int64_t End = AudioSamplesOfPictures();
  const int32_t Whole = F->AudioFrame->nb_samples;
  // A codec that takes a short last frame ends the sound with the pictures;
  // another one pads its last frame with silence.
  const bool Short = F->AudioCodec && (F->AudioCodec->capabilities &
                                       (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
  bool Ok = true;
  while (Ok && F->AudioSamplesSent < End) {
    const int64_t Left = End - F->AudioSamplesSent;
    if (Left < Whole && Short) F->AudioFrame->nb_samples = int(Left);
    Ok = FillInputAudioBuffer() && EncodeAudio();
    // The shortened count also sizes what FillInputAudioBuffer asks for, so the full count is put
    // back after every round, failed ones included.
    F->AudioFrame->nb_samples = Whole;
  }
  return Ok;
}

// Follows the order of CreateVideoEncoder and then sets up the resampler, which turns what
// OnGetAudio delivers into the encoder's own format. AudioSourceFormat must therefore be filled in
// before CreateFile is called.
bool TFFEncoder::CreateAudioEncoder() {
  const TFFAudioOptions& O = AudioOptions;
  if (O.Codec.empty()) return Refuse(u"no audio encoder is named");
  F->AudioCodec = FF.avcodec_find_encoder_by_name(Utf8(O.Codec).c_str());
  if (!F->AudioCodec) return Refuse(u"no encoder named " + O.Codec);
  if (String Why = ContainerRefusal(F->OutputFormat, F->AudioCodec, F->FileName, u"sound"); !Why.empty())
    return Refuse(Why);
  F->AudioStream = FF.avformat_new_stream(F->FormatCtx, F->AudioCodec);
  if (!F->AudioStream) {
    FFLog(u"avformat_new_stream(audio) failed.");
    return false;
  }
  F->AudioStream->id = int(F->FormatCtx->nb_streams) - 1;
  F->AudioCtx = FF.avcodec_alloc_context3(F->AudioCodec);
  if (!F->AudioCtx) {
    FFLog(u"fAudioCtx is nil.");
    return false;
  }
  F->AudioParams = F->AudioStream->codecpar;
  if (!F->AudioParams) {
    FFLog(u"fAudioParams is nil.");
    return false;
  }
  if (!O.Language.empty()) FF.av_dict_set(&F->AudioStream->metadata, "language", Utf8(O.Language).c_str(), 0);
  AVCodecParameters* P = F->AudioParams;
  P->codec_id = F->AudioCodec->id;
  P->codec_type = AVMEDIA_TYPE_AUDIO;
  P->bit_rate = O.BitRate;
  FF.av_channel_layout_uninit(&P->ch_layout);
  FF.av_channel_layout_from_mask(&P->ch_layout, uint64_t(O.ChannelLayout));
  P->sample_rate = O.SampleRate;
  const AVSampleFormat* Formats = F->AudioCodec->sample_fmts;
  // Takes the first sample format the encoder lists, and -1, FFmpeg's "none", when it lists none.
  P->format = Formats ? Formats[0] : -1;
  int R = FF.avcodec_parameters_to_context(F->AudioCtx, P);
  if (R < 0) {
    FFLog(u"avcodec_parameters_to_context(fAudioCtx, fAudioParams) failed: " + Code(R));
    return false;
  }
  AVCodecContext* C = F->AudioCtx;
  // Containers such as mp4 and mkv store the codec's set-up in the header.
  if (F->FormatCtx->oformat->flags & AVFMT_GLOBALHEADER) C->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // One tick is one sample, which lets EncodeAudioFrame use the running sample count as the pts.
  if (C->sample_rate > 0) C->time_base = AVRational{1, C->sample_rate};
  ParseOptions(C, F->VideoCtx, F->AudioOptions.Get());
  R = FF.avcodec_parameters_from_context(P, C);
  if (R < 0) FFLog(u"avcodec_parameters_from_context(fAudioParams, fAudioCtx) failed: " + Code(R));
  R = FF.avcodec_open2(C, F->AudioCodec, nullptr);
  if (R < 0) {
    F->AudioOpenFailed = true;
    return Refuse(u"the encoder " + O.Codec + u" cannot be opened: " + AVErrorText(R));
  }
  R = FF.avcodec_parameters_from_context(P, C);
  if (R < 0) FFLog(u"avcodec_parameters_from_context(fAudioParams, fAudioCtx) failed: " + Code(R));
  // PCM encoders take frames of any size and report 0, but the frame allocated next needs a real
  // length. rfind with position 0 tests for the prefix.
  if (C->frame_size == 0 && Utf8(O.Codec).rfind("pcm_", 0) == 0) C->frame_size = 1024;
  if (!InitAudioFrame()) return false;
  F->LastAudioPts = 0;
  F->AudioFramesSent = 0;
  F->AudioSamplesSent = 0;
  F->Resampler = MakeRef<TFFAudioResampler>();
  TFFAudioResampler& Rs = *F->Resampler;
  Rs.SrcMask = AudioSourceFormat.ChannelMask;
  Rs.SrcRate = AudioSourceFormat.SampleRate;
  Rs.SrcFormat = AudioSourceFormat.SampleFormat;
  // The mask field means something only for layouts in native order; other layouts are passed as
  // 0.
  Rs.DstMask = C->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? C->ch_layout.u.mask : 0;
  Rs.DstRate = C->sample_rate;
  Rs.DstFormat = C->sample_fmt;
  // The resampler writes straight into the encoder's frame and does not own it, so CloseFile lets
  // go of the resampler before it frees the frame.
  Rs.DstFrame = F->AudioFrame;
  if (!Rs.Init()) {
    FFLog(u"Failed to init fAudioResampler.");
    return false;
  }
  return true;
}

bool TFFEncoder::InitAudioFrame() {
  F->AudioFrame = FF.av_frame_alloc();
  if (!F->AudioFrame) {
    FFLog(u"av_frame_alloc(audio) failed");
    return false;
  }
  AVFrame* Frame = F->AudioFrame;
  AVCodecContext* C = F->AudioCtx;
  Frame->nb_samples = C->frame_size;
  Frame->format = C->sample_fmt;
  Frame->sample_rate = C->sample_rate;
  FF.av_channel_layout_copy(&Frame->ch_layout, &C->ch_layout);
  Frame->pts = 0;
  const int Channels = C->ch_layout.nb_channels;
  F->AudioFrameByteSize = FF.av_samples_get_buffer_size(nullptr, Channels, C->frame_size, C->sample_fmt, 0);
  if (F->AudioFrameByteSize < 0 || Channels <= 0) {
    FFLog(u"Audio. Could not get sample buffer size.");
    return false;
  }
  if (FF.av_frame_get_buffer(Frame, F->AudioFrameByteSize / Channels) < 0) {
    FFLog(u"Audio. av_frame_get_buffer() failed");
    return false;
  }
  return true;
}

int32_t TFFEncoder::GetAudioDstSamplesCount() const { return F->AudioFrame ? F->AudioFrame->nb_samples : 0; }

// Asks OnGetAudio for one frame's worth of source samples and resamples them into AudioFrame. It
// goes by the frame's current nb_samples, which CatchUpAudio may have shortened.
bool TFFEncoder::FillInputAudioBuffer() {
  if (!F->AudioFrame || !F->Resampler || !OnGetAudio) return false;
  const TFFAudioResampler& Rs = *F->Resampler;
  // Built only to learn how many channels the source mask has. Stereo float with 1024 samples then
  // gives 1024 * 2 * 4 = 8192 bytes.
  AVChannelLayout Src{};
  FF.av_channel_layout_from_mask(&Src, Rs.SrcMask);
  const int64_t Bytes64 = int64_t(F->AudioFrame->nb_samples) * Src.nb_channels *
                          FF.av_get_bytes_per_sample(AVSampleFormat(Rs.SrcFormat));
  FF.av_channel_layout_uninit(&Src);
  // An unknown sample format or an empty mask makes the product zero, and the callback takes a
  // 32-bit size, so both ends are checked before narrowing.
  if (Bytes64 <= 0 || Bytes64 > INT32_MAX) return false;
  const int32_t Bytes = int32_t(Bytes64);
  if (!F->InputBuffer || Bytes > F->InputBufferSize) {
    // Stored through a temporary: when av_realloc fails, the old block is still valid and
    // CloseFile has to free it.
    auto* P = static_cast<uint8_t*>(FF.av_realloc(F->InputBuffer, size_t(Bytes)));
    if (!P) return false;
    F->InputBuffer = P;
    F->InputBufferSize = Bytes;
  }
  const int32_t Got = OnGetAudio(this, F->InputBuffer, Bytes);
  if (Got < 0) {
    FFLog(u"Failed in Get Audio Callback");
    return false;
  }
  // A short read ends in silence, not in the previous frame's samples (for
  // signed and float formats zero bytes are silence).
  if (Got < Bytes) std::memset(F->InputBuffer + Got, 0, size_t(Bytes - Got));
  // The encoder may still hold the previous frame's samples.
  if (FF.av_frame_make_writable(F->AudioFrame) < 0) return false;
  // Set for every frame, because growing the buffer may have moved it.
  F->Resampler->Input = F->InputBuffer;
  if (F->Resampler->Resample() <= 0) {
    FFLog(u"Failed in fAudioResampler.Resample");
    return false;
  }
  return true;
}

bool TFFEncoder::EncodeAudio() { return EncodeAudioFrame(false); }

bool TFFEncoder::EncodeAudioFrame(bool Flush) {
  if (!FOpen || !F->AudioCtx || !F->FormatCtx) return false;
  AVFrame* Frame = Flush ? nullptr : F->AudioFrame;
  if (!Flush && !Frame) return false;
  ++F->AudioFramesSent;
  // Makes CloseFile drain the encoder; it stays unset when no sound was ever sent, and then there
  // is nothing to flush.
  F->AudioActive = true;
  if (!F->AudioPacket) {
    F->AudioPacket = FF.av_packet_alloc();
    if (!F->AudioPacket) {
      FFLog(u"av_packet_alloc(audio) failed");
      return false;
    }
  }
  // Stamped with the samples before it: the sound starts with the first
  // picture.
  if (Frame) {
    Frame->pts = F->AudioSamplesSent;
    // Advances by the frame's current length, so a shortened last frame brings the count exactly
    // to the pictures' end.
    F->AudioSamplesSent += Frame->nb_samples;
  }
  int R = FF.avcodec_send_frame(F->AudioCtx, Frame);
  if (R < 0) {
    FFLog(u"avcodec_send_frame(audio) failed: " + Code(R));
    return false;
  }
  // Works like the loop in EncodeVideoFrame: EAGAIN means that the encoder wants more samples, and
  // the end of the stream is expected only while flushing.
  for (;;) {
    AVPacket* Pkt = F->AudioPacket;
    R = FF.avcodec_receive_packet(F->AudioCtx, Pkt);
    if (R == AVERROR(EAGAIN)) return true;
    if (R == AVERROR_EOF && Flush) return true;
    if (R < 0) {
      FFLog(u"avcodec_receive_packet (audio) (" + Code(F->AudioFramesSent) + u") failed: " + Code(R));
      return false;
    }
    FF.av_packet_rescale_ts(Pkt, F->AudioCtx->time_base, F->AudioStream->time_base);
    F->LastAudioPts = Pkt->pts;
    Pkt->stream_index = F->AudioStream->index;
    R = FF.av_interleaved_write_frame(F->FormatCtx, Pkt);
    FF.av_packet_unref(Pkt);
    NoteWriteError(u"writing an audio packet", R);
    if (R < 0) {
      FFLog(u"Saving audio pack failed (" + Code(F->AudioFramesSent) + u"): " + Code(R));
      return false;
    }
  }
}

bool TFFEncoder::EncodeVideo() { return EncodeVideoFrame(false); }

// Does one unit of work for each call, a frame of sound or a picture, and is meant to be called
// until it returns false. Sound goes first whenever it is due, so the two streams advance together
// and the muxer has little to hold back for interleaving.
bool TFFEncoder::Encode() {
  if (!FOpen) return false;
  if (F->Mode == osAudio) return FillInputAudioBuffer() && EncodeAudio();
  if (F->Mode == osVideoAndAudio && AudioDue()) return FillInputAudioBuffer() && EncodeAudio();
  if (!F->VideoFrame || !OnGetVideo) return false;
  // The codec may still refer to the picture sent last. This gives the frame fresh buffers in that
  // case, so the callback does not overwrite a picture waiting to be encoded. The plane pointers
  // below must be read after it.
  if (FF.av_frame_make_writable(F->VideoFrame) < 0) return false;
  TFFPicture Picture;
  for (int I = 0; I < 4; ++I) {
    Picture.Data[I] = F->VideoFrame->data[I];
    Picture.Linesize[I] = F->VideoFrame->linesize[I];
  }
  Picture.Width = F->VideoFrame->width;
  Picture.Height = F->VideoFrame->height;
  Picture.PixelFormat = F->VideoFrame->format;
  // Lives on the stack, so the callback may use the pointer only until it returns. It is offered
  // only for planar 4:2:0, the one format TakeLoan can handle.
  TFFLoan Loan;
  if (Picture.PixelFormat == AV_PIX_FMT_YUV420P) Picture.Loan = &Loan;
  const bool Got = OnGetVideo(Picture, F->VideoFramesSent);
  if (Loan.Return) {
    // A loan is taken even when the callback ends the pictures: it is
    // returned, never sent.
    const bool Taken = TakeLoan(Loan);
    if (!Got || !Taken) {
      // Dropping the wrapped picture releases its buffer, which runs the loan's Return through
      // ReturnLoan.
      if (F->LentFrame) FF.av_frame_unref(F->LentFrame);
      F->SendLent = false;
      return false;
    }
  }
  if (!Got) return false;
  (void)EncodeVideo();
  // True says that there was a picture, not that it was encoded; a failed packet write is found in
  // WriteError.
  return true;
}

// Drains first and frees afterwards, and does nothing when no file is open. The codecs are drained
// even when Finish is false, but the sound's catch-up and the trailer are then left out.
void TFFEncoder::CloseFile(bool Finish) {
  if (!FOpen) return;
  TState& S = *F;
  if (S.FormatCtx) {
    if (S.Mode != osAudio && S.VideoActive) (void)EncodeVideoFrame(true);
    // The sound ends with the pictures, to the sample where the codec
    // allows.
    if (Finish && S.Mode == osVideoAndAudio) (void)CatchUpAudio();
    // Must follow the catch-up, because a drained encoder accepts no further sound.
    if (S.Mode != osVideo && S.AudioActive) (void)EncodeAudioFrame(true);
    S.VideoActive = false;
    S.AudioActive = false;
    // The trailer needs a written header and encoders that opened; otherwise the file is only
    // released.
    if (Finish && !S.VideoOpenFailed && !S.AudioOpenFailed && S.HeaderWritten) {
      const int R = FF.av_write_trailer(S.FormatCtx);
      if (R < 0) FFLog(u"av_write_trailer() failed: " + Code(R));
      NoteWriteError(u"writing the trailer", R);
    }
  }
  if (S.VideoFrame) FF.av_frame_free(&S.VideoFrame);
  if (S.LentFrame) FF.av_frame_free(&S.LentFrame);
  S.SendLent = false;
  // Pictures the codec still holds are let go here, so the Return of an outstanding loan may run
  // during this call.
  if (S.VideoCtx) FF.avcodec_free_context(&S.VideoCtx);
  S.VideoParams = nullptr;
  S.VideoStream = nullptr;
  if (S.VideoPacket) FF.av_packet_free(&S.VideoPacket);
  S.Resampler = nullptr;
  if (S.AudioFrame) FF.av_frame_free(&S.AudioFrame);
  if (S.AudioCtx) FF.avcodec_free_context(&S.AudioCtx);
  S.AudioParams = nullptr;
  S.AudioStream = nullptr;
  S.AudioCodec = nullptr;
  if (S.AudioPacket) FF.av_packet_free(&S.AudioPacket);
  if (S.InputBuffer) FF.av_freep(&S.InputBuffer);
  S.InputBufferSize = 0;
  S.AudioOpenFailed = false;
  if (S.IOCtx) {
    // Frees the context's current buffer, which may not be the one allocated in CreateOutputFile.
    // avio_context_free releases just the context, so the buffer has to go first.
    if (S.OwnsIOBuffer) FF.av_freep(&S.IOCtx->buffer);
    FF.avio_context_free(&S.IOCtx);
  }
  if (S.FormatCtx) {
    // The I/O context is gone by now, so the pointer to it is cleared before the format context is
    // freed. Freeing that also frees the streams and their parameters.
    S.FormatCtx->pb = nullptr;
    FF.avformat_free_context(S.FormatCtx);
    S.FormatCtx = nullptr;
  }
  S.IOBuffer = nullptr;
  S.OwnsIOBuffer = false;
  S.HeaderWritten = false;
  S.VideoOptions = nullptr;
  S.AudioOptions = nullptr;
  S.VideoOpenFailed = false;
  FOpen = false;
}

// True for the PQ and HLG curves.
bool IsHDRTransfer(int32_t Trc) { return Trc == AVCOL_TRC_SMPTE2084 || Trc == AVCOL_TRC_ARIB_STD_B67; }

// Gathers the tags a new encode can carry over. A file that cannot be opened gives the defaults,
// without an error.
TFFSourceTags ReadFFSourceTags(const String& FileName) {
  TFFSourceTags R;
  // Declared before the input that reads from it, so it is destroyed later.
  TRef<TStream> Stream;
  try {
    Stream = TRef<TStream>::Adopt(FileStreamReadFile(FileName));
  } catch (const Exception&) {
    return R;
  }
  TRef<TFFAVStream> Input = MakeRef<TFFAVStream>();
  if (!Stream || !Input->Open(Stream.Get(), FileName)) return R;
  const AVFormatContext* Ctx = Input->FormatCtx();
  // "und" says no more than no tag.
  auto Language = [](const ::AVStream* S) {
    const String L = GetMetaValue(S->metadata, u"language", String());
    return L == u"und" ? String() : L;
  };
  const ::AVStream* Video = nullptr;
  const ::AVStream* Sound = nullptr;
  const ::AVStream* Flagged = nullptr;
  for (unsigned I = 0; I < Ctx->nb_streams; ++I) {
    const ::AVStream* S = Ctx->streams[I];
    // Cover art is stored as a video stream too; skipping attached pictures keeps it from being
    // taken for the film. The first real video stream counts.
    if (S->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(S->disposition & AV_DISPOSITION_ATTACHED_PIC) && !Video)
      Video = S;
    if (S->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (!Sound) Sound = S;
    // The first sound track flagged as default wins over an earlier one without the flag; with no
    // flag at all, the first track is taken.
    if (!Flagged && (S->disposition & AV_DISPOSITION_DEFAULT)) Flagged = S;
  }
  if (Video) {
    R.VideoLanguage = Language(Video);
    R.ColorPrimaries = Video->codecpar->color_primaries;
    R.ColorTrc = Video->codecpar->color_trc;
    R.ColorSpace = Video->codecpar->color_space;
    R.Height = Video->codecpar->height;
    if (IsHDRTransfer(R.ColorTrc)) {
      // Light is looked for only with an HDR curve. The sizes are checked before the casts, so a
      // record shorter than the structure is treated as absent and not read past its end.
      size_t MSize = 0, LSize = 0;
      const uint8_t* M = FF.av_stream_get_side_data(Video, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &MSize);
      const uint8_t* L = FF.av_stream_get_side_data(Video, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &LSize);
      R.Light = LightOf(M && MSize >= sizeof(AVMasteringDisplayMetadata)
                            ? reinterpret_cast<const AVMasteringDisplayMetadata*>(M)
                            : nullptr,
                        L && LSize >= sizeof(AVContentLightMetadata) ? reinterpret_cast<const AVContentLightMetadata*>(L)
                                                                     : nullptr);
    }
  }
  // The sound track played is the one the audio decoder takes.
  if (const ::AVStream* Played = Flagged ? Flagged : Sound) R.AudioLanguage = Language(Played);
  // Closed before FirstPictureLight opens the same file again with a decoder; nothing below uses
  // the input's streams any more.
  Input->CloseFile();
  // MP4 (as FFmpeg 5.1 reads it) keeps no light in its boxes: the coded
  // stream's own messages say it.
  if (IsHDRTransfer(R.ColorTrc) && R.Light.Empty()) R.Light = FirstPictureLight(FileName);
  return R;
}
