/*
 * Keeps a slide cache filled for the current show time on a background thread and passes new sets
 * of containers to a receiver. The constructor wires clock, producer and cache together and starts
 * the thread last, since ThreadProc uses them at once. The cache reports through DoSlideSynch,
 * which wraps the containers in a TSlidesCache and puts it at the head of FPending. PostCallback
 * takes that whole chain, and PerformSlidesChanged hands it out.
 */
#include "slideshow/player/KivSlideLoader.h"

#include <algorithm>
#include <utility>

#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/player/KivDrawController.h"

namespace {

constexpr int32_t SnapshotReady = 1;
constexpr int32_t MinProducerSide = 10;
std::atomic<int32_t> LoaderCounter{0};

struct TLoaderHold {
  explicit TLoaderHold(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TLoaderHold() { FM->Unlock(); }
  TMonitor* FM;
};

}  // namespace

// ---- TSlidesCache ---------------------------------------------------------------------

void TSlidesCache::Dispose() {
  // Older may itself have an Older, so freeing it releases the whole waiting chain.
  TRefObject::Free(std::exchange(Older, nullptr));
  FreeItems();
  TRefObject::Dispose();
}

// Nulls take no slot, so the list has no gaps: A, null, B, C, D becomes A, B, C with Count 3. A
// caller that still owns the previous containers must call FreeItems first.
void TSlidesCache::Append(TDrawContainer* const* AItems, int32_t ACount, bool AddRef) {
  Clear();
  for (int32_t I = 0; I < ACount && Count < MaxItems; ++I) {
    TDrawContainer* C = AItems[I];
    if (!C) continue;
    if (AddRef) TRefObject::AddRef(C);
    Items[Count++] = C;
  }
}

void TSlidesCache::Assign(const TSlidesCache* Source, bool AddRef) {
  Clear();
  if (Source) Append(Source->Items, Source->Count, AddRef);
}

void TSlidesCache::Clear() {
  std::fill(std::begin(Items), std::end(Items), nullptr);
  Count = 0;
}

void TSlidesCache::FreeItems() {
  for (int32_t I = Count - 1; I >= 0; --I) TRefObject::Free(std::exchange(Items[I], nullptr));
  Count = 0;
}

TDrawContainer* TSlidesCache::GetItem(const TSlidesCache* S, int32_t Index) {
  if (!S || Index < 0 || Index >= S->Count) return nullptr;
  return S->Items[Index];
}

// Suppose one slide holds until 5 and fades until 6 while the next starts at 5 and ends its effect
// at 6. At 5.5 neither is in its hold phase but both cover the time, so the answer is true; with
// one of them alone, Covering stays at 1 and it is false.
bool TSlidesCache::IsReadyForDraw(double T) const {
  if (Count == 0) return false;
  int32_t Covering = 0;
  for (int32_t I = 0; I < Count; ++I) {
    const TSlideTimes& Ti = Items[I]->Times;
    if (Ti.EffectEndTime() <= T && T <= Ti.EndTime) return true;  // alone, between transitions
    if (Ti.StartTime <= T && T <= Ti.FullEndTime()) ++Covering;
  }
  return Covering >= 2;
}

// ---- TKivSlideLoader ------------------------------------------------------------------

TKivSlideLoader::TKivSlideLoader(TKivSource* Source, bool OwnsSource, TKivDrawController* Controller,
                                 int32_t LookAhead, double StartTime, TOnHostCallback ProducerCallback,
                                 TOnGetFactory FactoryCallback, TOnPreload OnPreload,
                                 TOnReceiveSlides OnReceiveSlides)
    : Caption(u"KivShow"),
      FSource(Source),
      FOwnsSource(OwnsSource),
      FController(Controller),
      FOnReceiveSlides(std::move(OnReceiveSlides)) {
  FNumber = ++LoaderCounter;
  FTiming = new TTiming();
  FTiming->Time = StartTime;
  FTime.store(StartTime);
  FIni = FSource ? FSource->Ini : nullptr;
  FProducer = new TSlideProducer(FSource, false, false, nullptr, std::move(ProducerCallback),
                                 std::move(FactoryCallback));
  FProducer->SetTiming(FTiming);
  FCache = new TSlideCache(FProducer, true, LookAhead);
  FCache->OnPreload = std::move(OnPreload);
  FCache->OnSlideSynch = [this](TSlideCache* C, TDrawContainer* const* Items, int32_t Count) {
    DoSlideSynch(C, Items, Count);
  };
  FLookAhead = FCache->MaxCount;
  UpdateProducerSize();
  if (FIni) {
    Caption = FIni->ReadString(u"main", u"projectname", Caption);
    ScreenMode = FIni->ReadInteger(u"main", u"opt_scr_full", 1);
    if (ScreenMode == 0) {
      Bordered = !FIni->ReadBool(u"main", u"opt_withoutborder", true);
      if (Bordered) Caption = FIni->ReadString(u"main", u"opt_scr_caption", Caption);
    }
  }
  StartThread();
}

void TKivSlideLoader::Dispose() {
  TRefObject::Free(std::exchange(FPending, nullptr));
  TRefObject::Free(std::exchange(FCache, nullptr));
  FProducer = nullptr;
  if (FOwnsSource) TRefObject::Free(FSource);
  FSource = nullptr;
  TRefObject::Free(std::exchange(FTiming, nullptr));
  TAppPostMonitor::Dispose();
}

void TKivSlideLoader::SetShowTime(double T) {
  FTime.store(T);
  FTiming->Time = T;  // containers read it on the drawing side
}

TRect TKivSlideLoader::GetDrawRect() { return FController ? FController->GetDrawRect() : TRect{}; }

TRect TKivSlideLoader::GetViewport() { return FProducer ? FProducer->GetViewPortRect() : TRect{}; }

bool TKivSlideLoader::UseAcceleration() {
  return FIni ? FIni->ReadBool(u"Main", u"opt_scr_acceleration", true) : true;
}

void TKivSlideLoader::UpdateProducerSize() {
  if (!FCache) return;
  const TRect R = GetDrawRect();
  // Without a controller the rectangle is empty, and the lower bound turns it into 10 by 10.
  const TSize S{std::max(RectWidth(R), MinProducerSide), std::max(RectHeight(R), MinProducerSide)};
  const bool C = Cover.load();
  if (S != FProducer->ViewSize || FProducer->GetOverdrive() != C) FProducer->SetSize(S, 100.0f, 100.0f, C);
}

void TKivSlideLoader::ThreadProc() {
  while (!GetAborted()) {
    try {
      UpdateProducerSize();
      if (GetAborted()) break;
      FCache->UpdateOne(FTime.load());
    } catch (const std::exception& E) {
      StdDebugOut(u"Slide loader: " + SysPathToString(E.what()));
    } catch (...) {
      StdDebugOut(u"Slide loader: unknown error");
    }
    // Reached after an error too, so a step that keeps failing does not spin without pause.
    Sleep(10);
  }
}

void TKivSlideLoader::DoSlideSynch(TSlideCache*, TDrawContainer* const* Items, int32_t Count) {
  if (!FOnReceiveSlides) return;
  auto* New = new TSlidesCache(this);
  New->Append(Items, Count, true);
  bool Post = false;
  {
    TLoaderHold H(this);
    New->Older = FPending;
    // If A, B and C arrive before the callback runs, A alone posts a message and the chain reads
    // C, B, A.
    Post = FPending == nullptr;
    FPending = New;
  }
  if (Post) PostBox()->PostMessage(SnapshotReady, nullptr);
}

void TKivSlideLoader::PostCallback(int32_t EventID, TRefObject*&) {
  if (EventID != SnapshotReady) return;
  TSlidesCache* Taken;
  {
    TLoaderHold H(this);
    // Emptying FPending under the lock makes the next DoSlideSynch post again. The receiver runs
    // after the lock is released, so it does not hold up the loader thread.
    Taken = std::exchange(FPending, nullptr);
  }
  if (Taken) PerformSlidesChanged(Taken);
}

void TKivSlideLoader::PerformSlidesChanged(TSlidesCache* Snapshot) {
  TRef<TSlidesCache> Hold = TRef<TSlidesCache>::Adopt(Snapshot);
  // Older is detached first because the recursive call adopts it; left in place, Dispose would
  // free it a second time. The receiver is called on the way back up, so the chain C, B, A is
  // delivered as A, B, C.
  if (TSlidesCache* Older = std::exchange(Snapshot->Older, nullptr)) PerformSlidesChanged(Older);
  // Containers the receiver leaves in the snapshot are released when Hold goes out of scope.
  if (FOnReceiveSlides) FOnReceiveSlides(Snapshot);
}
