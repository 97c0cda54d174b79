// Variants, checked states and the source sections of custom effects: the
// operations of TEffectProp that read and write bit strings, and the unit
// routines that prepare source sections.
#include <vector>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

namespace {

// 0: empty or all '0'; 2: all '1'; 1: both.
int32_t BitStringState(const String& Bits) {
  // Any character other than '1' counts as a zero. The scan ends once both kinds are seen: "0110"
  // gives 1 at its second character.
  bool Ones = false;
  bool Zeros = false;
  for (const char16_t C : Bits) {
    (C == u'1' ? Ones : Zeros) = true;
    if (Ones && Zeros) return 1;
  }
  return Ones ? 2 : 0;
}

// Digit counts from the left and must be below Length: OneBit(4, 2) gives "0010".
String OneBit(size_t Length, size_t Digit) {
  String S(Length, u'0');
  S[Digit] = u'1';
  return S;
}

std::vector<String> Items(const TCommaList& L) {
  std::vector<String> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(L.GetItem(I));
  return R;
}

}  // namespace

// A slide entry answers with the key names of its store entry, not with its own FKeyList; without
// a store entry the list is empty.
TCommaList TEffectProp::GetKeyList() {
  if (!FIni) return EmptyCommaList();
  if (!IsSlideEffect()) return FKeyList;
  TEffectProp* Store = GetStoreEntry();
  return Store ? Store->FKeyList : EmptyCommaList();
}

// Combines the keys: "11" and "11" give checked, "11" and "01" neutral, "11" and "00" unchecked.
// One key without any '1' settles the result, since a variant needs an option from every key. An
// effect without keys uses the plain "checked" flag.
TCheckBoxState TEffectProp::GetChecked() {
  if (!FIni) return cbs_Unchecked;
  if (FKeyList.GetCount() == 0)
    return TIniItem::ToBool(FIni->FindIdent(u"checked"), false) ? cbs_Checked : cbs_Unchecked;
  TCheckBoxState R = cbs_Checked;
  for (const String& Key : Items(FKeyList)) {
    switch (BitStringState(TIniItem::GetValue(FindPropIdent(Key, false)))) {
      case 0:
        return cbs_Unchecked;
      case 1:
        R = cbs_Neutral;
        break;
      default:
        break;
    }
  }
  return R;
}

// Checked and unchecked fill every key's string with '1' or '0' and keep its length, which other
// methods use as the number of options. Neutral leaves one option per key: the first one set, or
// the first of all when none is, so "0110" becomes "0100" and "000" becomes "100".
void TEffectProp::SetChecked(TCheckBoxState State) {
  if (!FIni || IsLocked()) return;
  // Neutral is let through even when the state is already neutral, because the strings may still
  // have to be reduced to one option each.
  if (State != cbs_Neutral && GetChecked() == State) return;
  if (FKeyList.GetCount() == 0) {
    SetPropValue(u"checked", State == cbs_Unchecked ? u"0" : u"1");
    return;
  }
  for (const String& Key : Items(FKeyList)) {
    TIniItem* Item = FIni->GetIdent(Key);
    String V = Item->GetValue();
    if (V.empty()) V = u"0";
    if (State == cbs_Neutral) {
      const size_t First = V.find(u'1');
      for (char16_t& C : V) C = u'0';
      V[First == String::npos ? 0 : First] = u'1';
    } else {
      for (char16_t& C : V) C = State == cbs_Checked ? u'1' : u'0';
    }
    Item->SetValue(V);
  }
  // The items were written directly, so Changed is called here, once for all keys and only for a
  // store entry.
  if (!IsSlideEffect()) Changed();
}

// The order of the keys matters: it fixes both the numbering of the variants and the order of the
// bit strings in reference names. A "sectionfield" that is missing or says "checked" means a
// single source section without keys.
TCommaList TEffectProp::GetSectionKeys() {
  if (!FIni) return EmptyCommaList();
  if (IsSlideEffect()) {
    TEffectProp* Store = GetStoreEntry();
    return Store ? Store->GetSectionKeys() : EmptyCommaList();
  }
  if (!IsCustom()) return EmptyCommaList();
  TIniItem* Field = FIni->FindIdent(u"sectionfield");
  if (!Field || CompareFold(Field->GetValue(), u"checked")) return EmptyCommaList();
  return Field->GetCommaList(',');
}

