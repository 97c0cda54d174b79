#include "media/encode/KivEncoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "base/Threads.h"
#include "base/TraceMark.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/OutputPlace.h"
#include "files/PartialFile.h"
#include "files/Log.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BitmapOps.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/AudioSource.h"
#include "media/color/FloatColorUtils.h"
#include "media/ffmpeg/FFMpegAudioSource.h"
#include "media/ffmpeg/FFMpegEncoder.h"
#include "media/ffmpeg/FrameConversion.h"
#include "media/encode/PartialOutputGuard.h"
#include "media/soundtrack/KivAudioParser.h"
#include "media/soundtrack/KivAudioSource.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/model/MediaQueries.h"

namespace {

void LogLine(const String& S) {
  if (Log) Log->Str(S);
}

// Why with the partial file's names (the one it was made as, the one it
// has) given as Output: the user knows the output, not the partial file.
String OutputNamed(String Why, std::initializer_list<String> Partials, const String& Output) {
  for (const String& Name : Partials)
    for (size_t At = 0; !Name.empty() && (At = Why.find(Name, At)) != String::npos; At += Output.size())
      Why.replace(At, Name.size(), Output);
  return Why;
}

// The one file every video object of the project's slides plays (a
// converted clip's project); empty when there are none or several.
String SoleVideoFile(TIniFile* Ini) {
  String Sole;
  bool Several = false;
  for (int32_t N = 1; Ini && !Several; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide) break;
    WalkIniObjects(Slide, false, [&](TIniObject* O) {
      if (!IsIniObjectType(O, u"Video")) return false;
      const String FN = TIniList::GetString(O, u"FileName", String());
      if (Sole.empty()) Sole = FN;
      Several = FN.empty() || FN != Sole;
      return Several;
    });
  }
  return Several ? String() : Sole;
}

const char16_t* TransferName(int32_t Trc) { return Trc == 16 ? u"PQ" : u"HLG"; }

}  // namespace

String KivVideoOptionString(const TKivEncodeParams& P) {
  if (P.Lossless) return u"-crf 0 " + P.VideoCmdLine;
  if (!P.QualityMode) return P.VideoCmdLine;
  const String Quality = FloatToStr(P.VideoBitRate * 0.1, 1);
  String S = u" " + P.QualityPrefix;
  static const String Mark = u"%quality%";
  if (S.find(Mark) == String::npos) {
    S += u" " + Quality;
  } else {
    for (size_t At = S.find(Mark); At != String::npos; At = S.find(Mark, At + Quality.size()))
      S.replace(At, Mark.size(), Quality);
  }
  return S + u" " + P.VideoCmdLine;
}

void CopyPlanesToPicture(const TPlanarPicture& Slot, const TFFPicture& Frame, bool Rotate) {
  const bool NV12 = Frame.PixelFormat == ffPixNV12;
  const int32_t FW = Frame.Width, FH = Frame.Height;
  const int32_t CFW = (FW + 1) / 2, CFH = (FH + 1) / 2;
  if (Rotate) {
    // A quarter turn counter-clockwise.
    TurnPlane(Slot.Plane[0], Slot.Stride[0], Slot.Width, Slot.Height, Frame.Data[0], Frame.Linesize[0], FW, FH, 270);
    if (!NV12) {
      for (int I = 1; I <= 2; ++I)
        TurnPlane(Slot.Plane[I], Slot.Stride[I], Slot.ChromaWidth(), Slot.ChromaHeight(), Frame.Data[I],
                  Frame.Linesize[I], CFW, CFH, 270);
      return;
    }
    const int32_t SW = Slot.ChromaWidth();
    for (int32_t Y = 0; Y < std::min(SW, CFH); ++Y) {
      uint8_t* D = Frame.Data[1] + ptrdiff_t(Y) * Frame.Linesize[1];
      for (int32_t X = 0; X < std::min(Slot.ChromaHeight(), CFW); ++X) {
        D[2 * X] = Slot.Plane[1][ptrdiff_t(X) * Slot.Stride[1] + (SW - 1 - Y)];
        D[2 * X + 1] = Slot.Plane[2][ptrdiff_t(X) * Slot.Stride[2] + (SW - 1 - Y)];
      }
    }
    return;
  }
  const int32_t W = std::min(Slot.Width, FW), H = std::min(Slot.Height, FH);
  for (int32_t Y = 0; Y < H; ++Y)
    std::memcpy(Frame.Data[0] + ptrdiff_t(Y) * Frame.Linesize[0], Slot.Plane[0] + ptrdiff_t(Y) * Slot.Stride[0],
                size_t(W));
  const int32_t CW = std::min(Slot.ChromaWidth(), CFW), CH = std::min(Slot.ChromaHeight(), CFH);
  for (int32_t Y = 0; Y < CH; ++Y) {
    const uint8_t* Cb = Slot.Plane[1] + ptrdiff_t(Y) * Slot.Stride[1];
    const uint8_t* Cr = Slot.Plane[2] + ptrdiff_t(Y) * Slot.Stride[2];
    if (NV12) {
      uint8_t* D = Frame.Data[1] + ptrdiff_t(Y) * Frame.Linesize[1];
      for (int32_t X = 0; X < CW; ++X) {
        D[2 * X] = Cb[X];
        D[2 * X + 1] = Cr[X];
      }
    } else {
      std::memcpy(Frame.Data[1] + ptrdiff_t(Y) * Frame.Linesize[1], Cb, size_t(CW));
      std::memcpy(Frame.Data[2] + ptrdiff_t(Y) * Frame.Linesize[2], Cr, size_t(CW));
    }
  }
}

