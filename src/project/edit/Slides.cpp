/*
 * Keeps the ordered slides of a project and the time line that follows from their durations.
 * Starts are not stored as data: each slide caches its own, and every change of order or duration
 * drops the caches behind it. Edits that should keep the timing first call SavePositions, then
 * change the list, then let RestorePositions fit the durations to the saved points. InsertSlide
 * and TakeOut are the basic steps that keep owner, index and selection count in line. Linked audio
 * is edited in a temporary track list built from slides and project, then written back with undo
 * records.
 */
#include "project/edit/Slides.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/core/KivProgram.h"
#include "base/CaseFolding.h"
#include "base/Random.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/KivProject.h"
#include "project/edit/TrackListAuto.h"
#include "slideshow/effects/EffectManager.h"

// Passed on when slides are deleted or the list is cleared with unlinking, to say whether their
// linked audio goes too.
bool DeleteLinkedAudioWidthSlide = true;

namespace {

int32_t SlidesSatAdd(int64_t A, int64_t B) { return int32_t(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX)); }

// A uniform index from 0 to N, both included, from the process-wide generator.
int32_t SlidesRandomUpTo(int32_t N) {
  // The upper half of the 64-bit product scales the random number to 0..N without a division: with
  // N = 3, a draw of 0x80000000 gives 2.
  const int32_t R = int32_t(uint64_t(Random32()) * uint64_t(N + 1) >> 32);
  return std::min(R, N);
}

}  // namespace

TSlides::TSlides(TKivProject* AProject) : Project(AProject) {}

void TSlides::Dispose() {
  // The callbacks are dropped before Clear, so a list being destroyed reports nothing to its
  // users.
  OnClear = nullptr;
  OnDeleted = nullptr;
  OnInserted = nullptr;
  OnMoved = nullptr;
  OnDeleteSlide = nullptr;
  OnRestorePositions = nullptr;
  OnSelect = nullptr;
  Clear(false, false);
  TRefObject::Dispose();
}

// An index out of range gives nil, and callers rely on it: GetItem(K - 1) with K = 0 means there
// is no previous slide.
TSlide* TSlides::GetItem(int32_t I) const { return I >= 0 && I < GetCount() ? FItems[size_t(I)] : nullptr; }

int32_t TSlides::AddSlide(TSlide* Slide) {
  const int32_t I = GetCount();
  InsertSlide(I, Slide);
  return I;
}

TSlide* TSlides::Add(TSlideCreateMode Mode) {
  auto* S = new TSlide(Project, Mode);
  AddSlide(S);
  return S;
}

// The list takes ownership of the slide. An index out of range is clamped and not refused, so the
// slide can land elsewhere than asked.
void TSlides::InsertSlide(int32_t I, TSlide* Slide) {
  if (!Slide) return;
  I = std::clamp(I, 0, GetCount());
  FItems.insert(FItems.begin() + I, Slide);
  Slide->Owner = this;
  Slide->FPosition = SlidePosNotComputed;
  if (Slide->Selected) ++FSelCount;
  UpdateIndexes(I, GetCount() - 1);
  // The slides behind have moved by the new slide's duration; the new slide itself was marked as
  // not computed above.
  Reset_FPositions(I + 1);
  // Transitions are looked up by slide index, and the insertion has shifted those indexes.
  if (Project && Project->EffectManager) Project->EffectManager->ClearCache();
}

// Ownership passes to the caller, who must free the slide or insert it again. Later slides move up
// and start earlier; Cut is the variant that keeps their starts.
TSlide* TSlides::TakeOut(int32_t I) {
  TSlide* S = GetItem(I);
  if (!S) return nullptr;
  FItems.erase(FItems.begin() + I);
  S->Owner = nullptr;
  S->FPosition = SlidePosNotComputed;
  if (S->Selected) --FSelCount;
  UpdateIndexes(I, GetCount() - 1);
  Reset_FPositions(I);
  return S;
}

TSlide* TSlides::Remove(int32_t I) { return TakeOut(I); }

TSlide* TSlides::Cut(int32_t I) {
  TSlide* S = GetItem(I);
  if (!S) return nullptr;
  // The previous slide is stretched over the gap. With slides starting at 0, 3000 and 5000,
  // cutting the middle one gives the first a duration of 5000, and the last still starts at 5000.
  // The first and last slides have no gap to close and are simply taken out.
  if (I > 0 && I < GetCount() - 1) {
    TSlide* Prev = GetItem(I - 1);
    const int32_t End = SlidesSatAdd(S->GetPosition(), S->Time);
    Prev->SetTimeEx(End - Prev->GetPosition());
  }
  return TakeOut(I);
}

