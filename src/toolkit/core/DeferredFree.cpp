#include "toolkit/core/DeferredFree.h"

#include <deque>
#include <utility>

#include "toolkit/core/FrameHandler.h"

namespace {

int32_t GNesting = 0;
int32_t GFloor = 0;
// The handler the queue is releasing now: the one release that may take a
// queued handler's last reference.
TFrameHandler* GReleasing = nullptr;

// A deque: releases take handlers from the front of the level (usually the
// front of the queue), and a list of thousands (a long list's items going
// together) must not shift the rest once per handler.
std::deque<TFrameHandler*>& Queue() {
  static auto* Q = new std::deque<TFrameHandler*>;
  return *Q;
}

void ReleaseLevel() {
  auto& Q = Queue();
  // A release may queue more handlers (at nesting 1) or free them at once.
  while (int32_t(Q.size()) > GFloor) {
    TFrameHandler* H = Q[size_t(GFloor)];
    Q.erase(Q.begin() + GFloor);
    TFrameHandler* Outer = std::exchange(GReleasing, H);
    try {
      H->Free();
    } catch (...) {
      GReleasing = Outer;
      throw;
    }
    GReleasing = Outer;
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

bool IsGarbageRelease(const TFrameHandler* Handler) { return Handler == GReleasing; }
