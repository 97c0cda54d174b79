#include "media/sources/VideoSource2.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "app/core/FileTypes.h"
#include "base/ProcessStart.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/FileCopy.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "files/TempFolders.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "ini/IniFile.h"
#include "media/ffmpeg/FFMpegVideo.h"
#include "media/ffmpeg/FFPictureRef.h"
#include "media/ffmpeg/FFmpegUtils.h"
#include "media/ffmpeg/FrameConversion.h"

namespace {

// FFmpeg's values of the formats and codecs the source names (stable across
// the supported majors).
constexpr int32_t kPixYUV420P = 0, kPixYUVJ420P = 12, kPixNV12 = 23, kPixYUV420P10LE = 62, kPixP010LE = 158;
constexpr int32_t kColorSpaceBT2020NCL = 9, kColorSpaceBT2020CL = 10;
constexpr int32_t kTrcPQ = 16, kTrcHLG = 18;
constexpr int32_t kMaxHWSlots = 10;

std::atomic<int32_t> HWSlots{0};

TOpenVideoFunc PrevOpenVideo = nullptr;
TCheckVideoFunc PrevCheckVideo = nullptr;

const char16_t* const VideoSource2Exts =
    u"avi mpg mpeg mpe mp2 mov mp4 m4v mkv divx xvid 3gp wmv flv rm ram rmvb mts m2ts m2v m2t f4v webm ts mxf";

String CodecName(int32_t Id) {
  switch (Id) {
    case 2: return u"MPEG2";
    case 12: return u"MPEG4";
    case 27: return u"H264";
    case 167: return u"VP9";
    case 173: return u"HEVC";
    default: return u"OTHER";
  }
}

bool SameText(const String& A, const String& B) { return WideUpperCase(A) == WideUpperCase(B); }

// Transform files of the run, by the video's full path.
struct TTrfNames {
  std::mutex Lock;
  std::map<String, String> Names;
  String Folder;
};

TTrfNames& TrfNames() {
  static TTrfNames* Names = new TTrfNames;  // lives for the process
  return *Names;
}

TFrameSource* OpenVideoSource2(TStream* Stream, bool OwnStream, const String& FileName, const TVideoExtParams& Ext) {
  if (!Stream) return nullptr;
  auto* Source = new TVideoSource2(Stream, OwnStream, FileName, Ext);
  if (Source->Decoder) return Source;
  Source->Free();
  // The source released an owned stream already; a predecessor gets nothing
  // to own.
  return PrevOpenVideo && !OwnStream ? PrevOpenVideo(Stream, OwnStream, FileName, Ext) : nullptr;
}

bool CheckVideoSource2(const String& FileName) {
  if (CheckExtList(FileName, VideoSource2Exts) >= 0) return true;
  return PrevCheckVideo ? PrevCheckVideo(FileName) : true;
}


// Times and rates come from the stream, so anything may reach these: a
// frame index is clamped to 0 .. INT32_MAX (0 for a time that is not a
// number), a time in microseconds to what an int64 holds.
int32_t FrameIndexAt(double TimeUs, double FramesPerUs) {
  const double F = std::trunc(TimeUs * FramesPerUs);
  if (std::isnan(F)) return 0;
  return int32_t(std::clamp(F, 0.0, double(INT32_MAX)));
}

int64_t TimeOfFrameUs(int32_t Index, double FrameTimeUs) {
  const double T = std::trunc(Index * FrameTimeUs);
  if (std::isnan(T)) return 0;
  return int64_t(std::clamp(T, -9.0e18, 9.0e18));
}

}  // namespace

// ---- Names and filters ------------------------------------------------------------------

String VideoPixelFormatName(int32_t Format) {
  switch (Format) {
    case -1: return u"None";
    case kPixYUV420P: return u"YUV420P";
    case kPixYUVJ420P: return u"YUVJ420P";
    case kPixNV12: return u"NV12";
    case kPixYUV420P10LE: return u"YUV420P10LE";
    case kPixP010LE: return u"YUVP010LE";
    default: return u"Unknown #" + IntToStr(Format);
  }
}

