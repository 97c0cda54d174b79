/*
 * Keeps a small sorted window of slide containers in step with the show time, getting them from
 * the producer and freeing those that drop out. Update moves the whole window in one call, while
 * UpdateOne loads at most one missing slide per call and reloads wrongly sized ones once the
 * visible slides are held. Both run the preload callback before a container enters the array, and
 * announce the changed set before freeing what left it.
 */
#include "slideshow/engine/SlideCache.h"

#include <algorithm>
#include <vector>

#include "base/Threads.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/SlideProducer.h"

TSlideCache::TSlideCache(TSlideProducer* AProducer, bool AOwnsProducer, int32_t AMaxCount)
    : Producer(AProducer), OwnsProducer(AOwnsProducer), MaxCount(std::clamp(AMaxCount, 1, MaxItems)) {}

void TSlideCache::Dispose() {
  // The containers go before the producer that made them.
  Clear();
  if (OwnsProducer) TRefObject::Free(Producer);
  Producer = nullptr;
  TRefObject::Dispose();
}

void TSlideCache::Clear() {
  for (int32_t I = 0; I < Count; ++I) TRefObject::Free(Items[I]);
  std::fill(std::begin(Items), std::end(Items), nullptr);
  First = NoFirst;
  Count = 0;
}

// The caller must ensure Count is below MaxItems; neither this nor RemoveItem updates First.
void TSlideCache::InsertItem(int32_t Position, TDrawContainer* Item) {
  for (int32_t I = Count; I > Position; --I) Items[I] = Items[I - 1];
  Items[Position] = Item;
  ++Count;
}

// Only closes the gap; freeing the container is left to the caller.
void TSlideCache::RemoveItem(int32_t Position) {
  for (int32_t I = Position; I + 1 < Count; ++I) Items[I] = Items[I + 1];
  Items[--Count] = nullptr;
}

void TSlideCache::DoSlideSynch() {
  if (OnSlideSynch) OnSlideSynch(this, Items, Count);
}

void TSlideCache::DoPreload(TDrawContainer* Item) {
  if (OnPreload) OnPreload(this, Item);
}

bool TSlideCache::Update(double T) {
  int32_t NewFirst = 0, NewLast = 0;
  Producer->GetVisibleInterval(T, NewFirst, NewLast);
  // With MaxCount 2, visible 4..4 widens to 4..5, and 4..8 is cut to 4..6.
  NewLast = NewFirst + std::min(std::max(NewLast - NewFirst + 1, MaxCount), MaxItems) - 1;
  if (NewFirst <= LastIndex) NewLast = std::min(NewLast, LastIndex);
  const int32_t Want = NewLast - NewFirst + 1;
  if (First == NewFirst && Count == Want) return false;

  const int64_t OldFirst = First, OldLast = int64_t(First) + Count - 1;
  std::vector<TDrawContainer*> Removed;
  // Going backwards, a removal shifts only positions already checked.
  for (int32_t P = Count - 1; P >= 0; --P) {
    const int32_t Index = Items[P]->Index;
    if (Index < NewFirst || Index > NewLast) {
      Removed.push_back(Items[P]);
      RemoveItem(P);
    }
  }
  if (!Removed.empty()) {
    DoSlideSynch();
    for (TDrawContainer* C : Removed) TRefObject::Free(C);
  }

  bool Created = false;
  int32_t Front = 0;
  for (int64_t I = NewFirst; I <= NewLast; ++I) {
    if (I >= OldFirst && I <= OldLast) continue;
    TDrawContainer* C = Producer->GetDrawContainer(int32_t(I));
    DoPreload(C);
    // Held 4..5 and wanted 3..4 puts 3 in front. NoFirst lies below real indexes, so an empty
    // cache appends.
    InsertItem(I < OldFirst ? Front++ : Count, C);
    Created = true;
  }
  if (Created) DoSlideSynch();
  // Set last, so callbacks during the update still see the old First.
  First = NewFirst;
  return true;
}

bool TSlideCache::UpdateOne(double T) {
  int32_t NewFirst = 0, NewLast = 0;
  Producer->GetVisibleInterval(T, NewFirst, NewLast);
  int32_t WantLast = NewFirst + MaxCount - 1;
  if (NewFirst <= LastIndex) WantLast = std::min(WantLast, LastIndex);

  // Containers that left the window go one by one; one always stays, so the
  // drawing side keeps a slide until the new one is there.
  for (int32_t P = 0; P < Count && Count >= 2;) {
    TDrawContainer* C = Items[P];
    if (C->Index >= NewFirst && C->Index <= WantLast) {
      ++P;
      continue;
    }
    // P stays put, as the next container has moved into its place.
    RemoveItem(P);
    DoSlideSynch();
    TRefObject::Free(C);
  }
  First = Count > 0 ? Items[0]->Index : NoFirst;

  // With MaxCount 1, held 7 and wanted 9, this call makes it 7, 9 and the next one drops 7.
  for (int32_t I = NewFirst; I <= NewLast && I <= WantLast; ++I) {
    int32_t P = 0;
    while (P < Count && Items[P]->Index < I) ++P;
    if (P < Count && Items[P]->Index == I) continue;
    if (Count >= MaxItems) return false;
    TDrawContainer* C = Producer->GetDrawContainer(I);
    DoPreload(C);
    InsertItem(P, C);
    First = Items[0]->Index;
    DoSlideSynch();
    return true;
  }

  // Everything visible is held: reload slides made for another output size.
  const uint32_t Now = TimeGetTime();
  TFloatSize Size;
  // The unsigned difference stays right when the tick counter wraps.
  if (Now - LastRefresh < 100 || !Producer->GetLoadSlideSize(Size)) return false;
  LastRefresh = Now;
  bool Replaced = false;
  for (int32_t P = 0; P < Count; ++P) {
    TDrawContainer* Old = Items[P];
    // A container without slide has nothing to resize.
    if (!Old->Item || (Old->SlideSize.cx == Size.cx && Old->SlideSize.cy == Size.cy)) continue;
    TDrawContainer* C = Producer->GetDrawContainer(Old->Index);
    DoPreload(C);
    // The replacement takes the slot and is announced while the old container still exists.
    Items[P] = C;
    DoSlideSynch();
    TRefObject::Free(Old);
    Replaced = true;
    LastRefresh = TimeGetTime();
    if (RefreshPause > 0) Sleep(RefreshPause);
  }
  return Replaced;
}