void TSlides::RecreateSlide(int32_t I) {
  TSlide* S = TakeOut(I);
  if (!S) return;
  S->Free();
  InsertSlide(I, new TSlide(Project, SlideCreateNormal));
}

TSlide* TSlides::DeleteDialog(int32_t I) { return TakeOut(I); }

void TSlides::Clear(bool NoNotify, bool UnlinkAudio) {
  SavePositions();
  if (UnlinkAudio && Project) {
    bool Linked = false;
    for (TSlide* S : FItems) Linked = Linked || !S->GetLinkedAudio().empty();
    if (Linked) {
      TRef<TTrackListAuto> L = TRef<TTrackListAuto>::Adopt(GetTrackList());
      // The tracks are written back and an undo record made only if something was really unlinked.
      if (L->UnlinkAll(DeleteLinkedAudioWidthSlide) > 0) {
        L->Write(Project->MusicObject());
        Project->Undo->AddProject();
      }
    }
  }
  std::vector<TSlide*> Old;
  // The list is already empty when the slides are freed, so code reached from there finds none of
  // them.
  Old.swap(FItems);
  for (TSlide* S : Old) {
    S->Owner = nullptr;
    S->Free();
  }
  FSelCount = 0;
  if (!NoNotify && OnClear) OnClear(this);
}

bool TSlides::DeleteSelected(bool CutMode, bool RemoveEmpty) {
  if (GetSelCount() <= 0) return false;
  SavePositions();
  std::vector<int32_t> Sel;
  const int32_t N = GetSelListEx(Sel);
  if (N <= 0) return false;
  // Audio is unlinked first, while the indexes in Sel still name the slides about to go. Their
  // link texts are not cleared, since the slides are freed below.
  UnlinkInt(Sel.data(), N, false, DeleteLinkedAudioWidthSlide, RemoveEmpty);
  // Going from the highest index down keeps the remaining entries of Sel valid.
  for (int32_t K = N - 1; K >= 0; --K) {
    const int32_t I = Sel[size_t(K)];
    // The current slide stays the same one: with slides 1 and 3 deleted and 4 current, the index
    // drops to 3 and then to 2.
    if (FItemIndex > I) --FItemIndex;
    if (OnDeleteSlide) OnDeleteSlide(this, I);
    TSlide* S = CutMode ? Cut(I) : Remove(I);
    if (S) S->Free();
  }
  UpdateIndexes(Sel[0], GetCount() - 1);
  FItemIndex = std::clamp(FItemIndex, 0, std::max(GetCount() - 1, 0));
  if (TSlide* S = GetItem(FItemIndex)) S->SetSelected(true);
  if (OnDeleted) OnDeleted(this);
  return true;
}

bool TSlides::UnlinkSelected() {
  std::vector<int32_t> Sel;
  const int32_t N = GetSelListEx(Sel);
  return UnlinkInt(Sel.data(), N, true, false, false);
}

// ---- selection and current slide ----

int32_t TSlides::GetSelList(std::vector<bool>& Bits) {
  Bits.assign(size_t(GetCount()), false);
  int32_t N = 0;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (FItems[size_t(I)]->Selected) {
      Bits[size_t(I)] = true;
      ++N;
    }
  return N;
}

// Only the first N entries are meaningful, where N is the result. The vector never shrinks, so a
// reused one can be longer, and its size must not be taken as the count.
int32_t TSlides::GetSelListEx(std::vector<int32_t>& Indexes) {
  if (int32_t(Indexes.size()) < GetSelCount()) Indexes.resize(size_t(GetSelCount()));
  int32_t N = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    if (!FItems[size_t(I)]->Selected) continue;
    // The room made above follows the counter; growing here covers the case where more slides
    // carry the flag than were counted.
    if (N == int32_t(Indexes.size())) Indexes.resize(Indexes.empty() ? 8 : Indexes.size() * 2);
    Indexes[size_t(N++)] = I;
  }
  return N;
}

int32_t TSlides::GetSelCount() const { return std::clamp(FSelCount, 0, GetCount()); }

int32_t TSlides::GetItemIndex() const { return std::clamp(FItemIndex, 0, std::max(GetCount() - 1, 0)); }