String Name2TrfName(const String& FileName) {
  TTrfNames& N = TrfNames();
  String Folder;
  {
    std::lock_guard<std::mutex> G(N.Lock);
    auto It = N.Names.find(FileName);
    if (It != N.Names.end()) return It->second;
    if (N.Folder.empty() || !FolderExists(N.Folder)) N.Folder = AllocTempDir(true, false);
    Folder = N.Folder;
  }
  const String Path = Folder + GUID2Str(CreateGUID()) + u".trf";
  std::lock_guard<std::mutex> G(N.Lock);
  return N.Names.emplace(FileName, Path).first->second;
}

String EscapeFilterValue(const String& Value) {
  // Option level: the option list splits at ':' and reads quotes.
  String Option;
  for (char16_t C : Value) {
    if (C == u'\\' || C == u':' || C == u'\'') Option += u'\\';
    Option += C;
  }
  // Graph level: the description splits at '[', ']', ',' and ';'.
  String Graph;
  for (char16_t C : Option) {
    if (C == u'\\' || C == u'\'' || C == u'[' || C == u']' || C == u',' || C == u';') Graph += u'\\';
    Graph += C;
  }
  return Graph;
}

String MakeFilter(const String& Path, const String& Prefix) { return Prefix + EscapeFilterValue(Path); }

String VideoFiltersFileName() { return GetBundleResourcesDir() + u"/videofilters.ini"; }

// ---- TVideoSource2 ----------------------------------------------------------------------

TVideoSource2::TVideoSource2(TStream* AStream, bool AOwnStream, const String& AFileName, const TVideoExtParams& Ext)
    : FileName(AFileName),
      Stream(AStream),
      OwnStream(AOwnStream),
      Stabilize(Ext.Stabilize),
      Filter(Ext.Filter),
      Denoise(Ext.Denoise),
      StabilizeStrength(Ext.StabilizeStrength),
      DenoiseStrength(Ext.DenoiseStrength),
      Zoom(Ext.Zoom),
      UseThreads(Ext.UseThreads),
      SkipFirstDecode(Ext.SkipFirstDecode),
      OnePicture(Ext.OnePicture) {
  StreamStart = Stream ? Stream->GetPosition() : 0;
  if (Ext.UseHWDecoder && !Stabilize && !Denoise && Filter.empty()) {
    if (HWSlots.fetch_add(1) + 1 <= kMaxHWSlots)
      HWDecoding = true;
    else
      HWSlots.fetch_sub(1);
  }
  for (;;) {
    if (Stream && OpenInt()) break;
    TRefObject::Free(std::exchange(Decoder, nullptr));
    if (HWDecoding && Stream) {
      ReleaseSlot();
      Stream->SetPosition(StreamStart);
      continue;
    }
    if (OwnStream) TRefObject::Free(Stream);
    Stream = nullptr;
    break;
  }
}

void TVideoSource2::ReleaseSlot() {
  if (HWDecoding) HWSlots.fetch_sub(1);
  HWDecoding = false;
}

void TVideoSource2::Dispose() {
  TRefObject::Free(std::exchange(FilterIni, nullptr));
  TRefObject::Free(std::exchange(FYUVConverter, nullptr));
  TRefObject::Free(std::exchange(FRGBConverter, nullptr));
  TRefObject::Free(std::exchange(FBGRAConverter, nullptr));
  TRefObject::Free(std::exchange(Decoder, nullptr));
  if (OwnStream) TRefObject::Free(Stream);
  Stream = nullptr;
  ReleaseSlot();
  if (!FTempTrf.empty()) {
    // The private copy and its folder go with the source.
    ReleaseTempDir(ExtractFilePath(FTempTrf, false));
  }
  TFrameSource::Dispose();
}

