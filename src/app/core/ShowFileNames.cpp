/*
 * Splits, compares and restores paths for display and for project files, taking both '/' and '\'
 * as separators, and picks the most recently written subfolder of a folder. The work is done on
 * the text, except that the folder searches read the disk.
 */
#include "app/core/ShowFileNames.h"

#include "base/CaseFolding.h"
#include "base/DateTime.h"
#include "base/List.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/PathVariables.h"
#include "files/SystemFolders.h"

namespace {

bool IsSep(char16_t C) { return C == u'\\' || C == u'/'; }

// Position of the last separator before the final character, or npos.
size_t LastSepBeforeEnd(const String& Name) {
  // A trailing separator is not counted, so "/a/b/" gives 2, the one before "b", just as "/a/b"
  // does.
  if (Name.size() < 2) return String::npos;
  for (size_t I = Name.size() - 1; I-- > 0;)
    if (IsSep(Name[I])) return I;
  return String::npos;
}

// Directory entries of Folder in listing order; Fn(Name, Date).
template <class F>
void ForEachSubFolder(const String& Folder, F&& Fn) {
  auto List = MakeRef<TList>();
  ReadFolder(Folder, List.Get());
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    auto* Info = static_cast<TFileInfo*>(List->GetItems(I));
    if (Info->Params.IsFolder) Fn(Info->Params.Name, Info->Params.LastWriteTime);
  }
  // The list's entries are freed here, so Fn must copy what it wants to keep, as both callers do.
  List->FreeItems();
}

String Unquote(const String& S) {
  if (S.size() >= 2 && S.front() == u'"' && S.back() == u'"') return S.substr(1, S.size() - 2);
  return S;
}

// Makes folders comparable whatever their case or trailing separators; separators inside the path
// are not unified.
String FolderKey(const String& Path) {
  String S = Path;
  while (!S.empty() && IsSep(S.back())) S.pop_back();
  return WideUpperCase(S);
}

}  // namespace

String ExtractFN4Presentation(const String& Name) {
  if (Name.empty()) return String();
  String S = Name;
  if (IsSep(S.back())) S.pop_back();
  for (size_t I = S.size(); I-- > 0;)
    if (IsSep(S[I])) return S.substr(I + 1);
  return S;
}

String ExtractFilePath4Presentation(const String& Name, bool WithDelimiter) {
  const size_t P = LastSepBeforeEnd(Name);
  if (P == String::npos) return String();
  return Name.substr(0, WithDelimiter ? P + 1 : P);
}

String GetLatestCreatedFolder(const String& Folder) {
  String Best;
  TDateTime BestDate{};
  bool Found = false;
  ForEachSubFolder(Folder, [&](const String& Name, const TDateTime& Date) {
    // "Latest" goes by last write time. On equal times the folder listed first stays.
    if (!Found || CompareDateTime(Date, BestDate) > 0) {
      Best = Name;
      BestDate = Date;
      Found = true;
    }
  });
  return Found ? SmartConcatPath(Folder, Best) : String();
}

// Adds the subfolders that contain FileName. Index is the place of the most recently written one
// among them, or -1 when there is none; it is the position Add returned, so later adds must not
// shift earlier items.
void GetKivFolderList(const String& Folder, const String& FileName, TStringList* List, int32_t& Index) {
  Index = -1;
  TDateTime BestDate{};
  ForEachSubFolder(Folder, [&](const String& Name, const TDateTime& Date) {
    if (!FileExists(SmartConcatPath(Folder, Name + u"/" + FileName))) return;
    const int32_t At = List->Add(Name);
    if (Index < 0 || CompareDateTime(Date, BestDate) > 0) {
      Index = At;
      BestDate = Date;
    }
  });
}

String GetRelativeRunAppName(const String& ProjectFile, const String& Program) {
  const String P = Unquote(Program);
  // With a project "/p/a.prj", the program "/P/run.exe" is stored as "run.exe"; one from another
  // folder keeps its full path. Quotes go in both cases.
  if (FolderKey(ExtractFilePath4Presentation(ProjectFile, false)) == FolderKey(ExtractFilePath4Presentation(P, false)))
    return ExtractFN4Presentation(P);
  return P;
}

String RestoreAbsoluteRunAppName(const String& ProjectFile, const String& Program) {
  size_t I = 0;
  const size_t N = Program.size();
  while (I < N && Program[I] < 33) ++I;
  String Path;
  if (I < N && Program[I] == u'"') {
    // Takes the program alone and drops its arguments: "my app.exe" in quotes followed by -x gives
    // my app.exe. Without a closing quote the rest of the text is the path.
    const size_t E = Program.find(u'"', I + 1);
    Path = Program.substr(I + 1, E == String::npos ? String::npos : E - I - 1);
  } else {
    // An unquoted path ends at the first blank or control character.
    size_t E = I;
    while (E < N && Program[E] > 32) ++E;
    Path = Program.substr(I, E - I);
  }
  return RestoreAbsolutePath(ExtractFilePath4Presentation(ProjectFile, false), Path, u'\\');
}

String ConvertKivFileConstants(const String& Name) {
  static const String Placeholder = u"%localappdata%";
  const int32_t L = int32_t(Placeholder.size());
  // Adding on the left avoids the unsigned wrap-around that a subtraction would give for names
  // shorter than the placeholder. Only the first match, in any case, is replaced.
  for (size_t I = 0; I + Placeholder.size() <= Name.size(); ++I) {
    if (CompareFoldEx(Name, Placeholder, int32_t(I) + 1, 1, L, L) == 0)
      return Name.substr(0, I) + GetAppDataFolderEx(adft_LocalUser, false) + Name.substr(I + Placeholder.size());
  }
  return Name;
}
