#pragma once
// One transition effect: a wrapper over its INI object.
//
// A store entry is a child object of an effects root (the object
// "TheEffect":"AnEffect" of a document's [Main]); its name is the effect id,
// its type the effect type ("custom" for effects drawn from source sections).
// A slide entry is the object "TheEffect":"AnEffect" of a slide section; its
// "ref" names the store entry it uses, and whatever it does not hold itself
// is resolved through the manager's store entries.
//
// Entries are made and cached by their manager (EffectManager.h) and live as
// long as it; each holds one reference to its INI object. Ids compare
// without regard to case and come back case-folded. Missing data never
// raises: it gives empty texts, 0, -1 (standard number) or nil. While the
// manager is locked every write is refused silently.
//
// Variants: the "key" value lists the entry's variant keys, each a string of
// '0'/'1' characters, one per option; the checked state over them decides
// whether the effect takes part in the random choice of transitions. A
// custom effect draws variant N from the source section "effect_" + the
// value of its section reference ("slide_1", or "slide_" + one bit string
// per section key joined by '_').

#include <cstdint>

#include "base/ByteString.h"
#include "base/ByteStringList.h"
#include "base/CheckBoxState.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "slideshow/effects/Forward.h"

class TEffectProp : public TRefObject {
public:
  // Takes a reference to Ini; Manager is not owned.
  TEffectProp(TIniList* Ini, TKIVEffectManager* Manager);

  TCommaList FKeyList;  // variant key names
  int32_t FKind = 0;    // 0 unknown, 1 slide entry, -1 store entry
  TKIVEffectManager* FManager = nullptr;
  TIniList* FIni = nullptr;

  // Source section N (see GetSectionRef), made and initialised when missing
  // and Create is set.
  virtual TIniList* GetResource(int32_t Index, bool Create);
  // The source section "effect_" + Name.
  virtual TIniList* GetResourceEx(const String& Name, bool Create);
  // Duration in milliseconds.
  virtual int32_t GetTime();
  // Copies Source's keys and child objects into this entry (see the
  // implementation for the cases by kind).
  virtual void CopyFields(TEffectProp* Source, bool WithSections);
  virtual void SaveEffect() {}
  // Writes the background settings of a custom effect into Section.
  virtual void UpdateCustomize(TIniList* Section);
  // Renames the object to Name and gives it the type Value.
  virtual void SetEffectData(const String& Name, const String& Value);

  bool IsSlideEffect();
  String GetEffID();
  String GetEffType();
  bool GetIsLocal();
  TIniItem* FindPropIdent(const String& Name, bool Create);
  String GetPropValue(const String& Name);
  bool SetPropValue(const String& Name, const String& Value);
  double GetRevision();
  int32_t GetStdEffectNum();
  void Assign(TEffectProp* Source, bool WithSections);
  void Clear();
  // The effect's resource folder, empty without manager or for an id that is
  // not one safe path component.
  String PathToResource();

  // ---- variants and source sections ----
  TCommaList GetKeyList();
  TCheckBoxState GetChecked();
  bool IsUsed() { return GetChecked() != cbs_Unchecked; }
  void SetChecked(TCheckBoxState State);
  void Uncheck() { SetChecked(cbs_Unchecked); }
  // Whether variant N takes part in the random choice.
  bool IsBitSetChecked(int32_t N);
  TCommaList GetSectionKeys();
  int32_t GetSectionsCount();
  TIniItem* GetSectionRef(int32_t N);
  // A copy of source section N with the user properties and background
  // settings put in, for the show engine; the caller owns it. Nil when the
  // section cannot be found or made.
  TIniSection* GetEffectSection(int32_t N);

  // The store entry a slide entry refers to (nil when none); the entry itself
  // for a store entry.
  TEffectProp* GetStoreEntry();

protected:
  void Dispose() override;
  bool IsLocked() const;
  bool IsCustom();
  void Changed();
};

// "id:" + Id + ";type:" + Type + ";" + Rest.
TByteString BuildEffectParam(const String& Id, const String& Type, const String& Rest);
// List: a descriptor split at ';'. The value of the first "name:value" pair
// whose name equals Name without regard to case; empty when none.
String GetCommaEffectParam(const TCommaList& List, const String& Name);

TIniList* GetEffectSourceSection(TEffectProp* Entry, int32_t N, bool Create);
TIniList* GetEffectSourceSectionEx(TEffectProp* Entry, const String& Name, bool Create);
// The initial content of a new source section: two effect-buffer images in
// the slide's root container.
void InitCustomSection(TIniList* Section);
void AddEffectBufferToSection(TIniList* Root, int32_t N);
// Keep the checked options of an entry across a re-import: Bits is a
// scratch section.
void StoreBitSet(TEffectProp* Entry, TIniList* Bits);
void RestoreBitSet(TEffectProp* Entry, TIniList* Bits);
