/*
 * Keeps the source sections of a store effect in an INI file of its own and serves them through
 * the usual entry interface. A section look-up runs from GetResource to GetResourceEx, which loads
 * or seeds FEffectIni through LoadEffectFile; SaveEffect later writes that same object back. Slide
 * entries pass both jobs on to their store entry. InstallUserEffects has to run before the two
 * manager hooks lead here.
 */
#include "slideshow/effectfiles/UserEffects.h"

#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/convert/KivProjectConverter1.h"
#include "slideshow/effectfiles/EffectResources.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectStores.h"

TIniFile* (*GetProjectForEditorHook)(int32_t Duration) = nullptr;

namespace {

TKIVEffectManager* AllocUserEffManager(TEffectManagerData* Data) { return new TKIVUserEffectManager(Data, String()); }

TKIVEffectManager* AllocUserEffManagerEx(TEffectManagerData* Data, const String& Folder) {
  return new TKIVUserEffectManager(Data, Folder);
}

// The [Main] of a new effect file.
void SeedNewEffectFile(TIniFile* Ini, int32_t Duration) {
  TIniSection* Main = Ini->GetSection(u"Main");
  if (GetProjectForEditorHook) {
    // Adopt takes over the reference the hook returns, so the project is released on leaving this
    // block, by the early return as well.
    TRef<TIniFile> Project = TRef<TIniFile>::Adopt(GetProjectForEditorHook(Duration));
    if (TIniSection* From = Project ? Project->FindSection(u"Main") : nullptr) {
      Main->Assign(From);
      return;
    }
  }
  Main->SetString(u"minorversion", IntToStr(CurrentMinorVersion));
}

}  // namespace

// ---- TUserEffectProp ----

void TUserEffectProp::Dispose() {
  FEffectIni.Reset();
  TEffectProp::Dispose();
}

String TUserEffectProp::EffectFileName() {
  // An empty path is not remembered and is worked out again on the next call. GetEffID folds case,
  // so ids that differ only in case lead to the same file.
  if (FEffectFileName.empty() && FManager) {
    const String Id = GetEffID();
    const String Folder = FManager->GetEffectFolder(Id);
    if (!Folder.empty()) FEffectFileName = Folder + Id + CEffectFileExt;
  }
  return FEffectFileName;
}

bool TUserEffectProp::LoadEffectFile() {
  if (FEffectIni) return true;
  const String File = EffectFileName();
  if (File.empty()) return false;
  // An existing file that cannot be opened must not fall through to the seeding below. FEffectIni
  // stays null then, and SaveEffect has nothing to write over that file.
  if (FileExists(File)) {
    // A file the opener refuses is tried again on the next lookup.
    FEffectIni = TRef<TIniFile>::Adopt(OpenEffectFile(File));
    return bool(FEffectIni);
  }
  FEffectIni = MakeRef<TIniFile>();
  SeedNewEffectFile(FEffectIni.Get(), GetTime());
  return true;
}

TIniList* TUserEffectProp::GetResourceEx(const String& Name, bool Create) {
  if (!FIni || !FManager) return nullptr;
  if (IsSlideEffect()) {
    TEffectProp* Store = GetStoreEntry();
    return Store && Store != this ? Store->GetResourceEx(Name, true) : nullptr;
  }
  // A look-up that may not make the section finds nothing in a missing
  // effect file: the new file is prepared (from a new editing project) only
  // when a section is to be made, so reading a store prepares nothing.
  if (!FEffectIni && !Create && !FileExists(EffectFileName())) return nullptr;
  if (!LoadEffectFile()) return nullptr;
  const String Section = u"effect_" + Name;
  // The search comes before the lock test, so a locked entry still reads the sections it has; only
  // making a new one is refused.
  if (TIniSection* S = FEffectIni->FindSection(Section)) return S;
  if (!Create || IsLocked()) return nullptr;
  return FEffectIni->GetSection(Section);
}

TIniList* TUserEffectProp::GetResource(int32_t Index, bool Create) {
  if (!FIni || !FManager) return nullptr;
  if (IsSlideEffect()) {
    TEffectProp* Store = GetStoreEntry();
    return Store && Store != this ? GetEffectSourceSection(Store, Index, true) : nullptr;
  }
  // The reference's value names the section: a value of "abc" leads to "effect_abc" in the effect
  // file.
  TIniItem* Ref = GetSectionRef(Index);
  return Ref ? GetResourceEx(Ref->GetValue(), Create) : nullptr;
}

int32_t TUserEffectProp::GetTime() {
  // A "time" on the entry itself wins over the one shared through the root: with 3000 here and
  // 2000 there, the result is 3000.
  if (FIni && !IsSlideEffect())
    if (TIniItem* Own = FIni->FindIdent(u"time")) return Own->ToInt(0);
  return TEffectProp::GetTime();
}

void TUserEffectProp::SaveEffect() {
  if (!FIni || !FManager || IsLocked()) return;
  if (IsSlideEffect()) {
    if (TEffectProp* Store = GetStoreEntry(); Store && Store != this) Store->SaveEffect();
    return;
  }
  if (FEffectIni) {
    const String File = EffectFileName();
    if (File.empty()) return;
    if (!FileExists(File)) ForceCreateFolder(ExtractFilePath(File, false));
    // The trailing delimiter goes first, so that ExtractFilePath yields the parent of the store
    // folder and not the store folder itself. These steps run before SaveToFile, so whatever they
    // change in the sections reaches the file.
    const String Store = RemovePathDelimiter(FManager->GetStoreFolder());
    SetAbsolutePath(this, Store.empty() ? Store : ExtractFilePath(Store, true));
    CopyResourceFile(this);
    SetEnVariablePath(this);
    // Written beside the old file and renamed over it.
    static_cast<void>(FEffectIni->SaveToFile(File));
  }
  const String Version = FEffectIni ? FEffectIni->ReadString(u"Main", u"minorversion", String()) : String();
  if (!Version.empty()) FIni->SetString(u"minorversion", Version);
}

void TUserEffectProp::SetEffectData(const String& Name, const String& Value) {
  TEffectProp::SetEffectData(Name, Value);
  // The path depends on the id, so both caches go after a rename. Sections not saved by then are
  // lost, and the next access opens the file of the new id.
  FEffectFileName.clear();
  FEffectIni.Reset();
}

bool Temp_SaveEffectResFile(TEffectProp* Entry, const String& FileName) {
  auto* User = dynamic_cast<TUserEffectProp*>(Entry);
  if (!User || !User->FEffectIni) return false;
  return User->FEffectIni->SaveToFile(FileName);
}

// ---- TKIVUserEffectManager ----

TKIVUserEffectManager::TKIVUserEffectManager(TEffectManagerData* Data, const String& Folder)
    : TKIVEffectManager(Data) {
  SetStoreFolder(Folder.empty() ? ExtractFilePath(GetUserEffectFilename(), true) : Folder);
}

TEffectProp* TKIVUserEffectManager::CreateEffectProp(TIniList* Ini, TKIVEffectManager* Manager) {
  return new TUserEffectProp(Ini, Manager);
}

void InstallUserEffects() {
  GetUserEffManager = &AllocUserEffManager;
  GetUserEffManagerEx = &AllocUserEffManagerEx;
}
