#pragma once
// Named preset stores: presets (a display name and a data text each) kept in
// two INI files, a local and a global store. A section of a store file is a
// preset list; each preset is an object of that section whose name is the
// preset's ID (a GUID text for presets made here), with the keys "name" and
// "data".
//
// Reads consult the global store first and the local store second; writes
// go to the store the caller names. Changes are collected in memory and
// written by Save and again when the store is released.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

enum TPresetDataType { pdt_Name, pdt_Data };

// Folder templates of the two stores (expanded with RestorePath) and the
// file extension; change them before creating stores.
extern String LocalStorePath;
extern String GlobalStorePath;
extern String StoreFileExt;

// The preset objects of one section, or nothing. Does not own the section.
struct TPresetList {
  TIniSection* List = nullptr;

  void Init(TIniSection* Section = nullptr) { List = Section; }
  void Free() { List = nullptr; }
  int32_t GetCount() const;
  TIniObject* GetObject(int32_t Index) const;
  String GetID(int32_t Index) const;
  String GetName(int32_t Index) const;
  TByteString GetData(int32_t Index, TPresetDataType DataType) const;
  String GetString(int32_t Index, TPresetDataType DataType) const;
  // Index of the preset with that ID (folded), or -1.
  int32_t Find(const String& ID) const;
  // Index of the last preset whose display name equals Name exactly, or -1.
  int32_t FindByName(const String& Name) const;
  bool SetID(int32_t Index, const String& ID);
  // FindByName, or a new preset with a GUID ID; true when created. Index is
  // -1 without a section.
  bool GetItem(const String& Name, int32_t& Index);
};

class TPresetStore : public TRefObject {
public:
  // An empty file name leaves that store without a tree.
  TPresetStore(const String& LocalFile, const String& GlobalFile);

  // Saves the modified stores (global first); true when either was saved.
  bool Save();
  bool _Save(bool Global);

  TPresetList GetList(bool Global, const String& Section);
  TPresetList _GetList(bool Global, const String& Section, bool Create);
  // The first of the global and local store holding preset ID gives the
  // bytes of its "name" or "data" key; empty when neither has it.
  void GetData(TByteString& Data, const String& Section, const String& ID, TPresetDataType DataType);
  String GetString(const String& Section, const String& ID, TPresetDataType DataType);
  // Finds or creates preset ID and sets its display name; false without a
  // tree.
  bool NewItem(bool Global, const String& Section, const String& ID, const String& Name);
  // A new GUID ID for the preset named Name (created when missing); empty
  // without a tree.
  String NewItemID(bool Global, const String& Section, const String& Name);
  bool SetData(bool Global, const String& Section, const String& ID, TPresetDataType DataType,
               const TByteString& Data);
  // The preset must exist; Key is created when missing.
  bool SetDataEx(bool Global, const String& Section, const String& ID, const String& Key, const TByteString& Data);
  bool RemoveItem(bool Global, const String& Section, const String& ID);

  const String& GetFileName(bool Global) const { return FileNames[Global]; }
  TIniFile* GetIni(bool Global) const { return Inis[Global]; }
  bool IsModified(bool Global) const { return Modified[Global]; }

protected:
  void Dispose() override;

private:
  TIniObject* FindPreset(bool Global, const String& Section, const String& ID);

  String FileNames[2];
  TIniFile* Inis[2] = {nullptr, nullptr};
  bool Modified[2] = {false, false};
};

// The store file of Name: SmartConcatPath(RestorePath(template), Name) +
// StoreFileExt.
String GetBasePath(const String& Name, bool Global);
// A new store over the local and global files of Name.
TPresetStore* GetPresetStore(const String& Name);

// Presets of one list in natural order of their display names (equal names
// keep their list order).
class TPresetListSorter : public TRefObject {
public:
  explicit TPresetListSorter(const TPresetList& AList);
  void Sort();
  int32_t Count() const { return FCount; }
  String GetName(int32_t I) const;
  String GetID(int32_t I) const;

private:
  TPresetList List;
  std::vector<int32_t> Order;
  int32_t FCount = 0;
};
