#include "project/edit/ProgReal.h"

#include "project/edit/EffectEditProject.h"
#include "project/edit/KivProject.h"
#include "project/model/ObjectUtilities.h"
#include "slideshow/effectfiles/EffectResources.h"
#include "slideshow/effectfiles/UserEffects.h"

#include "app/core/KivProgram.h"
#include "base/ByteStringList.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"

namespace {

TKivProgram* ProgRealEngine() { return Prog(TResumeProc()); }

}  // namespace

String TProgReal::ButtonsRoot() { return ProgRealEngine()->ButtonsRoot; }

String TProgReal::Prog_VersionWithZero() {
  const String V = ProgRealEngine()->Version;
  return V.find(u'.') == String::npos ? V + u".0" : V;
}

String TProgReal::Prog_MinVersion() {
  const String M = ProgRealEngine()->MinorVersion;
  return M.empty() ? String(u"0") : M;
}

void TProgReal::InitPathModifiersForVideo(TIniFile* Ini) { ::InitPathModifiersForVideo(Ini, String()); }

String TProgReal::BaseDir() { return ProgRealEngine()->ProjectBaseDir; }

String TProgReal::RootAppData_CurVer() { return ProgRealEngine()->VersionedFolder; }

String TProgReal::KivRootResources() { return ProgRealEngine()->Resources; }

TProgDummy* AllocProgReal() { return new TProgReal(); }

namespace {

// The tree of a new editing project for a custom effect of Duration ms
// (a new reference): what seeds a new effect file's [Main].
TIniFile* EffectEditorProjectIni(int32_t Duration) {
  TRef<TKivProject> P = TRef<TKivProject>::Adopt(GetProjectForEditor(nullptr, Duration));
  if (!P || !P->Ini()) return nullptr;
  auto* Copy = new TIniFile;
  Copy->Assign(P->Ini());
  return Copy;
}

void CheckEffectResources(TIniFile* Ini, const String& FileName) { BugCatchEffectResourcesEx(FileName, Ini); }

}  // namespace

void InstallProjectEdit() {
  AllocProgData = &AllocProgReal;
  ProjectEvents();
  GetProjectForEditorHook = &EffectEditorProjectIni;
  BugCatchEffectResourcesHook = &CheckEffectResources;
}

void InitPathModifiersForVideo(TIniFile* Ini, const String& FileName) {
  TKivProgram* P = ProgRealEngine();
  TPathModifiersList L;
  L.Add(StylesEnvVar, P->GetStylesRoot(), false);
  L.Add(StylesEnvVar, P->AprIni()->ReadString(u"Main", u"SlideStylesFolder", P->AppSupportRoot + u"/" + u"Slide Styles"),
        true);
  if (P->StylePacks)
    for (int32_t I = 0; I < P->StylePacks->GetCount(); ++I) {
      const String Pack = P->StylePacks->GetString(I);
      if (!Pack.empty() && FolderExists(Pack)) L.Add(StylesEnvVar, Pack, false);
    }
  L.Add(EffectsEnvVar, P->GetEffectsRoot(), false);
  L.Add(EffectsEnvVar, P->AprIni()->ReadString(u"Main", u"EffectsFolder", P->AppSupportRoot + u"/" + u"Transitions"),
        true);
  String R = Ini ? Ini->ReadString(u"Main", u"OverlapResourcePath", u"") : String();
  if (R.empty() && !FileName.empty()) R = ChangeFileExt(FileName, u".resources");
  if (!R.empty()) R = AddPathDelimiter(R);
  L.Add(StoreEnvVar, P->GetCustomStoreRoot(), true);
  if (!R.empty()) {
    L.Add(StylesEnvVar, R + u"Slide Styles" + u"/", true);
    L.Add(EffectsEnvVar, R + u"Transitions" + u"/", false);
    L.Add(StoreEnvVar, R, false);
  }
  SetPathModifiersList(L);
  String Roots = R.empty() ? String() : R + u"|";
  Roots += P->GetCustomStoreRoot() + u"|" + P->Resources + u"/" + u"All" + u"/" + u"StylesAndTransitions";
  InitVirtFileSystem(CommaList(StringToByteString(Roots), '|'), 0);
}