String TVideoSource2::BuildFilterText() {
  if (!Filter.empty()) return Filter;
  if (!Denoise && !Stabilize) return String();
  // The filter settings are read by the first open that filters (a plain
  // open, a preview's for one, reads no file).
  if (!FilterIni) {
    FilterIni = new TIniFile();
    if (FileExists(VideoFiltersFileName()) && !FilterIni->LoadFromFile(VideoFiltersFileName())) FilterIni->Clear();
  }
  const String DenoiseText = FilterIni->ReadString(u"Main", DenoiseStrength == 1 ? u"DenoiseStrong" : u"DenoiseMedium", u"");
  const String Plain = Denoise ? DenoiseText : String();
  if (!Stabilize) return Plain;
  String Trf;
  try {
    Trf = Name2TrfName(FileName);
  } catch (const Exception&) {
    return Plain;  // no temporary folder: the clip plays unstabilised
  }
  if (!FileExists(Trf)) return Plain;
  // The filter reads a private copy: the first pass may run again meanwhile.
  String Input = Trf;
  if (FTempTrf.empty()) {
    try {
      const String Copy = AllocTempDir(true, false) + ExtractFileName(Trf);
      if (CopyFile(Trf, Copy, true, true, true) == fcr_Ok)
        FTempTrf = Copy;
      else
        ReleaseTempDir(ExtractFilePath(Copy, false));
    } catch (const Exception&) {
    }
  }
  if (!FTempTrf.empty()) Input = FTempTrf;
  const char16_t* Key = StabilizeStrength == 1   ? u"StabilizationStrong"
                        : StabilizeStrength == 2 ? u"StabilizationTripod"
                                                 : u"StabilizationMedium";
  String Text = MakeFilter(Input, FilterIni->ReadString(u"Main", Key, u"") + u":zoom=" + IntToStr(Zoom) + u":input=");
  if (Denoise) Text += u", " + DenoiseText;
  return Text;
}

bool TVideoSource2::OpenInt() {
  Decoder = new TFFMpegVideo();
  Decoder->FilterGraphText = BuildFilterText();
  if (!Decoder->Open(Stream, FileName)) return false;
  if ((!Decoder->IsVideoCodecNeedHW() || SameText(ExtractFileExt(FileName), u".mts")) && HWDecoding) ReleaseSlot();
  Decoder->UseHardware = HWDecoding;
  if (Decoder->IsVideoCodecSupportsThreading() && UseThreads) {
    // One decoding thread per core the process may use (frame threads keep
    // them all busy).
    Decoder->Threads = GetCoresCount();
    Decoder->OnePicture = OnePicture;
  } else {
    Decoder->Threads = 1;
  }
  CurFrame = -1;
  // Without the first decode the open stands on no frame (CurFrame -1): the
  // first DecodeFrame seeks.
  bool Ok = SkipFirstDecode && Decoder->PrepareDecoding();
  if (!SkipFirstDecode && Decoder->DecodeFrame(-2147483647) && Decoder->OutputFrame()) {
    Ok = true;
    FirstFrameDecoded = true;
    Params.Interlaced = Decoder->FrameInfo.Interlaced;
    Params.TopFieldFirst = Decoder->FrameInfo.TopFieldFirst;
    CurFrame = 0;
  }
  const TVideoStreamInfo& V = Decoder->VideoInfo;
  Params.Rotation = V.Rotation;
  Params.HasAlpha = V.HasAlpha;
  // A BT.2020 picture of standard range is brought to BT.709; an HDR one
  // (PQ or HLG) passes through as coded: its output keeps the source's
  // primaries and transfer in its tags.
  const bool HDR = V.ColorTrc == kTrcPQ || V.ColorTrc == kTrcHLG;
  Params.ColorSpace = !HDR && (V.ColorSpace == kColorSpaceBT2020NCL || V.ColorSpace == kColorSpaceBT2020CL)
                          ? vcs_BT2020
                          : DefVideoColorSpace;
  Params.Coding = PlaneCodingOf(V.PixelFormat, V.ColorSpace, V.ColorRange, V.Height);
  Params.PixelAspect = V.PixelAspect > 0 ? V.PixelAspect : 1.0;
  Params.Is10Bit = V.PixelFormat == kPixYUV420P10LE || V.PixelFormat == kPixP010LE;
  Params.Size = {V.Width, V.Height};
  switch (GetAspectRatioOfVideo(V.DisplayAspect)) {
    case ar169: Params.Aspect = tva_169; break;
    case ar43: Params.Aspect = tva_43; break;
    default: Params.Aspect = tva_none; break;
  }
  // A rate is a positive fraction; any other leaves the frame times unknown.
  if (V.FrameRate.Num > 0 && V.FrameRate.Den > 0) {
    Params.FPS = double(V.FrameRate.Num) / V.FrameRate.Den;
    FrameTimeUs = double(V.FrameRate.Den) * 1000000 / V.FrameRate.Num;
    FramesPerUs = 1 / FrameTimeUs;
  } else {
    Params.FPS = 0;
  }
  Params.FPSNum = V.FrameRate.Num;
  Params.FPSDen = V.FrameRate.Den;
  Params.FrameCount = int32_t(std::clamp<int64_t>(Decoder->FrameCount, 0, INT32_MAX));
  Params.EndsEarly = Decoder->DataEndUs >= 0;
  Params.Codec = CodecName(V.CodecID);
  Params.LoopTime = 0;
  FrameDuration = 0;
  return Ok;
}

