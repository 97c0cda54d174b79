#include "media/frames/VideoSource.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "base/DateTime.h"
#include "base/List.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FolderList.h"

const TVideoParams DefVideoParams{};
const TVideoExtParams DefVideoExtParams{};

TOpenVideoFunc OpenVideoFunc = nullptr;
TCheckVideoFunc CheckVideoFunc = nullptr;

double TVideoParams::GetDurationInMs() const {
  if (!(FPS > 0)) return 0;
  return double(int64_t(FrameCount) * 1000) / FPS;
}

String SourceEndsEarlyNote(const TVideoParams& Params) {
  if (!Params.EndsEarly) return String();
  const int64_t Hundredths = std::llround(Params.GetDurationInMs() / 10);
  char Text[32];
  std::snprintf(Text, sizeof Text, "%02lld:%02lld.%02lld", static_cast<long long>(Hundredths / 6000),
                static_cast<long long>(Hundredths / 100 % 60), static_cast<long long>(Hundredths % 100));
  return u"the source ends early at " + UTF8ToWideString(Text) + u" (damaged)";
}

int32_t GetDuration(const TVideoParams& Params) {
  if (!(Params.FPS > 0)) return 0;
  return int32_t(std::nearbyint(Params.FrameCount / Params.FPS * 1000));
}

TYUVImage::TYUVImage(int32_t AWidth, int32_t AHeight) : Width(AWidth), Height(AHeight) {}

bool TVideoSource::Seek(double, TFrameInfo&) { return false; }

double TVideoSource::GetFrameTimeLerp(double T0, double T1, double T) {
  const double D = T1 - T0, E = T - T0;
  return D > 0 && E > 0 && D >= E ? E / D : 0;
}

String TVideoSource::GetFramePixelFormat() { return u"PF_BGRA8"; }
bool TVideoSource::IsHWDecoder() { return false; }

double TFrameSource::GetFrameTime(int32_t Index, bool& IsLast) {
  if (!(Params.FPS > 0)) return 0;
  if (FrameDuration == 0) FrameDuration = 1000 / Params.FPS;
  const double T = Index * FrameDuration;
  IsLast = T + FrameDuration >= GetDurationInMs();
  return T;
}

int32_t TFrameSource::GetFrameIndex(double Time) { return int32_t(std::trunc(Time * Params.FPS * 0.001)); }

bool TFrameSource::DecodeFrameEx(int32_t Index, TFrameInfo& Info) {
  Info.Index = Index;
  if (Params.FPS > 0) {
    Info.StartTime = GetFrameTime(Index, Info.IsLast);
    bool Dummy = false;
    Info.EndTime = GetFrameTime(Index + 1, Dummy);
  } else {
    Info.StartTime = 0;
    Info.EndTime = 0;
    Info.IsLast = true;
  }
  return DecodeFrame(Index);
}

bool TFrameSource::Seek(double Time, TFrameInfo& Info) {
  CurrentIndex = GetFrameIndex(Time);
  return Decode(Info);
}

bool TFrameSource::Decode(TFrameInfo& Info) {
  const bool R = DecodeFrameEx(CurrentIndex, Info);
  ++CurrentIndex;
  return R;
}

TList* TFrameSource::GetTags() {
  if (!FTags) FTags = new TList();
  return FTags;
}

void TFrameSource::Dispose() {
  if (FTags) {
    FTags->FreeItems();
    TRefObject::Free(std::exchange(FTags, nullptr));
  }
  TVideoSource::Dispose();
}

// ---- Probe cache ---------------------------------------------------------------------

namespace {

// Entries are never removed: a changed file gets a new key.
struct TProbeCache {
  TSafeCriticalSection* Lock;
  std::unordered_map<std::string, TVideoParams> Entries;

  TProbeCache() : Lock(new TSafeCriticalSection()) { KeepForProcessLife(Lock); }
};

TProbeCache& ProbeCache() {
  static TProbeCache Cache;
  return Cache;
}

// File name, ':', modification date "DD.MM.YYYY", a blank, time to the second;
// empty when the file cannot be found.
std::string ProbeKey(const String& FileName) {
  TFileParams P;
  if (!GetFileInfo(FileName, P)) return {};
  return WideStringToUTF8(FileName + u":" + DateTimeToString(P.LastWriteTime, u"DD.MM.YYYY", TF_HourMinuteSecond));
}

void StoreProbe(const std::string& Key, const TVideoParams& Params) {
  TProbeCache& C = ProbeCache();
  std::lock_guard G(*C.Lock);
  C.Entries.emplace(Key, Params);  // the first stored value wins
}

}  // namespace

TFrameSource* OpenVideoEx(TStream* Stream, bool OwnStream, const String& FileName, const TVideoExtParams& Ext) {
  if (!OpenVideoFunc) return nullptr;
  if (CheckVideoFunc && !CheckVideoFunc(FileName)) {
    if (OwnStream) TRefObject::Free(Stream);
    return nullptr;
  }
  TFrameSource* Source = OpenVideoFunc(Stream, OwnStream, FileName, Ext);
  if (Source) {
    const std::string Key = ProbeKey(FileName);
    if (!Key.empty()) StoreProbe(Key, Source->Params);
  }
  return Source;
}

TFrameSource* OpenVideo(TStream* Stream, bool OwnStream, const String& FileName) {
  return OpenVideoEx(Stream, OwnStream, FileName, DefVideoExtParams);
}

TVideoParams GetVideoFileParams(const String& FileName) {
  const std::string Key = ProbeKey(FileName);
  if (Key.empty()) return DefVideoParams;
  {
    TProbeCache& C = ProbeCache();
    std::lock_guard G(*C.Lock);
    auto It = C.Entries.find(Key);
    if (It != C.Entries.end()) return It->second;
  }
  TStream* Stream = nullptr;
  try {
    Stream = new TFileStream(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const Exception&) {
    return DefVideoParams;
  }
  TFrameSource* Source = OpenVideo(Stream, true, FileName);
  if (!Source) return DefVideoParams;
  const TVideoParams Result = Source->Params;
  StoreProbe(Key, Result);
  Source->Free();
  return Result;
}
