#pragma once
// The button themes a project uses and the files that make them up, so that
// a built show can carry them. A theme is a folder named after it inside the
// buttons folder; its files are the plain files there. Objects name their
// theme in "Theme"; "aqua" stands in for a theme that is not installed.
//
// A theme name is one folder name: a name with "/" or ".." (a project naming
// "../../x") is no theme and counts as not installed, so nothing outside the
// buttons folder is ever listed or read.

#include "base/Types.h"
#include "ini/Forward.h"

class TStringList;

// True for a name that is one entry inside the buttons folder.
bool IsSafeThemeName(const String& Theme);
// The names of the sub-folders of ButtonsFolder, in listing order.
void GetListOfButtonsThemes(TStringList* List, const String& ButtonsFolder);
// Theme names below List (key points and their subtrees skipped), children
// first, each once; Themes is sorted.
void CollectThemes(TIniList* List, TStringList* Themes);
// Appends folder + "/" + name for every plain file of Folder.
void AddFolderFiles(const String& Folder, TStringList* Files);
// Appends the files of every theme the slides ("Slide1" to [Times]
// "opt_slidescount") and dialogs ("dialog_help", "dialog_startup",
// "dialog_k_") of a stored project use; "aqua" stands in (once) for themes
// that are not installed.
void GetButtonsFiles2(TStringList* Files, TIniFile* Ini, const String& ButtonsFolder);
// The same with the engine settings' buttons folder.
void GetButtonsFiles2(TStringList* Files, TIniFile* Ini);
// "List[i] = entry" lines to the debug output, then the count.
void DumpButtonList(TStringList* List);