bool TVideoSource2::DecodeFrame(int32_t Index) {
  if (!Decoder) return false;
  if (Index < 0) Index = 0;
  if (LastFrame > 0 && Index > LastFrame) Index = LastFrame;
  const int32_t Ahead = FrameIndexAt(100000, FramesPerUs);
  bool Ok = true;
  bool Stepped = false;
  if (CurFrame >= 0 && CurFrame <= Index && Index - CurFrame <= Ahead) {
    Stepped = true;
    while (Ok && Index > CurFrame) {
      ++CurFrame;
      Ok = Decoder->DecodeFrame(0);
      if (!Ok) CurFrame = -1;
    }
  }
  // Stepping off the end of the file finds the end like a seek does, so the
  // last frame is served in place of frames beyond it.
  if (!Stepped || (!Ok && (Decoder->EndOfStream || Decoder->GetEndOfFile()))) {
    FailCount = 0;
    const int64_t T = TimeOfFrameUs(Index, FrameTimeUs);
    Ok = Decoder->Seek(T, 0) && Decoder->OutputFrame();
    if (!Ok && !Decoder->EndOfStream) Ok = Decoder->Seek(T < INT64_MAX ? T + 1 : T, 0) && Decoder->OutputFrame();
    if (!Ok && Decoder->EndOfStream) {
      // Past the end: stand on the last frame and remember it.
      Index = FrameIndexAt(FrameTimeUs * 0.5 + double(Decoder->FrameInfo.Pts), FramesPerUs);
      Ok = Decoder->Seek(TimeOfFrameUs(Index, FrameTimeUs), 0) && Decoder->OutputFrame();
      if (Ok) LastFrame = Index;
    }
    if (Ok)
      CurFrame = FrameIndexAt(FrameTimeUs * 0.5 + double(Decoder->FrameInfo.Pts), FramesPerUs);
    else
      CurFrame = -1;
  }
  if (!Ok && !Decoder->GetEndOfFile() && FirstFrameDecoded && HWDecoding && ++FailCount > 5) {
    // Hardware decoding keeps failing: go on in software for good.
    TRefObject::Free(std::exchange(Decoder, nullptr));
    ReleaseSlot();
    FirstFrameDecoded = false;
    Stream->SetPosition(StreamStart);
    if (OpenInt()) return DecodeFrame(Index);
    return false;
  }
  return Ok;
}

void TVideoSource2::ReadFrameInfo(TFrameInfo& Info) {
  Info.Index = -1;
  Info.StartTime = double(Decoder->FrameInfo.Pts) / 1000;
  // The decoder knows neither the frame's end nor whether another follows:
  // the end is guessed, and the last frame is the one after which decoding
  // finds no more.
  Info.EndTime = Info.StartTime + 1000.0 / 30;
  Info.IsLast = false;
}

bool TVideoSource2::Seek(double Time, TFrameInfo& Info) {
  if (!Decoder) return false;
  if (std::isnan(Time)) return false;
  const int64_t T = int64_t(std::clamp(std::trunc(Time * 1000), -9.0e18, 9.0e18));
  if (!Decoder->SeekKeyFrameBeforeTime(T)) return false;
  const int64_t D = Decoder->FrameCount > 0 ? Decoder->Duration / Decoder->FrameCount : 0;
  int32_t N = 0;
  int64_t Prev = 0;
  bool Ok;
  for (;;) {
    if (N > 0) Prev = Decoder->FrameInfo.Pts;
    Ok = Decoder->DecodeFrame(T - D);
    ++N;
    if (!Ok || T == 0 || Decoder->EndOfStream || Decoder->FrameInfo.Pts >= T - D) break;
  }
  if (Ok && N >= 2 && !Decoder->EndOfStream && Decoder->FrameInfo.Pts > T) {
    // Overshot: stand on the frame before.
    Ok = Decoder->SeekKeyFrameBeforeTime(T);
    while (Ok && N >= 2 && !Decoder->EndOfStream) {
      Ok = Decoder->DecodeFrame(Prev);
      if (Ok) --N;
    }
  }
  if (!Ok) return false;
  ReadFrameInfo(Info);
  return true;
}

