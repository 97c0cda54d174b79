#pragma once
// Every file a stored project uses: the pictures and videos of its slides
// and custom dialogs with their backgrounds, the music, the main background,
// icon and logo, the navigation-bar files and, when asked, the resources of
// its custom effects and its button themes. Then the list without repeats,
// and the entries whose file is missing. Entries are names as the project
// stores them (path variables, a "|" part); only the part before "|" names
// the file.

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TStringList;

class TGetProjFiles : public TRefObject {
public:
  TGetProjFiles();

  TStringList* Files = nullptr;         // in scan order, repeats included
  TStringList* UniqueFiles = nullptr;   // first occurrences
  TStringList* MissingFiles = nullptr;  // part before "|" of unique entries that do not exist
  TIniList* Replacements = nullptr;     // "Files" of the replacement INI during UpdateList

  // Folders and project file; empty ones are taken from the engine settings
  // when UpdateList starts.
  String ButtonsFolder;
  String VideoStylesFolder;
  String ProjectFile;

  bool GetFilesForBuild() const { return FFilesForBuild; }
  void SetFilesForBuild(bool Value);
  void AddFile(const String& Name);
  void AddMusicObject(TIniObject* Object);
  void Replace(TIniItem* Item);
  void ScanSlide(TIniList* Slide, TIniList* Main, TIniList* Tracks);
  void UpdateList(bool IncludeResources, TIniFile* Ini, TIniFile* ReplaceIni);

protected:
  void Dispose() override;

private:
  bool FFilesForBuild = false;
};

// Dest := the strings of Source without repeats (exact), first kept.
void AddUniqueStrings(TStringList* Dest, TStringList* Source);
// The text before the first "|", and the rest from the "|" on.
void SplitAtBar(String& Left, const String& Text, String& Right);
String CutAtBar(const String& Text);
