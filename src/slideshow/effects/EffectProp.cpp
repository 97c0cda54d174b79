/*
 * Gives store entries and slide entries one interface over their INI objects. An object whose
 * value is "AnEffect" is a slide entry: it holds a "ref" and its own settings, and what it lacks
 * is fetched from the store entry through the manager. Any other object is a store entry, named by
 * its id and typed by its value, with its "time" shared on the owning root. Writes are refused
 * while the manager is locked, and changes to store entries are reported through Changed.
 */
#include "slideshow/effects/EffectProp.h"

#include "base/CaseFolding.h"
#include "ini/IniFile.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"

namespace {

bool Is(const String& A, const char16_t* B) { return CompareFold(A, B); }

// The "key" list of a store entry's object.
TCommaList KeyListOf(TIniList* Ini) { return TIniItem::GetCommaList(TIniList::FindIdent(Ini, u"key")); }

}  // namespace

TEffectProp::TEffectProp(TIniList* Ini, TKIVEffectManager* Manager) : FManager(Manager), FIni(Ini) {
  TRefObject::AddRef(FIni);
  if (IsSlideEffect()) {
    // This may build the store entry on the spot. It goes no deeper, because a store entry's
    // constructor looks up no other entry.
    TEffectProp* Store = Manager ? Manager->FindEffect(GetEffID()) : nullptr;
    FKeyList = Store ? KeyListOf(Store->FIni) : StringToCommaList(u"checked");
  } else {
    FKeyList = KeyListOf(FIni);
  }
}

void TEffectProp::Dispose() {
  TRefObject::Free(std::exchange(FIni, nullptr));
  TRefObject::Dispose();
}

bool TEffectProp::IsLocked() const { return FManager && FManager->FLocked; }

void TEffectProp::Changed() {
  if (FManager) FManager->DoChange();
}

bool TEffectProp::IsSlideEffect() {
  if (!FIni) return false;
  // The answer is kept in FKind, where 0 means not yet known. Code that changes the object's value
  // has to set it back to 0.
  if (FKind == 0) FKind = Is(FIni->GetValue(), u"AnEffect") ? 1 : -1;
  return FKind == 1;
}

String TEffectProp::GetEffID() {
  if (!FIni) return {};
  return FoldCase(IsSlideEffect() ? FIni->GetString(u"ref", {}) : FIni->GetName());
}

TEffectProp* TEffectProp::GetStoreEntry() {
  if (!FIni) return nullptr;
  if (!IsSlideEffect()) return this;
  return FManager ? FManager->FindEffect(GetEffID()) : nullptr;
}

String TEffectProp::GetEffType() {
  if (!FIni) return {};
  if (!IsSlideEffect()) return FIni->GetValue();
  // Virtual entries have no index in the root, so a slide set to one falls through to its "ref",
  // which here keeps its spelling and is not folded.
  const int32_t I = FManager ? FManager->IndexOfEffect(GetEffID()) : -1;
  if (I >= 0) return FManager->GetEffect(I)->FIni->GetValue();
  return FIni->GetString(u"ref", {});
}

bool TEffectProp::IsCustom() { return Is(GetEffType(), u"custom"); }

bool TEffectProp::GetIsLocal() { return TIniItem::ToBool(TIniList::FindIdent(FIni, u"islocal"), false); }

TIniItem* TEffectProp::FindPropIdent(const String& Name, bool Create) {
  if (!FIni) return nullptr;
  TIniList* Owner = FIni;
  if (!IsSlideEffect() && Is(Name, u"time")) {
    // Store entries share one "time" on the root. A virtual entry has no owner and so finds none.
    Owner = FIni->Owner;
    if (!Owner) return nullptr;
  }
  return Create ? Owner->GetIdent(Name) : Owner->FindIdent(Name);
}

String TEffectProp::GetPropValue(const String& Name) {
  if (!FIni) return {};
  if (!IsSlideEffect()) {
    // The virtual "defowntime" has no owner to read from, so it reports the default time, which
    // SetSlideEffect then writes to the slide as a starting value.
    if (Is(Name, u"time") && !FIni->Owner && GetEffID() == u"defowntime" && FManager)
      return FManager->GetEffectTime();
    return TIniItem::GetValue(FindPropIdent(Name, false));
  }
  if (Is(Name, u"caption")) {
    TEffectProp* Store = GetStoreEntry();
    return Store ? Store->GetPropValue(Name) : String();
  }
  if (TIniItem* Own = FIni->FindIdent(Name)) return Own->GetValue();
  if (!FManager) return {};
  // IndexOfEffect skips the virtual entries, so a slide on "default" without a "time" reads it
  // from the root: "2000" if that is the default time.
  const int32_t I = FManager->IndexOfEffect(GetEffID());
  if (I >= 0) return FManager->GetEffect(I)->GetPropValue(Name);
  return TIniItem::GetValue(TIniList::FindIdent(FManager->EffectsIni(), Name));
}

bool TEffectProp::SetPropValue(const String& Name, const String& Value) {
  if (!FIni || IsLocked()) return false;
  if (IsSlideEffect()) {
    if (Name == u"caption" || Name == u"group")
      if (TEffectProp* Store = GetStoreEntry()) Store->SetPropValue(Name, Value);
    FIni->SetString(Name, Value);
    return true;
  }
  // Setting "time" on one root entry therefore changes the default time of the whole document.
  TIniList* Owner = Name == u"time" && FIni->Owner ? FIni->Owner : FIni;
  Owner->SetString(Name, Value);
  Changed();
  return true;
}