bool TVideoSource2::Decode(TFrameInfo& Info) {
  if (!Decoder || !Decoder->DecodeFrame(0)) return false;
  ReadFrameInfo(Info);
  return true;
}

bool TVideoSource2::GetFrameYUV(TYUVImage* Image) {
  if (!Decoder || !Decoder->OutputFrame()) return false;
  return DecodedFrameToYUV(Image, Decoder->OutputFrame(), Decoder->FrameInfo.PixelFormat, FYUVConverter, FBGRAConverter);
}

bool TVideoSource2::GetFrameRGB(TSysBitmap* Bitmap) {
  if (!Decoder || !Decoder->OutputFrame()) return false;
  return AVPictureToRGB(Bitmap, Decoder->OutputFrame(), Decoder->FrameInfo.PixelFormat, FRGBConverter);
}

bool TVideoSource2::HoldPicture(TDecodedPicture*& Holder) {
  const AVFrame* Frame = Decoder ? Decoder->OutputFrame() : nullptr;
  if (!Frame) return false;
  auto* Ref = dynamic_cast<TFFPictureRef*>(Holder);
  if (!Ref) {
    if (Holder) return false;  // a holder of another kind of source
    Ref = new TFFPictureRef;
    Holder = Ref;
  }
  return Ref->Hold(Frame, Decoder->FrameInfo.PixelFormat);
}

String TVideoSource2::GetFramePixelFormat() {
  return VideoPixelFormatName(Decoder ? Decoder->FrameInfo.PixelFormat : -1);
}

// ---- First pass -------------------------------------------------------------------------

bool StabilizeVideo(const String& FileName, const String& TrfName, const String& FirstPassFilter, const TSize& Size,
                    int32_t FirstFrame, int32_t LastFrame, const TStabilizeProgress& OnProgress, double StartTime) {
  TStream* Stream = FileStreamReadFile(FileName);
  if (!Stream) return false;
  TVideoExtParams Ext = DefVideoExtParams;
  Ext.Filter = MakeFilter(TrfName, FirstPassFilter);
  TRef<TFrameSource> Opened = TRef<TFrameSource>::Adopt(OpenVideoEx(Stream, true, FileName, Ext));
  auto* Source = dynamic_cast<TVideoSource2*>(Opened.Get());
  if (!Source) return false;
  int32_t Total = LastFrame + 1 - FirstFrame;
  if (Total <= 0 || Total > Source->Params.FrameCount) Total = Source->Params.FrameCount;
  int32_t Count = 0;
  bool Ok = true;
  TRef<TSysBitmap> Bitmap;
  TFFVideoFormatConvertor* Converter = nullptr;
  TFrameInfo Info;
  while (Ok && !Source->Decoder->GetEndOfFile() && Count <= Total) {
    if (Count == 0) {
      Source->DecodeFrame(-2147483647);
      if (FirstFrame > 0) Source->Seek(StartTime, Info);
      Bitmap = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Size, PF_BGR8));
    } else {
      Source->Decode(Info);
    }
    ++Count;
    if (OnProgress) {
      if (Count % 10 == 0 && Source->Decoder->OutputFrame())
        AVPictureToRGB(Bitmap.Get(), Source->Decoder->OutputFrame(), Source->Decoder->FrameInfo.PixelFormat, Converter);
      Ok = OnProgress(double(Count) / Total, Bitmap.Get());
    }
  }
  TRefObject::Free(Converter);
  return Ok;
}

void InstallFFmpegFrameSource() {
  if (OpenVideoFunc == &OpenVideoSource2) return;
  PrevOpenVideo = OpenVideoFunc;
  PrevCheckVideo = CheckVideoFunc;
  OpenVideoFunc = &OpenVideoSource2;
  CheckVideoFunc = &CheckVideoSource2;
  // The program's children (the task list, the encoder) take this
  // process's probes instead of opening the sources again.
  ChildEnvironment = &ProbeHandOverEnvironment;
}
