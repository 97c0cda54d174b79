#include "platform/linux/LinuxFolderMonitor.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/Threads.h"
#include "base/UTF8.h"

namespace {

constexpr int32_t MinDelay = 100;
// The reader's notification; the worker posts change flag sets, all below 4.
constexpr int32_t ReaderNotification = 16;
// Day number of 1970-01-01 (0001-01-01 being day 1).
constexpr int64_t UnixEpochDay = 719163;

// What counts as a change. Opening, reading and closing unchanged are left
// out: the rescan itself reads the folder.
constexpr uint32_t ChangeMask = IN_ATTRIB | IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO;

TFolderWatcher* WatcherList = nullptr;  // main thread
std::atomic<int32_t> MonitorCounter{0};

int32_t WatcherDelay(int32_t Delay) { return std::max(Delay, MinDelay); }

bool IsDotName(const char* Name) { return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)); }

// True for an entry that is a folder itself (links are not followed, so the
// walk stays inside the tree and cannot loop).
bool IsSubFolder(int DirFd, const dirent* E) {
  if (E->d_type == DT_DIR) return true;
  if (E->d_type != DT_UNKNOWN) return false;
  struct stat St;
  return fstatat(DirFd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode);
}

// A file time as the snapshot keeps it: UTC day number and milliseconds of that day.
void SnapshotDayMs(int64_t Seconds, int64_t Nanos, int32_t& Day, int32_t& Ms) {
  const int64_t Days = Seconds >= 0 ? Seconds / 86400 : (Seconds - 86399) / 86400;
  Day = int32_t(UnixEpochDay + Days);
  Ms = int32_t((Seconds - Days * 86400) * 1000 + Nanos / 1000000);
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// ---- inotify state ------------------------------------------------------------------------

struct TFolderWatcher::TInotify {
  int Fd = -1;
  int WakeFd = -1;  // an eventfd: written once to end the reader
  std::atomic<int> RootWatch{-1};  // -1 once the folder itself is gone
  std::string Root;  // the folder, as the file system spells it
  bool SubTree = true;  // the folders under Root are watched too
  std::mutex Lock;   // guards Paths (the reader and RescanTree)
  std::unordered_map<int, std::string> Paths;  // watch descriptor -> folder
  TReader* Reader = nullptr;
  // From the start of an own-entry watch until the worker's first rescan:
  // what the folder's own entries went through meanwhile, since the first
  // snapshot (taken on the worker) may already hold those changes. Guarded
  // by Lock.
  bool Early = false;
  TFolderChangeFlagSet EarlyFlags = 0;
  std::vector<std::string> EarlyAttrNames;  // entries that had attribute events

  // Watches Folder and, with SubTree, every folder under it; adds them to
  // Paths. Lock held.
  int32_t WatchTree(const std::string& Folder, std::unordered_map<int, std::string>& Into) {
    int32_t Count = 0;
    std::vector<std::string> Stack{Folder};
    while (!Stack.empty()) {
      std::string Path = std::move(Stack.back());
      Stack.pop_back();
      // The root may be reached through a link; folders below are entered only
      // as folders (a folder swapped for a link meanwhile is refused).
      const uint32_t Flags = ChangeMask | IN_ONLYDIR | (Path == Root ? 0u : uint32_t(IN_DONT_FOLLOW));
      const int Wd = inotify_add_watch(Fd, Path.c_str(), Flags);
      if (Wd < 0) continue;  // gone already, or no more watches to have
      Into[Wd] = Path;
      ++Count;
      if (!SubTree) continue;
      DIR* D = opendir(Path.c_str());
      if (!D) continue;
      const int DirFd = dirfd(D);
      while (const dirent* E = readdir(D))
        if (!IsDotName(E->d_name) && IsSubFolder(DirFd, E)) Stack.push_back(Path + "/" + E->d_name);
      closedir(D);
    }
    return Count;
  }

  // Stops watching Folder and every folder under it. Lock held.
  void ForgetTree(const std::string& Folder) {
    for (auto It = Paths.begin(); It != Paths.end();) {
      const std::string& P = It->second;
      if (P == Folder || (P.size() > Folder.size() && P.compare(0, Folder.size(), Folder) == 0 &&
                          P[Folder.size()] == '/')) {
        inotify_rm_watch(Fd, It->first);
        It = Paths.erase(It);
      } else {
        ++It;
      }
    }
  }

  void Close() {
    if (Fd >= 0) close(std::exchange(Fd, -1));
    if (WakeFd >= 0) close(std::exchange(WakeFd, -1));
    RootWatch = -1;
    Paths.clear();
  }
};

class TFolderWatcher::TReader : public TThread {
public:
  explicit TReader(TFolderWatcher* Watcher) : FWatcher(Watcher) {}

protected:
  void ThreadProc() override { FWatcher->ReadLoop(); }

private:
  TFolderWatcher* FWatcher;  // outlives the thread: StopWatch waits for it
};

// ---- TLinuxFolderMonitor -------------------------------------------------------------------

TLinuxFolderMonitor::TLinuxFolderMonitor(TPostEventList* Events)
    : TFolderChangeMonitor(Events), FNumber(++MonitorCounter) {}

void TLinuxFolderMonitor::Dispose() {
  StopWatch();
  TFolderChangeMonitor::Dispose();
}

bool TLinuxFolderMonitor::StartWatch(const String& Folder, TWatchFlagSet Flags) {
  StopWatch();
  const bool SubTree = (Flags & WatchFlag(wf_SubTree)) != 0;
  TFolderWatcher* W = TFolderWatcher::Find(Folder, Delay, SubTree);
  if (!W) {
    W = new TFolderWatcher(Folder, Delay, SubTree);
    W->FNext = WatcherList;
    WatcherList = W;
  }
  // The flags decide whether the watcher needs its worker.
  FFlags = Flags;
  FFolder = Folder;
  W->AddMonitor(this);
  FWatcher = W;
  FWatching = W->Watching();
  return FWatching;
}

void TLinuxFolderMonitor::StopWatch() {
  TFolderWatcher* W = std::exchange(FWatcher, nullptr);
  FWatching = false;
  if (!W || !W->RemoveMonitor(this)) return;
  W->StopWatch();
  W->Abort();
  for (TFolderWatcher** P = &WatcherList; *P; P = &(*P)->FNext)
    if (*P == W) {
      *P = W->FNext;
      break;
    }
  // A scan in progress keeps the watcher alive through the worker's reference.
  W->Free();
}

TFolderChangeMonitor* AllocLinuxFolderMonitor(TPostEventList* Events) { return new TLinuxFolderMonitor(Events); }

// ---- TFolderWatcher ------------------------------------------------------------------------

TFolderWatcher::TFolderWatcher(const String& Folder, int32_t Delay, bool SubTree)
    : FFolder(Folder), FDelay(WatcherDelay(Delay)), FSubTree(SubTree), FNotify(std::make_unique<TInotify>()) {
  FNotify->SubTree = SubTree;
  StartWatch();
}

TFolderWatcher::~TFolderWatcher() = default;

void TFolderWatcher::Dispose() {
  StopWatch();
  TAppPostMonitor::Dispose();
}

TFolderWatcher* TFolderWatcher::Find(const String& Folder, int32_t Delay, bool SubTree) {
  const int32_t D = WatcherDelay(Delay);
  for (TFolderWatcher* W = WatcherList; W; W = W->FNext)
    if (W->FFolder == Folder && W->FDelay == D && W->FSubTree == SubTree) return W;
  return nullptr;
}

int32_t TFolderWatcher::Count() {
  int32_t N = 0;
  for (TFolderWatcher* W = WatcherList; W; W = W->FNext) ++N;
  return N;
}

void TFolderWatcher::AddMonitor(TLinuxFolderMonitor* Monitor) {
  Monitor->FNext = FMonitors;
  FMonitors = Monitor;
  if (!(Monitor->FFlags & WatchFlag(wf_SubTree)) && !FWorkerStarted && Watching()) {
    // The worker's first rescan takes the first snapshot, off the main
    // thread; what the entries go through until then the reader keeps
    // (Early) for that rescan to report.
    FWorkerStarted = StartThread();
  }
}

bool TFolderWatcher::RemoveMonitor(TLinuxFolderMonitor* Monitor) {
  for (TLinuxFolderMonitor** P = &FMonitors; *P; P = &(*P)->FNext)
    if (*P == Monitor) {
      *P = Monitor->FNext;
      Monitor->FNext = nullptr;
      break;
    }
  return FMonitors == nullptr;
}

bool TFolderWatcher::Watching() const { return FNotify->RootWatch >= 0; }

bool TFolderWatcher::StartWatch() {
  StopWatch();
  TInotify& N = *FNotify;
  N.Root = StringToSysPath(FFolder);
  if (N.Root.empty()) return false;
  N.Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  N.WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (N.Fd < 0 || N.WakeFd < 0) {
    N.Close();
    return false;
  }
  {
    std::lock_guard<std::mutex> G(N.Lock);
    if (!FWorkerStarted && !FSubTree) {
      N.Early = true;
      N.EarlyFlags = 0;
      N.EarlyAttrNames.clear();
      const auto Now = std::chrono::system_clock::now().time_since_epoch();
      const int64_t Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Now).count();
      SnapshotDayMs(Ns / 1000000000, Ns % 1000000000, FStartDay, FStartMs);
    }
    N.WatchTree(N.Root, N.Paths);
    for (const auto& [Wd, Path] : N.Paths)
      if (Path == N.Root) N.RootWatch = Wd;
  }
  if (N.RootWatch < 0) {
    N.Close();
    return false;
  }
  N.Reader = new TReader(this);
  if (!N.Reader->Execute()) {
    TRefObject::Free(std::exchange(N.Reader, nullptr));
    N.Close();
    return false;
  }
  return true;
}

