#include "project/edit/KivRecoveryProject.h"

#include <unistd.h>

#include "app/core/KivProgram.h"
#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/StringList.h"
#include "base/Threads.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "ini/IniFile.h"

uint32_t (*RecoveryClock)() = &TimeGetTime;
TKivRecoveryProject* RecoveryProject = nullptr;

TKivRecoveryProject::TKivRecoveryProject() {
  RecoveryFolder = Prog(TResumeProc())->VersionedFolder + u"/" + u"RecoveredProjects";
  RecoveryFile = RecoveryFolder + u"/" + GUID2Str(CreateGUID()) + u".kiv";
}

void TKivRecoveryProject::Dispose() {
  DeleteRecoveryProject();
  TRefObject::Dispose();
}

bool TKivRecoveryProject::Lock(const String& FileName) {
  Unlock();
  auto* S = new TFileStream();
  try {
    // Exclusive: a probe of another process fails while this one runs.
    S->OpenFile(FileName, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
  } catch (const Exception&) {
    S->Free();
    return false;
  }
  FLock = S;
  return true;
}

void TKivRecoveryProject::Unlock() {
  TRefObject::Free(FLock);
  FLock = nullptr;
}

void TKivRecoveryProject::DeleteRecoveryProject() {
  Unlock();
  try {
    if (FileExists(RecoveryFile)) FileDelete(RecoveryFile);
  } catch (const Exception&) {
  }
}

void TKivRecoveryProject::SaveRecoveryProject(TIniFile* Ini, bool Force) {
  TKivProgram* P = Prog(TResumeProc());
  if (!Ini || !P->GetBool(u":Main:sav_autorecovery:1")) return;
  const uint32_t Now = RecoveryClock();
  if (LastSave == 0) LastSave = Now;
  // Widened to 64 bits: a wrap of the clock delays the next save.
  if (!Force && int64_t(Now) - int64_t(LastSave) <= int64_t(RecoverySaveInterval)) return;
  LastSave = Now;
  TRef<TIniFile> Copy = MakeRef<TIniFile>();
  try {
    Copy->Assign(Ini);
    Copy->WriteBool(u"RecoveryData", u"IsRecoveredProject", true);
    Copy->WriteString(u"RecoveryData", u"OriginalFN", P->CurrentProjectFile);
    ForceCreateFolder(RecoveryFolder);
    // The new copy is written under a name of its own, held under the lock
    // from its creation, and takes the copy's name only when complete: a
    // crash or a failed write leaves the previous copy whole.
    const String Temp = RecoveryFile + RecoveryPartSuffix;
    TFileStream* S = new TFileStream();
    try {
      S->OpenFile(Temp, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
    } catch (const Exception&) {
      S->Free();
      return;
    }
    bool Ok = false;
    try {
      Ok = Copy->SaveToStream(S, true);
      if (Ok) S->SetSize(S->GetPosition());
      Ok = Ok && fsync(S->GetHandle()) == 0 && RenameFile(Temp, RecoveryFile);
    } catch (const Exception&) {
      Ok = false;
    }
    if (!Ok) {
      S->Free();
      FileDelete(Temp);
      return;
    }
    // The lock now held is that of the file with the copy's name.
    Unlock();
    FLock = S;
  } catch (const Exception&) {
  }
}

TStringList* TKivRecoveryProject::GetListOfRecoveredProjects() const {
  auto* Result = new TStringList();
  TRef<TList> Entries = MakeRef<TList>();
  ReadFolder(RecoveryFolder, Entries.Get());
  for (int32_t I = 0; I < Entries->GetCount(); ++I) {
    auto* Info = static_cast<TFileInfo*>(Entries->GetItems(I));
    const String& Name = Info->Params.Name;
    if (Name != u"." && Name != u"..") Result->Add(RecoveryFolder + u"/" + Name);
  }
  Entries->FreeItems();
  return Result;
}

String TKivRecoveryProject::FindFirstRecoveredProject() const {
  TRef<TStringList> List = TRef<TStringList>::Adopt(GetListOfRecoveredProjects());
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    const String Name = List->GetString(I);
    // A copy that was never completed (its writer ended mid-write).
    if (Name.size() > RecoveryPartSuffixLength &&
        Name.compare(Name.size() - RecoveryPartSuffixLength, RecoveryPartSuffixLength, RecoveryPartSuffix) == 0)
      continue;
    auto* Probe = new TFileStream();
    bool Free = true;
    try {
      Probe->OpenFile(Name, am_ReadWrite, dm_DenyReadWrite, om_OpenExisting);
    } catch (const Exception&) {
      Free = false;  // missing, unreadable or held by a running editor
    }
    Probe->Free();
    if (Free) return Name;
  }
  return String();
}
