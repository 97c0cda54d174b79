/*
 * Resolves effect ids, list positions and slide numbers to entry objects, and carries out the
 * writes that span several entries. Look-ups by id go through the root's object index into
 * FEffects and fall back to the virtual entries; slide look-ups fill FSlideEffects, and building a
 * slide entry in turn looks up its store entry here. FEffects runs parallel to the root's objects,
 * so adding or deleting an object has to shift both alike. SetSlideEffect joins these paths: it
 * finds or imports the store entry first and then rewrites the slide's own fields.
 */
#include "slideshow/effects/EffectManager.h"

#include <atomic>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "ini/IniFile.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

TKIVEffectManager* (*GetUserEffManager)(TEffectManagerData* Data) = nullptr;
TKIVEffectManager* (*GetUserEffManagerEx)(TEffectManagerData* Data, const String& Folder) = nullptr;

namespace {

std::atomic<int32_t> MngCnt{0};

// The virtual entries in their order, with caption = id.
struct TVirtualDef {
  const char16_t* Id;
  const char16_t* Group;
};
constexpr TVirtualDef VirtualDefs[] = {
    {u"default", u"GroupFromProjectOptions"},
    {u"defowntime", u"GroupFromProjectOptions"},
    {u"quick", u"GroupBasic"},
};

void FreeAll(std::vector<TEffectProp*>& L) {
  for (TEffectProp* E : L) TRefObject::Free(E);
  L.clear();
}

// The name becomes one folder level under the store. Only a whole name of "." or ".." is refused,
// so "a..b" passes, while either kind of slash refuses the name on every platform.
bool IsSafeComponent(const String& Name) {
  return !Name.empty() && Name != u"." && Name != u".." && Name.find_first_of(u"/\\") == String::npos;
}

}  // namespace

TKIVEffectManager::TKIVEffectManager(TEffectManagerData* Data) : FData(Data) {
  // fetch_add returns the count before the addition, so the first manager's name ends in 0.
  FName = GUID2Str(CreateGUID()) + u" " + IntToStr(MngCnt.fetch_add(1));
}

void TKIVEffectManager::Dispose() {
  // Each pointer is cleared before its reference is dropped, and the entries go before FData,
  // which they reach through this manager.
  TRefObject::Free(std::exchange(FDefaultEffect, nullptr));
  TRefObject::Free(std::exchange(FDefOwnTimeEffect, nullptr));
  TRefObject::Free(std::exchange(FQuickEffect, nullptr));
  FreeAll(FEffects);
  ClearCache();
  TRefObject::Free(std::exchange(FData, nullptr));
  TRefObject::Dispose();
}

int32_t TKIVEffectManager::GetSlidesCount(int32_t Track) { return FData->GetSlidesCount(Track); }
int32_t TKIVEffectManager::GetWidth() { return FData->Width(); }
int32_t TKIVEffectManager::GetHeight() { return FData->Height(); }

TEffectProp* TKIVEffectManager::CreateEffectProp(TIniList* Ini, TKIVEffectManager* Manager) {
  return new TEffectProp(Ini, Manager);
}

void TKIVEffectManager::DoChange() { FData->UpdateEffectList(); }

void TKIVEffectManager::ClearCache() {
  FreeAll(FEffects);
  for (auto& Track : FSlideEffects) FreeAll(Track);
  FSlideEffects.clear();
}

TIniList* TKIVEffectManager::EffectsIni() { return FData->GetEffectsSource(); }
String TKIVEffectManager::GetStoreFolder() { return FData->GetStoreFolder(); }
void TKIVEffectManager::SetStoreFolder(const String& Folder) { FData->SetStoreFolder(Folder); }

String TKIVEffectManager::GetEffectSubFolder(const String& Name) {
  return IsSafeComponent(Name) ? Name + u"/" : String();
}

