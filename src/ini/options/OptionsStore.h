#pragma once
// Typed, named access to option values kept as UTF-8 byte strings in an INI
// tree. Every operation takes an option path (OptionPath.h), so one text
// names the place and the default for reading, writing and resetting.
//
// TOptionsStore holds the path handling and the typed views; a derived store
// supplies the raw access (GetDataInt, SetDataInt). Every typed operation
// goes through the virtual GetData and SetData, and these through the raw
// pair, so a derived store may step in at either level. An empty stored
// value counts as missing: it reads as the path's default. A text that is
// no option path reads as the empty value (not a default) and writes
// nothing. Nothing raises. No lock: one thread at a time (the main thread
// for option lists and settings).
//
// A choice path (":sec:name=value[:default]") reads "1" when the key holds
// exactly the value (case counts), "0" when it holds anything else, the
// default when it is missing; writing "1" stores the value, anything else
// leaves the key alone. Several choice paths on one key act as radio
// buttons.

#include <cstdint>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TIniFile;
class TIniList;
class TOptionCell;
class TOptionCellList;

// The shared Boolean texts "1" and "0".
const TByteString& OptionTrueText();
const TByteString& OptionFalseText();
// The stored text of a float: 16 decimals at most, trailing zeros and a
// bare point removed ("0.3333333333333333", "1920", "-0.5").
TByteString OptionFloatText(double Value);

class TOptionsStore : public TRefObject {
public:
  // Exchange with one option-list cell: GetProp takes the cell's value into
  // the store, SetProp gives the store's value to the cell, CheckProp sets
  // Stop when they differ (exactly, case counts). A cell with an empty id
  // is left alone.
  virtual void GetProp(TOptionCell* Cell, bool& Stop);
  virtual void SetProp(TOptionCell* Cell, bool& Stop);
  virtual void CheckProp(TOptionCell* Cell, bool& Stop);
  // Raw access to one key of one section; an empty value when missing.
  virtual void SetDataInt(const String& Section, const String& Key, const TByteString& Value) = 0;
  virtual TByteString GetDataInt(const String& Section, const String& Key) = 0;
  // The resolved value of a path (choice keys and defaults applied).
  virtual TByteString GetData(const String& Path);
  virtual void SetData(const String& Path, const TByteString& Value);

  String GetString(const String& Path);
  // 0 when the value is not a decimal number.
  int32_t GetInt(const String& Path);
  // 0.0 when the value is not a number.
  double GetFloat(const String& Path);
  // True exactly for the one byte "1".
  bool GetBool(const String& Path);
  void SetString(const String& Path, const String& Value);
  void SetInt(const String& Path, int32_t Value);
  void SetFloat(const String& Path, double Value);
  void SetBool(const String& Path, bool Value);
  // Writes the path's default field (for a choice: its value when the
  // default is "1", nothing otherwise).
  void InitDef(const String& Path);

  // The exchange with a whole option list, cell by cell.
  void CopyPropsToList(TOptionCellList* List);
  void AssignPropsFromList(TOptionCellList* List);
  bool IsListPropsChanged(TOptionCellList* List);
};

// The sections of an INI file. The empty section name stands for the
// file's top-level keys. The derived class sets and owns IniFile; nil reads
// every option as its default and ignores writes.
class TIniOptionsStore : public TOptionsStore {
public:
  TIniFile* IniFile = nullptr;
  void SetDataInt(const String& Section, const String& Key, const TByteString& Value) override;
  TByteString GetDataInt(const String& Section, const String& Key) override;
};

// The keys of one INI list (a section or an object). Only the empty section
// reaches the list: a path naming a section reads as missing and writes
// nothing. The derived class sets and owns IniItem.
class TItemOptionsStore : public TOptionsStore {
public:
  TIniList* IniItem = nullptr;
  void SetDataInt(const String& Section, const String& Key, const TByteString& Value) override;
  TByteString GetDataInt(const String& Section, const String& Key) override;
};
