/*
 * Maps media paths to locators and lets a worker build the containers that are missing.
 * GetWaveLocator names the container and tries to lock it; AsyncExtract hands a locator to
 * MainLoop through FPending, and ExtractEx scans into a temporary file, renames it and locks the
 * result. FPending and FCurrent are shared by callers, worker and ProgressProc and are touched
 * under the cache's monitor; a change of FPending is what cancels a running scan. While nothing is
 * pending, the worker removes expired containers.
 */
#include "media/playback/WaveCache.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <mutex>

#include "base/Hash.h"
#include "base/List.h"
#include "base/PostBox.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "media/audio/AudioFactories.h"
#include "media/playback/WaveMapper.h"

namespace {

// Holds the monitor for a scope, so early returns and exceptions release it too.
struct TCacheMonitorHold {
  explicit TCacheMonitorHold(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TCacheMonitorHold() { FM->Unlock(); }
  TMonitor* FM;
};

constexpr int32_t ExpiryDays = 30;
constexpr uint32_t CleanStepMs = 500;

String GWaveCacheFolder;
TWaveCache* GWaveCache = nullptr;

String Pad(int32_t V, int32_t Len) { return IntToStrLen(V, Len, u'0'); }

// Local day number of a time_t.
int64_t LocalDay(time_t T) {
  // Adding the UTC offset before dividing makes the day change at local midnight: at UTC+1, 23:30
  // UTC already counts as the next day.
  struct tm L {};
  localtime_r(&T, &L);
  return (int64_t(T) + L.tm_gmtoff) / 86400;
}

}  // namespace

// Read when the process-wide cache is made; a cache already running keeps its own root.
void SetWaveCacheFolder(const String& Folder) { GWaveCacheFolder = Folder; }

String GetWaveCacheFolder() {
  if (!GWaveCacheFolder.empty()) return GWaveCacheFolder;
  return AddPathDelimiter(GetAppCacheDir(true)) + u"Norvane-WaveCache/";
}

TWaveCache* WaveCache() {
  if (!GlobalEnter()) return nullptr;
  // Made while the global lock is held, so two first callers can't each start a worker.
  if (!GWaveCache) GWaveCache = new TWaveCache(GetWaveCacheFolder());
  TWaveCache* C = GWaveCache;
  GlobalLeave();
  return C;
}

void ReleaseWaveCache(bool Wait) {
  if (!GlobalEnter()) return;
  // The pointer is detached under the lock, but aborting and waiting happen outside it, so other
  // users of the global lock aren't held up while the worker ends.
  TWaveCache* C = GWaveCache;
  GWaveCache = nullptr;
  GlobalLeave();
  if (!C) return;
  C->Abort();
  if (Wait) C->WaitCloseActivity();
  C->Free();
}

// ---- TWaveLocator ---------------------------------------------------------------------

TList* TWaveLocator::GetTags() {
  if (!FTags) FTags = new TList();
  return FTags;
}

void TWaveLocator::Dispose() {
  if (FTags) {
    FTags->FreeItems();
    FTags->Free();
    FTags = nullptr;
  }
  FileUnlock();
  TRefObject::Dispose();
}

bool TWaveLocator::FileLock(bool) {
  if (!FLockStream && FileExists(FCacheFile)) {
    try {
      FLockStream = new TFileStream(FCacheFile, am_Read, dm_DenyWrite, om_OpenExisting);
    } catch (const Exception&) {
      FLockStream = nullptr;
    }
    if (FLockStream) {
      TWaveMapHeader H;
      bool Valid = false;
      try {
        Valid = ReadWaveMapHeader(FLockStream, H);
      } catch (const Exception&) {
      }
      if (!Valid) {
        // Not a complete container (cut short, or never finished): it is
        // removed and built again.
        FLockStream->Free();
        FLockStream = nullptr;
        struct stat St {};
        // lstat looks at the name itself, so a link or a folder under this name is left alone.
        if (lstat(StringToSysPath(FCacheFile).c_str(), &St) == 0 && S_ISREG(St.st_mode)) {
          try {
            FileDelete(FCacheFile);
          } catch (const Exception&) {
          }
        }
      }
    }
  }
  return FLockStream != nullptr;
}

// Clears both flags along with the stream, which lets a later ExtractEx try again after an error
// or a cancelled scan.
void TWaveLocator::FileUnlock() {
  FReady = false;
  FError = false;
  TRefObject::Free(FLockStream);
  FLockStream = nullptr;
}

bool TWaveLocator::Extract() { return ExtractEx(TProgressCallback()); }

bool TWaveLocator::ExtractEx(const TProgressCallback& Callback) {
  // A locator that is ready or in error skips the work; the error sticks until FileUnlock clears
  // it.
  if (!FReady && !FError && FileExists(FFileName)) {
    try {
      double D = 0;
      FDuration = GetAudioFileDuration(FFileName, D) ? int32_t(D + 0.5) : 0;
      // The temporary file lies in the container's own folder, so the rename doesn't have to move
      // data between folders.
      const String Temp = ExtractFilePath(FCacheFile, true) + GUID2Str(CreateGUID());
      const bool Ok = TWaveMapper::ScanFile(FFileName, Temp, Callback);
      bool Kept = false;
      // FError can turn true during the scan, when ProgressProc cancels it, and then the result is
      // thrown away. If another process has put a container in place meanwhile, the temporary file
      // is dropped too and FileLock below tries the existing one.
      if (Ok && !FError && !FileExists(FCacheFile)) Kept = RenameFile(Temp, FCacheFile);
      if (!Kept) {
        try {
          FileDelete(Temp);
        } catch (const Exception&) {
        }
      }
      FReady = FileLock();
    } catch (const Exception&) {
      FReady = false;
    }
  }
  FError = !FReady;
  return FReady;
}

// ---- TWaveCache -----------------------------------------------------------------------

String TWaveCache::CacheFileName(const String& Root, const std::string& P, int64_t Size, const TDateTime& D) {
  // Folds the path into 16 bits by XOR of its byte pairs, an odd last byte being paired with zero:
  // "abc" gives hex 6162 xor 6300 = 0262. The folder name carries a hash of the path and the size;
  // the file name adds this value and the date.
  uint32_t X = 0;
  for (size_t I = 0; I < P.size(); I += 2) {
    const uint32_t Hi = uint8_t(P[I]);
    const uint32_t Lo = I + 1 < P.size() ? uint8_t(P[I + 1]) : 0;
    X ^= (Hi << 8) | Lo;
  }
  const String Folder = Root + IntToHex(HashPJWAnsi(P) % 9973, 4) + IntToHex(Size, 0);
  return Folder + u"/" + IntToHex(X, 4) + Pad(D.Day, 2) + Pad(D.Month, 2) + Pad(D.Year, 4) + Pad(D.Hour, 2) +
         Pad(D.Minute, 2) + Pad(D.Second, 2) + Pad(D.Milliseconds, 3) + u".WMC";
}

TWaveCache::TWaveCache(const String& Root) {
  ForceCreateFolder(Root);
  FRoot = AddPathDelimiter(Root);
  // The root folder and the post box must exist before the worker starts, since it uses both.
  FPostBox = AppPostman()->AllocPostBox(MakeMethod<&TWaveCache::OnPost>(this));
  StartActivity(MakeMethod<&TWaveCache::MainLoop>(this), false);
}

TWaveLocator* TWaveCache::DefAllocWaveLocator() { return new TWaveLocator(); }

void TWaveCache::Dispose() {
  if (FPostBox) {
    FPostBox->Close();
    FPostBox->Free();
    FPostBox = nullptr;
  }
  // FItems holds replaced locators as well, while FIndex knows just the latest one for a path.
  for (TWaveLocator* L : FItems) L->Free();
  FItems.clear();
  FIndex.clear();
  TActiveMonitor::Dispose();
}

TWaveLocator* TWaveCache::GetWaveLocator(const String& FileName) {
  TCacheMonitorHold H(this);
  const std::string P = StringToSysPath(FileName);
  TFileParams Params;
  const bool Found = GetFileInfo(FileName, Params) && !Params.IsFolder;
  auto It = FIndex.find(P);
  if (It != FIndex.end()) {
    TWaveLocator* L = It->second;
    // A locator is reused unless its file was there at creation and has since vanished or changed
    // size or date. The replaced one stays in FItems, so pointers given out earlier remain valid
    // until the cache is disposed.
    const bool Changed = L->FFound && (!Found || L->FParams.Size != Params.Size ||
                                       CompareDateTime(L->FParams.LastWriteTime, Params.LastWriteTime) != 0);
    if (!Changed) return L;
  }
  TWaveLocator* L = DefAllocWaveLocator();
  L->FFileName = FileName;
  L->FFound = Found;
  if (Found) L->FParams = Params;
  L->FCacheFile = CacheFileName(FRoot, P, Found ? Params.Size : 0, Found ? Params.LastWriteTime : TDateTime());
  ForceCreateFolder(ExtractFilePath(L->FCacheFile, false));
  L->FReady = L->FileLock();
  FItems.push_back(L);
  FIndex[P] = L;
  return L;
}

void TWaveCache::AsyncExtract(TWaveLocator* Locator) {
  TCacheMonitorHold H(this);
  // Passing null withdraws the request: a running scan then finds FCurrent different from FPending
  // and cancels.
  FPending = Locator;
}

void TWaveCache::ProgressProc(void* Self, TProgressType, int32_t Position, bool& Cancel) {
  auto* C = static_cast<TWaveCache*>(Self);
  TCacheMonitorHold H(C);
  Cancel = C->FCurrent != C->FPending || C->GetAborted();
  if (Cancel) {
    C->FCurrent->FError = true;
    return;
  }
  if (Position != C->FCurrent->FProgress) {
    C->FCurrent->FProgress = Position;
    // The message gets its own reference to the locator; an unchanged position posts nothing.
    C->FCurrent->_AddRef();
    C->FPostBox->PostMessage(1, C->FCurrent);
  }
}

void TWaveCache::OnPost(int32_t EventID, TRefObject*& Data) {
  auto* L = static_cast<TWaveLocator*>(Data);
  if (OnProgress) OnProgress(this, L);
  // Event 2 also arrives after a failed build, so an OnReady handler has to check GetReady.
  if (EventID == 2 && OnReady) OnReady(this, L);
}

void TWaveCache::ListExpired() {
  namespace fs = std::filesystem;
  // With today as day 20000 the limit is 19970: a container last written on day 19969 is listed,
  // one of day 19970 is kept.
  const int64_t Limit = LocalDay(time(nullptr)) - ExpiryDays;
  std::error_code E;
  for (fs::directory_iterator D(StringToSysPath(FRoot), E), End; !E && D != End; D.increment(E)) {
    // Only real folders of the cache; no link is followed.
    if (!D->is_directory(E) || D->is_symlink(E)) continue;
    bool Any = false;
    for (fs::directory_iterator F(D->path(), E), FEnd; !E && F != FEnd; F.increment(E)) {
      const std::string Name = F->path().filename().string();
      if (Name.size() < 4 || Name.compare(Name.size() - 4, 4, ".WMC") != 0) continue;
      struct stat St {};
      if (lstat(F->path().c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
      Any = true;
      if (LocalDay(St.st_mtime) < Limit) FExpired.push_back(SysPathToString(F->path().string()));
    }
    E.clear();
    if (!Any) DeleteEmptyFolder(SysPathToString(D->path().string()));
  }
}

bool TWaveCache::CleanOne() {
  if (FExpired.empty()) return false;
  const String Path = FExpired.back();
  // Taken off the list before the delete, so a file that can't be deleted isn't tried over and
  // over.
  FExpired.pop_back();
  struct stat St {};
  if (lstat(StringToSysPath(Path).c_str(), &St) == 0 && S_ISREG(St.st_mode)) {
    try {
      FileDelete(Path);
    } catch (const Exception&) {
    }
  }
  return !FExpired.empty();
}

void TWaveCache::MainLoop() {
  int32_t State = 0;  // 0 clean-up not started, 1 cleaning, 2 idle
  while (!GetAborted()) {
    TWaveLocator* Cur;
    {
      TCacheMonitorHold H(this);
      uint32_t Waited = 0;
      // Before the listing and between deletions the worker waits for about 500 ms without a
      // request; in state 2 the wait has no time limit.
      while (!GetAborted() && !FPending && (State == 2 || Waited < CleanStepMs)) {
        AwaitEx(10);
        Waited += 10;
      }
      FCurrent = FPending;
      Cur = FCurrent;
    }
    if (GetAborted()) break;
    if (!Cur) {
      if (State == 0) {
        ListExpired();
        State = FExpired.empty() ? 2 : 1;
      } else if (State == 1) {
        if (!CleanOne()) State = 2;
      }
      continue;
    }
    TProgressCallback CB;
    CB.Proc = &TWaveCache::ProgressProc;
    CB.Self = this;
    // Runs without the monitor held here, so callers can replace FPending during the scan;
    // ProgressProc takes the monitor itself.
    Cur->ExtractEx(CB);
    bool Post = false;
    {
      TCacheMonitorHold H(this);
      // The request was replaced during the scan: dropping the lock and flags lets this locator be
      // requested again later, and nothing is posted for it.
      if (FPending != Cur) {
        Cur->FileUnlock();
      } else if (Cur->ReadyOrError()) {
        Post = true;
      }
      // Cleared just when it is still this request; a newer one must survive for the next pass.
      if (FPending == Cur) FPending = nullptr;
      FCurrent = nullptr;
    }
    if (Post) {
      Cur->_AddRef();
      FPostBox->PostMessage(2, Cur);
    }
  }
}
