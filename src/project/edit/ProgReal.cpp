/*
 * Connects the slideshow code to the engine settings. InstallProjectEdit puts the allocator and
 * hooks in place, and must run before code that relies on them; after that the program data reads
 * the settings on each call and keeps nothing itself. Path modifiers are built from the same
 * settings for each project to be rendered.
 */
#include "project/edit/ProgReal.h"

#include "project/edit/EffectEditProject.h"
#include "project/edit/KivProject.h"
#include "project/model/ObjectUtilities.h"
#include "project/model/RenderPathModifiers.h"
#include "slideshow/effectfiles/EffectResources.h"
#include "slideshow/effectfiles/UserEffects.h"

#include "app/core/KivProgram.h"
#include "base/StringList.h"
#include "ini/IniFile.h"

namespace {

TKivProgram* ProgRealEngine() { return Prog(TResumeProc()); }

}  // namespace

String TProgReal::ButtonsRoot() { return ProgRealEngine()->ButtonsRoot; }

String TProgReal::Prog_VersionWithZero() {
  const String V = ProgRealEngine()->Version;
  // "12" becomes "12.0"; "12.05" stays as it is.
  return V.find(u'.') == String::npos ? V + u".0" : V;
}

String TProgReal::Prog_MinVersion() {
  const String M = ProgRealEngine()->MinorVersion;
  return M.empty() ? String(u"0") : M;
}

// The leading :: is needed: inside the class the bare name finds only this one-argument method.
void TProgReal::InitPathModifiersForVideo(TIniFile* Ini) { ::InitPathModifiersForVideo(Ini, String()); }

String TProgReal::BaseDir() { return ProgRealEngine()->ProjectBaseDir; }

String TProgReal::RootAppData_CurVer() { return ProgRealEngine()->VersionedFolder; }

String TProgReal::KivRootResources() { return ProgRealEngine()->Resources; }

TProgDummy* AllocProgReal() { return new TProgReal(); }

namespace {

// The tree of a new editing project for a custom effect of Duration ms
// (a new reference): what seeds a new effect file's [Main].
TIniFile* EffectEditorProjectIni(int32_t Duration) {
  // The project is released on return, so the caller gets a separate copy of its tree to own.
  // Without a project or a tree the result is nil.
  TRef<TKivProject> P = TRef<TKivProject>::Adopt(GetProjectForEditor(nullptr, Duration));
  if (!P || !P->Ini()) return nullptr;
  auto* Copy = new TIniFile;
  Copy->Assign(P->Ini());
  return Copy;
}

// Swaps the arguments into the order BugCatchEffectResourcesEx takes.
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
  TRenderResourceFolders F = DefaultRenderResourceFolders(P->AppSupportRoot, P->Resources);
  F.StylesRoot = P->GetStylesRoot();
  // The default folder is passed as the fallback, so it stays when the setting is missing.
  F.StylesFolder = P->AprIni()->ReadString(u"Main", u"SlideStylesFolder", F.StylesFolder);
  if (P->StylePacks)
    for (int32_t I = 0; I < P->StylePacks->GetCount(); ++I) F.StylePacks.push_back(P->StylePacks->GetString(I));
  F.EffectsRoot = P->GetEffectsRoot();
  F.EffectsFolder = P->AprIni()->ReadString(u"Main", u"EffectsFolder", F.EffectsFolder);
  F.CustomStoreRoot = P->GetCustomStoreRoot();
  SetRenderPathModifiers(F, Ini, FileName);
}