String TKIVEffectManager::GetEffectFolder(const String& Name) {
  const String Sub = GetEffectSubFolder(Name);
  if (Sub.empty()) return {};
  const String Store = GetStoreFolder();
  if (Store.empty()) return Sub;
  return (Store.back() == u'/' ? Store : Store + u"/") + Sub;
}

int32_t TKIVEffectManager::GetCountEx(bool WithVirtual) {
  TIniList* Root = EffectsIni();
  int32_t N = TObjectList::GetCount(Root->Objects);
  // With four root objects, one of them named "quick", the count is 4 + 2 = 6, because that object
  // takes the place of the virtual entry.
  if (WithVirtual)
    for (const TVirtualDef& V : VirtualDefs)
      if (!Root->FindObject(V.Id)) ++N;
  return N;
}

int32_t TKIVEffectManager::IndexOfEffect(const String& Id) {
  if (Id.empty()) return -1;
  TIniObject* O = EffectsIni()->FindObject(Id);
  return O ? O->ObjIndex : -1;
}

int32_t TKIVEffectManager::IndexOfEffect(TEffectProp* Entry) { return Entry ? IndexOfEffect(Entry->GetEffID()) : -1; }

TEffectProp* TKIVEffectManager::GetEffect(int32_t Index) {
  TIniList* Root = EffectsIni();
  const int32_t Real = TObjectList::GetCount(Root->Objects);
  if (Index >= 0 && Index < Real) {
    if (int32_t(FEffects.size()) <= Index) FEffects.resize(size_t(Index) + 1, nullptr);
    TEffectProp*& E = FEffects[size_t(Index)];
    if (!E) E = CreateEffectProp(Root->Objects->GetItem(Index), this);
    return E;
  }
  if (!FVirtualEffects || Index < 0) return nullptr;
  // Positions past the root count through the virtual entries that no real object replaces. With
  // four root objects and no replacement, index 5 gives K = 1, which passes "default" and stops at
  // "defowntime". The skipping must match GetCountEx, or the last indexes would find nothing.
  int32_t K = Index - Real;
  for (const TVirtualDef& V : VirtualDefs) {
    if (Root->FindObject(V.Id)) continue;
    if (K-- == 0) return GetVirtualEffect(V.Id);
  }
  return nullptr;
}

TEffectProp* TKIVEffectManager::FindEffect(const String& Id) {
  // An unknown or empty id gives index -1, for which GetEffect returns null; only then are the
  // virtual entries tried.
  TEffectProp* E = GetEffect(IndexOfEffect(Id));
  if (!E && FVirtualEffects) E = GetVirtualEffect(Id);
  return E;
}

TEffectProp* TKIVEffectManager::GetVirtualEffect(const String& Name) {
  // The slots are matched to VirtualDefs by position, so both lists must keep the same order and
  // length.
  TEffectProp** Slots[] = {&FDefaultEffect, &FDefOwnTimeEffect, &FQuickEffect};
  for (size_t I = 0; I < std::size(VirtualDefs); ++I) {
    const TVirtualDef& V = VirtualDefs[I];
    if (!CompareFold(Name, V.Id)) continue;
    if (!*Slots[I]) {
      // The object has no owner, which is how the entry code tells it from a real root object when
      // it looks for the shared "time". Its value is the id and not "AnEffect", so the entry
      // counts as a store entry. The entry takes its own reference, so the object outlives this
      // block.
      const TRef<TIniObject> O = MakeRef<TIniObject>(nullptr, V.Id, V.Id);
      O->SetString(u"caption", V.Id);
      O->SetString(u"group", V.Group);
      O->SetString(u"islocal", u"1");
      *Slots[I] = new TEffectProp(O.Get(), this);
    }
    return *Slots[I];
  }
  return nullptr;
}