int32_t TEffectProp::GetTime() {
  if (!FIni || !FManager) return 0;
  if (!IsSlideEffect()) {
    TIniItem* T = FIni->Owner ? FIni->Owner->FindIdent(u"time") : nullptr;
    return T ? T->ToInt(0) : FManager->GetTime();
  }
  const String Ref = GetEffID();
  // With no effect to choose from there is no transition, so the slide's time is 0 whatever the
  // default says.
  if (Ref == u"default") return FManager->HasRandomEffects() ? FManager->GetTime() : 0;
  if (Ref == u"quick") return 0;
  TIniItem* Own = FIni->FindIdent(u"time");
  if (Ref == u"defowntime") {
    if (!FManager->HasRandomEffects()) return 0;
    if (Own) return Own->ToInt(0);
    const String Default = FManager->GetEffectTime();
    // The first reading fixes the default on the slide, so later changes of the default no longer
    // affect it. A locked manager keeps the document as it is, and the default is returned without
    // being stored.
    if (!IsLocked()) FIni->SetString(u"time", Default);
    return TIniItem::ToInt(FIni->FindIdent(u"time"), FManager->GetTime());
  }
  return TIniItem::ToInt(Own, 0);
}

double TEffectProp::GetRevision() {
  TEffectProp* Store = GetStoreEntry();
  return Store ? TIniItem::ToFloat(Store->FIni->FindIdent(u"revision"), 0) : 0;
}

int32_t TEffectProp::GetStdEffectNum() {
  if (!FIni) return 3;
  if (!IsSlideEffect()) return TIniItem::ToInt(FIni->FindIdent(u"stdidx"), -1);
  const String Id = GetEffID();
  const int32_t I = FManager ? FManager->IndexOfEffect(Id) : -1;
  if (I >= 0) return FManager->GetEffect(I)->GetStdEffectNum();
  if (Id == u"default") return 0;
  if (Id == u"defowntime") return 1;
  if (Id == u"quick") return 3;
  return 2;
}

void TEffectProp::Assign(TEffectProp* Source, bool WithSections) {
  if (!FIni || !Source || IsLocked()) return;
  // The id comes first: an entry with a file of its own picks that file by id, and the sections
  // copied next must land in the right one.
  SetEffectData(Source->GetEffID(), Source->GetEffType());
  CopyFields(Source, WithSections);
  FKind = 0;
}

void TEffectProp::CopyFields(TEffectProp* Source, bool WithSections) {
  if (!FIni || !Source || !Source->FIni || Source == this || IsLocked()) return;
  // This brings over the source's references too, so the section loop below can look them up by
  // the same index on both sides.
  FIni->Assign(Source->FIni);
  const bool Slide = IsSlideEffect();
  const bool SourceSlide = Source->IsSlideEffect();
  if (Slide && SourceSlide) {
    TEffectProp* Store = GetStoreEntry();
    FKeyList = Store ? KeyListOf(Store->FIni) : EmptyCommaList();
  } else if (!Slide && !SourceSlide) {
    if (WithSections) {
      for (int32_t K = 0; K < Source->GetSectionsCount(); ++K) {
        if (!GetSectionRef(K)) break;
        TIniList* From = Source->GetResource(K, false);
        if (!From) continue;
        TIniList* To = GetResource(K, true);
        // Both entries may resolve to the same section, which must not be assigned to itself.
        if (To && To != From) To->Assign(From);
      }
    }
    FKeyList = KeyListOf(FIni);
  }
  if (!Slide) Changed();
}

void TEffectProp::Clear() {
  if (FIni && !IsLocked()) FIni->Clear();
}

void TEffectProp::SetEffectData(const String& Name, const String& Value) {
  if (!FIni || IsLocked()) return;
  // Read before the value changes, since afterwards the same object may count as the other kind.
  const bool Slide = IsSlideEffect();
  if (Slide)
    if (TEffectProp* Store = GetStoreEntry(); Store && Store != this) Store->SetEffectData(Name, Value);
  FIni->SetName(Name);
  FIni->SetValue(Value);
  FKind = 0;
  if (!Slide) Changed();
}

String TEffectProp::PathToResource() { return FManager ? FManager->GetEffectFolder(GetEffID()) : String(); }

TByteString BuildEffectParam(const String& Id, const String& Type, const String& Rest) {
  return StringToByteString(u"id:" + Id + u";type:" + Type + u";" + Rest);
}

String GetCommaEffectParam(const TCommaList& List, const String& Name) {
  for (int32_t I = 0; I < List.GetCount(); ++I) {
    const String Item = List.GetItem(I);
    const size_t Colon = Item.find(u':');
    if (Colon == String::npos || !CompareFold(Item.substr(0, Colon), Name)) continue;
    // The value ends at a second colon: for "time:2000:x" and the name "time" the colons are at 4
    // and 9, so 9 - 4 - 1 = 4 characters give "2000". The first matching item wins.
    const size_t Second = Item.find(u':', Colon + 1);
    return Item.substr(Colon + 1, Second == String::npos ? String::npos : Second - Colon - 1);
  }
  return {};
}
