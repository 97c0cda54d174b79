/*
 * Keeps the project's slides and its INI tree in step around a snapshot undo. Making a point runs
 * from the objects to the tree: slide times are settled, slide stores and [Times] are written, the
 * reported sections are recorded, and only then are the reports cleared. Loading a point runs the
 * other way: the snapshot undo restores the tree, then the slides are bound to the restored
 * sections and the times are read back. Both paths refresh the slide links, and the slides'
 * UndoIDs with them, from the tree.
 */
#include "project/edit/KivUndo.h"

#include <algorithm>

#include "app/core/KivProgram.h"
#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "ini/IniUndo.h"
#include "project/edit/CBWrapper.h"
#include "project/edit/KivLoadSave.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "slideshow/effects/EffectManager.h"

namespace {

// The snapshot undo as the project undo reads its state.
class TKivUndoSnapshots : public TIniUndoState {
public:
  explicit TKivUndoSnapshots(TIniUndo* AUndo) : Undo(AUndo) {}
  TIniUndo* const Undo;  // owned by the TKivUndo
  int32_t GetCount() const override { return Undo->GetPointCount(); }
  int32_t GetIndex() const override { return Undo->GetCurrentPoint(); }
  // The argument is the direction: false asks about undo, true about redo.
  bool CanUndo() const override { return Undo->CanUndo(false); }
  bool CanRedo() const override { return Undo->CanUndo(true); }
};

// [Times] "opt_slidescount" of the tree; 0 when missing.
int32_t KivUndoFileSlideCount(TIniFile* Ini) { return std::max(Ini->ReadInteger(u"Times", u"opt_slidescount", 0), 0); }

TIniSection* KivUndoAsSection(TIniList* List) {
  return List && List->IsA(ic_Section) ? static_cast<TIniSection*>(List) : nullptr;
}

// Sets the project's keep-cache flag for one load, also when it raises.
class TKivUndoKeepCache {
public:
  explicit TKivUndoKeepCache(TKivProject* AProject) : Project(AProject) { Project->KeepCacheOnUndo = true; }
  ~TKivUndoKeepCache() { Project->KeepCacheOnUndo = false; }
  TKivUndoKeepCache(const TKivUndoKeepCache&) = delete;
  TKivUndoKeepCache& operator=(const TKivUndoKeepCache&) = delete;

private:
  TKivProject* Project;
};

}  // namespace

TKivUndo::TKivUndo(TKivProject* AProject) : TKivUndo(AProject, AllocIniUndo(false)) {}

TKivUndo::TKivUndo(TKivProject* AProject, TIniUndo* AIniUndo) : Project(AProject), FIniUndo(AIniUndo) {
  FIniUndo->Ini = Project->Ini();
  FSnapshots = new TKivUndoSnapshots(FIniUndo);
  FAddedSections = new TStringList();
  FAddedSections->SetSorted(true);
}

void TKivUndo::Dispose() {
  // The adapter goes first because it holds a plain pointer to FIniUndo. The exchange empties each
  // field before its object is freed, so nothing that runs during the free can reach a dying
  // object through it.
  TRefObject::Free(std::exchange(FSnapshots, nullptr));
  TRefObject::Free(std::exchange(FIniUndo, nullptr));
  TRefObject::Free(std::exchange(FAddedSections, nullptr));
  TAbstractKivUndo::Dispose();
}

void TKivUndo::AddSlide(int32_t Index) {
  if (TSlide* S = Project->Slides->GetItem(Index)) S->UndoChanged = true;
}

void TKivUndo::AddAllSlides() {
  for (int32_t I = 0; I < Project->Slides->GetCount(); ++I) AddSlide(I);
}

void TKivUndo::AddSection(const String& Name) {
  const String Folded = FoldCase(Name);
  int32_t At = 0;
  // Folding comes before the search, so "Main" and "MAIN" share one entry.
  if (!FAddedSections->Find(Folded, At)) FAddedSections->Add(Folded);
}

bool TKivUndo::UndoRedo(bool Redo) {
  TIniSectionList Empty;
  if (!FIniUndo->Undo(Redo, Empty)) return false;
  FinishLoadUndoPoint();
  return true;
}