// The product of the lengths of the section keys' strings: "100" and "01" give 3 * 2 = 6 variants,
// whichever bits are set. A custom effect without section keys has one; other types have none.
int32_t TEffectProp::GetSectionsCount() {
  if (!FIni || !IsCustom()) return 0;
  int32_t Count = 1;
  for (const String& Key : Items(GetSectionKeys())) {
    if (Key.empty()) continue;
    if (TIniItem* Item = FindPropIdent(Key, false)) Count *= int32_t(Item->GetValue().size());
  }
  return Count;
}

// Reads N as a number whose digits are option positions, the last key being the fastest-changing
// one. With lengths 3 and 2, N = 3 gives position 3 % 2 = 1 in the last key and, from the quotient
// 1, position 1 in the first. The variant takes part only if the character at each of these
// positions is '1'. GetSectionRef must split N the same way.
bool TEffectProp::IsBitSetChecked(int32_t N) {
  if (!FIni || !IsCustom() || N < 0 || N >= GetSectionsCount()) return false;
  const std::vector<String> Keys = Items(GetSectionKeys());
  // Without section keys there is no bit to test: a slide entry always takes part, a store entry
  // by its checked state.
  if (Keys.empty()) return IsSlideEffect() || GetChecked() != cbs_Unchecked;
  for (size_t I = Keys.size(); I-- > 0;) {
    if (Keys[I].empty()) continue;
    TIniItem* Item = FindPropIdent(Keys[I], false);
    if (!Item) return N == 0;
    const String V = Item->GetValue();
    // Also keeps the modulo below from dividing by zero.
    if (V.empty()) return false;
    const size_t Digit = size_t(N) % V.size();
    N /= int32_t(V.size());
    if (V[Digit] != u'1') return false;
  }
  return true;
}

// Builds the reference name from one bit string per section key. With string lengths 3 and 2, N =
// 3 looks up "slide_010_01". N should stay below GetSectionsCount: a leftover quotient is dropped,
// so 6 would find the same reference as 0.
TIniItem* TEffectProp::GetSectionRef(int32_t N) {
  if (!FIni) return nullptr;
  if (IsSlideEffect()) {
    TEffectProp* Store = GetStoreEntry();
    return Store ? Store->GetSectionRef(N) : nullptr;
  }
  if (N < 0) return nullptr;
  const std::vector<String> Keys = Items(GetSectionKeys());
  if (!Keys.empty() && !Keys.front().empty()) {
    String Name;
    for (size_t I = Keys.size(); I-- > 0;) {
      const String V = TIniItem::GetValue(FIni->FindIdent(Keys[I]));
      if (V.empty()) return nullptr;
      const String Bits = OneBit(V.size(), size_t(N) % V.size());
      N /= int32_t(V.size());
      // The keys are walked from last to first, so each string is put in front to leave the name
      // in key order.
      Name = Name.empty() ? Bits : Bits + u"_" + Name;
    }
    return FIni->FindIdent(u"slide_" + Name);
  }
  if (Keys.empty() && N == 0) {
    if (TIniItem* Item = FIni->FindIdent(u"slide_1")) return Item;
    if (IsLocked()) return nullptr;
    // The lookup writes here: an effect without section keys gets its missing reference, pointing
    // at a section named after its own id. This happens even when a caller such as GetResource was
    // told not to create.
    FIni->SetString(u"slide_1", GetEffID());
    return FIni->FindIdent(u"slide_1");
  }
  return nullptr;
}

// Goes from the index to the reference and from its value to the section "effect_" + value. Slide
// entries pass the call to their store entry, so all slides using an effect share its sections.
TIniList* TEffectProp::GetResource(int32_t Index, bool Create) {
  if (!FIni || !FManager) return nullptr;
  if (IsSlideEffect()) {
    TEffectProp* Store = GetStoreEntry();
    return Store ? Store->GetResource(Index, Create) : nullptr;
  }
  TIniItem* Ref = GetSectionRef(Index);
  if (!Ref) return nullptr;
  const String Name = u"effect_" + Ref->GetValue();
  TEffectManagerData* Data = FManager->FData;
  TIniList* Section = Data->GetSourceByID(Name, false);
  // The first lookup does not create, which tells a new section from an existing one; only a new
  // one may be given the initial content.
  if (!Section && Create && !IsLocked()) {
    Section = Data->GetSourceByID(Name, true);
    InitCustomSection(Section);
  }
  if (Section) Data->UpdateEffectSource(Name);
  return Section;
}