namespace {

// FFmpeg's numbers of the matrix tags read as BT.601 (unspecified: by the
// picture's height).
constexpr int32_t ffSpaceUnspecified = 2, ffSpaceFCC = 4, ffSpaceBT470BG = 5, ffSpaceSMPTE170M = 6;

bool CodecCarriesColourTags(const String& Codec) {
  return !(Codec == u"mpeg4" || Codec == u"libxvid" || Codec == u"msmpeg4" || Codec == u"msmpeg4v2" ||
           Codec == u"h263" || Codec == u"h263p");
}

}  // namespace

bool OutputReadAsBT601(const String& Codec, int32_t CodedHeight) {
  return !CodecCarriesColourTags(Codec) && CodedHeight < 720;
}

TVideoMatrix KeptSourceMatrix(const String& Codec, const TFFSourceTags& Tags) {
  if (!CodecCarriesColourTags(Codec) || Tags.Height <= 0) return vm_BT709;
  // RGB pictures and rarer matrices are coded by the output programs.
  const bool Read601 = Tags.ColorSpace == ffSpaceUnspecified || Tags.ColorSpace == ffSpaceFCC ||
                       Tags.ColorSpace == ffSpaceBT470BG || Tags.ColorSpace == ffSpaceSMPTE170M;
  return Read601 && VideoMatrixOf(Tags.ColorSpace, Tags.Height) == vm_BT601 ? vm_BT601 : vm_BT709;
}

void ConvertYCbCrMatrix(TSysBitmap* Bitmap, TYUVColorSpace From, TYUVColorSpace To) {
  const TYUVPixelConverter* F = GetYUVConverter(From);
  const TYUVPixelConverter* T = GetYUVConverter(To);
  for (int32_t Y = 0; Y < Bitmap->Height; ++Y) {
    TFColor* P = Bitmap->Pixels24(Y);
    for (int32_t X = 0; X < Bitmap->Width; ++X) {
      // Bytes in memory: Cr (blue), Cb (green), Y (red).
      const TFColor C = T->Encode(F->Decode(FColorToFloatColorYUV(TFColor{P[X].R, P[X].G, P[X].B}))).ToFColorYUV();
      P[X] = TFColor{C.R, C.G, C.B};
    }
  }
}

TSysBitmap* PlanesToRGBBitmap(const TPlanarPicture& Picture, TYUVColorSpace Matrix) {
  TSysBitmap* Out = AllocSysBitmap(Picture.Width, Picture.Height, PF_BGR8);
  if (!Out) return nullptr;
  for (int32_t Y = 0; Y < Picture.Height; ++Y) {
    const uint8_t* L = Picture.Plane[0] + ptrdiff_t(Y) * Picture.Stride[0];
    const uint8_t* Cb = Picture.Plane[1] + ptrdiff_t(Y / 2) * Picture.Stride[1];
    const uint8_t* Cr = Picture.Plane[2] + ptrdiff_t(Y / 2) * Picture.Stride[2];
    TFColor* D = Out->Pixels24(Y);
    // Y, Cb, Cr into the bytes the line decode reads.
    for (int32_t X = 0; X < Picture.Width; ++X) {
      uint8_t* B = D[X].Bytes();
      B[0] = L[X];
      B[1] = Cb[X / 2];
      B[2] = Cr[X / 2];
    }
    DecodeYUVLine(std::span(D, size_t(Picture.Width)), Matrix, false);
  }
  return Out;
}

