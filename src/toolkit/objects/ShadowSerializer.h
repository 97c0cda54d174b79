#pragma once
// The option store behind the drop-shadow dialog: it reads and writes the
// shadow keys of one or several settings objects (INI lists) under the key
// prefix of the shadow's owner. A read answers the common value of all
// objects, or the mixed marker "?" when they differ; a write sets the value
// in every object. The colour cell's "ShdColorA" is the colour with the
// opacity as its alpha; the distance is shown ten times its stored value.
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/Types.h"
#include "ini/options/OptionsStore.h"

class TIniList;

// Whose shadow the dialog edits.
enum TShadowOwnerType : uint8_t { sot_Object, sot_Global, sot_Comment };

// "Shadow", "opt_global_Shadow" or "Comment_Shadow" ("Shadow" for any
// other value).
String ShadowPrefix(TShadowOwnerType OwnerType);

class TShadowSerializer : public TOptionsStore {
public:
  // The object list holds AIni (nothing for nil).
  TShadowSerializer(TIniList* AIni, const String& APrefix);

  String Prefix;
  std::vector<TIniList*> Objects;  // not owned
  TByteString MixedMarker;         // "?"
  std::vector<TByteString> SavedColors;

  TByteString GetDataInt(const String& Section, const String& Key) override;
  void SetDataInt(const String& Section, const String& Key, const TByteString& Value) override;
  // Store to cell: a mixed value shows a check box undetermined ("2"), a
  // drop-down with an empty caption and any other cell empty.
  void SetProp(TOptionCell* Cell, bool& Stop) override;
  // Cell to store: an empty value (or an undetermined check box) writes
  // nothing, so differing values stay.
  void GetProp(TOptionCell* Cell, bool& Stop) override;

  // The raw colour key of each object, and back into the same positions.
  void RememberColors();
  void RestoreColors();
};
