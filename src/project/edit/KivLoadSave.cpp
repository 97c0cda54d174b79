#include "project/edit/KivLoadSave.h"

#include "app/core/KivProgram.h"
#include "base/Random.h"
#include "base/BasicTypes.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"

namespace {

// "<name>.kivtmp<n>": never the target itself (a target named like a
// temporary file would otherwise be deleted by the clean-up).
String KivSaveTempName(const String& FileName) {
  TRef<TRandomGenerator> R = TRef<TRandomGenerator>::Adopt(AllocRandomGenerator(true));
  for (;;) {
    const String Temp = ChangeFileExt(FileName, u".kivtmp" + IntToStr(R->Random(999)));
    if (!CompareFileNames(Temp, FileName)) return Temp;
  }
}

bool KivSaveFileHasData(const String& FileName) {
  TFileParams P;
  return GetFileInfo(FileName, P) && !P.IsFolder && P.Size > 0;
}

void KivSaveDeleteQuietly(const String& FileName) {
  try {
    if (FileExists(FileName)) FileDelete(FileName);
  } catch (const Exception&) {
  }
}

// A file name the repair may touch: not empty and not a path variable.
bool KivRepairableName(const String& Name) { return !Name.empty() && Name[0] != u'%'; }

}  // namespace

bool SaveIniToFile(TIniFile* Ini, const String& FileName) {
  if (!Ini || FileName.empty()) return false;
  const String Temp = KivSaveTempName(FileName);
  bool Ok = false;
  try {
    KivSaveDeleteQuietly(Temp);
    // The rename replaces the old file in one step: it is never deleted
    // first, so a failed rename leaves it as it was. A read-only old file
    // is replaced as well (the folder, not the file, must be writable).
    if (Ini->SaveToFile(Temp) && KivSaveFileHasData(Temp)) Ok = RenameFile(Temp, FileName);
  } catch (const Exception&) {
    Ok = false;
  }
  KivSaveDeleteQuietly(Temp);
  return Ok;
}

void WriteProjectFilePath(TIniFile* Ini, const String& FileName) {
  if (Ini) Ini->WriteString(u"Main", u"ProjectFilePath", FileName);
}

void AddPathModifiers(TIniFile* Ini, const TByteString& StoreName) {
  if (!Ini) return;
  TPathModifiersList L;
  ReadPathModifiersList(L);
  TIniSection* S = Ini->GetSection(u"PathModifiers");
  for (int32_t I = 0; I < L.Count; ++I) {
    const TPathModifierItem& It = L.Items[size_t(I)];
    S->GetIdentNum(u"Env", I)->SetValue(It.Name);
    S->GetIdentNum(u"Path", I)->SetValue(It.Folder);
    S->GetIdentNum(u"Def", I)->SetBool(It.Flag);
  }
  S->GetIdent(u"Count")->SetInt(L.Count);
  const String Store = StoreName.ToString();
  String Paths;
  for (int32_t I = 0;; ++I) {
    TVirtFileSystem* V = GetVirtFileSystem(I);
    if (!V) break;
    if (CompareString(V->Root, Store, true) != 0) Paths += u"|" + V->Root;
  }
  if (!Store.empty()) Paths = u"|" + Store + Paths;
  if (!Paths.empty()) Paths.erase(0, 1);
  S->GetIdent(u"storepaths")->SetValue(Paths);
}

void FixProjectPaths(TIniFile* Ini) {
  if (!Ini) return;
  TIniSection* Main = Ini->FindSection(u"Main");
  TIniSection* Tracks = Ini->FindSection(u"Tracks");
  TIniObject* Music = nullptr;
  if (Main) {
    Music = FindMusicObject(Main);
    if (!Music) Music = new TIniObject(Main, u"Music", u"Music");
  }
  const String ProjectFile = Prog(TResumeProc())->CurrentProjectFile;
  TObjectFilesScanner Scanner(Tracks, nullptr, ProjectFile);
  const bool IsTemplate = TIniList::GetBool(Main, u"IsTemplate", false);
  auto Repair = [&](TIniList* List, const char16_t* Key) {
    TIniItem* Item = TIniList::FindIdent(List, Key);
    if (!Item) return;
    const String Name = Item->GetValue();
    if (KivRepairableName(Name)) Item->SetValue(BugCatcher(Name, ProjectFile, IsTemplate));
  };
  if (Main)
    for (const char16_t* Key : {u"opt_bfn", u"opt_iconfn1", u"opt_logo_fn"}) Repair(Main, Key);
  for (int32_t I = 0; I < TObjectList::GetCount(Ini->Sections); ++I) {
    TIniSection* S = Ini->Sections->GetItem(I);
    Repair(S, u"bfn");
    for (TIniObject* O = S->FindFirstObject(); O; O = TIniList::FindNextObject(O))
      if (CompareString(O->GetValue(), u"Root", true) == 0) {
        Scanner.BugCatcher(O, IsTemplate);
        break;
      }
  }
  if (Music) Scanner.BugCatcher(Music, IsTemplate);
}