// "<output>.partial", shortened when that name would be too long.
String PartialOutputName(const String& Output) { return PartialFileName(Output); }

int32_t ShowFrameCount(int32_t DurationMs, double FrameRate) {
  if (DurationMs <= 0 || !(FrameRate > 0)) return 0;
  return int32_t(std::floor((DurationMs + 0.5) * FrameRate * 0.001 + 1e-9));
}

uint32_t TKivEncoder::Now() const { return Clock ? Clock() : TimeGetTime(); }

void TKivEncoder::SetProducer(TFrameProducer* Producer) {
  TRefObject::Free(std::exchange(FProducer, Producer));
}

bool TKivEncoder::OpenProducer(const TKivEncodeParams& P) {
  if (!FProducer) {
    if (!AllocFrameProducer) return Refuse(u"no frame producer is installed");
    FProducer = AllocFrameProducer();
    if (!P.FrameServer)
      FProducer->OnStabProgress = [this](double Progress, double Total, TSysBitmap* Bitmap) {
        OnStabProgress(Progress, Total, Bitmap);
      };
  }
  TFrameProducerParams R;
  R.ProjectFile = P.ProjectFile;
  R.FrameSize = P.FrameSize;
  R.PreviewSeconds = P.PreviewSeconds;
  R.Interlaced = P.Interlaced;
  R.FrameRate = FFrameRate;
  R.MotionBlur = P.MotionBlur;
  R.SwapFields = P.SwapFields;
  R.CorrectRGB = P.CorrectRGB;
  R.FillFrame = P.FillFrame;
  R.FrameServer = P.FrameServer;
  // The matrix is chosen once the project is open, before any frame is
  // made: a converted clip whose pictures are coded BT.601 keeps them so.
  R.OutputMatrix = [this, Codec = P.VideoCodec](TIniFile* Project) {
    ReadSource(Project);
    if (!FUntagged601 && !FSourceFile.empty()) FOutputMatrix = KeptSourceMatrix(Codec, FSourceTags);
    return FOutputMatrix;
  };
  // A project that cannot be opened would otherwise give an empty file that
  // looks finished.
  if (!FProducer->Open(R)) {
    const String Reason = FProducer->GetOpenError();
    return Refuse(Reason.empty() ? u"cannot open the project " + P.ProjectFile : Reason);
  }
  return true;
}

void TKivEncoder::ReadSource(TIniFile* Project) {
  if (FSourceRead) return;
  FSourceRead = true;
  FSourceFile = SoleVideoFile(Project);
  if (!FSourceFile.empty()) FSourceTags = ReadFFSourceTags(FSourceFile);
}

