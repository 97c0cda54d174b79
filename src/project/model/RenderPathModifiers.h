#pragma once
// The path variables and resource roots of a project about to be rendered:
// "%styles%", "%effects%" and "%store%" name the program's built-in folders,
// the user's own and the project's resource folder, and the chain of
// resource roots that those variables resolve through (the user's effect
// store among them). The engine program data in force fills the folders.

#include <vector>

#include "base/Types.h"
#include "ini/Forward.h"

struct TRenderResourceFolders {
  String StylesRoot;               // the built-in slide styles
  String StylesFolder;             // the user's slide styles: the main "%styles%" folder
  std::vector<String> StylePacks;  // style packs; the ones that exist are added
  String EffectsRoot;              // the built-in transitions
  String EffectsFolder;            // the user's transitions: the main "%effects%" folder
  String CustomStoreRoot;          // the user's store of styles and transitions
  String BuiltInRoot;              // the built-in styles and transitions
};

// The engine's own folders under an application-support folder and a
// resources folder (both without a trailing '/'), as the engine settings
// have them before the user moves any: "<resources>/All/StylesAndTransitions"
// with its "Slide Styles" and "Transitions", "<support>/Slide Styles",
// "<support>/Transitions" and the store "<support>/Styles and Transitions/".
TRenderResourceFolders DefaultRenderResourceFolders(const String& AppSupportRoot, const String& Resources);

// Replaces the process-wide path variables and the resource roots for
// rendering Ini (nil: the program's folders alone). The project's own
// resource folder R is [Main] "OverlapResourcePath" of Ini, else FileName
// with ".resources" in place of its extension, else none; the roots are R
// (when known), the custom store and the built-in folder, the first of them
// the main one.
void SetRenderPathModifiers(const TRenderResourceFolders& Folders, TIniFile* Ini, const String& FileName);