void TSlides::SetItemIndex(int32_t I, bool Select) {
  if (GetCount() == 0) return;
  I = std::clamp(I, 0, GetCount() - 1);
  if (I == FItemIndex && GetItem(I)->Selected) return;
  const int32_t Old = FItemIndex;
  FItemIndex = I;
  DoSetItemIndex(I, Old);
  if (Select) {
    // The index event is sent after the old selection is gone and before the new slide is
    // selected, so its handlers see the new index with nothing selected.
    for (TSlide* S : FItems) S->SetSelected(false);
    PerformProjectEvent(Project, ProjectEventSlideIndex, nullptr);
    GetItem(I)->SetSelected(true);
  } else {
    PerformProjectEvent(Project, ProjectEventSlideIndex, nullptr);
  }
}

void TSlides::SetCurPos(int32_t Position, bool Flag) {
  if (Position == FCurPos && Flag == FCurPosFlag) return;
  FCurPos = Position;
  FCurPosFlag = Flag;
  PerformProjectEvent(Project, ProjectEventPlayPosition, nullptr);
}

bool TSlides::SelectAll(bool Select) {
  if (GetCount() == 0) return false;
  for (TSlide* S : FItems) S->SetSelected(Select);
  return true;
}

int32_t TSlides::FirstSelectedIndex() const {
  for (int32_t I = 0; I < GetCount(); ++I)
    if (FItems[size_t(I)]->Selected) return I;
  return -1;
}

int32_t TSlides::LastSelectedIndex() const {
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (FItems[size_t(I)]->Selected) return I;
  return -1;
}

bool TSlides::FindSelRange(int32_t& First, int32_t& Last) const {
  First = FirstSelectedIndex();
  Last = LastSelectedIndex();
  return First >= 0;
}

int32_t TSlides::CalcMoveIndToShiftSelected(bool Forward) const {
  int32_t First = 0, Last = 0;
  if (!FindSelRange(First, Last)) return -1;
  // Targets are counted with the selected slides still in place, as MoveSelected expects. If slide
  // 1 is selected, the target is 3; MoveSelected takes off 1 for the slide before it and puts it
  // at 2.
  if (Forward) return Last >= GetCount() - 1 ? -1 : Last + 2;
  return First <= 0 ? -1 : First - 1;
}

// ---- time line ----

int32_t TSlides::GetPosition(int32_t I) {
  if (I < 0) return 0;
  // An index at or past the end stands for the end of the show, which callers get with
  // GetPosition(GetCount()).
  if (I < GetCount()) return GetItem(I)->GetPosition();
  return Project ? Project->TotalTime() : 0;
}

// The transition into slide I. Past the last slide this is the first slide's transition, provided
// that wrapping is allowed and the repeat setting matches; otherwise it is 0.
int32_t TSlides::EffectDuration(int32_t I, bool NoWrap) {
  if (I < 0 || GetCount() == 0 || !Project) return 0;
  if (I >= GetCount()) {
    if (NoWrap || !CompareFold(Project->GetString(u"::opt_repeat:Close"), u"repeat")) return 0;
    I = 0;
  }
  return Project->EffectManager->GetEffectTimeEx(0, I);
}

int32_t TSlides::DefaultTime() { return Project ? Project->GetDefaultTime() : 0; }

int32_t TSlides::FullDefaultTime() { return Project ? Project->GetFullDefaultTime() : 0; }

void TSlides::UpdateIndexes(int32_t From, int32_t To) {
  From = std::max(From, 0);
  To = std::min(To, GetCount() - 1);
  for (int32_t I = From; I <= To; ++I) FItems[size_t(I)]->Index = I;
}

void TSlides::Reset_FPositions(int32_t From) {
  // Computed positions always form a prefix of the list (a slide's position
  // is computed with every one before it), so the first slide already reset
  // ends the walk.
  for (int32_t I = std::max(From, 0); I < GetCount(); ++I) {
    TSlide* S = FItems[size_t(I)];
    if (S->FPosition == SlidePosNotComputed) break;
    S->FPosition = SlidePosNotComputed;
  }
}

void TSlides::SavePositions() {
  const int32_t N = GetCount();
  if (int32_t(Positions.size()) < N + 1) Positions.resize(size_t(N + 1));
  int32_t T = 0;
  for (int32_t I = 0; I < N; ++I) {
    Positions[size_t(I)] = T;
    T = SlidesSatAdd(T, FItems[size_t(I)]->Time);
  }
  Positions[size_t(N)] = T;
}