bool TKivEncoder::OpenOutput(const TKivEncodeParams& P) {
  // A partial file of its own, locked while it is written: another encode
  // of the same output (another user, another data folder) keeps its own,
  // and only a file whose encode has ended is taken over.
  FOutputFile = P.OutputFile;
  FPartialFile.clear();
  FReplaces = false;
  // A folder at the output's name is said now, not when the whole encode
  // is done and cannot take its place. A file there is the one this encode
  // was told to write over: it, and only it, is replaced at the end.
  if (struct stat St; lstat(StringToSysPath(P.OutputFile).c_str(), &St) == 0) {
    if (S_ISDIR(St.st_mode)) return Refuse(u"cannot create " + P.OutputFile + u": " + SysErrorText(EISDIR));
    FReplaces = S_ISREG(St.st_mode) && !P.NoReplace;
    FReplacedDev = St.st_dev;
    FReplacedIno = St.st_ino;
  }
  try {
    FOutputStream = CreatePartialFile(P.OutputFile, FPartialFile);
  } catch (const EFileOpenError& E) {
    // Said of the file the user named; the partial file sits beside it.
    const int Err = E.SysError();
    FPartialFile.clear();
    return Refuse(u"cannot create " + P.OutputFile + u": " + (Err ? SysErrorText(Err) : E.Message()));
  } catch (const Exception& E) {
    FPartialFile.clear();
    return Refuse(u"cannot create " + P.OutputFile + u": " + E.Message());
  }
  SetTerminationPartial(FPartialFile);
  TIniFile* Ini = FProducer->GetIni();
  const bool HasAudio = Ini && (IsNotMuteMusicInProject(Ini) || IsNotMuteVideoInProject(Ini));
  // Music that is not there is said even when nothing else sounds (the
  // soundtrack is then never built, where it would be met).
  if (Ini && !HasAudio) NoticeLostMusicFiles(Ini);
  const String Options = KivVideoOptionString(P);
  // A show whose sounds give no track after all (an audio or video object
  // without a duration adds nothing) is encoded without sound, as it plays.
  TRefObject::Free(
      std::exchange(FAudioSource, HasAudio ? GetKivAudioSource(Ini, 44100, FProducer->GetEffectManager()) : nullptr));
  if (!FAudioSource) {
    FEncoder->OnGetAudio = nullptr;
    if (!FEncoder->CreateFile(FOutputStream, P.OutputFile, Options, String(), osVideo, true))
      return Refuse(FEncoder->CreateError());
    return true;
  }
  TAudioFormat Format = FAudioSource->GetFormat();
  Format.SampleRate = P.SampleRate;
  if (!SetAudioFormat(Format)) return Refuse(u"the soundtrack's audio format cannot be encoded");
  FEncoder->AudioSourceFormat.SampleRate = P.SampleRate;
  FEncoder->AudioSourceFormat.ChannelMask = AudioChannelLayout2AvChannelLayout(Format.ChannelLayout);
  FEncoder->AudioSourceFormat.SampleFormat = AudioSampleType2AvSampleFormat(Format.SampleType);
  FEncoder->OnGetAudio = [this](TFFEncoder*, uint8_t* Buffer, int32_t Size) { return Callback_GetAudio(Buffer, Size); };
  if (!FEncoder->CreateFile(FOutputStream, P.OutputFile, Options, String(), osVideoAndAudio, true))
    return Refuse(FEncoder->CreateError());
  return true;
}

bool TKivEncoder::Refuse(const String& Reason) {
  Lock();
  FError = Reason;
  Unlock();
  LogLine(u"TKivEncoder: " + Reason);
  return false;
}

