#include "media/ffmpeg/FFmpegInit.h"

#include <algorithm>
#include <cstdarg>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <string>

#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegLog.h"

String FFMpegDllsPath = u"system";
TLibraries DecoderLibraries = 0x1F;
TLibraries FFLibrariesWithFilters = 0x3F;
bool UseHardwareDecoder = true;
String HWVideoDecoderID;
void (*FFmpegLineOut)(const String& Line) = nullptr;

namespace {

struct TInitState {
  String LoadedPath;
  TLibraries LoadedMask = 0;
  bool LastResult = false;
} Init;

// Start-up's load running on a thread of its own (FFmpegInitInBackground);
// invalid when none was started. Set once, on the main thread, before any
// other thread asks for FFmpeg.
std::shared_future<bool> Preload;
// Held while libraries are loaded or the hardware device is made: a filter
// graph's first open loads avfilter on whichever thread opens it.
std::mutex LoadLock;

void WaitForPreload() {
  if (Preload.valid()) Preload.wait();
}

struct THWState {
  AVHWDeviceType Type = AV_HWDEVICE_TYPE_NONE;
  int32_t PixFmt = -1;
  AVBufferRef* DeviceCtx = nullptr;
  bool Initialized = false;
  int32_t UseCount = 0;
  bool DecoderOK = false;
} HW;

// The surface format of each device type that the program knows.
int32_t SurfaceFormatOf(AVHWDeviceType Type) {
  switch (Type) {
    case AV_HWDEVICE_TYPE_CUDA: return AV_PIX_FMT_CUDA;
    case AV_HWDEVICE_TYPE_DXVA2: return AV_PIX_FMT_DXVA2_VLD;
    case AV_HWDEVICE_TYPE_VIDEOTOOLBOX: return AV_PIX_FMT_VIDEOTOOLBOX;
    case AV_HWDEVICE_TYPE_D3D11VA: return AV_PIX_FMT_D3D11;
    default: return -1;
  }
}

bool Subset(TLibraries Some, TLibraries All) { return (Some & ~All) == 0; }

// The text of a message line without the address of the context it names
// ("[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5571...] moov atom not found"): two probes
// of one file say the same.
std::string MessageKey(const std::string& Line) {
  const size_t At = Line.find(" @ 0x");
  const size_t Close = At == std::string::npos ? At : Line.find(']', At);
  return Close == std::string::npos ? Line : Line.substr(0, At) + Line.substr(Close);
}

// FFmpeg's messages to FFmpegLineOut: whole lines (a message may come in
// parts), each once among the last few (a file probed twice in a row, for
// its picture and for its sound, says its problem once).
void FFmpegMessage(void* Avcl, int Level, const char* Format, va_list Args) {
  if (Level > AV_LOG_INFO || !FFmpegLineOut) return;
  static std::mutex Lock;
  static std::string Pending;
  static std::deque<std::string> Recent;
  static int PrintPrefix = 1;
  char Line[1024];
  const std::lock_guard<std::mutex> Guard(Lock);
  FF.av_log_format_line2(Avcl, Level, Format, Args, Line, sizeof Line, &PrintPrefix);
  Pending += Line;
  for (size_t End; (End = Pending.find('\n')) != std::string::npos;) {
    const std::string One = Pending.substr(0, End);
    Pending.erase(0, End + 1);
    const std::string Key = MessageKey(One);
    if (One.empty() || std::find(Recent.begin(), Recent.end(), Key) != Recent.end()) continue;
    Recent.push_back(Key);
    if (Recent.size() > 16) Recent.pop_front();
    FFmpegLineOut(UTF8ToWideString(One));
  }
}

void CreateHardwareDevice();

bool InitNow(TLibraries Libraries) {
  if (FFMpegDllsPath.empty()) return false;
  if (Libraries == 0) Libraries = DecoderLibraries;
  if (FFMpegDllsPath != Init.LoadedPath) {
    if (!Init.LoadedPath.empty()) GetFFLoader()->Unload(CallLibraries);
    Init.LoadedPath = FFMpegDllsPath;
    Init.LoadedMask = Libraries;
  } else if (Init.LastResult) {
    if (Subset(Libraries, Init.LoadedMask)) return true;
    Init.LoadedMask |= Libraries;
  } else {
    // The failed set is not retried; a set that leaves part of it out
    // replaces it.
    if (Subset(Init.LoadedMask, Libraries)) return false;
    Init.LoadedMask = Libraries;
  }
  Init.LastResult = GetFFLoader()->Load(Init.LoadedMask);
  if (Init.LastResult && FFmpegLineOut && FF.av_log_set_callback) FF.av_log_set_callback(&FFmpegMessage);
  if (UseHardwareDecoder && Init.LastResult) CreateHardwareDevice();
  return Init.LastResult;
}

// HardwareDecoderInit once the libraries are loaded.
void CreateHardwareDevice() {
  if (!InitNow(0) || HW.Initialized) return;
  HW.Initialized = true;
  if (InterlockedIncrement(HW.UseCount) >= 2 && HW.DeviceCtx) return;
  HWVideoDecoderID = u"videotoolbox";
  HW.Type = FF.av_hwdevice_find_type_by_name(WideStringToUTF8(HWVideoDecoderID).c_str());
  HW.PixFmt = SurfaceFormatOf(HW.Type);
  int R = FF.av_hwdevice_ctx_create(&HW.DeviceCtx, HW.Type, nullptr, nullptr, 0);
  if (R < 0) LogOut(u"ffmpeg: Failed to create specified HW device.");
  if (HW.PixFmt == -1) {
    R = -1;
    LogOut(u"ffmpeg: Cannot support \"" + HWVideoDecoderID + u"\" in this example.");
  }
  HW.DecoderOK = R >= 0;
}

}  // namespace