void TSlides::RestorePositions(bool Force) {
  // Unless forced, the handler decides whether the timing is kept; without a handler the slides
  // keep their own durations.
  if (!Force && !(OnRestorePositions && OnRestorePositions(this))) return;
  int32_t T = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TSlide* S = FItems[size_t(I)];
    // The points belong to places in the list, not to slides. With saved points 0, 3000, 5000,
    // whichever slide is now first gets 3000 and the second 2000. A slide whose next point is
    // missing or not beyond T keeps its duration.
    if (size_t(I + 1) < Positions.size() && Positions[size_t(I + 1)] > T) {
      S->SetTimeEx(Positions[size_t(I + 1)] - T);
      T = Positions[size_t(I + 1)];
    } else {
      T = SlidesSatAdd(T, S->Time);
    }
  }
}

// The slide before T is made to end at T, and the new one lasts until the next start. With two
// slides of 3000, inserting at 4000 cuts the second to 1000 and gives the new one 2000, so the
// total stays 6000. The slide's own duration counts only when it reaches past the old end.
int32_t TSlides::InsertSlideAtPos(int32_t T, TSlide* Slide) {
  if (!Slide) return -1;
  T = std::max(T, 0);
  // The end must be read before the previous slide is changed, because that moves it.
  const int32_t End = std::max(Project ? Project->TotalTime() : GetPosition(GetCount()), SlidesSatAdd(T, Slide->Time));
  int32_t K = 0;
  while (K < GetCount() && GetItem(K)->GetPosition() < T) ++K;
  const int32_t NextStart = K < GetCount() ? GetItem(K)->GetPosition() : End;
  if (TSlide* Prev = GetItem(K - 1)) Prev->SetTimeEx(T - Prev->GetPosition());
  Slide->SetTimeEx(NextStart - T);
  InsertSlide(K, Slide);
  return K;
}

int32_t TSlides::SetPositionEx(TSlide* Slide, int32_t T) {
  if (GetCount() < 2 || !Slide || Slide->Owner != this || Slide->GetPosition() == T) return -1;
  SavePositions();
  // A start or end already at T would leave one of the slides without a duration, so the move is
  // refused.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (Positions[size_t(I)] == T) return -1;
  // Cutting and inserting can change the last slide's duration, so it is kept here and given to
  // whichever slide is last afterwards.
  const int32_t LastTime = GetItem(GetCount() - 1)->Time;
  int32_t R = -1;
  if (Slide->Index != 0) {
    R = InsertSlideAtPos(T, Cut(Slide->Index));
  } else {
    // Slide 0 always starts at 0, so the next slide must take its place before it can move. Target
    // 2 less the slide itself gives index 1, which is the index cut below. A T inside its own
    // duration is refused.
    if (T < Slide->Time) return -1;
    SelectAll(false);
    SetItemIndex(0, true);
    int32_t Target = 2;
    MoveSelected(Target);
    R = InsertSlideAtPos(T, Cut(1));
  }
  GetItem(GetCount() - 1)->SetTimeEx(LastTime);
  return R;
}

int32_t TSlides::SplitSlideAtPos(int32_t T, TSlide* Slide, bool Flag) {
  if (!Slide || T < 1 || GetCount() == 0) return -1;
  int32_t K = 0;
  while (K < GetCount() && GetItem(K)->GetPosition() < T) ++K;
  const int32_t Boundary = K < GetCount() ? GetItem(K)->GetPosition() : GetPosition(GetCount());
  // This refuses both a T on an existing start and a T at or past the end of the show.
  if (Boundary <= T) return -1;
  // A slide from 0 to 3000 split at 1000 keeps 1000, and the new slide gets the other 2000.
  if (TSlide* Prev = GetItem(K - 1)) Prev->SetTimeEx(T - Prev->GetPosition());
  Slide->SetTimeEx(Boundary - T);
  InsertSlide(K, Slide);
  RemoveMetaInfoFromSection(Slide->GetStore());
  if (OnInserted) OnInserted(this, K, Flag);
  return K;
}

