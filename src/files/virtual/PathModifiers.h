#pragma once
// The process-wide list of path variables that file names of shows, projects
// and effects may begin with.
//
// "%store%", "%styles%" and "%effects%" name the resource roots and are
// resolved through the resource chain (VirtFileSystem.h): the root itself,
// its "Slide Styles" and its "Transitions" folder. Any other variable (a
// project may define its own) is looked up in the list: each entry binds a
// case-folded name to a folder; of several entries of one name the first
// whose folder holds the file wins, and a flagged entry is taken even when
// the file is missing there (later entries may still replace it).
//
// At start the list holds the built-in style and effect folders; the project
// model replaces it as a whole when a project is opened. The list is read
// and replaced under a lock, from any thread.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "files/virtual/VirtFileSystem.h"

inline constexpr const char16_t* StylesEnvVar = CStylesEnvVar;
inline constexpr const char16_t* StoreEnvVar = CStoreEnvVar;
inline constexpr const char16_t* EffectsEnvVar = CEffectsEnvVar;

struct TPathModifierItem {
  String Name;    // "%name%", case-folded
  String Folder;  // absolute, variables expanded, no trailing delimiter
  bool Flag = false;  // used even when the file is not found there
};
using TPathModifierItemArray = std::vector<TPathModifierItem>;

struct TPathModifiersList {
  TPathModifierItemArray Items;
  int32_t Count = 0;

  void Clear();
  // The index of the new entry.
  int32_t Add(const String& Name, const String& Folder, bool Flag);
  // False when Index lies outside 0..Count.
  bool Insert(int32_t Index, const String& Name, const String& Folder, bool Flag);
  // The last flagged entry of Name, -1 when none.
  int32_t GetDefaultIndex(const String& Name) const;
  // Path with its variables expanded; a part after '|' (an index into a
  // packed file) is kept as it stands.
  String RestorePath(const String& Path) const;
};

// Replaces the process-wide list with a copy of List.
void SetPathModifiersList(const TPathModifiersList& List);
// List := a copy of the process-wide list.
void ReadPathModifiersList(TPathModifiersList& List);
// RestorePath over the process-wide list.
String FilePathModifier(const String& Path);
// Whether the expanded path names an existing file.
bool FileExistsEx(const String& Path);
