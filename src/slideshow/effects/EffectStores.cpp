/*
 * Copies effects between stores, documents and slides, pairing entries by id and, when
 * synchronising, letting the higher revision stamp win. A custom effect is more than its entry:
 * its references name source sections kept apart from it, so the entry is copied first and the
 * sections its references lead to are handled afterwards. Slide entries are refreshed from their
 * store entry; the slide's own settings are set aside before the overwrite and put back after it.
 */
#include "slideshow/effects/EffectStores.h"

#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "base/CaseFolding.h"
#include "base/Clock.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "ini/IniFile.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"
#include "slideshow/effects/HashListIgnoreCase.h"

TDateTime (*EffectRevisionClock)() = &GetGlobalTime;

namespace {

// Reads the stamp from the entry's own object, without the fallback to the store entry. A slide
// entry that holds no stamp therefore counts as 0, older than any stamped store entry.
double OwnRevision(TEffectProp* E) { return TIniItem::ToFloat(TIniList::FindIdent(E->FIni, u"revision"), 0); }

bool IsCustomType(TEffectProp* E) { return CompareFold(E->GetEffType(), u"custom"); }

// Replaces To's source sections by copies of From's, under the names From's
// references give.
void ReplaceSections(TEffectProp* To, TEffectProp* From) {
  // The old sections go first, so none stays behind under a name that From does not use.
  for (int32_t K = 0; K < To->GetSectionsCount(); ++K)
    if (TIniList* S = To->GetResource(K, false); S && S->Remove()) S->Free();
  for (int32_t K = 0; K < From->GetSectionsCount(); ++K) {
    TIniList* Src = From->GetResource(K, false);
    TIniItem* Ref = From->GetSectionRef(K);
    if (!Src || !Ref) continue;
    // The reference's value is passed without the "effect_" prefix, which GetResourceEx adds
    // itself.
    TIniList* Dst = To->GetResourceEx(Ref->GetValue(), true);
    if (Dst && Dst != Src) Dst->Assign(Src);
  }
}

String StoreFile(const char16_t* Name) { return FilePathModifier(String(EffectsEnvVar) + u"/" + Name); }

}  // namespace

String GetEffectFilename() { return StoreFile(u"effectstore.ini"); }
String GetUserEffectFilename() { return StoreFile(u"effectuser.ini"); }

// Walks Dst only, so an effect found only in Src is not added. With stamps 45000 in Dst and
// 45000.5 in Src, Dst's entry is overwritten; equal stamps change nothing. The flags are or-ed, so
// 3 means that both sides received something.
int32_t SyncEffects(TKIVEffectManager* Dst, TKIVEffectManager* Src) {
  if (!Dst || !Src) return 0;
  int32_t Result = 0;
  for (int32_t I = 0; I < Dst->GetCount(); ++I) {
    TEffectProp* E = Dst->GetEffect(I);
    TEffectProp* S = E ? Src->FindEffect(E->GetEffID()) : nullptr;
    if (!E || !S) continue;
    const double Rd = OwnRevision(E);
    const double Rs = OwnRevision(S);
    if (Rs > Rd) {
      // The checked state is a choice of the receiving side, so it is read before CopyFields can
      // overwrite it. In the opposite direction the updated Src entry is left unchecked instead.
      const TCheckBoxState C = E->GetChecked();
      E->CopyFields(S, true);
      E->SetChecked(C);
      ReplaceSections(E, S);
      Result |= SyncDstUpdated;
    } else if (Rs < Rd) {
      S->CopyFields(E, true);
      S->SetChecked(cbs_Unchecked);
      ReplaceSections(S, E);
      Result |= SyncSrcUpdated;
    }
  }
  return Result;
}

void RepairLocalEffects(TKIVEffectManager* Manager) {
  if (!Manager) return;
  for (int32_t T = 0; T < Manager->FData->GetTracksCount(); ++T)
    for (int32_t S = 0; S < Manager->GetSlidesCount(T); ++S) {
      TEffectProp* SE = Manager->GetSlideEffect(T, S);
      if (!SE || !IsCustomType(SE)) continue;
      TEffectProp* ST = Manager->FindEffect(SE->GetEffID());
      if (ST && OwnRevision(SE) < ST->GetRevision()) DoSynchSlideEffect(T, S, Manager, ST);
    }
}