bool TSlides::InsertSlides(std::vector<TSlide*>& Source, int32_t Index, bool Restore, bool Flag) {
  if (Source.empty()) return false;
  std::vector<TSlide*> Taken;
  // The caller's vector is left empty, because the list now owns the slides.
  Taken.swap(Source);
  SelectAll(false);
  SavePositions();
  Index = std::clamp(Index, 0, GetCount());
  const bool KFSDLikeOthers = Prog(TResumeProc())->InsertSwitch;
  // Inserting from the back at a fixed index restores the original order. It also means that each
  // slide's follower is already in place when its transition is read below.
  for (auto It = Taken.rbegin(); It != Taken.rend(); ++It) {
    TSlide* S = *It;
    // Clearing the flag first keeps InsertSlide from counting the slide; SetSelected then sees a
    // real change and sends the notifications.
    S->Selected = false;
    InsertSlide(Index, S);
    S->SetSelected(true);
    RemoveMetaInfoFromSection(S->GetStore());
    if (S->GetKFSD() && !KFSDLikeOthers) {
      int32_t Full = S->GetFullTime();
      if (Full < 1) Full = FullDefaultTime();
      // The full duration includes the next transition, so 5000 with a transition of 2000 gives
      // 3000.
      S->SetTimeEx(std::max(Full - EffectDuration(Index + 1, true), 0));
      S->SetFullTime(0);
    } else if (S->Time == 0) {
      S->SetTimeEx(DefaultTime());
      S->SetFullTime(0);
    }
  }
  if (Restore) RestorePositions(false);
  UpdateIndexes(0, GetCount() - 1);
  if (OnInserted) OnInserted(this, Index, Flag);
  return false;
}

bool TSlides::InsertSlidesAtPos(std::vector<TSlide*>& Source, int32_t T) {
  if (Source.empty() || T < 0) return false;
  std::vector<TSlide*> Taken;
  Taken.swap(Source);
  // A show without any length has no time to insert into, so the slides start at 0.
  if (GetPosition(GetCount()) == 0) T = 0;
  SelectAll(false);
  SavePositions();
  int32_t First = -1;
  for (TSlide* S : Taken) {
    S->Selected = false;
    // The duration is kept in D because InsertSlideAtPos may replace it; the next slide is aimed
    // at Pos + D.
    int32_t D = S->Time;
    if (D <= 0) D = S->GetKFSD() ? FullDefaultTime() : DefaultTime();
    S->SetTimeEx(D);
    const int32_t Pos = FindFreePos(T);
    const int32_t I = InsertSlideAtPos(Pos, S);
    S->SetSelected(true);
    RemoveMetaInfoFromSection(S->GetStore());
    if (First < 0 || I < First) First = I;
    T = SlidesSatAdd(Pos, D);
  }
  UpdateIndexes(First, GetCount() - 1);
  if (OnInserted) OnInserted(this, First, true);
  return true;
}

bool TSlides::MoveSelected(int32_t& Index) {
  if (GetCount() < 2 || GetSelCount() == 0) return false;
  SavePositions();
  // One pass: the selected slides leave in their order (the target index
  // lowered for each one before it) and go back as one block.
  std::vector<TSlide*> Moved, Kept;
  int32_t Before = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TSlide* S = FItems[size_t(I)];
    if (S->Selected) {
      Moved.push_back(S);
      // With slides 1 and 2 selected and target 4, Before becomes 2 and the block goes to index 2
      // among the slides left. Index returns that place to the caller.
      Before += I < Index;
    } else {
      Kept.push_back(S);
    }
  }
  Index = std::clamp(Index - Before, 0, int32_t(Kept.size()));
  Kept.insert(Kept.begin() + Index, Moved.begin(), Moved.end());
  FItems.swap(Kept);
  // All slides are marked, since a reorder leaves computed and uncomputed ones mixed and
  // Reset_FPositions would stop at the first uncomputed one.
  for (TSlide* S : FItems) S->FPosition = SlidePosNotComputed;
  UpdateIndexes(0, GetCount() - 1);
  if (Project && Project->EffectManager) Project->EffectManager->ClearCache();
  RestorePositions(false);
  if (OnMoved) OnMoved(this, Index, int32_t(Moved.size()));
  return false;
}

bool TSlides::RandomizeSlides() {
  if (GetCount() < 2) return false;
  SavePositions();
  if (GetSelCount() < 2) SelectAll(true);
  std::vector<int32_t> Places;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (FItems[size_t(I)]->Selected) Places.push_back(I);
  std::vector<TSlide*> Temp;
  // Slides are taken from the back so that the earlier entries of Places stay valid; each goes to
  // a random spot in Temp.
  for (auto It = Places.rbegin(); It != Places.rend(); ++It) {
    TSlide* S = TakeOut(*It);
    Temp.insert(Temp.begin() + SlidesRandomUpTo(int32_t(Temp.size())), S);
  }
  // Going back in ascending order, each slide lands exactly on its place, because all the places
  // before it are filled again. Slides that were not selected keep their index.
  for (const int32_t P : Places) {
    InsertSlide(P, Temp.back());
    Temp.pop_back();
  }
  RestorePositions(false);
  UpdateIndexes(0, GetCount() - 1);
  return true;
}

// ---- time-line points ----

