#pragma once
// The few produced slides visible around the current show time, as draw
// containers ordered by slide index, so that the root item always finds the
// outgoing and the incoming slide of a transition. The encoder calls Update
// for every frame; the preview's slide loader calls UpdateOne, one step of
// work per call.
//
// No lock: listeners learn of every change of the held set through
// OnSlideSynch, and a container is freed only after the set without it was
// announced.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"

class TDrawContainer;
class TSlideProducer;

class TSlideCache : public TRefObject {
public:
  // Called for each new container before it is inserted.
  using TOnPreload = std::function<void(TSlideCache* Sender, TDrawContainer* Item)>;
  // Called with the held containers whenever the set changed.
  using TOnSlideSynch = std::function<void(TSlideCache* Sender, TDrawContainer* const* SlideList, int32_t Count)>;

  static constexpr int32_t MaxItems = 3;
  // First of an empty cache.
  static constexpr int32_t NoFirst = -2147483647;

  // MaxCount is clamped to 1..3; the encoder asks for 2.
  TSlideCache(TSlideProducer* AProducer, bool AOwnsProducer, int32_t AMaxCount);

  TSlideProducer* Producer = nullptr;
  bool OwnsProducer = false;
  int32_t First = NoFirst;  // slide index of Items[0]
  int32_t Count = 0;
  TDrawContainer* Items[MaxItems] = {};  // owned, ascending by index
  int32_t MaxCount = 1;
  // The last slide index that is ever shown (a show that does not repeat
  // ends with its last slide): slides after it are neither held nor
  // preloaded, so the end of the show opens no second copy of its first
  // slide. Unset: every index may come.
  int32_t LastIndex = NoLast;
  static constexpr int32_t NoLast = 2147483647;
  uint32_t LastRefresh = 0;  // tick of the last size refresh of UpdateOne
  int32_t RefreshPause = 50;  // milliseconds UpdateOne rests after each reload
  TOnPreload OnPreload;
  TOnSlideSynch OnSlideSynch;

  // Holds the slides visible at T and the next ones up to MaxCount; False
  // when the held set already was that.
  bool Update(double T);
  // One step towards the set of T: drops what left the window, else loads
  // one missing slide, else reloads slides whose load size changed. False
  // when there was nothing to do.
  bool UpdateOne(double T);
  // Frees every held container without announcing it.
  void Clear();
  void InsertItem(int32_t Position, TDrawContainer* Item);
  void RemoveItem(int32_t Position);
  void DoSlideSynch();
  void DoPreload(TDrawContainer* Item);

protected:
  void Dispose() override;
};
