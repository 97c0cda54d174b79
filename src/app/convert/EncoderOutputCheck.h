#pragma once
// What the encoder options check before they let a conversion go: the
// outputs it would write that already exist, whether the output folder
// takes new files, which existing outputs are in use, and the texts of
// the frame-rate choices and of the name lists in the questions.

#include "base/Types.h"

class TIniFile;
class TStringList;

// Into Existing: the outputs that exist of those the conversion writes.
// One output (SingleFile): Output itself. Several: the names Convert gives
// the Sources in the folder Output with the extension Ext (see
// OneToOneOutputs), numbered names included. WithPage (HTML5 jobs): the page
// each output gets beside it (HTML5PageFile) counts too, after its video.
void ExistingOutputs(const String& Output, const String& Ext, bool SingleFile, TStringList* Sources,
                     TStringList* Existing, bool WithPage = false);

// Up to five names, one a line; "..." on a sixth line when there are more.
String OutputNamesText(TStringList* Names);

// A file named by a new GUID + ".test" is made in Folder, "!" written, the
// file closed and deleted; false when any of that fails.
bool FolderTakesFiles(const String& Folder);

// Removes from Files those that open for writing as existing files; what
// remains is in use.
void KeepFilesInUse(TStringList* Files);

// The items of the frame-rate choices: "Auto" first when hosted, then each
// rate of the setting file's [main] "FPS" list followed by "p".
TDynStringArray FrameRateItems(TIniFile* SettingFile, bool Hosted, const String& AutoText);
