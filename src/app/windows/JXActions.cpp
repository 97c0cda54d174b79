/*
 * Builds the window's action set from two tables. InitActions registers the actions, reads the
 * user's shortcuts, applies the defaults and sets the captions; DoLocalizeActions can be run again
 * later to refresh the captions alone.
 */
#include "app/windows/JXActions.h"

#include "base/Localization.h"
#include "toolkit/menus/Action.h"
#include "toolkit/menus/ActionsSet.h"

namespace {

// In DefaultShortcuts the Name field holds shortcut text instead of an action name.
struct TActionDef {
  int32_t ID;
  const char16_t* Name;
};

// Registration order; two context-menu actions share the names of their
// File-menu twins.
const TActionDef ActionDefs[] = {
    {actFile, u"Menu_File"},
    {actFileAdd, u"Menu_File_Add"},
    {actFileInfo, u"Menu_File_Info"},
    {actFileConvert, u"Menu_File_Convert"},
    {actFileExtractAudio, u"Menu_File_ExtractAudio"},
    {actFileExit, u"Menu_File_Exit"},
    {actSettings, u"Menu_Settings"},
    {actDarkMode, u"Menu_DarkMode"},
    {actDarkModeOn, u"Menu_DarkMode_True"},
    {actDarkModeOff, u"Menu_DarkMode_False"},
    {actLanguage, u"Menu_Language"},
    {actLanguageItems, u"Menu_Language_Items"},
    {actHelp, u"Menu_Help"},
    {actHelpWebsite, u"Menu_Help_Website"},
    {actHelpAbout, u"Menu_Help_About"},
    {actMacMenu, u"Menu_JXMacMenu"},
    {actHideApp, u"MacMenu_HideJX"},
    {actHideOthers, u"MacMenu_HideOthers"},
    {actShowAll, u"MacMenu_ShowAll"},
    {actPopupRemove, u"Menu_File_Remove"},
    {actPopupExtractAudio, u"Menu_File_ExtractAudio"},
    {actPopupInfo, u"Menu_File_Info"},
};

const TActionDef DefaultShortcuts[] = {
    {actFileExit, u"Ctrl+Q"},
    {actHideApp, u"Ctrl+H"},
    {actHideOthers, u"Alt+Ctrl+H"},
    {actPopupRemove, u"Del,BkSpc"},
};

}  // namespace

TActionsSet* InitActions(const String& ShortcutFile) {
  auto* Set = new TActionsSet(nullptr, u"Menu");
  for (const TActionDef& D : ActionDefs) Set->Reg(D.ID, D.Name);
  // Every action takes the line of its name; actions of one name (the
  // context menu's twins) read the same line.
  (void)Set->LoadShortcuts(ShortcutFile, SHORTCUTSECTION);
  // Runs after the file is read, so these four actions end with their defaults whatever the file
  // says. The comma passed here separates alternatives: "Del,BkSpc" stands for two keys.
  for (const TActionDef& D : DefaultShortcuts)
    if (TAction* A = Set->GetAction(D.ID)) A->SetShortcutStr(D.Name, u',');
  DoLocalizeActions(Set);
  return Set;
}

bool DoLocalizeActions(TActionsSet* Set) {
  if (!Set) return true;
  for (TAction* A = Set->GetChain(); A; A = A->Next) {
    const String Name = A->GetName();
    // The name is both the language key and the fallback, so an untranslated action shows its own
    // name. Actions without a positive ID keep their caption.
    if (A->ID > 0) A->SetCaption(Lang(u"Menu", Name, Name));
  }
  return true;
}