// Does nothing unless the slide entry's own stamp is older than the store entry's, so a second
// call after a successful one has no effect. The lock is tested up front because FIni->Assign does
// not go through SetPropValue and its refusal.
void DoSynchSlideEffect(int32_t Track, int32_t Slide, TKIVEffectManager* Manager, TEffectProp* StoreEntry) {
  if (!Manager || !StoreEntry || Manager->FLocked) return;
  TEffectProp* SE = Manager->GetSlideEffect(Track, Slide);
  if (!SE || SE->GetEffID() != StoreEntry->GetEffID() || !(OwnRevision(SE) < StoreEntry->GetRevision())) return;
  const TRef<TIniSection> Bits = MakeRef<TIniSection>();
  const TRef<TIniSection> Saved = MakeRef<TIniSection>();
  // Must run before Assign, while the slide's bit strings are still in the entry.
  StoreBitSet(SE, Bits.Get());
  // Only values the slide holds itself are saved; inherited ones are left to come from the store
  // entry.
  for (const char16_t* Key : {u"time", u"smoothline"})
    if (TIniItem* Own = SE->FIni->FindIdent(Key)) Saved->SetString(Own->GetName(), Own->GetValue());
  SE->FIni->Assign(StoreEntry->FIni);
  // The object now has the store entry's content, so the link that makes it a slide entry of this
  // effect is written again.
  SE->SetPropValue(u"ref", StoreEntry->GetEffID());
  RestoreBitSet(SE, Bits.Get());
  for (int32_t I = 0; I < Saved->GetCount(); ++I) {
    TIniItem* Item = Saved->GetItem(I);
    if (!Item->GetName().empty() && !Item->GetValue().empty()) SE->SetPropValue(Item->GetName(), Item->GetValue());
  }
}

TIniItem* NewEffectRevision(TEffectProp* Entry) {
  if (!Entry || !Entry->FIni) return nullptr;
  TEffectProp* Target = Entry;
  if (Entry->GetIsLocal()) Target = Entry->FManager ? Entry->FManager->FindEffect(Entry->GetEffID()) : nullptr;
  if (!Target || !Target->FIni || (Target->FManager && Target->FManager->FLocked)) return nullptr;
  // The item is written directly, not through SetPropValue, which is why the lock was tested
  // above. Noon on 1 January 1900 would be stored as 2.5.
  TIniItem* Item = Target->FIni->GetIdent(u"revision");
  Item->SetFloat(DateTimeToDayCount(EffectRevisionClock()));
  return Item;
}

// Unlike SyncEffects this compares no revisions: an older entry of Src also replaces a newer one
// in Dst.
int32_t CopyEffects(TKIVEffectManager* Src, TKIVEffectManager* Dst, bool WithSections) {
  if (!Src || !Dst) return 0;
  for (int32_t I = 0; I < Src->GetCount(); ++I) {
    TEffectProp* S = Src->GetEffect(I);
    if (!S) continue;
    TEffectProp* D = Dst->FindEffect(S->GetEffID());
    if (!D) D = Dst->AllocEffect();
    if (D) D->Assign(S, WithSections);
  }
  return 0;
}

// A slide entry is accepted and stands for its store entry. The copy is allocated in that entry's
// manager, while both resource folders are asked of Manager.
TEffectProp* CloneEffect(TKIVEffectManager* Manager, TEffectProp* Entry, const String& Caption) {
  TEffectProp* Src = Entry ? Entry->GetStoreEntry() : nullptr;
  if (!Manager || !Src || !Src->FManager) return nullptr;
  const String SrcFolder = Manager->GetEffectFolder(Src->GetEffID());
  TEffectProp* New = Src->FManager->AllocEffect();
  if (!New) return nullptr;
  const String DstFolder = Manager->GetEffectFolder(New->GetEffID());
  if (!SrcFolder.empty() && !DstFolder.empty()) CopyResourceFolder(SrcFolder, DstFolder);
  New->CopyFields(Src, false);
  // A copied reference would still name Src's section, so each gets a fresh GUID before its
  // section is made. Index K means the same variant in both entries because the keys were copied
  // first. GetEffectSourceSectionEx leaves a new section without initial content, hence the
  // explicit fill from Src or by InitCustomSection.
  for (int32_t K = 0; K < New->GetSectionsCount(); ++K) {
    TIniItem* Ref = New->GetSectionRef(K);
    if (!Ref) continue;
    const String Id = GUID2Str(CreateGUID());
    Ref->SetValue(Id);
    TIniList* Dst = GetEffectSourceSectionEx(New, Id, true);
    if (!Dst) continue;
    if (TIniList* From = GetEffectSourceSection(Src, K, false))
      Dst->Assign(From);
    else
      InitCustomSection(Dst);
  }
  New->SetPropValue(u"caption", Caption);
  return New;
}

