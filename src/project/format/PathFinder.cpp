#include "project/format/PathFinder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"

String ReplaceSlashes(const String& Path) {
  String R = Path;
  for (char16_t& C : R)
    if (C == u'\\') C = u'/';
  return R;
}

String DrivePathToUnix(const String& Path) {
  const String P = ReplaceSlashes(Path);
  const size_t K = P.find(u":/");
  if (K == String::npos) return P;
  return u"/" + P.substr(0, K) + P.substr(K + 1);
}

namespace {

// A path as the system that wrote the project spelled it: a drive letter or
// a backslash. Such a system compares folder names without letter case.
bool IsForeignPath(const String& Path) {
  return Path.find(u'\\') != String::npos || (Path.size() >= 2 && Path[1] == u':');
}

// Path relative to Folder (both folded), as ExtractRelativePath makes it;
// letter case counts only when CaseBlind is off. The relative tail keeps the
// letters of Path, since files on this system are found by them.
String RelativeTo(const String& Folder, const String& Path, bool CaseBlind) {
  if (!CaseBlind) return ExtractRelativePath(Folder, Path);
  const String LowerPath = WideLowerCase(Path);
  const String R = ExtractRelativePath(WideLowerCase(Folder), LowerPath);
  if (LowerPath.size() != Path.size()) return ExtractRelativePath(Folder, Path);
  size_t Up = 0;
  while (R.compare(Up, 3, u"../") == 0) Up += 3;
  const size_t Tail = R.size() - Up;
  return R.substr(0, Up) + Path.substr(Path.size() - Tail);
}

// One folder's entry names, folded and as written, sorted by the folded name
// and then by the name; the folder's identity and times tell when the
// listing no longer holds.
struct TFolderListing {
  dev_t Dev = 0;
  ino_t Ino = 0;
  timespec Modified{};
  timespec Changed{};
  bool TooLarge = false;
  std::vector<std::pair<String, String>> Names;
  // Folded names whose several matches the log has told (once each).
  std::unordered_set<String> Told;
};

bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

// Listings kept per thread: a project's lookups walk the same folders over
// and over, and each folder is read once while it stays as it was. As many
// as a name has components, so that one deep name does not push its own
// folders out; the names held in all of them are bounded too.
constexpr size_t KeptListings = size_t(MaxCaseBlindComponents);
constexpr size_t KeptNames = size_t(4) * size_t(MaxCaseBlindFolderEntries);
constexpr size_t KeptFolders = 4096;

// The entries the current project's lookups have read on this thread.
struct TProjectBudget {
  String ProjectFile;
  int64_t Read = 0;
  bool Spent = false;
  int32_t Scopes = 0;