int32_t TSlides::FindPoint(int32_t T) {
  for (int32_t I = 0; I < GetCount(); ++I) {
    const int32_t P = GetItem(I)->GetPosition();
    if (P == T) return I;
    // Starts are in ascending order, so the first one beyond T ends the search. The end of the
    // show is not a point here.
    if (P > T) break;
  }
  return -1;
}

int32_t TSlides::FindPointInPosCache(int32_t T) const {
  // The limit leaves out old entries beyond the saved end, while the end itself can be found.
  const int32_t N = std::min(int32_t(Positions.size()), GetCount() + 1);
  for (int32_t I = 0; I < N; ++I)
    if (Positions[size_t(I)] == T) return I;
  return -1;
}

// The number of slides stays the same, so the later points pass to later slides and the last one
// falls away. Points 0, 3000, 5000, 6000 with 4000 added give durations 3000, 1000 and 1000.
int32_t TSlides::InsertPoint(int32_t T) {
  if (GetCount() == 0 || FindPoint(T) >= 0 || T > GetItem(GetCount() - 1)->GetPosition()) return -1;
  SavePositions();
  int32_t K = 0;
  while (K <= GetCount() && Positions[size_t(K)] <= T) ++K;
  Positions.insert(Positions.begin() + K, T);
  RestorePositions(true);
  SavePositions();
  return K;
}

bool TSlides::DeletePointsSelected() {
  if (GetSelCount() == 0) return false;
  SavePositions();
  std::vector<int32_t> Kept;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (!FItems[size_t(I)]->Selected) Kept.push_back(Positions[size_t(I)]);
  Kept.push_back(Positions[size_t(GetCount())]);
  // If the first slide's point is removed, the next one kept becomes the start of the show.
  if (Kept[0] > 0) Kept[0] = 0;
  Positions = std::move(Kept);
  // Removing the middle one of 0, 3000, 5000, 6000 leaves 0, 5000, 6000: the slides get 5000 and
  // 1000, and the third, with no point left, keeps its duration.
  RestorePositions(false);
  SavePositions();
  return true;
}

bool TSlides::ArrangePoints(bool All, int32_t Length) {
  if (GetCount() == 0) return false;
  if (GetCount() == 1) {
    GetItem(0)->SetTimeEx(Length);
    return true;
  }
  int32_t First = 0, N = 0;
  int64_t Time = 0;
  if (All) {
    N = GetCount();
    Time = Length == 0 ? GetPosition(GetCount()) : Length;
  } else {
    // The last selected slide only marks the end of the range. With slides 1 and 4 selected,
    // slides 1 to 3 share the time between the two starts, and slide 4 stays in place but for
    // rounding.
    int32_t Last = 0;
    if (!FindSelRange(First, Last)) return false;
    N = Last - First;
    Time = int64_t(GetPosition(Last)) - GetPosition(First);
  }
  SavePositions();
  if (N < 2) return false;
  // Nearest whole millisecond, ties to even.
  const int32_t D = int32_t(std::nearbyint(double(Time) / double(N)));
  // The rounding is not made up for: 10000 over three slides gives 3333 each, 9999 in all.
  for (int32_t I = First; I < First + N; ++I) GetItem(I)->SetTimeEx(D);
  return true;
}

bool TSlides::ShiftPoints(int32_t Delta) {
  if (GetCount() < 2 || Delta == 0) return false;
  const bool None = GetSelCount() == 0;
  std::vector<TSlide*> Moving;
  // Slide 0 is left out because the show always begins with it.
  for (int32_t I = 1; I < GetCount(); ++I) {
    TSlide* S = GetItem(I);
    if (None || S->Selected) {
      // All targets are computed before the first move, since each cut and insertion changes the
      // starts of other slides.
      S->WorkPos = std::max(SlidesSatAdd(S->GetPosition(), Delta), 0);
      Moving.push_back(S);
    }
  }
  // The slide moving towards the others goes first, so none is passed over.
  if (Delta > 0) std::reverse(Moving.begin(), Moving.end());
  for (TSlide* S : Moving) {
    TSlide* Taken = Cut(S->Index);
    // A target on an existing point, such as one clamped to 0, is moved on by FindFreePos.
    InsertSlideAtPos(FindFreePos(Taken->WorkPos), Taken);
  }
  SelectAll(false);
  for (TSlide* S : Moving) {
    S->WorkPos = -1;
    S->SetSelected(true);
  }
  return true;
}

