#pragma once
// Output presets: a slideshow template plus a tree of user-adjustable
// properties, shipped as ".kivjx" ZIP archives holding "preset.xml" and the
// template project. A preset is read into property, key and synchronisation
// item trees; the values the user chose live only in memory until SaveValues
// writes them into INI object blocks.
//
// Presets are not locked: one thread uses a preset at a time (the preview
// builder works on a Duplicate).

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TXMLElement;
class TKIVVideoPreset;

inline constexpr const char16_t* PresetFileExt = u".kivjx";
inline constexpr const char16_t* PresetXMLName = u"preset.xml";
// A stored value that marks a value not decided (several files differ).
inline constexpr const char16_t* NoDefineValue = u"NoDefine";

// One property, or one item of an enumeration or list.
class TJXPropItem : public TRefObject {
public:
  TJXPropItem(TJXPropItem* AParent, TKIVVideoPreset* APreset) : Parent(AParent), Preset(APreset) {}

  TJXPropItem* Parent;
  TKIVVideoPreset* Preset;  // not owned
  std::vector<TJXPropItem*> Items;  // owned
  TByteString Value;  // empty: not set

  virtual TByteString PropParam(const String& Name) = 0;

  TJXPropItem* GetItems(int32_t Index) const;
  int32_t GetCount() const { return int32_t(Items.size()); }
  // The first item whose ID equals ID without regard to case.
  TJXPropItem* FindItem(const TByteString& ID) const;
  // The value a list joins from its items, or the own value; the default
  // when that is empty.
  TByteString PropValue();
  // The same without the default.
  TByteString OwnValue();
  void SetPropValue(const TByteString& AValue) { Value = AValue; }
  TByteString PropType() { return PropParam(u"subtype"); }
  TByteString ID() { return PropParam(u"guid"); }
  String Title() { return PropParam(u"caption").ToString(); }
  // The identifiers from the top level down, joined by ':'.
  TByteString FullID();

protected:
  void Dispose() override;
};

// One substitution of the project builder.
class TJXKeyItem : public TRefObject {
public:
  explicit TJXKeyItem(TJXKeyItem* AParent) : Parent(AParent) {}

  TJXKeyItem* Parent;
  std::vector<TJXKeyItem*> Items;  // owned

  virtual TByteString KeyParam(const String& Name) = 0;

  TJXKeyItem* GetItems(int32_t Index) const;
  int32_t GetCount() const { return int32_t(Items.size()); }
  TByteString PropID() { return KeyParam(u"guid"); }
  TByteString DstName() { return KeyParam(u"name"); }
  TByteString Value() { return KeyParam(u"value"); }

protected:
  void Dispose() override;
};

// One synchronisation of the project builder.
class TJXSyncItem : public TRefObject {
public:
  TJXSyncItem(TJXSyncItem* AParent, TKIVVideoPreset* APreset) : Parent(AParent), Preset(APreset) {}

  TJXSyncItem* Parent;
  TKIVVideoPreset* Preset;  // not owned
  std::vector<TJXSyncItem*> Items;  // owned
  TByteString Source, Dest, Value;  // read once when built

  virtual TByteString GetField() = 0;

  TJXSyncItem* GetItems(int32_t Index) const;
  int32_t GetCount() const { return int32_t(Items.size()); }
  // The own text, else the nearest ancestor's.
  TByteString GetSource() const;
  TByteString GetDest() const;
  TByteString GetValue() const { return Value; }

protected:
  void Dispose() override;
};

class TKIVVideoPreset : public TRefObject {
public:
  TJXPropItem* Props = nullptr;  // owned; nil without "properties"
  TJXKeyItem* Keys = nullptr;    // owned; nil without "subst"
  TJXSyncItem* Syncs = nullptr;  // owned; nil without "synchronize"

  virtual String GetName() = 0;
  // A new preset (owned by the caller) with the same description, folder
  // and values.
  virtual TKIVVideoPreset* Duplicate() = 0;
  // The results below are new references the caller frees, or nil.
  // GetSlideIni and GetSection raise when the template is there but cannot
  // be loaded (damaged, unreadable); FindSrc then gives nil.
  virtual TIniItem* FindSrc(const String& Path) = 0;
  virtual TIniSection* GetSlideIni(int32_t Index) = 0;
  virtual TIniSection* GetSection(const String& Name) = 0;

  TJXPropItem* GetProps(int32_t Index) const { return Props ? Props->GetItems(Index) : nullptr; }
  int32_t GetPropCount() const { return Props ? Props->GetCount() : 0; }
  TJXKeyItem* GetKeys(int32_t Index) const { return Keys ? Keys->GetItems(Index) : nullptr; }
  int32_t GetKeyCount() const { return Keys ? Keys->GetCount() : 0; }
  TJXSyncItem* GetSyncItems(int32_t Index) const { return Syncs ? Syncs->GetItems(Index) : nullptr; }
  int32_t GetSyncCount() const { return Syncs ? Syncs->GetCount() : 0; }
  // Path: identifiers separated by ':' (compared without regard to case).
  TJXPropItem* FindProp(const TByteString& Path) const;
  // The first key, depth first, bound to exactly Prop's FullID.
  TJXKeyItem* FindKeyByProp(TJXPropItem* Prop) const;
  void Clear();

protected:
  void Dispose() override;
};

// The preset read from "preset.xml".
class TXMLVideoPreset : public TKIVVideoPreset {
public:
  // Takes over AElement (the "template" element).
  TXMLVideoPreset(const String& AFolder, TXMLElement* AElement);

  String Folder;  // ends with '/'
  // The unpacked temporary folder, shared with duplicates and released with
  // the last of them; nil for a preset read from a folder of its own.
  TRef<TRefObject> FolderHolder;
  TXMLElement* Element = nullptr;       // owned
  TXMLElement* PropsElement = nullptr;  // not owned

  String GetName() override;
  TKIVVideoPreset* Duplicate() override;
  TIniItem* FindSrc(const String& Path) override;
  TIniSection* GetSlideIni(int32_t Index) override;
  TIniSection* GetSection(const String& Name) override;

  void SetXMLProp(TXMLElement* Properties);
  // The template project's path, empty when "filename" would leave the
  // preset folder (absolute, "..", or empty).
  String TemplateFileName();

protected:
  void Dispose() override;

private:
  // The template project, loaded afresh; nil when the preset names none or
  // the file is missing; raises (naming the file and why) when it is there
  // but does not load.
  TIniFile* LoadTemplate();
};

// Folder + "/" + Name + ".kivjx", unpacked into a new temporary folder; nil
// when the file is missing or holds no readable "preset.xml". Extraction
// errors pass to the caller.
TKIVVideoPreset* LoadPreset(const String& Name, const String& Folder);
// What one preset archive may unpack: each entry and all together. An
// archive beyond them fails LoadPreset with the ZIP reader's error naming
// the limit.
inline constexpr int64_t PresetMaxEntrySize = int64_t(64) << 20;
inline constexpr int64_t PresetMaxTotalSize = int64_t(256) << 20;
TKIVVideoPreset* AllocXMLPreset(const String& FileName);
// Empties Ini and writes one object block per property with something to
// store, nested like the properties.
void SaveValues(TKIVVideoPreset* Preset, TIniList* Ini);
void LoadValues(TKIVVideoPreset* Preset, TIniList* Ini, bool KeepUndefined);