TIniSection* TKivUndo::IniFileToMain(TIniFile* Ini) { return Ini ? Ini->FindSection(u"Main") : nullptr; }

void TKivUndo::IniFileToSlide(TIniFile* Ini, int32_t Index) {
  if (!Ini || Index < 1) return;
  TSlides* Slides = Project->Slides;
  while (Slides->GetCount() < Index) Slides->Add(SlideCreateNormal);
  TIniSection* Section = Ini->FindSectionNum(u"Slide", Index);
  TSlide* S = Slides->GetItem(Index - 1);
  // A slide is kept only when both hold: its identity matches the section's and nothing marked it
  // changed.
  if (GetUndoID(Section) == StringToByteString(S->GetString(u"::UndoID:0")) && !S->UndoChanged) return;
  Slides->RecreateSlide(Index - 1);
  // Fetched again because RecreateSlide may have put another object in this place.
  S = Slides->GetItem(Index - 1);
  if (TIniList* Store = S->GetStore()) {
    // Cleared even when the section is missing, so the slide then ends up with an empty store.
    Store->Clear();
    if (Section) Store->AssignIniList(Section);
  }
}

void TKivUndo::CreateUndoPointInt() {
  CorrectMasterVideoIniData_(Project);
  AddChangesForKFSD();
  UpdateIniFile();
  // Read now because CreateIniUndo resets ProjectChanged before PerformChange needs it.
  const bool Changed = ProjectChanged;
  CreateIniUndo();
  PerformChange(Changed);
}

void TKivUndo::LoadUndoSnapshotInt(int32_t Index) {
  if (!FIniUndo->CanLoadUndoPoint(Index)) return;
  TIniSectionList List;
  // The reported changes go along with the load, whereas UndoRedo passes an empty list. A refused
  // load returns before FinishLoadUndoPoint, so the reports stay.
  BuildChangeList(List);
  if (!FIniUndo->LoadUndoPoint(Index, List)) return;
  FinishLoadUndoPoint();
}

// The First... fields hold each slide's values from the previous pass. Example: Time 5000 with a
// next transition of 2000 leaves FirstFullTime 7000; when that transition grows to 3000, the sum
// is 8000, so Time becomes 7000 - 3000 = 4000, but not less than the slide's own transition. A
// slide whose own Time changed is left as it is.
void TKivUndo::AddChangesForKFSD() {
  TKivProgram* P = Prog(TResumeProc());
  const bool Off = P->KFSDAdjustOff;
  const bool NextMatters = P->UndoSwitch == 1;
  TSlides* Slides = Project->Slides;
  for (int32_t I = 0; I < Slides->GetCount(); ++I) {
    TSlide* S = Slides->GetItem(I);
    TSlide* N = Slides->GetItem(I + 1);
    const int32_t D = N ? N->EffectDuration() : 0;
    if (!Off && S->GetKFSD() && S->Time == S->FirstTime && int64_t(D) + S->Time != S->FirstFullTime) {
      // With UndoSwitch 1 the slide is adjusted only if there is no next slide, the next one's
      // transition has kept its length, or its FirstTime is still 0. The loop must run forward:
      // N's First... fields still hold the previous pass here.
      if (!NextMatters || !N || N->EffectDuration() == N->FirstEffectTime || N->FirstTime == 0) {
        S->SetTime(std::max<int64_t>(S->EffectDuration(), int64_t(S->FirstFullTime) - D));
        AddSlide(I);
      }
    }
    // Taken for every slide, adjusted or not, as the baseline of the next pass.
    S->FirstTime = S->Time;
    S->FirstFullTime = int32_t(std::clamp<int64_t>(int64_t(S->Time) + D, INT32_MIN, INT32_MAX));
    S->FirstEffectTime = S->EffectDuration();
  }
}