TEffectProp* TKIVEffectManager::AllocEffect() {
  if (FLocked) return nullptr;
  const String Id = GUID2Str(CreateGUID());
  auto* O = new TIniObject(EffectsIni(), Id, u"custom");
  O->SetString(u"caption", u"TransitionEffectName");
  O->SetString(u"group", u"GroupCustom");
  O->SetString(u"slide_1", Id);
  O->SetString(u"key", u"checked");
  const int32_t Index = O->ObjIndex;
  // The cache may be shorter than the root, as it grows only on access, so it is extended before
  // the slot is examined.
  if (int32_t(FEffects.size()) <= Index) FEffects.resize(size_t(Index) + 1, nullptr);
  // A new object may come before cached positions only when the cache is
  // stale; keep the cache aligned with the root by inserting.
  if (FEffects[size_t(Index)]) FEffects.insert(FEffects.begin() + Index, nullptr);
  FEffects[size_t(Index)] = CreateEffectProp(O, this);
  return FEffects[size_t(Index)];
}

bool TKIVEffectManager::DeleteEffect(TEffectProp* Entry) {
  if (FLocked) return false;
  // The entry is matched by id, so passing a slide entry deletes the store entry it refers to.
  // Virtual entries have no index in the root and give false.
  const int32_t Index = IndexOfEffect(Entry);
  TEffectProp* E = GetEffect(Index);
  if (!E || Index < 0) return false;
  TIniList* O = E->FIni;
  if (O->Remove()) O->Free();  // the root's reference; the entry still holds one
  // Erasing the slot moves the later entries down by one, in step with the root's objects after
  // Remove; clearing it instead would pair them with the wrong objects.
  FEffects.erase(FEffects.begin() + Index);
  E->Free();
  return true;
}

String TKIVEffectManager::GetEffectTime() { return EffectsIni()->GetString(u"time", {}); }

void TKIVEffectManager::SetEffectTime(const String& Text) {
  if (FLocked) return;
  EffectsIni()->SetString(u"time", Text);
  DoChange();
}

int32_t TKIVEffectManager::GetTime() { return TIniItem::ToInt(EffectsIni()->FindIdent(u"time"), 0); }

TEffectProp* TKIVEffectManager::AllocSlideEffect(int32_t Track, int32_t Slide) {
  TIniList* Section = FData->GetSlideSource(Track, Slide, false);
  if (!Section) return nullptr;
  TIniList* O = Section->FindObject(u"TheEffect");
  // "ref" has to be in place before CreateEffectProp, because the entry's constructor reads it to
  // find the store entry and its key list.
  if (!O) {
    O = new TIniObject(Section, u"TheEffect", u"AnEffect");
    O->SetString(u"ref", u"default");
  }
  return CreateEffectProp(O, this);
}

TEffectProp* TKIVEffectManager::GetSlideEffect(int32_t Track, int32_t Slide) {
  // The range is tested before the caches are resized, so they never grow for a slide outside the
  // document. A slide without a section leaves a null slot and is tried again on the next call.
  if (Slide < 0 || Track < 0 || Track >= FData->GetTracksCount() || Slide >= FData->GetSlidesCount(Track))
    return nullptr;
  if (int32_t(FSlideEffects.size()) < FData->GetTracksCount()) FSlideEffects.resize(size_t(FData->GetTracksCount()));
  auto& List = FSlideEffects[size_t(Track)];
  if (int32_t(List.size()) <= Slide) List.resize(size_t(Slide) + 1, nullptr);
  if (!List[size_t(Slide)]) List[size_t(Slide)] = AllocSlideEffect(Track, Slide);
  return List[size_t(Slide)];
}

int32_t TKIVEffectManager::GetEffectTimeEx(int32_t Track, int32_t Slide) {
  if (Slide < 0) return GetTime();
  TEffectProp* E = GetSlideEffect(Track, Slide);
  return E ? E->GetTime() : 0;
}

