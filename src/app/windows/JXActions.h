#pragma once
// The converter window's named actions: identifiers, names, default
// shortcuts and the user's shortcut file.

#include <cstdint>

#include "base/Types.h"

class TActionsSet;

enum : int32_t {
  actHelp = 32,
  actMacMenu = 1024,
  actHideApp = 1025,
  actHideOthers = 1026,
  actShowAll = 1027,
  actFile = 4096,
  actFileInfo = 4097,
  actFileAdd = 4098,
  actFileConvert = 4099,
  actFileExtractAudio = 4100,
  actHelpWebsite = 4129,
  actHelpAbout = 4131,
  actSettings = 6144,
  actLanguage = 6400,
  actLanguageItems = 6528,
  actDarkMode = 6656,
  actDarkModeOn = 6657,
  actDarkModeOff = 6658,
  actFileExit = 8191,
  actPopupRemove = 8193,
  actPopupInfo = 8194,
  actPopupExtractAudio = 8196,
};

// The name of the user's shortcut file and its section.
inline constexpr char16_t SHORTCUTFILE[] = u"ShortCut.ini";
inline constexpr char16_t SHORTCUTSECTION[] = u"SortCuts";

// A new set named "Actions" (the caller's reference) with every action of
// the window. Shortcuts come from ShortcutFile's section "SortCuts" (a
// missing file or section leaves them empty), then the four defaults
// replace those of their actions; captions are set last.
TActionsSet* InitActions(const String& ShortcutFile);
// Sets every action's caption again from the language file; true.
bool DoLocalizeActions(TActionsSet* Set);