void TSlides::SetTimes(int32_t Ms) {
  const bool None = GetSelCount() == 0;
  for (TSlide* S : FItems)
    if (None || S->Selected) S->SetTimeEx(Ms);
}

// Steps forward by 500 to 1699 ms until no slide starts at T, so slides aimed at the same time do
// not coincide.
int32_t TSlides::FindFreePos(int32_t T) {
  while (FindPoint(T) >= 0) T = SlidesSatAdd(T, 500 + SlidesRandomUpTo(1199));
  return T;
}

bool TSlides::ImportPositions(const String& FileName) {
  if (GetCount() < 2 || !FileExists(FileName)) return false;
  SavePositions();
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(FileName)) return false;
  const int32_t N = std::min(Ini->ReadInteger(u"Times", u"opt_slidescount", 0), GetCount());
  int32_t Prev = 0;
  for (int32_t I = 0; I < N; ++I) {
    // The file holds end times: 3000 and 5000 give durations 3000 and 2000. A missing entry reads
    // as the previous end, which gives 0.
    const int32_t End = Ini->ReadInteger(u"Times", u"opt_synchpos" + IntToStr(I + 1), Prev);
    GetItem(I)->SetTimeEx(End - Prev);
    Prev = End;
  }
  return N > 0;
}

// ---- linked audio ----

TTrackListAuto* TSlides::GetTrackList() {
  auto* L = new TTrackListAuto();
  std::vector<int32_t> Starts(static_cast<size_t>(GetCount()));
  for (int32_t I = 0; I < GetCount(); ++I) Starts[size_t(I)] = GetItem(I)->GetPosition();
  L->SetPositions(std::move(Starts), GetCount());
  for (int32_t I = 0; I < GetCount(); ++I) L->AddLinkedAudio(I, GetItem(I)->GetLinkedAudio());
  if (Project) L->Read(Project->MusicObject(), false);
  return L;
}

void TSlides::AssignTrackList(TTrackListAuto* List) {
  if (!List || !Project) return;
  for (int32_t I = 0; I < GetCount() && I < List->SlideCount; ++I) {
    TSlide* S = GetItem(I);
    const String& Links = List->LinkedAudio[size_t(I)];
    // Only slides whose link text differs are stored and recorded for undo; the project record
    // follows in any case.
    if (S->GetLinkedAudio() != Links) {
      S->SetLinkedAudio(Links);
      Project->Undo->AddSlide(I);
    }
  }
  List->Write(Project->MusicObject());
  Project->Undo->AddProject();
}

// Carries audio links from one selection to another by rank: the files of Previous[0] go to the
// first slide selected now, and so on until the shorter list ends. Source is read through the old
// indexes, and each file keeps its track number.
bool TSlides::AssignLinkedAudioFromPreviousSelected(TTrackListAuto* Source, const std::vector<int32_t>& Previous,
                                                    int32_t Count, bool RemoveEmpty) {
  if (!Source || !Project) return false;
  TRef<TTrackListAuto> L = TRef<TTrackListAuto>::Adopt(GetTrackList());
  std::vector<int32_t> Sel;
  const int32_t N = std::min({GetSelListEx(Sel), Count, int32_t(Previous.size())});
  bool Added = false;
  for (int32_t K = 0; K < N; ++K) {
    const int32_t From = Previous[size_t(K)], To = Sel[size_t(K)];
    for (int32_t T = 0; T < Source->GetCount(); ++T) {
      TTrackFileList* Track = Source->GetTrack(T);
      for (int32_t J = 0; J < Track->Count; ++J) {
        if ((*Track)[J].LinkIndex != From) continue;
        while (L->GetCount() <= T) L->AddTrack(L->GetCount());
        L->AddLinkedFile(T, To, (*Track)[J], true, false);
        Added = true;
      }
    }
  }
  bool Changed = Added;
  // The call stands before the || so that empty tracks are removed even when files were already
  // added.
  if (RemoveEmpty) Changed = L->RemoveEmptyTracks(rem_Always) > 0 || Changed;
  if (Added)
    for (int32_t T = 0; T < L->GetCount(); ++T) L->GetTrack(T)->Reorder();
  if (Changed) AssignTrackList(L.Get());
  return Changed;
}

bool TSlides::GetSlideSoundCommentID(int32_t Index, String& File, int32_t& Duration, String& ID) {
  File.clear();
  Duration = 0;
  ID.clear();
  if (!GetItem(Index) || !Project) return false;
  TRef<TTrackListAuto> L = TRef<TTrackListAuto>::Adopt(GetTrackList());
  TTrackFileList* Track = nullptr;
  if (!L->GetCommentTrack(Track, false) || !Track) return false;
  for (int32_t J = 0; J < Track->Count; ++J)
    if ((*Track)[J].LinkIndex == Index) {
      File = (*Track)[J].FileName;
      Duration = (*Track)[J].Duration;
      ID = (*Track)[J].ID;
      return true;
    }
  return false;
}

