/*
 * Opens frame sources through the registered hooks, gives them index-based timing, and remembers
 * for the whole process what probing and sound measuring found. Lookups build a key from the
 * file's name and stat data; the two maps under such keys share one lock and are filled first from
 * two environment variables, then by opens and measurements. The same maps are written out as text
 * for child processes, which read them back on their first use of the cache. For playback, Seek
 * sets the current index, Decode steps it, and both end in the concrete source's DecodeFrame.
 */
#include "media/frames/VideoSource.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // Written as a negation so that a NaN rate counts as no rate too.
  if (!(FPS > 0)) return 0;
  // Widened before multiplying: from 2147484 frames on, the product no longer fits 32 bits.
  return double(int64_t(FrameCount) * 1000) / FPS;
}

String SourceEndsEarlyTime(const TVideoParams& Params) {
  if (!Params.EndsEarly) return String();
  // Rounding once, before the split into fields, keeps the seconds below 60: 59996 ms become 6000
  // hundredths and print as 01:00.00. Minutes do not wrap at the hour, so one hour prints as
  // 60:00.00.
  const int64_t Hundredths = std::llround(Params.GetDurationInMs() / 10);
  char Text[32];
  std::snprintf(Text, sizeof Text, "%02lld:%02lld.%02lld", static_cast<long long>(Hundredths / 6000),
                static_cast<long long>(Hundredths / 100 % 60), static_cast<long long>(Hundredths % 100));
  return UTF8ToWideString(Text);
}

int32_t GetDuration(const TVideoParams& Params) {
  if (!(Params.FPS > 0)) return 0;
  // Whole milliseconds, where TVideoParams::GetDurationInMs keeps the fraction: 100 frames at 30
  // per second give 3333 here and 3333.33 there.
  return int32_t(std::nearbyint(Params.FrameCount / Params.FPS * 1000));
}

TYUVImage::TYUVImage(int32_t AWidth, int32_t AHeight) : Width(AWidth), Height(AHeight) {}

bool TVideoSource::Seek(double, TFrameInfo&) { return false; }

// A time outside the span gives 0 and is not clamped to 1: for a span of 0..40 ms, 10 gives 0.25,
// 40 gives 1 and 50 gives 0. An empty or reversed span gives 0 as well, which keeps the division
// defined.
double TVideoSource::GetFrameTimeLerp(double T0, double T1, double T) {
  const double D = T1 - T0, E = T - T0;
  return D > 0 && E > 0 && D >= E ? E / D : 0;
}

String TVideoSource::GetFramePixelFormat() { return u"PF_BGRA8"; }
bool TVideoSource::IsHWDecoder() { return false; }

double TFrameSource::GetFrameTime(int32_t Index, bool& IsLast) {
  if (!(Params.FPS > 0)) return 0;
  // Kept after the first call, so a rate changed in Params later has no effect here until
  // FrameDuration is 0 again.
  if (FrameDuration == 0) FrameDuration = 1000 / Params.FPS;
  const double T = Index * FrameDuration;
  // With 50 frames at 25 per second the duration is 2000 ms; frame 49 spans 1960..2000 and is the
  // last. Indices beyond it report true as well.
  IsLast = T + FrameDuration >= GetDurationInMs();
  return T;
}

// Reads the rate itself, not FrameDuration. At 25 frames per second 39 ms gives index 0 and 40 ms
// index 1; nothing is clamped to FrameCount, so a time past the end gives an index past the last
// frame.
int32_t TFrameSource::GetFrameIndex(double Time) { return int32_t(std::trunc(Time * Params.FPS * 0.001)); }

bool TFrameSource::DecodeFrameEx(int32_t Index, TFrameInfo& Info) {
  Info.Index = Index;
  if (Params.FPS > 0) {
    Info.StartTime = GetFrameTime(Index, Info.IsLast);
    // A frame ends where the next one starts. The next frame's last flag goes into a throwaway,
    // since it would otherwise overwrite the one just set for this frame.
    bool Dummy = false;
    Info.EndTime = GetFrameTime(Index + 1, Dummy);
  } else {
    Info.StartTime = 0;
    Info.EndTime = 0;
    Info.IsLast = true;
  }
  return DecodeFrame(Index);
}

// At 25 frames per second a seek to 40 ms decodes frame 1 and leaves CurrentIndex at 2, ready for
// a plain Decode.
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
    // The items are reached through the list, so they have to go before it.
    FTags->FreeItems();
    TRefObject::Free(std::exchange(FTags, nullptr));
  }
  TVideoSource::Dispose();
}

// ---- Probe cache ---------------------------------------------------------------------