bool TKivEncoder::Encode(const TKivEncodeParams& P) {
  Lock();
  FError.clear();
  Unlock();
  if (P.FrameRateNum <= 0 || P.FrameRateDen <= 0)
    return Refuse(u"the frame rate " + IntToStr(P.FrameRateNum) + u"/" + IntToStr(P.FrameRateDen) + u" is not valid");
  FFrameServer = P.FrameServer;
  FNV12 = P.VideoCodec == u"h264_nvenc" || P.VideoCodec == u"h264_qsv" || P.VideoCodec == u"h264_amf";
  FFrameSize = P.FrameSize;
  FRotate = P.FrameSize.cx < P.FrameSize.cy;
  FFrameRate = double(P.FrameRateNum) / P.FrameRateDen;
  FUntagged601 = OutputReadAsBT601(P.VideoCodec, FRotate ? P.FrameSize.cx : P.FrameSize.cy);
  FOutputMatrix = FUntagged601 ? vm_BT601 : vm_BT709;
  FSourceRead = false;
  FSourceFile.clear();
  FSourceTags = TFFSourceTags();
  auto StopProducer = [this] {
    if (FProducer) FProducer->Abort();
  };
  if (!OpenProducer(P)) {
    StopProducer();
    return false;
  }
  FDuration = FProducer->GetDuration();
  TraceMark("project open");
  // A show without slides or times (or with times that went below zero)
  // would give a file without a picture that looks finished.
  if (ShowFrameCount(FDuration, FFrameRate) <= 0) {
    // Which value makes it so: a show shorter than one frame at the rate
    // asked for, or the project's own times.
    const String Why = FDuration > 0 ? u"its " + IntToStr(FDuration) + u" ms are less than one frame at " +
                                           IntToStr(P.FrameRateNum) + u"/" + IntToStr(P.FrameRateDen) +
                                           u" frames per second"
                                     : TFrameProducer::ShowLengthProblem(FProducer->GetIni());
    StopProducer();
    return Refuse(P.ProjectFile + u": the project has no length" + (Why.empty() ? String() : u": " + Why));
  }

  FEncoder = new TFFEncoder;
  TFFVideoOptions& V = FEncoder->VideoOptions;
  V.Codec = P.VideoCodec;
  V.BitRate = P.QualityMode || P.VideoCodec == u"huffyuv" ? 0 : P.VideoBitRate * 1000;
  if (FRotate) {
    V.Width = P.FrameSize.cy;
    V.Height = P.FrameSize.cx;
    V.Rotation = 90;
    LogLine(u"FF transpone: w, h= " + IntToStr(V.Width) + u", " + IntToStr(V.Height));
  } else {
    V.Width = P.FrameSize.cx;
    V.Height = P.FrameSize.cy;
    LogLine(u"FF NO transpone: w, h= " + IntToStr(V.Width) + u", " + IntToStr(V.Height));
  }
  V.PixelFormat = FNV12 ? ffPixNV12 : ffPixYUV420P;
  V.FrameRateNum = P.FrameRateNum;
  V.FrameRateDen = P.FrameRateDen;
  LogLine(u"TKivEncoder.Encode2, Num, Den= " + IntToStr(P.FrameRateNum) + u", " + IntToStr(P.FrameRateDen));
  FEncoder->OnGetVideo = [this](const TFFPicture& Frame, int32_t Index) { return Callback_GetVideo(Frame, Index); };
  FEncoder->AudioOptions.SampleRate = P.SampleRate;
  FEncoder->AudioOptions.Codec = P.AudioCodec;
  FEncoder->AudioOptions.ChannelLayout = 3;
  FEncoder->AudioOptions.BitRate = P.AudioBitRate * 1000;
  // A converted clip keeps its source's stream languages. A BT.601 source's
  // pictures are coded with its matrix, and pass through as they are: the
  // output keeps its tags. An untagged one is read as BT.601 by its height,
  // as players read it; its output says so explicitly, so that its matrix
  // no longer hangs on the size (a larger output would be read as BT.709),
  // and leaves primaries and transfer unsaid, as they were.
  ReadSource(FProducer->GetIni());
  if (const String& Source = FSourceFile; !Source.empty()) {
    const TFFSourceTags& Tags = FSourceTags;
    V.Language = Tags.VideoLanguage;
    FEncoder->AudioOptions.Language = Tags.AudioLanguage;
    if (FOutputMatrix == vm_BT601 && !FUntagged601) {
      const bool Tagged = Tags.ColorSpace != ffSpaceUnspecified;
      V.ColorSpace = Tagged ? Tags.ColorSpace : ffSpaceSMPTE170M;
      V.ColorPrimaries = Tags.ColorPrimaries;
      V.ColorTrc = Tags.ColorTrc;
      LogLine(u"BT.601 matrix kept: " + Source +
              (Tagged ? u" is tagged so" : u" is untagged, read as BT.601 by its height") +
              u"; the output is coded and tagged BT.601");
    }
    // An HDR source's pictures pass through as it coded them (no tone
    // mapping), so the output keeps its primaries and transfer.
    if (IsHDRTransfer(Tags.ColorTrc) && !FUntagged601) {
      V.ColorPrimaries = Tags.ColorPrimaries;
      V.ColorTrc = Tags.ColorTrc;
      V.Light = Tags.Light;
      if (!Tags.Light.Empty())
        LogLine(u"HDR source: its mastering display and content light level (MaxCLL " + IntToStr(Tags.Light.MaxCLL) +
                u", MaxFALL " + IntToStr(Tags.Light.MaxFALL) + u") are kept");
      LogLine(String(u"HDR source (") + TransferName(Tags.ColorTrc) +
              u"): its pictures are not tone-mapped; the output keeps its primaries and transfer in its tags");
    }
  }
  if (!OpenOutput(P)) {
    (void)EndOutput(false);
    StopProducer();
    return false;
  }
  TraceMark("output open");

  Lock();
  FElapsed = 0;
  FStartTick = Now();
  FStopElapsed = 0;
  FStopped = false;
  FStarted = true;
  FPauseElapsed = 0;
  FProgress = FTotalProgress = FBaseProgress = 0;
  FFinished = false;
  FFileClosed = false;
  FFailed = false;
  FError.clear();
  Unlock();
  if (!P.FrameServer && !StartActivity(MakeMethod<&TKivEncoder::Loop>(this), false)) {
    (void)EndOutput(false);
    StopProducer();
    return Refuse(u"the encoding thread cannot be started");
  }
  return true;
}