void TKIVEffectManager::SetEffectTimeEx(int32_t Track, int32_t Slide, int32_t Time) {
  if (FLocked) return;
  if (Slide < 0) {
    SetEffectTime(IntToStr(Time));
    return;
  }
  TEffectProp* E = GetSlideEffect(Track, Slide);
  if (!E) return;
  const String Type = FoldCase(E->GetEffType());
  // Only a time that differs from the default is kept on the slide. With a default of 2000,
  // setting 3000 turns "default" into "defowntime" with "time" = 3000; setting 2000 again restores
  // "default" and removes the slide's "time". "quick" ignores the call.
  if (Type == u"default") {
    if (Time == GetTime()) return;
    E->SetPropValue(u"ref", u"defowntime");
    E->SetPropValue(u"stdidx", u"1");
    E->SetPropValue(u"time", IntToStr(Time));
  } else if (Type == u"defowntime") {
    if (Time == GetTime()) {
      E->SetPropValue(u"ref", u"default");
      if (TIniItem* T = E->FIni->FindIdent(u"time"); T && T->Remove()) T->Free();
    } else {
      E->SetPropValue(u"time", IntToStr(Time));
    }
  } else if (Type != u"quick") {
    E->SetPropValue(u"time", IntToStr(Time));
  }
}

void TKIVEffectManager::SetSlideEffect(int32_t Track, int32_t Slide, TEffectProp* Effect, bool WithSections) {
  if (!Effect || !Effect->FIni || FLocked) return;
  // A slide entry whose own manager no longer knows its effect is replaced by that manager's
  // "default", so there is a store entry to import from.
  if (Effect->IsSlideEffect() && Effect->FManager && !Effect->FManager->FindEffect(Effect->GetEffID()))
    Effect = Effect->FManager->FindEffect(u"default");
  if (!Effect) return;
  TEffectProp* Store = FindEffect(Effect->GetEffID());
  // Revisions are compared as text, so any difference in spelling brings a fresh import, which
  // overwrites the store entry for all slides that refer to it.
  if (!Store || Effect->GetPropValue(u"revision") != Store->GetPropValue(u"revision")) {
    const TRef<TIniSection> Bits = MakeRef<TIniSection>();
    if (!Store)
      Store = AllocEffect();
    else
      StoreBitSet(Store, Bits.Get());
    if (Store) {
      TEffectProp* Source = Effect->IsSlideEffect() ? Effect->GetStoreEntry() : Effect;
      // Assign also takes over the source's id, so an entry just made by AllocEffect loses its
      // GUID name here and can be found under the id written to the slide below.
      Store->Assign(Source, true);
      RestoreBitSet(Store, Bits.Get());
    }
  }
  TEffectProp* S = GetSlideEffect(Track, Slide);
  if (!S) return;
  S->Clear();
  S->CopyFields(Effect, WithSections);
  S->SetPropValue(u"ref", Effect->GetEffID());
  // A store entry's time sits on the effects root and not on its object, so CopyFields does not
  // bring it over; GetPropValue knows where to look.
  S->SetPropValue(u"time", Effect->GetPropValue(u"time"));
  S->SetPropValue(u"smoothline", Effect->GetPropValue(u"smoothline"));
  if (S->GetChecked() == cbs_Unchecked) S->SetChecked(cbs_Neutral);
}

bool TKIVEffectManager::HasRandomEffects() {
  const int32_t N = GetCount();
  for (int32_t I = 0; I < N; ++I)
    if (TEffectProp* E = GetEffect(I); E && E->GetChecked() != cbs_Unchecked) return true;
  return false;
}

bool TKIVEffectManager::IsEffectUsed(const String& Id) {
  TEffectProp* E = FindEffect(Id);
  if (!E) return false;
  if (E->GetChecked() != cbs_Unchecked) return true;
  // GetEffID returns folded ids, so the one searched for must be folded as well.
  const String F = FoldCase(Id);
  // This scan goes through GetSlideEffect and so adds "TheEffect" to slide sections that have
  // none: asking can change the document.
  for (int32_t T = 0; T < FData->GetTracksCount(); ++T)
    for (int32_t S = 0; S < FData->GetSlidesCount(T); ++S)
      if (TEffectProp* SE = GetSlideEffect(T, S); SE && SE->GetEffID() == F) return true;
  return false;
}
