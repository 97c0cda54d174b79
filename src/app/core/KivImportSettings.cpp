/*
 * Finds the settings folders of older versions beside a new version's folder, lets the user pick
 * one and copies it over. RunSettingsImport makes the importer and ImportSettings lists the
 * candidates; from there either the dialog's callback or a direct call leads to FinishImport,
 * which copies and then runs the completion handler. TargetFolder, SourceFolder and BetaLabel
 * carry state between these steps, and the copy filter OnCopyQuery reads the last two, so they
 * must be set before the copy starts.
 */
#include "app/core/KivImportSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "app/core/KivImportStore.h"
#include "app/core/KivUtils.h"
#include "app/core/ShowFileNames.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileCopy.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/NaturalOrder.h"
#include "files/SystemFolders.h"
#include "ini/IniFile.h"

namespace {

// Top-level entries of an old folder that never come along: caches, the
// version file, and the old version's work in progress: its queued tasks
// (the task folder), the output markers of its encodes and its task-list
// marker. Copied, the new task list would run the old tasks, and a stale
// output marker would have the new version's start-up sweep delete the
// partial file it names.
constexpr std::array<const char16_t*, 8> kNeverCopied = {
    u"convertedimages", u"videotestcache", u"sample project", u"videobuilder", u"version",
    u"takslist",        u"encodes",        u"task.run"};

// Builds a sort key, not a text to show. A name without "Beta" gets a huge beta number so that a
// release sorts behind its own betas: "12.0" becomes "12.0 Beta 1000000", after "12.0 Beta 3".
// Developer folders get an empty key.
String SortLabel(const String& Name) {
  if (Name.find(u"Developer") != String::npos) return String();
  if (Name.find(u"Beta") == String::npos) return Name + u" Beta 1000000";
  return Name;
}

String Slashed(const String& Folder) {
  if (!Folder.empty() && Folder.back() == u'/') return Folder;
  return Folder + u"/";
}

// Reads the store folders from the ini in the old folder, not from the copy in the new one. Each
// early return leaves both the old and the new store untouched.
void MoveOldStore(const String& Source) {
  const String OldIni = Source + u"/" + u"apr.ini";
  if (!FileExists(OldIni)) return;
  const String NewStore = GetDocumentsFolder(false, true) + u"Lumivex" + u"/" + u"Styles and Transitions";
  // A store that already exists is kept as it is, so an import cannot overwrite styles in it.
  if (FolderExists(NewStore)) return;
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(OldIni)) return;
  const String Styles = Ini->ReadString(u"Main", u"SlideStylesFolder", String());
  const String Effects = Ini->ReadString(u"Main", u"EffectsFolder", String());
  if (Styles.empty() || Effects.empty() || !FolderExists(Styles) || !FolderExists(Effects)) return;
  // A value here means the old version already kept both kinds in one store folder, so there is no
  // separate pair to convert.
  if (!Ini->ReadString(u"Main", u"StylesAndEffectsFolder", String()).empty()) return;
  ImportKivStore9ToKiv10(Styles, Effects, NewStore);
}

}  // namespace

void TKivImportSettings::ImportSettings(const String& ATargetFolder, const String& VersionStr,
                                        const String& ABetaLabel) {
  Asked = false;
  // An "apr.ini" in the target means it already has settings; copying over them would lose them,
  // so just the handler runs.
  if (FileExists(ATargetFolder + u"/" + u"apr.ini")) {
    if (OnImportDone) OnImportDone(this);
    return;
  }
  BetaLabel = ABetaLabel;
  auto Candidates = MakeRef<TStringList>();
  ListCandidates(ATargetFolder, VersionStr, Candidates.Get());
  if (Candidates->GetCount() > 0 && ShowWindow) {
    Asked = true;
    TargetFolder = ATargetFolder;
    // The callback holds its own reference because RunSettingsImport drops its reference on
    // return, while the dialog may still be open.
    TRef<TKivImportSettings> Self = TRef<TKivImportSettings>::Share(this);
    ShowWindow(Candidates.Get(), [Self](const String& Folder) { Self->FinishImport(Folder); });
  } else {
    FinishImport(String());
  }
}

void TKivImportSettings::ListCandidates(const String& ATargetFolder, const String& VersionStr, TStringList* List) {
  const String Parent = ExtractFilePath(ATargetFolder, false);
  auto Names = MakeRef<TStringList>();
  int32_t Newest = -1;
  GetKivFolderList(Parent, u"apr.ini", Names.Get(), Newest);
  struct TCandidate {
    String Path, Label;
  };
  std::vector<TCandidate> Items;
  for (int32_t I = 0; I < Names->GetCount(); ++I) {
    const String Name = Names->GetString(I);
    const String Path = Parent + u"/" + Name;
    // A folder whose version cannot be read counts as not newer and is still offered.
    if (IsNewerVersion(VersionStr, Path + u"/" + u"Version")) continue;
    Items.push_back({Path, SortLabel(Name)});
  }
  // The stable sort keeps the listing order for equal labels, such as several developer folders,
  // which share the empty key.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TCandidate& A, const TCandidate& B) { return CmpStrNum(A.Label, B.Label, 0) < 0; });
  for (const TCandidate& C : Items) List->Add(C.Path);
}