void TKivUndo::UpdateIniFile() {
  TIniFile* Ini = Project->Ini();
  TSlides* Slides = Project->Slides;
  if (FSlidesLinked) {
    TIniSectionList List;
    for (int32_t I = 0; I < Slides->GetCount(); ++I) {
      TSlide* S = Slides->GetItem(I);
      TIniSection* Store = KivUndoAsSection(S->GetStore());
      if (Store && !S->OwnsStore()) {
        S->UndoID = Store->GetIdent(UndoIDKey)->GetData();
      } else if (Store) {
        // A store the slide owns loses its identity, so the section copied from it below counts as
        // new.
        SetUndoID(Store, TByteString());
      }
      List.Add(Store);
    }
    // Must come before the copying below: with a slide inserted at the front, its copy would
    // otherwise overwrite "Slide1", which the former first slide still uses. The count comes from
    // [Times] as it stands before Save_ProjectTimes rewrites it, so it can differ from the number
    // of slides.
    ReorderIniPart(Ini, u"Slide", 1, KivUndoFileSlideCount(Ini), List);
  }
  for (int32_t I = 0; I < Slides->GetCount(); ++I) {
    TSlide* S = Slides->GetItem(I);
    if (!S->OwnsStore() || !S->GetStore()) continue;
    // The section becomes a copy of the store, identity included: a store
    // without "undoid" is recorded as a new section.
    TIniSection* Target = Ini->GetSectionNum(u"Slide", I + 1);
    Target->Clear();
    Target->AssignIniList(S->GetStore());
  }
  TIniSection* Times = Ini->GetSection(u"Times");
  // Put back after the save, so that [Times] keeps its undo identity.
  const TByteString Id = GetUndoID(Times);
  Save_ProjectTimes(Times, Project);
  SetUndoID(Times, Id);
}

void TKivUndo::BuildChangeList(TIniSectionList& List) {
  TIniFile* Ini = Project->Ini();
  TSlides* Slides = Project->Slides;
  for (int32_t I = 0; I < Slides->GetCount(); ++I)
    if (Slides->GetItem(I)->UndoChanged) List.Add(Ini->FindSectionNum(u"Slide", I + 1));
  if (ProjectChanged)
    if (TIniSection* Main = Ini->FindSection(u"Main")) List.Add(Main);
  for (int32_t I = 0; I < FAddedSections->GetCount(); ++I)
    if (TIniSection* S = Ini->FindSection(FAddedSections->GetString(I))) List.Add(S);
}

void TKivUndo::CreateIniUndo() {
  TIniSectionList List;
  BuildChangeList(List);
  // Added for every point, since UpdateIniFile has just rewritten it without reporting it.
  if (TIniSection* Times = Project->Ini()->FindSection(u"Times")) List.Add(Times);
  // The flags go once the point exists: a store that failed (a full disk)
  // keeps them for the next point, which then records those sections anew.
  FIniUndo->CreateUndoPoint(List);
  ResetAddUndoFlags();
  UpdateSlideLinks();
}

void TKivUndo::ResetAddUndoFlags() {
  TSlides* Slides = Project->Slides;
  for (int32_t I = 0; I < Slides->GetCount(); ++I) Slides->GetItem(I)->UndoChanged = false;
  ProjectChanged = false;
  FAddedSections->Clear();
}

void TKivUndo::UpdateSlideLinks() {
  TIniFile* Ini = Project->Ini();
  TSlides* Slides = Project->Slides;
  const int32_t N = KivUndoFileSlideCount(Ini);
  // With more slides than N the list is cleared and the loop adds what is missing. With 2 slides
  // and N = 3, the two are bound again and one is added.
  if (Slides->GetCount() > N) Slides->Clear(true, false);
  for (int32_t I = 0; I < N; ++I) {
    TSlide* S = Slides->GetItem(I);
    if (!S) S = Slides->Add(SlideCreateNormal);
    TIniSection* Section = Ini->FindSectionNum(u"Slide", I + 1);
    S->SetStore(Section);
    S->UndoID = GetUndoID(Section);
  }
  FSlidesLinked = true;
}

// The order matters: the links come before the times, which need the slides in place, and the
// flags are reset after both, so marks set while loading don't reach the next point. Keep holds
// its flag until the return, through PerformChange and OnUpdateForms too.
void TKivUndo::FinishLoadUndoPoint() {
  TKivUndoKeepCache Keep(Project);
  Project->EffectManager->ClearCache();
  UpdateSlideLinks();
  Load_ProjectTimes(Project->Ini()->FindSection(u"Times"), Project, true);
  ResetAddUndoFlags();
  PerformChange(true);
  if (OnUpdateForms) OnUpdateForms(this, FIniUndo->GetCurrentPoint());
}
