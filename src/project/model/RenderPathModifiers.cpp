/*
 * Assembles the folders for styles and transitions and installs them process-wide, first as path
 * variables, then as roots of the virtual file system. Both steps use the same project folder R,
 * so they agree on where the project's resources are.
 */
#include "project/model/RenderPathModifiers.h"

#include "base/ByteStringList.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"

TRenderResourceFolders DefaultRenderResourceFolders(const String& AppSupportRoot, const String& Resources) {
  TRenderResourceFolders F;
  F.BuiltInRoot = Resources + u"/" + u"All" + u"/" + u"StylesAndTransitions";
  F.StylesRoot = F.BuiltInRoot + u"/" + u"Slide Styles" + u"/";
  F.EffectsRoot = F.BuiltInRoot + u"/" + u"Transitions" + u"/";
  F.StylesFolder = AppSupportRoot + u"/" + u"Slide Styles";
  F.EffectsFolder = AppSupportRoot + u"/" + u"Transitions";
  F.CustomStoreRoot = AppSupportRoot + u"/" + u"Styles and Transitions" + u"/";
  return F;
}

void SetRenderPathModifiers(const TRenderResourceFolders& F, TIniFile* Ini, const String& FileName) {
  TPathModifiersList L;
  L.Add(StylesEnvVar, F.StylesRoot, false);
  L.Add(StylesEnvVar, F.StylesFolder, true);
  for (const String& Pack : F.StylePacks)
    if (!Pack.empty() && FolderExists(Pack)) L.Add(StylesEnvVar, Pack, false);
  L.Add(EffectsEnvVar, F.EffectsRoot, false);
  L.Add(EffectsEnvVar, F.EffectsFolder, true);
  String R = Ini ? Ini->ReadString(u"Main", u"OverlapResourcePath", u"") : String();
  // The fallback turns "/a/show.x" into "/a/show.resources". The delimiter added next is needed
  // because subfolder names are appended directly to R.
  if (R.empty() && !FileName.empty()) R = ChangeFileExt(FileName, u".resources");
  if (!R.empty()) R = AddPathDelimiter(R);
  L.Add(StoreEnvVar, F.CustomStoreRoot, true);
  if (!R.empty()) {
    L.Add(StylesEnvVar, R + u"Slide Styles" + u"/", true);
    L.Add(EffectsEnvVar, R + u"Transitions" + u"/", false);
    L.Add(StoreEnvVar, R, false);
  }
  SetPathModifiersList(L);
  // R goes first when known; otherwise the custom store leads. The bar is added only together with
  // R, so the list never starts with an empty entry.
  String Roots = R.empty() ? String() : R + u"|";
  Roots += F.CustomStoreRoot + u"|" + F.BuiltInRoot;
  InitVirtFileSystem(StringToCommaList(Roots, '|'), 0);
}