void TFolderWatcher::StopWatch() {
  TInotify& N = *FNotify;
  if (TReader* R = std::exchange(N.Reader, nullptr)) {
    const uint64_t One = 1;
    (void)!write(N.WakeFd, &One, sizeof One);
    R->WaitThreadExit();
    R->Free();
  }
  N.Close();
}

int32_t TFolderWatcher::RescanTree() {
  TInotify& N = *FNotify;
  std::lock_guard<std::mutex> G(N.Lock);
  if (N.Fd < 0) return 0;
  std::unordered_map<int, std::string> Now;
  const int32_t Count = N.WatchTree(N.Root, Now);
  for (const auto& [Wd, Path] : N.Paths)
    if (!Now.count(Wd)) inotify_rm_watch(N.Fd, Wd);
  N.Paths.swap(Now);
  int Root = -1;
  for (const auto& [Wd, Path] : N.Paths)
    if (Path == N.Root) Root = Wd;
  N.RootWatch = Root;
  return Count;
}

bool TFolderWatcher::HandleEvents(const char* Buffer, std::size_t Length) {
  TInotify& N = *FNotify;
  bool Changed = false;
  for (std::size_t At = 0; At + sizeof(inotify_event) <= Length;) {
    inotify_event E;
    std::memcpy(&E, Buffer + At, sizeof E);
    const char* Name = Buffer + At + sizeof E;
    At += sizeof E + E.len;
    if (E.mask & IN_Q_OVERFLOW) {
      // Events were lost: folders made meanwhile may be unwatched.
      RescanTree();
      Changed = true;
      std::lock_guard<std::mutex> G(N.Lock);
      if (N.Early) N.EarlyFlags |= FolderChange(fcf_Files);
      continue;
    }
    std::lock_guard<std::mutex> G(N.Lock);
    if (E.mask & IN_IGNORED) {
      // The kernel ended this watch (folder deleted or moved off the file system).
      N.Paths.erase(E.wd);
      if (E.wd == N.RootWatch) N.RootWatch = -1;
      continue;
    }
    Changed = true;
    if (N.Early && E.wd == N.RootWatch && E.len > 0) {
      if ((E.mask & ChangeMask) == IN_ATTRIB)
        N.EarlyAttrNames.emplace_back(Name, strnlen(Name, E.len));
      else
        N.EarlyFlags |= FolderChange(fcf_Files);
    }
    if (!(E.mask & IN_ISDIR) || E.len == 0) continue;
    const auto Parent = N.Paths.find(E.wd);
    if (Parent == N.Paths.end()) continue;
    const std::string Path = Parent->second + "/" + std::string(Name, strnlen(Name, E.len));
    // A folder moved away keeps its watches under its old name; drop them,
    // and watch whatever arrives (moved in or made) with all it holds.
    if (!N.SubTree) continue;
    if (E.mask & IN_MOVED_FROM) N.ForgetTree(Path);
    if (E.mask & (IN_CREATE | IN_MOVED_TO)) N.WatchTree(Path, N.Paths);
  }
  return Changed;
}