// Skips the reference lookup and, unlike GetResource, leaves a newly made section uninitialised:
// filling it is up to the caller.
TIniList* TEffectProp::GetResourceEx(const String& Name, bool Create) {
  if (!FIni || !FManager) return nullptr;
  if (IsSlideEffect()) {
    TEffectProp* Store = GetStoreEntry();
    return Store ? Store->GetResourceEx(Name, Create) : nullptr;
  }
  const String Section = u"effect_" + Name;
  TIniList* Result = FManager->FData->GetSourceByID(Section, Create && !IsLocked());
  if (Result) FManager->FData->UpdateEffectSource(Section);
  return Result;
}

// Works on a copy, so the values put in for one slide do not reach the section shared by all users
// of the effect.
TIniSection* TEffectProp::GetEffectSection(int32_t N) {
  TIniList* Src = GetResource(N, true);
  if (!Src) return nullptr;
  auto* Copy = new TIniSection();
  Copy->SetName(Src->GetName());
  Copy->Assign(Src);
  TIniObject* Root = Copy->FindObjectEx(u"Container", u"Root");
  if (!Root) Root = new TIniObject(Copy, u"Container", u"Root");
  // Properties that serve as section keys are left out below: their value has already selected the
  // section. FIni is known to be set, as GetResource returned a section.
  const std::vector<String> Skipped = Items(TIniItem::GetCommaList(FIni->FindIdent(u"sectionfield")));
  const int32_t Props = StringToByteString(GetPropValue(u"userprops")).ToIntDef(0);
  for (int32_t I = 1; I <= Props; ++I) {
    const String Key = u"prop" + IntToStr(I);
    const String Descriptor = GetPropValue(Key);
    if (Descriptor.empty()) continue;
    const String Id = GetCommaEffectParam(StringToCommaList(Descriptor, ';'), u"id");
    bool Skip = false;
    for (const String& S : Skipped) Skip = Skip || CompareFold(S, Id);
    if (Skip) continue;
    // The descriptor goes in under "propN" and the current value under the property's own id, both
    // on the root container. GetPropValue lets a slide's own value win over the store's.
    Root->SetString(Key, Descriptor);
    if (!Id.empty()) Root->SetString(Id, GetPropValue(Id));
  }
  // Comes last so that the entry's background settings replace those copied from the source
  // section.
  UpdateCustomize(Copy);
  return Copy;
}

// A slide entry hands the work to its store entry, so the background values come from there.
void TEffectProp::UpdateCustomize(TIniList* Section) {
  if (!FIni || !Section) return;
  if (IsSlideEffect()) {
    if (TEffectProp* Store = GetStoreEntry()) Store->UpdateCustomize(Section);
    return;
  }
  // A value of the entry under its own spelling, or the default.
  auto Put = [&](const char16_t* Key, const char16_t* Default) {
    // Without an own value and a default, as for "bfn", the key in Section stays as it was.
    if (TIniItem* Own = FIni->FindIdent(Key))
      Section->SetString(Own->GetName(), Own->GetValue());
    else if (Default)
      Section->SetString(Key, Default);
  };
  // Set before the switch because style 4 replaces it with the entry's own value or "3".
  Section->SetString(u"CustomEffBg", u"0");
  switch (TIniItem::ToInt(FIni->FindIdent(u"bstyle"), 0)) {
    case 1:
      Section->SetString(u"bstyle", u"1");
      Put(u"bcolor", u"0");
      break;
    case 2:
      Section->SetString(u"bstyle", u"2");
      Put(u"bfn", nullptr);
      Put(u"bsize", u"100");
      break;
    case 3:
      Section->SetString(u"bstyle", u"3");
      Put(u"bcolor1", u"16711680");
      Put(u"bcolor2", u"0");
      Put(u"bcolorStyle", u"1");
      break;
    case 4:
      Section->SetString(u"bstyle", u"4");
      Put(u"CustomEffBg", u"3");
      break;
    default:
      break;
  }
  Put(u"TransparentBg", u"0");
  Section->SetString(u"CoverMode", u"1");
  if (FManager) {
    Section->SetString(u"opt_scr_width", IntToStr(FManager->GetWidth()));
    Section->SetString(u"opt_scr_height", IntToStr(FManager->GetHeight()));
  }
}

