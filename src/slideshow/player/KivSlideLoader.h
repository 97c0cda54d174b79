#pragma once
// The preview's background slide loader: an activity that owns the show's
// slide producer and slide cache, follows the show time the engine writes
// into its clock, lets the cache bring in one container per step (sleeping
// 10 ms after each) and hands every new list of containers to the
// user-interface thread as a snapshot (TSlidesCache).
//
// Threads: the activity runs the cache and the producer; the user-interface
// thread receives the snapshots (PostCallback). The pending snapshot is the
// only shared state, guarded by the loader's monitor; only one post box
// message is outstanding at a time, later snapshots are chained behind the
// pending one and delivered oldest first. The show time is one Double
// written by the user-interface thread and read by the activity.

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/PostBox.h"
#include "base/Types.h"
#include "slideshow/engine/SlideProducer.h"

class TDrawContainer;
class TIniFile;
class TKivDrawController;
class TKivSlideLoader;
class TKivSource;
class TSlideCache;
class TTiming;

// At most three containers of one moment, each holding a reference of its
// own; links an older snapshot (owned) while both wait for delivery.
class TSlidesCache : public TRefObject {
public:
  static constexpr int32_t MaxItems = 3;

  explicit TSlidesCache(TKivSlideLoader* Loader) : Loader(Loader) {}

  // Forgets what it held (without releasing), then takes the first
  // min(Count, 3) non-nil Items, adding a reference to each with AddRef.
  void Append(TDrawContainer* const* Items, int32_t Count, bool AddRef);
  void Assign(const TSlidesCache* Source, bool AddRef);
  // Forgets the containers without releasing them.
  void Clear();
  // Releases the containers, last first.
  void FreeItems();
  // Nil-safe.
  static int32_t GetCount(const TSlidesCache* S) { return S ? S->Count : 0; }
  static TDrawContainer* GetItem(const TSlidesCache* S, int32_t Index);
  int32_t GetCount() const { return Count; }
  TDrawContainer* GetItem(int32_t Index) const { return GetItem(this, Index); }
  TDrawContainer* const* GetItems() const { return Items; }
  // Whether the containers can draw T: one container in its hold phase, or
  // two that both cover T (a transition).
  bool IsReadyForDraw(double T) const;

  TKivSlideLoader* Loader;
  TSlidesCache* Older = nullptr;  // owned

protected:
  void Dispose() override;

private:
  int32_t Count = 0;
  TDrawContainer* Items[MaxItems] = {};
};

class TKivSlideLoader : public TAppPostMonitor {
public:
  // Receives a delivered snapshot on the user-interface thread; containers
  // it takes over it removes from the snapshot (Clear).
  using TOnReceiveSlides = std::function<void(TSlidesCache* Received)>;
  using TOnPreload = std::function<void(TSlideCache* Cache, TDrawContainer* Container)>;

  // Starts the activity at once. Takes Source over with OwnsSource.
  TKivSlideLoader(TKivSource* Source, bool OwnsSource, TKivDrawController* Controller, int32_t LookAhead,
                  double StartTime, TOnHostCallback ProducerCallback, TOnGetFactory FactoryCallback,
                  TOnPreload OnPreload, TOnReceiveSlides OnReceiveSlides);

  // The draw controller's rectangle, the empty one without a controller.
  TRect GetDrawRect();
  // The producer's view port; the show's acceleration option.
  TRect GetViewport();
  bool UseAcceleration();
  // The show time the loader follows and the containers draw at (written
  // by the user-interface thread).
  void SetShowTime(double T);
  double GetShowTime() const { return FTime.load(); }
  TSlideProducer* GetProducer() const { return FProducer; }
  TSlideCache* GetCache() const { return FCache; }
  TKivSource* GetSource() const { return FSource; }
  int32_t GetLookAhead() const { return FLookAhead; }
  int32_t GetLoaderNumber() const { return FNumber; }

  // The producer is set to the cover (overdrive) look when set.
  std::atomic<bool> Cover{false};
  int32_t ScreenMode = 1;
  bool Bordered = false;
  String Caption;

protected:
  void Dispose() override;
  void PostCallback(int32_t EventID, TRefObject*& Data) override;
  void ThreadProc() override;

private:
  void UpdateProducerSize();
  void DoSlideSynch(TSlideCache* Cache, TDrawContainer* const* Items, int32_t Count);
  void PerformSlidesChanged(TSlidesCache* Snapshot);

  TKivSource* FSource = nullptr;
  bool FOwnsSource = false;
  TKivDrawController* FController = nullptr;
  TIniFile* FIni = nullptr;
  TSlideCache* FCache = nullptr;
  TSlideProducer* FProducer = nullptr;
  TSlidesCache* FPending = nullptr;
  int32_t FLookAhead = 0;
  TOnReceiveSlides FOnReceiveSlides;
  int32_t FNumber = 0;
  TTiming* FTiming = nullptr;
  std::atomic<double> FTime{0};
};