void TFolderWatcher::ReadLoop() {
  TInotify& N = *FNotify;
  alignas(inotify_event) char Buffer[16384];
  bool Pending = false;
  int64_t Due = 0;
  for (;;) {
    const int Timeout = Pending ? int(std::max<int64_t>(Due - NowMs(), 0)) : -1;
    pollfd P[2] = {{N.Fd, POLLIN, 0}, {N.WakeFd, POLLIN, 0}};
    const int R = poll(P, 2, Timeout);
    if (R < 0 && errno != EINTR) return;
    if (P[1].revents) return;  // StopWatch
    if (P[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    if (P[0].revents & POLLIN) {
      const ssize_t Got = read(N.Fd, Buffer, sizeof Buffer);
      if (Got > 0 && HandleEvents(Buffer, std::size_t(Got)) && !Pending) {
        // Events of one burst go out as one notification after the delay.
        Pending = true;
        Due = NowMs() + FDelay;
      }
    }
    if (Pending && NowMs() >= Due) {
      Pending = false;
      PostBox()->PostMessage(ReaderNotification, nullptr);
    }
  }
}

void TFolderWatcher::PostCallback(int32_t EventID, TRefObject*&) {
  if (EventID == ReaderNotification)
    ProcessEvent();
  else if (EventID < 4)
    ProcessCallback(false, TFolderChangeFlagSet(EventID));
}

void TFolderWatcher::ProcessEvent() {
  if (ProcessCallback(true, 0)) SetCheck(true);
}

bool TFolderWatcher::ProcessCallback(bool Direct, TFolderChangeFlagSet Flags) {
  // An owner's OnChange may stop or release monitors, this one's included:
  // call a held copy of the chain, and only monitors still attached.
  TRef<TFolderWatcher> Self = TRef<TFolderWatcher>::Share(this);
  std::vector<TRef<TLinuxFolderMonitor>> Chain;
  for (TLinuxFolderMonitor* M = FMonitors; M; M = M->FNext)
    if (M->OnChange) Chain.push_back(TRef<TLinuxFolderMonitor>::Share(M));
  bool Rescan = false;
  for (const auto& M : Chain) {
    if (M->FWatcher != this) continue;
    bool Call;
    if (M->FFlags & WatchFlag(wf_SubTree)) {
      Call = Direct;
    } else if (Direct) {
      Rescan = true;
      Call = false;
    } else {
      Call = (Flags & FolderChange(fcf_Files)) || (M->FFlags & WatchFlag(wf_Attributes));
    }
    if (Call && M->OnChange) M->OnChange(M.Get());
  }
  return Rescan;
}

void TFolderWatcher::SetCheck(bool Value) {
  Lock();
  FCheck = Value;
  Unlock();
}

bool TFolderWatcher::Scan() {
  FChangeFlags = 0;
  FScanCount = 0;
  const std::string Root = StringToSysPath(FFolder);
  if (DIR* D = opendir(Root.c_str())) {
    const int DirFd = dirfd(D);
    while (const dirent* E = readdir(D)) {
      if (IsDotName(E->d_name)) continue;
      TFileItem Item;
      Item.Name = SysPathToString(E->d_name);
      if (E->d_name[0] == '.') Item.Attributes |= 2;
      struct stat St;
      // Links are followed; an entry whose status cannot be read comes with
      // its name only.
      if (fstatat(DirFd, E->d_name, &St, 0) == 0) {
        Item.Size = int64_t(St.st_size);
        SnapshotDayMs(int64_t(St.st_mtim.tv_sec), int64_t(St.st_mtim.tv_nsec), Item.Day, Item.Ms);
        if (S_ISDIR(St.st_mode)) Item.Attributes |= 8;
        if (!(St.st_mode & S_IWUSR)) Item.Attributes |= 1;
      }
      const std::size_t I = std::size_t(FScanCount++);
      if (int32_t(I) < FPrevCount && I < FSnapshot.size()) {
        TFileItem& Old = FSnapshot[I];
        // Folders compare by name: their times change with their content.
        if (Old.Name == Item.Name &&
            ((Old.Attributes & 8) || (Old.Size == Item.Size && Old.Day == Item.Day && Old.Ms == Item.Ms))) {
          if (Old.Attributes != Item.Attributes) {
            Old.Attributes = Item.Attributes;
            FChangeFlags |= FolderChange(fcf_Attr);
          }
          continue;
        }
      }
      if (I < FSnapshot.size())
        FSnapshot[I] = std::move(Item);
      else
        FSnapshot.push_back(std::move(Item));
      FChangeFlags |= FolderChange(fcf_Files);
    }
    closedir(D);
  }
  if (FScanCount != FPrevCount) FChangeFlags |= FolderChange(fcf_Files);
  FPrevCount = FScanCount;
  return FChangeFlags != 0;
}

TFolderChangeFlagSet TFolderWatcher::TakeEarlyChanges() {
  TInotify& N = *FNotify;
  std::vector<std::string> Names;
  TFolderChangeFlagSet Flags = 0;
  {
    std::lock_guard<std::mutex> G(N.Lock);
    if (!N.Early) return 0;
    N.Early = false;
    Flags = N.EarlyFlags;
    Names.swap(N.EarlyAttrNames);
  }
  // An attribute event also comes with new times: a file written since the
  // watch began changed, one with an older time had its attributes changed.
  // A folder's times and attributes alone are left to the scan.
  for (const std::string& Name : Names) {
    const String N16 = SysPathToString(Name);
    const auto End = FSnapshot.begin() + std::min<std::ptrdiff_t>(FScanCount, std::ptrdiff_t(FSnapshot.size()));
    const auto It = std::find_if(FSnapshot.begin(), End, [&](const TFileItem& F) { return F.Name == N16; });
    if (It == End)
      Flags |= FolderChange(fcf_Files);
    else if (!(It->Attributes & 8))
      Flags |= (It->Day > FStartDay || (It->Day == FStartDay && It->Ms > FStartMs)) ? FolderChange(fcf_Files)
                                                                                  : FolderChange(fcf_Attr);
  }
  return Flags;
}

void TFolderWatcher::ThreadProc() {
  // No snapshot is taken before the first rescan: until then the reader
  // keeps what the folder's entries go through, the first rescan reports
  // that alone (to its scan every entry is new) and its scan becomes the
  // snapshot.
  bool First = true;
  // The lock spans the wait: Await releases it while waiting.
  Lock();
  for (;;) {
    while (!GetAborted() && !FCheck) Await();
    FCheck = false;
    if (GetAborted()) break;
    Unlock();
    Scan();
    if (std::exchange(First, false)) FChangeFlags = 0;
    FChangeFlags |= TakeEarlyChanges();
    if (FChangeFlags != 0 && !GetAborted()) PostBox()->PostMessage(int32_t(FChangeFlags), nullptr);
    Lock();
  }
  Unlock();
}
