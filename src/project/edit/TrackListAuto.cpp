/*
 * Keeps the links between audio items and slides in step in the four places that record them: the
 * item's LinkIndex, its track's LinkedCount, the GUID store and the slide's LinkedAudio text.
 * Position computation in the base class asks for links through the callback, which answers from
 * the store and Positions. The slide count must be set before links are entered, because slide
 * indexes are checked against it. Operations that link or unlink an item also rewrite its overlap
 * or pause, since the point that it counts from changes.
 */
#include "project/edit/TrackListAuto.h"

#include <algorithm>
#include <climits>

namespace {

// A negative offset becomes an overlap and any other a pause: -500 gives Cross 500, 300 gives
// Pause 300, and 0 is a pause of 0. The 64-bit argument lets callers subtract positions without
// overflow before the result is capped.
void TrackAutoSetOffset(TTrackFile& F, int64_t Offset) {
  if (Offset < 0) {
    F.CrossMode = 0;
    F.Cross = int32_t(std::min<int64_t>(-Offset, INT32_MAX));
    F.Pause = 0;
  } else {
    F.CrossMode = 1;
    F.Pause = int32_t(std::min<int64_t>(Offset, INT32_MAX));
    F.Cross = 0;
  }
}

// The end of the item before Index on the track (0 for the first).
int64_t TrackAutoPrevEnd(const TTrackFileList* Track, int32_t Index) {
  return Index > 0 ? int64_t(Track->Items[size_t(Index - 1)].Position) + Track->Items[size_t(Index - 1)].Duration : 0;
}

}  // namespace

TTrackListAuto::TTrackListAuto()
    : TTrackList([this](const String& ID, int32_t& Index, int32_t& SlidePos) {
        return DoGetLinkedInfo(ID, Index, SlidePos);
      }) {}

void TTrackListAuto::SetSlideCount(int32_t N) {
  N = std::max(N, 0);
  if (N == SlideCount) return;
  SlideCount = N;
  Positions.resize(size_t(N));
  LinkedAudio.resize(size_t(N));
}

// A short list is padded with start time 0, while entries beyond N stay in Positions but are out
// of reach of the SlideCount checks.
void TTrackListAuto::SetPositions(std::vector<int32_t> APositions, int32_t N) {
  N = std::max(N, 0);
  Positions = std::move(APositions);
  if (int32_t(Positions.size()) < N) Positions.resize(size_t(N));
  SlideCount = N;
  LinkedAudio.resize(size_t(N));
}

bool TTrackListAuto::AddLinkedAudio(int32_t Slide, const String& GUIDs) {
  if (GUIDs.empty() || Slide < 0 || Slide >= SlideCount) return false;
  GUIDStore.ParseGUIDString(Slide, GUIDs);
  LinkedAudio[size_t(Slide)] = GUIDs;
  return true;
}

bool TTrackListAuto::DoGetLinkedInfo(const String& ID, int32_t& Index, int32_t& SlidePos) {
  if (ID.empty()) return false;
  const int32_t S = GUIDStore.Find(ID, -1);
  // The store is not trimmed when the slide count shrinks, so a tag may name a slide that is gone;
  // such an item counts as not linked.
  if (S < 0 || S >= SlideCount) return false;
  Index = S;
  SlidePos = Positions[size_t(S)];
  return true;
}

bool TTrackListAuto::FindFirstLinked(int32_t& Item, int32_t& Track, int32_t Slide) {
  // FindNextLinked advances before it looks, so -1 makes it begin with item 0.
  Item = -1;
  Track = 0;
  return FindNextLinked(Item, Track, Slide);
}

// Resumes after the given Item and Track, so a caller passes both back unchanged to continue. Item
// restarts at -1 on each further track.
bool TTrackListAuto::FindNextLinked(int32_t& Item, int32_t& Track, int32_t Slide) {
  for (; Track < GetCount(); ++Track, Item = -1) {
    TTrackFileList* T = GetTrack(Track);
    for (++Item; Item < T->Count; ++Item)
      if (T->Items[size_t(Item)].LinkIndex == Slide) return true;
  }
  return false;
}

void TTrackListAuto::RemoveLinkText(int32_t Slide, const String& ID) {
  if (Slide < 0 || Slide >= SlideCount || ID.empty()) return;
  String& Text = LinkedAudio[size_t(Slide)];
  const size_t P = Text.find(ID);
  if (P != String::npos) Text.erase(P, ID.size());
}

int32_t TTrackListAuto::UnlinkWhere(const std::vector<bool>& Slides, bool Delete, bool RemoveEmpty) {
  int32_t Result = 0;
  // Both loops run downwards because deleting an item or a track shifts the indexes after it.
  for (int32_t T = GetCount() - 1; T >= 0; --T) {
    TTrackFileList* Track = GetTrack(T);
    if (Track->LinkedCount < 1) continue;
    for (int32_t I = Track->Count - 1; I >= 0; --I) {
      TTrackFile& F = (*Track)[I];
      if (F.LinkIndex < 0 || F.LinkIndex >= int32_t(Slides.size()) || !Slides[size_t(F.LinkIndex)]) continue;
      // The store and the slide text need F.ID and F.LinkIndex, so they are updated before the
      // slot is deleted or the index reset.
      GUIDStore.Remove(F.ID);
      RemoveLinkText(F.LinkIndex, F.ID);
      if (Delete) {
        Track->Delete(I);
      } else {
        F.LinkIndex = -1;
        // The item keeps its place: its offset now counts from the item before it.
        TrackAutoSetOffset(F, F.Position - TrackAutoPrevEnd(Track, I));
      }
      --Track->LinkedCount;
      ++Result;
      Modified = true;
    }
    if (RemoveEmpty && Track->Count == 0) DeleteTrack(T);
  }
  return Result;
}