void TKivEncoder::Loop() {
  for (;;) {
    Lock();
    const bool End = GetAborted() || FFinished;
    Unlock();
    if (End) break;
    const bool Stepped = FEncoder->Encode();
    if (!FEncoder->WriteError().empty()) {
      // The output lost bytes (disk full, file-size limit): nothing later
      // can make it whole.
      Lock();
      SetFailed(u"the output could not be written: " +
                OutputNamed(FEncoder->WriteError(), {FOutputStream ? FOutputStream->GetFileName() : String(), FPartialFile},
                            FOutputFile));
      Unlock();
      break;
    }
    if (!Stepped) {
      // A step that fails would fail again: the encode ends, reported failed.
      Lock();
      if (!FFinished && !GetAborted()) SetFailed(u"an encoding step failed");
      const bool Done = FFinished;
      Unlock();
      if (!Done) break;
    }
  }
  Lock();
  const bool Complete = FFinished && !FFailed;
  Unlock();
  (void)EndOutput(Complete);
  if (FProducer && !FFinished) FProducer->Abort();
  Lock();
  FFileClosed = true;
  Unlock();
  TraceMark("output closed");
  if (OnFileClosed) OnFileClosed();
}

void TKivEncoder::SetFailed(const String& Reason) {
  if (!FFailed || FError.empty()) FError = Reason;
  FFailed = true;
  LogLine(u"TKivEncoder: " + Reason);
}

bool TKivEncoder::EndOutput(bool Complete) {
  if (FEncoder) FEncoder->CloseFile(Complete);
  // The partial file stays open, and locked, until it is renamed or
  // removed: while it has its name, it is this encode's.
  TRef<TFileStream> Held = TRef<TFileStream>::Adopt(std::exchange(FOutputStream, nullptr));
  if (FPartialFile.empty()) return !Complete;
  ClearTerminationPartial(FPartialFile);
  const std::string Partial = StringToSysPath(std::exchange(FPartialFile, String()));
  if (Complete && FEncoder && !FEncoder->WriteError().empty()) {
    // The user knows the output, not the partial file it is written as.
    const String Why = OutputNamed(FEncoder->WriteError(), {Held ? Held->GetFileName() : String(), SysPathToString(Partial)},
                                   FOutputFile);
    Lock();
    SetFailed(u"the output could not be written: " + Why);
    Unlock();
    Complete = false;
  }
  if (Complete) {
    // Only the file this encode was told to write over is replaced; one put
    // at the name meanwhile (another data folder's encode, another clip of
    // the same name) stays, and this output takes the next free name.
    struct stat St;
    const bool Replace = FReplaces && lstat(StringToSysPath(FOutputFile).c_str(), &St) == 0 &&
                         S_ISREG(St.st_mode) && St.st_dev == FReplacedDev && St.st_ino == FReplacedIno;
    String Placed;
    int Err = 0;
    if (PlaceOutputFile(Partial, FOutputFile, Replace, Placed, Err)) {
      if (Placed != FOutputFile) {
        LogLine(u"TKivEncoder: " + FOutputFile + u" was made meanwhile; written as " + Placed);
        Lock();
        FOutputFile = Placed;
        Unlock();
      }
      return true;
    }
    Lock();
    SetFailed(u"the output could not be renamed to " + FOutputFile + u": " + SysErrorText(Err));
    Unlock();
  }
  (void)unlink(Partial.c_str());
  return false;
}

String TKivEncoder::GetOutputFile() { return Locked(FOutputFile); }

void TKivEncoder::UpdateElapsed() {
  if (!FStarted)
    FElapsed = 0;
  else if (FStopped)
    FElapsed = FStopElapsed;
  else if (FPaused)
    FElapsed = FPauseElapsed;
  else
    FElapsed = Now() - FStartTick;
}

bool TKivEncoder::WaitWhilePaused() {
  Lock();
  while (FPaused && !GetAborted()) Await();
  FStabilizing = false;
  const bool Running = !GetAborted();
  Unlock();
  return Running;
}

void TKivEncoder::KeepPreview(TSysBitmap* Bitmap) {
  if (FPreview) ReleaseBuffer(FPreview);
  FPreview = Bitmap;
}