// An empty Source, after Cancel or without candidates, skips the copy but still reaches the
// handler. Exceptions of the copy are caught here for the same reason; Why stays empty when the
// copy merely returned false.
void TKivImportSettings::FinishImport(const String& Source) {
  if (!Source.empty() && !TargetFolder.empty()) {
    bool Ok = false;
    String Why;
    try {
      Ok = CopyOldSettingsFiles(Source, TargetFolder);
    } catch (const std::exception& E) {
      Why = UTF8ToWideString(E.what());
    } catch (...) {
    }
    if (!Ok) {
      // The settings finish regardless: the user is told what was not copied.
      std::fprintf(stderr, "videoconverter: importing the settings of \"%s\" failed%s%s\n",
                   StringToSysPath(Source).c_str(), Why.empty() ? "" : ": ", StringToSysPath(Why).c_str());
      if (KivErrMessage)
        KivErrMessage(u"Import settings", u"The settings of \"" + Source + u"\" could not be copied completely.");
    }
  }
  // The handler is taken out of the member before it runs, so entering FinishImport again finds
  // none and cannot run it twice.
  TNotifyEvent Done = OnImportDone;
  OnImportDone = TNotifyEvent();
  if (Done) Done(this);
}

bool TKivImportSettings::CopyOldSettingsFiles(const String& Source, const String& Target) {
  bool Ok;
  {
    auto Copier = MakeRef<TFileCopier>();
    Copier->Overwrite = true;
    Copier->OnCopyQuery = [this](TFileCopier* C, const String& Path, TFileInfo* Info) {
      return OnCopyQuery(C, Path, Info);
    };
    // Must be set before CopyFolder: OnCopyQuery measures each entry against this prefix to tell
    // top-level entries from deeper ones.
    SourceFolder = Slashed(Source);
    Ok = Copier->CopyFolder(Source, Target);
  }
  // Runs after the copier is gone and does not change Ok, so the result speaks for the settings
  // copy alone.
  try {
    MoveOldStore(Source);
  } catch (...) {
    // The old store stays where it was; the settings themselves are copied.
  }
  return Ok;
}

bool TKivImportSettings::OnCopyQuery(TFileCopier*, const String& Path, TFileInfo* Info) {
  // Only regular files and folders come along, at every level: a link would
  // be copied as the content of its target (a file) or recreated pointing
  // where it pointed in the old folder (a folder).
  struct stat St {};
  // lstat looks at the link itself, where stat would follow it. An entry that cannot be examined
  // is left out too.
  if (lstat(StringToSysPath(Slashed(Path) + Info->Params.Name).c_str(), &St) != 0 ||
      !(S_ISREG(St.st_mode) || S_ISDIR(St.st_mode)))
    return false;
  // Both paths are lowered so that the prefix test and the name list work whatever the case on
  // disk.
  const String Full = WideLowerCase(Slashed(Path) + Info->Params.Name);
  const String Top = WideLowerCase(SourceFolder);
  if (Full.size() <= Top.size() || Full.compare(0, Top.size(), Top) != 0) return true;
  const String Entry = Full.substr(Top.size());
  // The exclusions hold for the top level. With the source "/v/11.0/", the path "/v/11.0/encodes"
  // leaves "encodes" and is refused, while "/v/11.0/my/encodes" leaves "my/encodes" and is copied.
  if (Entry.find(u'/') != String::npos) return true;
  for (const char16_t* Name : kNeverCopied)
    if (Entry == Name) return false;
  // The toolbar layout comes along just between betas of the same version: the label "12.0 Beta"
  // matches a source folder "12.0 Beta 2" but not "11.0". An empty label refuses it.
  if (Entry == u"toolbar.ini")
    return !BetaLabel.empty() && Full.find(WideLowerCase(BetaLabel)) != String::npos;
  return true;
}

// Compares the numbers of VersionStrToInteger: "12.0" gives 1200, so a file with "12.5" (1205) is
// newer and "11.7" (1107) is not. Zero stands for unreadable text and yields false, as does a
// missing file. Beta text does not count.
bool TKivImportSettings::IsNewerVersion(const String& VersionStr, const String& VersionFile) {
  try {
    if (!FileExists(VersionFile)) return false;
    const int32_t Own = VersionStrToInteger(VersionStr);
    const int32_t Other = VersionStrToInteger(GetStringFromFile(VersionFile));
    return Own != 0 && Other != 0 && Other > Own;
  } catch (...) {
    return false;
  }
}

String TKivImportSettings::GetStringFromFile(const String& FileName) {
  try {
    auto F = MakeRef<TFileStream>(FileName, am_Read, dm_DenyNone, om_OpenExisting);
    std::array<uint8_t, 1024> Buf{};
    const int32_t N = F->Read(Buf, int32_t(Buf.size()));
    if (N <= 0) return String();
    int32_t End = 0;
    while (End < N && Buf[End] != 10 && Buf[End] != 13) ++End;
    String Result;
    Result.reserve(End);
    // Bytes are widened one by one without decoding UTF-8, which is enough for the digits of a
    // version.
    for (int32_t I = 0; I < End; ++I) Result.push_back(char16_t(Buf[I]));
    return Result;
  } catch (...) {
    return String();
  }
}

void RunSettingsImport(TShowImportSettingsWindow ShowWindow, const String& TargetFolder, const String& VersionStr,
                       const String& BetaLabel, TNotifyEvent OnDone) {
  // This reference ends with the function. With a dialog the callback's reference takes over;
  // without one the handler has already run by then.
  auto Importer = MakeRef<TKivImportSettings>(ShowWindow);
  Importer->OnImportDone = OnDone;
  Importer->ImportSettings(TargetFolder, VersionStr, BetaLabel);
}
