#pragma once
// User effects: store effects whose source sections live in a file of their
// own, "<store folder>/<id>/<id>.effsrc", a project-format INI document
// whose [Main] holds project settings (among them "minorversion") and whose
// sections "effect_" + reference are the effect's source sections. The
// effect's folder also holds its resource files.
//
// An entry's file is read lazily on the first section access and kept until
// the entry is freed or renamed (SetEffectData). Nothing is written to disk
// except by SaveEffect and Temp_SaveEffectResFile: a missing file is prepared
// in memory when a section is to be made (a look-up that may not make one
// finds nothing and prepares nothing, so reading a store, as every encode
// does, never asks for an editing project), and its folder is made only when
// it is saved. SaveEffect writes
// through a temporary file renamed over the old one, so a failed save leaves
// the previous effect file whole.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectProp.h"

inline constexpr char16_t CEffectFileExt[] = u".effsrc";

// A new editing project for an effect of the given duration (filled by the
// project editing library); its [Main] seeds a new effect file. Nil: a new
// effect file's [Main] holds only the current "minorversion".
extern TIniFile* (*GetProjectForEditorHook)(int32_t Duration);

class TUserEffectProp : public TEffectProp {
public:
  using TEffectProp::TEffectProp;

  String FEffectFileName;  // computed on first use
  TRef<TIniFile> FEffectIni;

  // The effect file's path; empty when the id is no safe folder name.
  String EffectFileName();
  TIniList* GetResource(int32_t Index, bool Create) override;
  TIniList* GetResourceEx(const String& Name, bool Create) override;
  int32_t GetTime() override;
  void SaveEffect() override;
  void SetEffectData(const String& Name, const String& Value) override;

protected:
  void Dispose() override;

private:
  bool LoadEffectFile();
};

class TKIVUserEffectManager : public TKIVEffectManager {
public:
  // Folder empty: the folder of the user store (GetUserEffectFilename).
  TKIVUserEffectManager(TEffectManagerData* Data, const String& Folder);

  TEffectProp* CreateEffectProp(TIniList* Ini, TKIVEffectManager* Manager) override;
};

// Saves Entry's loaded effect file under FileName; nothing for other
// entries. False when the file could not be written.
bool Temp_SaveEffectResFile(TEffectProp* Entry, const String& FileName);

// Fills GetUserEffManager and GetUserEffManagerEx. Repeated calls do nothing
// more.
void InstallUserEffects();
