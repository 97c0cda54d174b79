#include "project/convert/OpenKivProject.h"

#include "base/Exception.h"
#include "base/StrUtils.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/model/MediaQueries.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectStores.h"

namespace {

String OpenButtonsPath;
bool OpenIsEffect = false;

// Synchronises the project's manager with the store in FileName; the store
// tree is loaded, used and dropped.
void SyncWithStore(TKIVEffectManager* Project, const String& FileName, const String& StoreFolder) {
  TIniFile* Store = new TIniFile();
  static_cast<void>(Store->LoadFromFile(FileName));
  auto* Data = new TIniEffectManagerData(Store);
  if (!StoreFolder.empty()) Data->SetStoreFolder(StoreFolder);
  TRef<TKIVEffectManager> Manager = MakeRef<TKIVEffectManager>(Data);
  try {
    static_cast<void>(SyncEffects(Project, Manager.Get()));
  } catch (...) {
    Manager.Reset();
    TRefObject::Free(Store);
    throw;
  }
  Manager.Reset();
  TRefObject::Free(Store);
}

}  // namespace

String TOpenKivProjectFile::SendExtraParams(TConverterParamType ParamType) {
  switch (ParamType) {
    case path_buttons: return OpenButtonsPath;
    case is_effect: return OpenIsEffect ? u"1" : u"0";
  }
  return String();
}

void SyncProjectEffects(TIniFile* Ini) {
  if (!Ini) return;
  TRef<TKIVEffectManager> Project = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini));
  // The user store first, so an effect both stores hold ends with the
  // higher of their revisions in the project.
  SyncWithStore(Project.Get(), GetUserEffectFilename(), String());
  SyncWithStore(Project.Get(), GetEffectFilename(), ExtractFilePath(GetEffectFilename(), true));
}

TIniFile* OpenKivProjectStream(TStream* Stream, const String& FileName, const String& ButtonsPath,
                               const String& VersionText, bool IsEffect, bool& Newer, bool& Converted,
                               bool Repair) {
  Newer = false;
  Converted = false;
  OpenButtonsPath = ButtonsPath;
  OpenIsEffect = IsEffect;
  String Digits = VersionText;
  if (size_t Dot = Digits.find(u'.'); Dot != String::npos) Digits.erase(Dot, 1);
  const int32_t Target = StrToInt(Digits);

  TRef<TIniFile> Ini;
  {
    TRef<TKivConverter> Conv =
        TRef<TKivConverter>::Adopt(ConvertToVer(Stream, Target, FileName, &TOpenKivProjectFile::SendExtraParams));
    if (Conv) {
      Ini = TRef<TIniFile>::Adopt(GetIniFile(Conv.Get()));
      Newer = dynamic_cast<TNewerVersionConverter*>(Conv.Get()) != nullptr;
      Converted = Conv->FromVersion < Conv->ToVersion;
    }
  }
  if (!Ini) return nullptr;
  RestoreAudioGuids(Ini.Get());
  if (Repair) SyncProjectEffects(Ini.Get());
  {
    TRef<TKIVEffectManager> Manager = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini.Get()));
    RepairLocalEffects(Manager.Get());
  }
  return Ini.Detach();
}

TIniFile* OpenKivProjectFile(const String& FileName, const String& ButtonsPath, const String& VersionText,
                             bool IsEffect, bool& Newer, bool& Converted, bool Repair) {
  TRef<TFileStream> Stream = MakeRef<TFileStream>(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  Newer = false;
  Converted = false;
  try {
    return OpenKivProjectStream(Stream.Get(), FileName, ButtonsPath, VersionText, IsEffect, Newer, Converted,
                                Repair);
  } catch (const Exception&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}