bool FFmpegInit(TLibraries Libraries) {
  WaitForPreload();
  const std::lock_guard<std::mutex> Guard(LoadLock);
  return InitNow(Libraries);
}

void FFmpegInitInBackground(TLibraries Libraries) {
  if (Preload.valid()) return;
  try {
    Preload = std::async(std::launch::async, [Libraries] {
                const std::lock_guard<std::mutex> Guard(LoadLock);
                return InitNow(Libraries);
              }).share();
  } catch (const std::exception&) {
    // No thread: the first use loads the libraries.
  }
}

void ResetFFmpegInit() {
  WaitForPreload();
  const std::lock_guard<std::mutex> Guard(LoadLock);
  Preload = {};
  Init = TInitState();
}

void HardwareDecoderInit() {
  WaitForPreload();
  const std::lock_guard<std::mutex> Guard(LoadLock);
  CreateHardwareDevice();
}

void HardwareDecoderRelease() {
  if (InterlockedDecrement(HW.UseCount) == 0 && HW.DeviceCtx) FF.av_buffer_unref(&HW.DeviceCtx);
}

void HardwareDecoderClose() {
  WaitForPreload();
  if (!HW.Initialized) return;  // its user was never counted
  HW.Initialized = false;
  HardwareDecoderRelease();
}

int32_t& HWUseCount() { return HW.UseCount; }
bool HWDecoderOK() { return HW.DecoderOK; }
int32_t HWPixFmt() { return HW.PixFmt; }
void* HWDeviceCtx() { return HW.DeviceCtx; }

int GetHWFormat(AVCodecContext*, const int* Formats) {
  for (const int* P = Formats; *P != -1; ++P)
    if (*P == HW.PixFmt) return *P;
  LogOut(u"ffmpeg: Failed to get HW surface format.");
  return -1;
}

String GetCodecDisplayName(const AVCodecParameters* Params) {
  if (!Params || !FF.avcodec_find_decoder) return {};
  const AVCodec* Codec = FF.avcodec_find_decoder(Params->codec_id);
  if (!Codec || !Codec->name) return {};
  std::string Name = Codec->name;
  if (Name == "h264") Name = "H.264";
  else if (Name == "mpeg2video") Name = "MPEG2";
  for (char& C : Name)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return UTF8ToWideString(Name);
}
