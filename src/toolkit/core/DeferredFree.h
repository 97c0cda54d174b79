#pragma once
// Deferred freeing of frame handlers.
//
// While any window entry is being dispatched (the nesting counter is above
// 0) a handler whose last reference is released is not disposed: it goes
// into a process-wide queue once and stays valid until the nesting falls
// back below 1, when the queue is released in order. So a control may free
// itself, its siblings or its dialog inside its own event handler.
//
// Ownership: a queued handler belongs to the queue. The queue holds the
// last reference, and only the queue's release takes it; a Free of a queued
// handler by anyone else (an owner freeing its children, a second Free of
// the same handler) is answered by the queue's reference and changes
// nothing. So a handler in the queue is never destroyed under the queue,
// and whoever frees a queued handler must no longer find it (look-ups skip
// handlers with InGarbage set). What a queued handler calls while it is
// disposed (its owner's callbacks) it keeps alive itself, or its owner cuts
// those links when it goes first.
//
// A modal loop opens a new queue level: frees queued before the loop wait
// until the entry that opened the loop has returned (the handler that
// opened it may have freed itself and is still running), while frees made
// inside the loop are settled inside it. Main thread only.

#include <cstdint>

class TFrameHandler;

void LockGarbage();
// Drops one level; below 1, releases the queue of the current level.
void UnlockGarbage();
int32_t GarbageNesting();
// Handlers waiting in the current level.
int32_t GarbageCount();
// When this is the outermost level (nesting 1), releases the queue now, also
// what the releases queue in turn; the nesting stays.
void FlushGarbageAtOutermost();

struct TGarbageLevel {
  int32_t Floor = 0;
  int32_t Nesting = 0;
};
// A modal loop is about to begin: what is queued now is held until
// EndGarbageLevel. Then EnterGarbageLoop starts the loop's own entries from
// nesting 0; EndGarbageLevel restores the queue level and the nesting.
TGarbageLevel BeginGarbageLevel();
void EnterGarbageLoop();
void EndGarbageLevel(const TGarbageLevel& Saved);

// The handler's release hook: true when the handler was queued (the caller
// keeps it alive for the queue).
bool QueueGarbage(TFrameHandler* Handler);
// True while the queue releases Handler (the release that disposes it).
bool IsGarbageRelease(const TFrameHandler* Handler);

// LockGarbage for a scope.
struct TGarbageGuard {
  TGarbageGuard() { LockGarbage(); }
  ~TGarbageGuard() { UnlockGarbage(); }
  TGarbageGuard(const TGarbageGuard&) = delete;
  TGarbageGuard& operator=(const TGarbageGuard&) = delete;
};