bool TKivEncoder::Callback_GetVideo(const TFFPicture& Frame, int32_t Index) {
  const bool Running = WaitWhilePaused();
  const double Frames = FDuration * FFrameRate * 0.001;
  if (Running && Index < ShowFrameCount(FDuration, FFrameRate)) {
    Lock();
    UpdateElapsed();
    const double P = Index / Frames;
    FProgress = P * 99.9;
    FTotalProgress = ((1 - FBaseProgress) * P + FBaseProgress) * 99.9;
    Unlock();
    FReader.Owner = this;
    FReader.Frame = &Frame;
    if (Index == 0) TraceMark("first frame asked");
    const bool Got = FProducer->GetFromPool(Index, FReader);
    if (Index == 0) TraceMark("first frame produced");
    if (Got && !GetAborted()) return true;
    Lock();
    const bool Failed = !GetAborted();
    if (Failed) {
      // The producer gave up on this frame: end the encode instead of
      // waiting for a picture that will not come.
      SetFailed(u"frame " + IntToStr(Index) + u" was not produced");
      Abort();
    }
    Unlock();
    return Got;
  }
  Lock();
  if (!GetAborted()) {
    UpdateElapsed();
    FStopElapsed = FElapsed;
    FStopped = true;
    FProgress = FTotalProgress = 100;
    FFinished = true;
  }
  Unlock();
  // No picture for this step: the muxer ends the pictures here.
  return false;
}

void TKivEncoder::TPictureReader::ReadSlot(const TPlanarPicture& Slot) {
  CopyPlanesToPicture(Slot, *Frame, Owner->FRotate);
  MakePreview(Slot);
}

bool TKivEncoder::TPictureReader::BorrowSlot(TRenderPool& Pool, int32_t Number, const TPlanarPicture& Slot) {
  TFFLoan* Loan = Frame->Loan;
  if (!Loan || Owner->FRotate || Frame->PixelFormat != ffPixYUV420P || Slot.Width != Frame->Width ||
      Slot.Height != Frame->Height)
    return false;
  // The preview first: the encoder may hand the slot back as soon as it has
  // the loan.
  MakePreview(Slot);
  for (int I = 0; I < 3; ++I) {
    Loan->Data[I] = Slot.Plane[I];
    Loan->Linesize[I] = Slot.Stride[I];
  }
  // The slot's planes lie one after the other.
  Loan->Block = Slot.Plane[0];
  Loan->Bytes = size_t(TRenderPool::SlotBytes(TSize{Slot.Width, Slot.Height}));
  // The pool lives while the slot is out (a reference of the loan's own,
  // taken by hand: a capture of two words keeps the callback from
  // allocating).
  TRefObject::AddRef(&Pool);
  Loan->Return = [Held = &Pool, Number] {
    Held->ReturnSlot(Number);
    TRefObject::Free(Held);
  };
  return true;
}

void TKivEncoder::TPictureReader::MakePreview(const TPlanarPicture& Slot) {
  Owner->Lock();
  const bool Wanted = !Owner->FPreviewWaiting;
  Owner->Unlock();
  if (!Wanted) return;
  // The preview, made here rather than on the main thread when the window
  // takes it (the window's pulse stays light): only once the last one has
  // been taken, so an encode nobody watches converts one picture.
  TSysBitmap* RGB = PlanesToRGBBitmap(Slot, Owner->FOutputMatrix == vm_BT601 ? bt_601 : bt_709);
  if (!RGB) return;
  Owner->Lock();
  Owner->KeepPreview(RGB);
  Owner->FPreviewWaiting = true;
  Owner->Unlock();
}

int32_t TKivEncoder::Callback_GetAudio(uint8_t* Buffer, int32_t Size) {
  if (!WaitWhilePaused()) return -1;
  if (!FAudioSource) return 0;
  const bool First = !FAudioAsked;
  if (First) TraceMark("first sound asked");
  FAudioAsked = true;
  const int32_t Got = FAudioSource->GetData(Buffer, Size);
  if (First) TraceMark("first sound produced");
  return Got;
}