namespace {

// Entries are never removed: a changed file gets a new key.
struct TProbeCache {
  // Guards both maps. Take and TakeSounds do not lock, so their callers outside the constructor
  // must hold it.
  TSafeCriticalSection* Lock;
  std::unordered_map<std::string, TVideoParams> Entries;
  // The measured lengths of the files' sound, in ms, under the same keys.
  std::unordered_map<std::string, double> SoundLengths;

  // Runs while the static in ProbeCache is initialised, which C++ lets one thread finish before
  // others get the object, so the maps can be filled without the lock. A malformed text is not
  // reported here; it just leaves fewer entries.
  TProbeCache() : Lock(new TSafeCriticalSection()) {
    KeepForProcessLife(Lock);
    // What the process that started this one probed and measured.
    if (const char* Handed = std::getenv(ProbeHandOverName)) Take(Handed);
    if (const char* Handed = std::getenv(SoundHandOverName)) TakeSounds(Handed);
  }
  int32_t Take(std::string_view Text);
  int32_t TakeSounds(std::string_view Text);
};

TProbeCache& ProbeCache() {
  static TProbeCache Cache;
  return Cache;
}

// File name, ':', modification time in seconds and nanoseconds, ':', size in
// bytes, ':', device and inode of the file (a link followed); empty when the
// file cannot be found. A file replaced or rewritten, even within the same
// second and at the same size, has a new key, also for the probes handed on
// to child processes, which may run long after the parent probed.
std::string ProbeKey(const String& FileName) {
  struct stat St {};
  // A directory counts as not found.
  if (stat(StringToSysPath(FileName).c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return {};
  // The key is compared whole and never taken apart, and the hand-over texts count its bytes, so a
  // ':' or a blank in the file name does no harm.
  return WideStringToUTF8(FileName) + ":" + std::to_string(int64_t(St.st_mtim.tv_sec)) + "." +
         std::to_string(int64_t(St.st_mtim.tv_nsec)) + ":" + std::to_string(int64_t(St.st_size)) + ":" +
         std::to_string(uint64_t(St.st_dev)) + ":" + std::to_string(uint64_t(St.st_ino));
}

// The number fields of a handed-on probe, in their order.
constexpr int32_t HandOverNumbers = 18;

// Reads "<decimal length>:<bytes>" at Pos.
bool ReadCounted(std::string_view Text, size_t& Pos, std::string& Out) {
  // For "3:abc" at position 0, Out becomes "abc" and Pos 5.
  size_t Length = 0;
  const char* First = Text.data() + Pos;
  const char* Last = Text.data() + Text.size();
  const auto [End, Ec] = std::from_chars(First, Last, Length);
  if (Ec != std::errc() || End == First || End == Last || *End != ':') return false;
  Pos = size_t(End - Text.data()) + 1;
  // Compared with what is left of the text, because adding a huge Length to Pos could wrap around
  // and pass.
  if (Length > Text.size() - Pos) return false;
  Out.assign(Text.substr(Pos, Length));
  Pos += Length;
  return true;
}

// One entry at Pos; false (Pos anywhere) when it is malformed.
bool ReadHandedProbe(std::string_view Text, size_t& Pos, std::string& Key, TVideoParams& P) {
  std::string Codec;
  if (!ReadCounted(Text, Pos, Key) || Key.empty() || !ReadCounted(Text, Pos, Codec)) return false;
  double N[HandOverNumbers];
  for (double& V : N) {
    if (Pos >= Text.size() || Text[Pos] != ' ') return false;
    ++Pos;
    const auto [End, Ec] = std::from_chars(Text.data() + Pos, Text.data() + Text.size(), V);
    // from_chars also accepts "inf" and "nan", hence the second test.
    if (Ec != std::errc() || !std::isfinite(V)) return false;
    Pos = size_t(End - Text.data());
  }
  if (Pos >= Text.size() || Text[Pos] != ';') return false;
  ++Pos;
  // Whole numbers where the fields are whole, enumerations in their range.
  auto Whole = [&](int32_t I, double Low, double High) {
    return N[I] == std::trunc(N[I]) && N[I] >= Low && N[I] <= High;
  };
  const double Big = 2147483647.0;
  // Numbers 5 and 12, the frame rate and the pixel aspect, may be fractions and need only be
  // finite. The casts below rely on these limits, as converting a double outside the target's
  // range is undefined.
  if (!Whole(0, 0, Big) || !Whole(1, 0, Big) || !Whole(2, tva_none, tva_169) || !Whole(3, 0, 1) || !Whole(4, 0, 1) ||
      !Whole(6, -Big - 1, Big) || !Whole(7, -Big - 1, Big) || !Whole(8, 0, 1) || !Whole(9, vcs_BT709, vcs_BT2020) ||
      !Whole(10, vm_BT601, vm_BT2020) || !Whole(11, 0, 1) || !Whole(13, 0, 1) || !Whole(14, -Big - 1, Big) ||
      !Whole(15, -Big - 1, Big) || !Whole(16, 0, 359) || !Whole(17, 0, 1))
    return false;
  // Reached only after the checks, so a malformed entry leaves P as it was, though Key may have
  // changed.
  P = TVideoParams{};
  P.Size = TSize{int32_t(N[0]), int32_t(N[1])};
  P.Aspect = TVideoAspect(N[2]);
  P.Interlaced = N[3] != 0;
  P.TopFieldFirst = N[4] != 0;
  P.FPS = N[5];
  P.FPSNum = int32_t(N[6]);
  P.FPSDen = int32_t(N[7]);
  P.HasAlpha = N[8] != 0;
  P.ColorSpace = TVideoColorSpace(N[9]);
  P.Coding = TVideoYUVCoding{TVideoMatrix(N[10]), N[11] != 0};
  P.PixelAspect = N[12];
  P.Is10Bit = N[13] != 0;
  P.LoopTime = int32_t(N[14]);
  P.FrameCount = int32_t(N[15]);
  P.Rotation = int32_t(N[16]);
  P.EndsEarly = N[17] != 0;
  P.Codec = UTF8ToWideString(Codec);
  return true;
}

std::string HandedProbeText(const std::string& Key, const TVideoParams& P) {
  const std::string Codec = WideStringToUTF8(P.Codec);
  // Lengths are UTF-8 bytes, and no separator follows the key: key "a:1" with codec "H264" starts
  // the entry as "3:a:14:H264".
  std::string S = std::to_string(Key.size()) + ":" + Key + std::to_string(Codec.size()) + ":" + Codec;
  // Shortest text that reads back to the same double.
  auto Add = [&S](double V) {
    char B[32];
    const auto [End, Ec] = std::to_chars(B, B + sizeof B, V);
    S += ' ';
    // On failure only the blank is written, which ReadHandedProbe then refuses.
    if (Ec == std::errc()) S.append(B, End);
  };
  // The order has to match the indices ReadHandedProbe uses, and the count HandOverNumbers; a new
  // field needs all three changed together.
  for (double V : {double(P.Size.cx), double(P.Size.cy), double(P.Aspect), double(P.Interlaced),
                   double(P.TopFieldFirst), P.FPS, double(P.FPSNum), double(P.FPSDen), double(P.HasAlpha),
                   double(P.ColorSpace), double(P.Coding.Matrix), double(P.Coding.FullRange), P.PixelAspect,
                   double(P.Is10Bit), double(P.LoopTime), double(P.FrameCount), double(P.Rotation),
                   double(P.EndsEarly)})
    Add(V);
  return S + ";";
}

int32_t TProbeCache::Take(std::string_view Text) {
  int32_t Count = 0;
  std::string Key;
  TVideoParams P;
  for (size_t Pos = 0; Pos < Text.size(); ++Count) {
    if (!ReadHandedProbe(Text, Pos, Key, P)) return -1;
    // A key already present keeps its value, yet the entry still counts as read.
    Entries.emplace(Key, P);
  }
  return Count;
}

// "<key bytes>:<key> <ms>;", the length the shortest text that reads back
// to the same double.
std::string HandedSoundText(const std::string& Key, double Ms) {
  char B[32];
  const auto [End, Ec] = std::to_chars(B, B + sizeof B, Ms);
  if (Ec != std::errc()) return {};
  return std::to_string(Key.size()) + ":" + Key + " " + std::string(B, End) + ";";
}

// One entry at Pos; false (Pos anywhere) when it is malformed.
bool ReadHandedSound(std::string_view Text, size_t& Pos, std::string& Key, double& Ms) {
  if (!ReadCounted(Text, Pos, Key) || Key.empty() || Pos >= Text.size() || Text[Pos] != ' ') return false;
  ++Pos;
  const auto [End, Ec] = std::from_chars(Text.data() + Pos, Text.data() + Text.size(), Ms);
  // The same limits GetFileSoundLength sets for what it keeps.
  if (Ec != std::errc() || !std::isfinite(Ms) || Ms < 0) return false;
  Pos = size_t(End - Text.data());
  if (Pos >= Text.size() || Text[Pos] != ';') return false;
  ++Pos;
  return true;
}

int32_t TProbeCache::TakeSounds(std::string_view Text) {
  int32_t Count = 0;
  std::string Key;
  double Ms = 0;
  for (size_t Pos = 0; Pos < Text.size(); ++Count) {
    if (!ReadHandedSound(Text, Pos, Key, Ms)) return -1;
    SoundLengths.emplace(Key, Ms);
  }
  return Count;
}

void StoreProbe(const std::string& Key, const TVideoParams& Params) {
  TProbeCache& C = ProbeCache();
  std::lock_guard G(*C.Lock);
  C.Entries.emplace(Key, Params);  // the first stored value wins
}

}  // namespace

std::string ProbeHandOverText() {
  TProbeCache& C = ProbeCache();
  std::lock_guard G(*C.Lock);
  std::string Text;
  std::string ReadKey;
  TVideoParams Read;
  for (const auto& [Key, Params] : C.Entries) {
    const std::string Entry = HandedProbeText(Key, Params);
    // Only what reads back (a probe with a value out of its range stays
    // here; the child probes that file itself).
    size_t Pos = 0;
    if (!ReadHandedProbe(Entry, Pos, ReadKey, Read) || Pos != Entry.size()) continue;
    // An entry that does not fit is passed over without ending the loop, so a smaller one after it
    // may still go in. The map has no fixed order, so neither has the choice of entries.
    if (Text.size() + Entry.size() <= ProbeHandOverLimit) Text += Entry;
  }
  return Text;
}

int32_t TakeProbeHandOver(std::string_view Text) {
  // Builds the cache if this is its first use, so entries from the environment are in before those
  // of Text and win over them.
  TProbeCache& C = ProbeCache();
  std::lock_guard G(*C.Lock);
  return C.Take(Text);
}

std::string SoundHandOverText() {
  TProbeCache& C = ProbeCache();
  std::lock_guard G(*C.Lock);
  std::string Text;
  for (const auto& [Key, Ms] : C.SoundLengths) {
    // Needs no reading back as the probes do: both ways into SoundLengths admit only finite
    // lengths from 0 up.
    const std::string Entry = HandedSoundText(Key, Ms);
    if (!Entry.empty() && Text.size() + Entry.size() <= ProbeHandOverLimit) Text += Entry;
  }
  return Text;
}

int32_t TakeSoundHandOver(std::string_view Text) {
  TProbeCache& C = ProbeCache();
  std::lock_guard G(*C.Lock);
  return C.TakeSounds(Text);
}

// Each text is made under its own hold of the lock, so the two are separate snapshots.
std::vector<std::string> ProbeHandOverEnvironment() {
  std::vector<std::string> Env;
  if (std::string Text = ProbeHandOverText(); !Text.empty()) Env.push_back(std::string(ProbeHandOverName) + "=" + Text);
  if (std::string Text = SoundHandOverText(); !Text.empty()) Env.push_back(std::string(SoundHandOverName) + "=" + Text);
  return Env;
}

double GetFileSoundLength(const String& FileName, double (*Measure)(const String& FileName)) {
  const std::string Key = ProbeKey(FileName);
  if (!Key.empty()) {
    TProbeCache& C = ProbeCache();
    std::lock_guard G(*C.Lock);
    auto It = C.SoundLengths.find(Key);
    if (It != C.SoundLengths.end()) return It->second;
  }
  // Measured without the lock, so other lookups need not wait. Two threads may measure the same
  // file at once; each returns its own result and the first one stored stays. A file without a key
  // is measured on every call.
  const double Ms = Measure(FileName);
  if (!Key.empty() && std::isfinite(Ms) && Ms >= 0) {
    TProbeCache& C = ProbeCache();
    std::lock_guard G(*C.Lock);
    C.SoundLengths.emplace(Key, Ms);  // the first stored value wins
  }
  return Ms;
}

TFrameSource* OpenVideoEx(TStream* Stream, bool OwnStream, const String& FileName, const TVideoExtParams& Ext) {
  if (!OpenVideoFunc) return nullptr;
  if (CheckVideoFunc && !CheckVideoFunc(FileName)) {
    // No source exists yet to take over an owned stream, so it is freed here; further down the
    // hook receives the stream together with the flag.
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
    // The block drops the lock before the file is opened: opening can be slow, and OpenVideoEx
    // takes the same lock to store its result.
    TProbeCache& C = ProbeCache();
    std::lock_guard G(*C.Lock);
    auto It = C.Entries.find(Key);
    if (It != C.Entries.end()) return It->second;
  }
  TStream* Stream = nullptr;
  try {
    Stream = new TFileStream(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const Exception&) {
    // Failures are not cached, so the next call tries the file again.
    return DefVideoParams;
  }
  TFrameSource* Source = OpenVideo(Stream, true, FileName);
  if (!Source) return DefVideoParams;
  // Copied out first, because Params lives inside the source released below.
  const TVideoParams Result = Source->Params;
  // OpenVideoEx has stored these already under a key taken after the open. This stores them under
  // the key taken before it, which changes nothing when the two are equal.
  StoreProbe(Key, Result);
  Source->Free();
  return Result;
}