TIniList* GetEffectSourceSection(TEffectProp* Entry, int32_t N, bool Create) {
  return Entry ? Entry->GetResource(N, Create) : nullptr;
}

TIniList* GetEffectSourceSectionEx(TEffectProp* Entry, const String& Name, bool Create) {
  return Entry ? Entry->GetResourceEx(Name, Create) : nullptr;
}

// Called by GetResource for a section it has just made and by CloneEffect when the source section
// is missing. It adds images without looking for existing ones, so it should run once per section.
void InitCustomSection(TIniList* Section) {
  if (!Section) return;
  Section->SetString(u"CoverMode", u"1");
  TIniObject* Root = GetRootObjectInSlideSection(Section);
  AddEffectBufferToSection(Root, 2);
  AddEffectBufferToSection(Root, 1);
  Section->SetString(u"ScaleMode", u"1");
}

// The constructors attach each new object to the parent passed in, so the pointers are not kept.
// Both images get a start and an end key point; only image 1 has a position set at its end.
void AddEffectBufferToSection(TIniList* Root, int32_t N) {
  if (!Root) return;
  const String Name = Lang(u"Objects", u"M_Obj_EffectBufferName", {}) + IntToStr(N);
  auto* Image = new TIniObject(Root, Name, u"Image");
  Image->SetString(u"ReplaceWithEffectBuffer", IntToStr(N));
  Image->SetString(u"Antialiased", u"0");
  Image->SetString(u"FitMode", u"PlaceInto");
  Image->SetString(u"GUID", GUID2Str(CreateGUID()));
  new TIniObject(Image, u"KeyPoint1", u"KeyPoint");
  auto* End = new TIniObject(Image, u"KeyPoint2", u"KeyPoint");
  End->SetString(u"Origin", u"SlideEnd");
  if (N == 1) End->SetString(u"Position", u"0,200");
}

// For a custom effect the checked variants are recorded by the value of their section reference,
// not by position, so they can be found again after the order or number of variants changes. Other
// types simply keep each key's string.
void StoreBitSet(TEffectProp* Entry, TIniList* Bits) {
  if (!Bits) return;
  Bits->Clear();
  if (!Entry || !Entry->FIni) return;
  if (!CompareFold(Entry->GetEffType(), u"custom")) {
    for (const String& Key : Items(Entry->FKeyList)) Bits->SetString(Key, Entry->GetPropValue(Key));
    return;
  }
  for (int32_t K = 0; K < Entry->GetSectionsCount(); ++K)
    if (Entry->IsBitSetChecked(K))
      if (TIniItem* Ref = Entry->GetSectionRef(K)) Bits->SetString(Ref->GetValue(), u"1");
}

// Run this after the entry has its new content, since the variants are looked up in it. If A and C
// were stored and the references now read C, A, B, the single key becomes "110"; a variant that
// was not stored starts as '0'.
void RestoreBitSet(TEffectProp* Entry, TIniList* Bits) {
  if (!Entry || !Entry->FIni || !Bits) return;
  const std::vector<String> Keys = Items(Entry->FKeyList);
  if (!CompareFold(Entry->GetEffType(), u"custom")) {
    for (const String& Key : Keys) Entry->SetPropValue(Key, Bits->GetString(Key, {}));
    return;
  }
  // A set of combinations need not fit into one string per key: pairs (0,0) and (1,1) would need
  // "11" and "11", which also selects (0,1) and (1,0). The entry is unchecked instead.
  if (Keys.size() >= 2) {
    Entry->SetChecked(cbs_Unchecked);
    return;
  }
  if (Keys.empty()) return;
  const int32_t Count = Entry->GetSectionsCount();
  String V(size_t(std::max(Count, 0)), u'0');
  for (int32_t K = 0; K < Count; ++K) {
    TIniItem* Ref = Entry->GetSectionRef(K);
    if (Ref && TIniItem::ToBool(Bits->FindIdent(Ref->GetValue()), false)) V[size_t(K)] = u'1';
  }
  Entry->SetPropValue(Keys.front(), V);
}