bool SaveEffToIniFile_(const String& FileName, TEffectProp* Entry) {
  if (!Entry || !Entry->FIni) return false;
  const TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->GetSection(u"Main")->Assign(Entry->FIni);
  for (int32_t K = 0; K < Entry->GetSectionsCount(); ++K) {
    // GetEffectSection hands over a copy, which Adopt frees at the end of the turn. Asking for it
    // also makes a missing source section in the document unless the manager is locked.
    const TRef<TIniSection> S = TRef<TIniSection>::Adopt(Entry->GetEffectSection(K));
    if (S) Ini->GetSection(S->GetName())->Assign(S.Get());
  }
  return Ini->SaveToFile(FileName);
}

bool WriteSlideEffect(TEffectProp* Src, TEffectProp* Dst) {
  if (!Src || !Dst || !Src->FIni || !Dst->FIni) return false;
  TEffectProp* Store = Src->FManager ? Src->FManager->FindEffect(Src->GetEffID()) : nullptr;
  if (!Store) Store = Src;
  if (!IsCustomType(Src)) {
    // Read before Assign, which would replace Dst's group and caption with Src's.
    const String Group = Dst->GetPropValue(u"group");
    const String Caption = Dst->GetPropValue(u"caption");
    Dst->Assign(Src, false);
    Dst->SetPropValue(u"group", Group);
    Dst->SetPropValue(u"caption", Caption);
    return true;
  }
  // Looks like a no-op but stores the resolved duration as Dst's own value, so it no longer
  // depends on the store entry.
  Dst->SetPropValue(u"time", Dst->GetPropValue(u"time"));
  const TCommaList Keys = Store->GetSectionKeys();
  for (int32_t I = 0; I < Keys.GetCount(); ++I)
    if (const String Key = Keys.GetItem(I); !Key.empty()) Dst->SetPropValue(Key, Src->GetPropValue(Key));
  const int32_t Props = TIniItem::ToInt(Store->FIni->FindIdent(u"userprops"), 0);
  // Descriptors are numbered from 1. With "userprops" 2 and "prop1" holding "id:color;...", the
  // value of "color" is copied from Src; a gap in the numbering is skipped.
  for (int32_t I = 1; I <= Props; ++I) {
    TIniItem* Descriptor = Store->FIni->FindIdent(u"prop" + IntToStr(I));
    if (!Descriptor) continue;
    const String Id = GetCommaEffectParam(StringToCommaList(Descriptor->GetValue(), ';'), u"id");
    if (!Id.empty()) Dst->SetPropValue(Id, Src->GetPropValue(Id));
  }
  return true;
}

int32_t ClearEffect(TEffectProp* Entry, const std::vector<String>& KeepNames) {
  if (!Entry || !Entry->FIni) return 0;
  const TRef<THashListIgnoreCase> Keep = MakeRef<THashListIgnoreCase>(251);
  for (const String& N : KeepNames) Keep->GetKeyItem(N);
  int32_t Removed = 0;
  // Runs backwards because removing an item shifts the indexes of those after it.
  for (int32_t I = Entry->FIni->GetCount() - 1; I >= 0; --I) {
    TIniItem* Item = Entry->FIni->GetItem(I);
    if (Item->ID.IsEmpty() || Keep->IsKeyExists(Item->GetName())) continue;
    if (Item->Remove()) Item->Free();
    ++Removed;
  }
  Keep->Clear(false);
  return Removed;
}

int32_t RemoveUnusedEffects_(TKIVEffectManager*) { return 0; }

// For "pic.png" the candidates are "pic.png", "pic_1.png", "pic_2.png" and so on. Nothing is
// created or reserved: a second call before the file is written returns the same path.
String GenerateResourceFileName(const String& Folder, const String& FileName) {
  const String Base = AddPathDelimiter(Folder);
  const String Name = ExtractFileNameEx_(FileName);
  String Path = Base + Name;
  const String Ext = ExtractFileExt(Name);
  const String Stem = Name.substr(0, Name.size() - Ext.size());
  for (int32_t N = 1; FileExists(Path); ++N) Path = Base + Stem + u"_" + IntToStr(N) + Ext;
  return Path;
}
