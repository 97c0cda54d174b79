/*
 * Manages a draw container's references to its clock and item, and passes them the time.
 */
#include "slideshow/engine/DrawContainer.h"

#include <utility>

#include "slideshow/scene/KivSlide.h"

// The new clock is referenced before the old one is released, so passing the current clock again
// cannot destroy it.
void TDrawContainer::SetTiming(ITiming* AClock) {
  if (AClock) TRefObject::AddRef(AClock);
  TRefObject::Free(std::exchange(Timing, AClock));
}

double TDrawContainer::ClockTime() const { return Timing ? Timing->GetTime() : 0; }

void TDrawContainer::SetItemTime(double T, bool Flag) {
  if (Item) Item->SetTime(T - ItemTimeOffset, Flag, true);
  if (Filter) Filter->Phase = T - Times.StartTime;
}

void TDrawContainer::Dispose() {
  Filter = nullptr;
  TRefObject::Free(std::exchange(Item, nullptr));
  SetTiming(nullptr);
  TRefObject::Dispose();
}