void TKivEncoder::OnStabProgress(double Progress, double Total, TSysBitmap* Bitmap) {
  Lock();
  while (FPaused && !GetAborted()) Await();
  FStabilizing = true;
  FProgress = Progress * 99.9;
  FBaseProgress = Total;
  FTotalProgress = Total * 99.9;
  UpdateElapsed();
  TSysBitmap* Copy = Bitmap ? GetBuffer(TSize{Bitmap->Width, Bitmap->Height}) : nullptr;
  Unlock();
  if (!Copy) return;
  Copy->Assign(Bitmap);
  Lock();
  KeepPreview(Copy);
  Unlock();
}

TImage* TKivEncoder::GetPreview() {
  Lock();
  TSysBitmap* RGB = std::exchange(FPreview, nullptr);
  // Taken (or none): the encoder thread makes the next one.
  FPreviewWaiting = false;
  Unlock();
  if (!RGB) return nullptr;
  return ALLOCIMAGEFROMBITMAP(RGB, true, u"EncoderPreview");
}

TSysBitmap* TKivEncoder::GetBuffer(const TSize& Size) {
  for (size_t I = FSpare.size(); I-- > 0;) {
    TSysBitmap* B = FSpare[I];
    if (B->Width == Size.cx && B->Height == Size.cy) {
      FSpare.erase(FSpare.begin() + ptrdiff_t(I));
      return B;
    }
  }
  return AllocSysBitmap(Size, PF_BGR8);
}

void TKivEncoder::ReleaseBuffer(TSysBitmap* Bitmap) { FSpare.push_back(Bitmap); }

bool TKivEncoder::SetAudioFormat(const TAudioFormat& Format) {
  if (!FAudioSource) return false;
  // The converter takes one reference over; ours stays for a failure.
  TAudioSource* Converted = ConvertAudioSource(TRef<TAudioSource>::Share(FAudioSource).Detach(), Format);
  if (!Converted) return false;
  TRefObject::Free(std::exchange(FAudioSource, Converted));
  return true;
}

double TKivEncoder::GetProgress() { return Locked(FProgress); }

double TKivEncoder::GetTotalProgress() { return Locked(FTotalProgress); }

int32_t TKivEncoder::GetElapsedTime() {
  Lock();
  UpdateElapsed();
  const int32_t R = int32_t(FElapsed);
  Unlock();
  return R;
}

bool TKivEncoder::GetPaused() { return Locked(FPaused); }

bool TKivEncoder::GetFinished() { return Locked(FFinished); }

bool TKivEncoder::GetFileClosed() { return Locked(FFileClosed); }

String TKivEncoder::GetError() {
  Lock();
  String R = FError;
  if (R.empty() && FProducer && FProducer->GetFailed()) R = u"the frames could not be produced";
  Unlock();
  return R;
}

bool TKivEncoder::GetFailed() {
  Lock();
  const bool R = FFailed || (FProducer && FProducer->GetFailed());
  Unlock();
  return R;
}

bool TKivEncoder::IsStabilizing() { return Locked(FStabilizing); }

int32_t TKivEncoder::GetDuration() { return Locked(FDuration); }

void TKivEncoder::SetPaused(bool Value) {
  Lock();
  if (Value != FPaused) {
    if (Value) {
      UpdateElapsed();
      FPauseElapsed = FElapsed;
    } else {
      FStartTick = Now() - FPauseElapsed;
    }
    FPaused = Value;
  }
  Unlock();
}

void TKivEncoder::Stop() {
  Lock();
  if (!FStopped) {
    UpdateElapsed();
    FStopElapsed = FElapsed;
    FStopped = true;
  }
  if (FProducer) FProducer->Abort();
  Abort();
  Unlock();
}

void TKivEncoder::CloseProducer() {
  Lock();
  TFrameProducer* P = std::exchange(FProducer, nullptr);
  Unlock();
  if (!P) return;
  P->Abort();
  P->WaitCloseActivity();
  if (P->GetFailed()) {
    Lock();
    FFailed = true;
    Unlock();
  }
  P->Close();
  P->Free();
}

void TKivEncoder::Dispose() {
  CloseProducer();
  TRefObject::Free(std::exchange(FAudioSource, nullptr));
  for (TSysBitmap* B : FSpare) TRefObject::Free(B);
  FSpare.clear();
  TRefObject::Free(std::exchange(FPreview, nullptr));
  TRefObject::Free(std::exchange(FEncoder, nullptr));
  TRefObject::Free(std::exchange(FOutputStream, nullptr));
  TActiveMonitor::Dispose();
}