  void Begin(const String& Project) {
    ProjectFile = Project;
    Read = 0;
    Spent = false;
  }
};

TProjectBudget& Budget() {
  thread_local TProjectBudget B;
  return B;
}

// Past the project's bound: said once, and no folder is read any more.
bool BudgetSpent(const String& Folder) {
  TProjectBudget& B = Budget();
  if (B.Read < MaxCaseBlindProjectEntries) return false;
  if (!std::exchange(B.Spent, true))
    Log->Str(u"\"" + Folder + u"\" is not read: the project's lookups without letter case have read " +
             IntToStr(MaxCaseBlindProjectEntries) + u" folder entries, and its names are found by their exact letters only");
  return true;
}

TFolderListing* ListFolder(const String& Folder) {
  thread_local std::vector<std::unique_ptr<TFolderListing>> Kept;
  struct stat St;
  if (stat(StringToSysPath(Folder).c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) return nullptr;
  // The folder itself, whichever path led to it.
  for (const auto& L : Kept)
    if (L->Dev == St.st_dev && L->Ino == St.st_ino && SameTime(L->Modified, St.st_mtim) &&
        SameTime(L->Changed, St.st_ctim))
      return L.get();
  if (BudgetSpent(Folder)) return nullptr;
  auto L = std::make_unique<TFolderListing>();
  L->Dev = St.st_dev;
  L->Ino = St.st_ino;
  L->Modified = St.st_mtim;
  L->Changed = St.st_ctim;
  DIR* Dir = opendir(StringToSysPath(Folder).c_str());
  if (!Dir) return nullptr;
  const std::unique_ptr<DIR, int (*)(DIR*)> Closer(Dir, closedir);
  TProjectBudget& B = Budget();
  while (const dirent* E = readdir(Dir)) {
    const char* N = E->d_name;
    if (N[0] == '.' && (N[1] == 0 || (N[1] == '.' && N[2] == 0))) continue;
    if (L->Names.size() >= size_t(MaxCaseBlindFolderEntries)) {
      L->TooLarge = true;
      L->Names.clear();
      Log->Str(u"\"" + Folder + u"\" holds more than " + IntToStr(MaxCaseBlindFolderEntries) +
               u" entries: names in it are not looked up without letter case");
      break;
    }
    // A listing cut short by the project's bound is not kept: it would
    // answer for names it never read.
    if (BudgetSpent(Folder)) return nullptr;
    ++B.Read;
    const String Name = SysPathToString(N);
    L->Names.emplace_back(FoldCase(Name), Name);
  }
  std::sort(L->Names.begin(), L->Names.end());
  // Older listings go, oldest first, while the kept names pass the bound.
  size_t Held = L->Names.size();
  for (const auto& K : Kept) Held += K->Names.size();
  while (!Kept.empty() && (Kept.size() >= KeptListings || Held > KeptNames)) {
    Held -= Kept.front()->Names.size();
    Kept.erase(Kept.begin());
  }
  Kept.push_back(std::move(L));
  return Kept.back().get();
}

// The entry of Folder that stands for Component: its exact letters when a
// folder (Last: a file) is there by them, else the one entry of that kind
// whose name matches without letter case, else the first of them in name
// order (said in the log). Empty when none matches.
String MatchComponent(const String& Folder, const String& Component, bool Last) {
  auto Fits = [&](const String& Name) { return Last ? FileExists(Folder + Name) : FolderExists(Folder + Name); };
  if (Fits(Component)) return Component;
  TFolderListing* L = ListFolder(Folder);
  if (!L || L->TooLarge) return String();
  const String Folded = FoldCase(Component);
  auto It = std::lower_bound(L->Names.begin(), L->Names.end(), std::make_pair(Folded, String()));
  String Chosen;
  int32_t Matches = 0;
  for (; It != L->Names.end() && It->first == Folded; ++It) {
    if (!Fits(It->second)) continue;
    if (Matches++ == 0) Chosen = It->second;
  }
  if (Matches > 1 && L->Told.insert(Folded).second)
    Log->Str(u"\"" + Folder + Component + u"\" is taken as \"" + Folder + Chosen + u"\", the first in name order of " +
             IntToStr(Matches) + u" names that differ from it only in letter case");
  return Chosen;
}

}  // namespace

TCaseBlindProject::TCaseBlindProject(const String& ProjectFile) {
  TProjectBudget& B = Budget();
  if (B.Scopes++ == 0) B.Begin(ProjectFile);
}

TCaseBlindProject::~TCaseBlindProject() { --Budget().Scopes; }

int64_t CaseBlindEntriesRead() { return Budget().Read; }

String FindBelowWithoutCase(const String& Folder, const String& Relative) {
  if (Folder.empty() || Folder.back() != u'/' || Relative.empty() || Relative[0] == u'/') return String();
  std::vector<String> Parts;
  size_t Start = 0;
  while (Start <= Relative.size()) {
    size_t End = Relative.find(u'/', Start);
    if (End == String::npos) End = Relative.size();
    const String Part = Relative.substr(Start, End - Start);
    Start = End + 1;
    if (Part.empty() || Part == u".") continue;
    if (Part == u".." || Parts.size() >= size_t(MaxCaseBlindComponents)) return String();
    Parts.push_back(Part);
  }
  if (Parts.empty()) return String();
  // The folders of a name as found before: many names of a project share
  // them, and each is walked once (a folder found is still checked to be
  // there; the table is emptied when it grows past its bound).
  thread_local std::unordered_map<String, String> FoundFolders;
  String Key = Folder;
  for (size_t I = 0; I + 1 < Parts.size(); ++I) Key += Parts[I] + u"/";
  String Path;
  if (auto It = FoundFolders.find(Key); It != FoundFolders.end() && FolderExists(It->second)) {
    Path = It->second;
  } else {
    Path = Folder;
    for (size_t I = 0; I + 1 < Parts.size(); ++I) {
      const String Entry = MatchComponent(Path, Parts[I], false);
      if (Entry.empty()) return String();
      Path += Entry + u"/";
    }
    if (FoundFolders.size() >= KeptFolders) FoundFolders.clear();
    FoundFolders[Key] = Path;
  }
  const String Entry = MatchComponent(Path, Parts.back(), true);
  return Entry.empty() ? String() : Path + Entry;
}

String RecoverResourceFilePath(const String& Stored, const String& ProjectFile, const String& RecordedFolder) {
  const String P = DrivePathToUnix(Stored);
  if (P.empty()) return P;
  const String F = ExtractFilePath(ProjectFile, true);
  // A name relative to the project's folder is taken from there, never from
  // the folder the program was started in.
  const bool Relative = P[0] != u'/';
  if (Relative) {
    if (!F.empty() && FileExists(F + P)) return F + P;
  } else if (FileExists(P)) {
    return P;
  }
  if (F.empty()) return P;
  if (TProjectBudget& B = Budget(); B.Scopes == 0 && B.ProjectFile != ProjectFile) B.Begin(ProjectFile);
  const String Name = ExtractFileName(P);
  if (!Name.empty() && FileExists(F + Name)) return F + Name;
  // A recorded folder written on another system carries its drive and
  // backslashes too; folded the same way, it relates to the folded path,
  // without regard to letter case when either was written there.
  const String Folder = DrivePathToUnix(RecordedFolder);
  String R;
  if (!Relative && !Folder.empty()) {
    const bool Foreign = IsForeignPath(Stored) || IsForeignPath(RecordedFolder);
    R = RelativeTo(Folder, P, Foreign);
    if (!R.empty() && FileExists(F + R)) return F + R;
    // A system whose names ignore letter case (a Mac's) may spell the
    // folders above the project's in other letters in its names than in
    // the recorded folder: that part is compared without letter case too.
    if (!Foreign) {
      const String Blind = RelativeTo(Folder, P, true);
      if (Blind != R && !Blind.empty() && FileExists(F + Blind)) return F + Blind;
      if (Blind.compare(0, 3, u"../") != 0 || R.compare(0, 3, u"../") == 0) R = Blind;
    }
  }
  // The same places again, each component below the project's folder
  // matched without letter case: the systems that wrote the projects
  // compare names so, and a project moved from there names its files in
  // whatever case the user typed or the camera gave.
  String Found;
  if (Relative) Found = FindBelowWithoutCase(F, P);
  if (Found.empty() && !Name.empty()) Found = FindBelowWithoutCase(F, Name);
  if (Found.empty() && !R.empty() && R.compare(0, 3, u"../") != 0) Found = FindBelowWithoutCase(F, R);
  return Found.empty() ? P : Found;
}