bool TSlides::GetSlideSoundComment(int32_t Index, String& File, int32_t& Duration) {
  String ID;
  return GetSlideSoundCommentID(Index, File, Duration, ID);
}

// Four cases follow from whether the slide has a comment and whether File is empty: delete it,
// replace its file, add a new one, or do nothing. Notify governs just the slide's undo record; the
// project's is made after any write.
bool TSlides::SetSlideSoundComment(int32_t Index, const String& File, int32_t Duration, bool Reset, bool Notify) {
  TSlide* Slide = GetItem(Index);
  if (!Slide || !Project) return false;
  TRef<TTrackListAuto> L = TRef<TTrackListAuto>::Adopt(GetTrackList());
  TTrackFileList* Track = nullptr;
  L->GetCommentTrack(Track, false);
  int32_t Found = -1;
  if (Track)
    for (int32_t J = 0; J < Track->Count && Found < 0; ++J)
      if ((*Track)[J].LinkIndex == Index) Found = J;
  bool Result = false, Deleted = false, Linked = false;
  if (Found >= 0) {
    if (File.empty()) {
      // The link is cleared while Found still points at the item; after Delete the same index may
      // name another one.
      L->SetLink(L->IndexOf(Track), Found, -1);
      Track->Delete(Found);
      Slide->SetLinkedAudio(L->LinkedAudio[size_t(Index)]);
      if (Notify) Project->Undo->AddSlide(Index);
      Deleted = Result = true;
    } else {
      TTrackFile& F = (*Track)[Found];
      F.FileName = File;
      F.Duration = Duration;
      if (Reset) {
        F.Position = Slide->GetPosition();
        F.StartTime = F.FadeIn = F.FadeOut = F.Cross = F.Pause = 0;
        F.Volume = 100;
        F.VolumeParams.clear();
        Track->Reorder();
        // Reorder may have moved the item, so it is searched for again by its link. F must not be
        // used from here on, as it may refer to a different item.
        for (Found = 0; Found < Track->Count && (*Track)[Found].LinkIndex != Index; ++Found) {
        }
      }
      L->UpdateItemGUID(L->IndexOf(Track), Found);
      Linked = true;
    }
  } else if (!File.empty()) {
    // Asked with true this time, so that there is a track to add the file to.
    L->GetCommentTrack(Track, true);
    TTrackFile F;
    F.FileName = File;
    F.Duration = Duration;
    F.Volume = 100;
    L->AddLinkedFile(L->IndexOf(Track), Index, F, true, true);
    Linked = Result = true;
  }
  if (Linked) {
    // The slide's link text is copied after the track list has updated its own, so both name the
    // same item.
    Slide->SetLinkedAudio(L->LinkedAudio[size_t(Index)]);
    if (Notify) Project->Undo->AddSlide(Index);
  }
  if (!File.empty() || Deleted) {
    L->Write(Project->MusicObject());
    Project->Undo->AddProject();
  }
  return Result;
}

bool TSlides::UnlinkInt(const int32_t* Indexes, int32_t Count, bool ClearLinks, bool Delete, bool RemoveEmpty) {
  if (!Project || !Indexes || Count <= 0) return false;
  bool Any = false;
  // Looks for at least one link first, which spares building the track list when there is nothing
  // to unlink.
  for (int32_t K = 0; K < Count && !Any; ++K)
    if (TSlide* S = GetItem(Indexes[K])) Any = !S->GetLinkedAudio().empty();
  if (!Any) return false;
  TRef<TTrackListAuto> L = TRef<TTrackListAuto>::Adopt(GetTrackList());
  if (L->UnlinkSlides(Indexes, Count, Delete, RemoveEmpty) <= 0) return false;
  // Left out by DeleteSelected, which frees these slides next; UnlinkSelected keeps its slides and
  // so needs their texts cleared and recorded.
  if (ClearLinks)
    for (int32_t K = 0; K < Count; ++K)
      if (TSlide* S = GetItem(Indexes[K])) {
        S->SetLinkedAudio(String());
        Project->Undo->AddSlide(Indexes[K]);
      }
  L->Write(Project->MusicObject());
  Project->Undo->AddProject();
  return true;
}