int32_t TTrackListAuto::UnlinkAll(bool Delete) {
  return UnlinkWhere(std::vector<bool>(size_t(SlideCount), true), Delete, true);
}

int32_t TTrackListAuto::UnlinkSlides(const int32_t* Slides, int32_t Count, bool Delete, bool RemoveEmpty) {
  // The mask absorbs repeated slide numbers, and out-of-range ones are ignored.
  std::vector<bool> Chosen(size_t(SlideCount), false);
  for (int32_t I = 0; I < Count; ++I)
    if (Slides[I] >= 0 && Slides[I] < SlideCount) Chosen[size_t(Slides[I])] = true;
  return UnlinkWhere(Chosen, Delete, RemoveEmpty);
}

int32_t TTrackListAuto::UpdateItemGUID(int32_t Track, int32_t Index) {
  TTrackFileList* T = GetTrack(Track);
  if (!T || Index < 0 || Index >= T->Count) return -1;
  TTrackFile& F = (*T)[Index];
  // The old text is copied because the store and the slide's links still have to be searched for
  // it after F.ID is replaced.
  const String Old = F.ID;
  F.ID = NewGUIDText();
  if (F.LinkIndex >= 0 && F.LinkIndex < SlideCount) {
    GUIDStore.Remove(Old);
    RemoveLinkText(F.LinkIndex, Old);
    GUIDStore.Add(F.LinkIndex, F.ID);
    LinkedAudio[size_t(F.LinkIndex)] += F.ID;
    Modified = true;
  }
  return F.LinkIndex;
}

int32_t TTrackListAuto::AddLinkedFile(int32_t Track, int32_t Slide, const TTrackFile& Item, bool NewID, bool Reorder) {
  TTrackFileList* T = GetTrack(Track);
  if (!T || Slide < 0 || Slide >= SlideCount) return -1;
  const int32_t Index = T->Add();
  // The reference is taken after Add, which may move the array.
  TTrackFile& F = (*T)[Index];
  F = Item;
  F.LinkIndex = Slide;
  if (NewID || F.ID.empty()) F.ID = NewGUIDText();
  // Reorder can put another item into the slot F refers to, so the search below uses its own copy
  // of the ID.
  const String ID = F.ID;
  GUIDStore.Add(Slide, ID);
  LinkedAudio[size_t(Slide)] += ID;
  Modified = true;
  ++T->LinkedCount;
  HasLinked = true;
  const int64_t Start = Positions[size_t(Slide)];
  // An overlap cannot reach before time 0. With the slide at 500 and Cross 800 the position
  // becomes 0, and the offset is then rewritten as Cross 500 to match.
  const int64_t P = F.CrossMode == 1 ? Start + F.Pause : std::max<int64_t>(Start - F.Cross, 0);
  F.Position = int32_t(std::clamp<int64_t>(P, INT32_MIN, INT32_MAX));
  TrackAutoSetOffset(F, F.Position - Start);
  if (Reorder && T->Reorder())
    for (int32_t I = 0; I < T->Count; ++I)
      if (T->Items[size_t(I)].ID == ID) return I;
  return Index;
}

bool TTrackListAuto::SetLink(int32_t Track, int32_t Index, int32_t Slide) {
  TTrackFileList* T = GetTrack(Track);
  if (!T || Index < 0 || Index >= T->Count) return false;
  // A slide number past the end means the last slide; without slides the result is -1, which only
  // unlinks.
  Slide = std::clamp(Slide, -1, SlideCount - 1);
  TTrackFile& F = (*T)[Index];
  bool Result = false;
  if (F.LinkIndex >= 0 && GUIDStore.Remove(F.ID)) {
    RemoveLinkText(F.LinkIndex, F.ID);
    F.LinkIndex = -1;
    --T->LinkedCount;
    TrackAutoSetOffset(F, F.Position - TrackAutoPrevEnd(T, Index));
    Modified = true;
    Result = true;
  }
  if (Slide >= 0 && Slide != F.LinkIndex) {
    if (F.ID.empty()) F.ID = NewGUIDText();
    GUIDStore.Add(Slide, F.ID);
    LinkedAudio[size_t(Slide)] += F.ID;
    F.LinkIndex = Slide;
    ++T->LinkedCount;
    HasLinked = true;
    // The item stays where it is and only its offset is recounted: at 12000 on a slide starting at
    // 10000 it gets Pause 2000.
    TrackAutoSetOffset(F, int64_t(F.Position) - Positions[size_t(Slide)]);
    Modified = true;
    Result = true;
  }
  return Result;
}
