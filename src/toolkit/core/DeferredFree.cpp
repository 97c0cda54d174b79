#include "toolkit/core/DeferredFree.h"

#include <vector>

#include "toolkit/core/FrameHandler.h"

namespace {

int32_t GNesting = 0;
int32_t GFloor = 0;

std::vector<TFrameHandler*>& Queue() {
  static std::vector<TFrameHandler*>* Q = [] {
    auto* V = new std::vector<TFrameHandler*>;
    V->reserve(64);
    return V;
  }();
  return *Q;
}

void ReleaseLevel() {
  auto& Q = Queue();
  // A release may queue more handlers (at nesting 1) or free them at once.
  while (int32_t(Q.size()) > GFloor) {
    TFrameHandler* H = Q[size_t(GFloor)];
    Q.erase(Q.begin() + GFloor);
    H->Free();
  }
}

}  // namespace

void LockGarbage() { ++GNesting; }

void UnlockGarbage() {
  if (--GNesting < 1) {
    GNesting = 0;
    ReleaseLevel();
  }
}

int32_t GarbageNesting() { return GNesting; }

int32_t GarbageCount() { return int32_t(Queue().size()) - GFloor; }

void FlushGarbageAtOutermost() {
  if (GNesting == 1) ReleaseLevel();
}

TGarbageLevel BeginGarbageLevel() {
  TGarbageLevel L{GFloor, GNesting};
  GFloor = int32_t(Queue().size());
  return L;
}

void EnterGarbageLoop() { GNesting = 0; }

void EndGarbageLevel(const TGarbageLevel& Saved) {
  GFloor = Saved.Floor;
  GNesting = Saved.Nesting;
  if (GNesting < 1) ReleaseLevel();
}

bool QueueGarbage(TFrameHandler* Handler) {
  if (GNesting < 1 || Handler->InGarbage) return false;
  Handler->InGarbage = true;
  Queue().push_back(Handler);
  return true;
}
