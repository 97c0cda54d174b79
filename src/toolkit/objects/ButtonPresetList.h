#pragma once
// Named generated-button styles kept in one preset file, "ButtonTheme.ini"
// in the folder "ButtonThemes" of a store folder. The file holds one object
// "button" of type "description" per preset, whose "Value" is the style as
// compact one-line JSON; entries that are empty or do not parse are
// skipped on reading. A read-only list (the presets shipped with the
// program) is shown but never changed or saved. Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TIniList;
class TJSONItem;
class TFrameList;
class TEventHandler;

// The preset file's name and its folder under a store folder.
extern const char16_t* const CBUTTONTHEMEFILENAME;   // "ButtonTheme.ini"
extern const char16_t* const CSECTION_BUTTONPRESET;  // "ButtonThemes"

// The two store folders: the program's shipped presets (read-only) and the
// user's own. Empty means no list. Filled by the program's set-up
// (SetButtonStoreFolders) from its resources and data folders.
extern String STOREPATH_READONLY;
extern String STOREPATH_USER;
void SetButtonStoreFolders(const String& ReadOnlyFolder, const String& UserFolder);
// Asked for the two folders when the editor loads its lists while both are
// empty; the program points it at its resources and data folders (nil: no
// lists).
using TButtonStoreFoldersProc = void (*)(String& ReadOnlyFolder, String& UserFolder);
extern TButtonStoreFoldersProc BUTTONSTOREFOLDERS;

// The preset file under Folder; empty for an empty folder.
String ButtonPresetFileName(const String& Folder);

class TButtonPresetList : public TRefObject {
public:
  TButtonPresetList(bool AReadOnly, const String& AFileName);

  bool ReadOnly = false;
  String FileName;

  int32_t GetCount() const { return int32_t(Items.size()); }
  // The preset (borrowed), nil outside the list.
  TJSONItem* GetItems(int32_t Index) const;
  // The "Name" of preset Index; empty without one.
  String GetName(int32_t Index) const;
  // Parses Text as JSON and appends the tree; false (nothing changed) when
  // it does not parse.
  bool AddItemEx(const String& Text);
  // Takes Item over: a preset of the same name is freed and Item takes its
  // place; otherwise (also without a name) Item is appended.
  void AddItem(TJSONItem* Item);
  // The first preset whose name equals Name ignoring case; -1 when none.
  int32_t IndexOf(const String& Name) const;
  // Frees Item when it is in the list; false otherwise.
  bool RemoveItem(TJSONItem* Item);
  void DeleteItem(int32_t Index);
  void DeleteItemEx(const String& Name);
  // Takes Item over and puts it at a valid Index (the old preset freed
  // with FreeOld); outside the list Item is freed.
  void SetItems(int32_t Index, TJSONItem* Item, bool FreeOld);
  void Clear();

  // Replaces the presets by the file's (format above).
  void LoadFromIni(TIniList* Ini);
  // Appends one object per preset to Ini.
  void SaveToIni(TIniList* Ini) const;
  // Loads FileName (a missing or unreadable file gives no presets).
  void LoadFromFile();
  // Writes the list to FileName (its folder made when missing) through a
  // temporary file renamed over the old one; false when that failed, the
  // old file then stays as it was.
  [[nodiscard]] bool SaveToFile() const;

  // Appends one preset row per preset to List; Handler hears their clicks
  // and, for a writable list, their delete requests and mouse events.
  void InitList(TFrameList* List, TEventHandler* Handler);

  // Name, else Name followed by 1, 2, 3 ... : the first that no preset of
  // the list has.
  String ProposeName(const String& Name) const;

protected:
  void Dispose() override;

private:
  std::vector<TJSONItem*> Items;  // owned
};
