/*
 * Keeps a bar's display order and finds a button's index by name.
 */
#include "slideshow/player/NavBar.h"

#include <algorithm>

#include "base/SysString.h"

TAllocNavBarFunc AllocNavBar = nullptr;

void TCustomNavBar::SetOrder(const std::vector<int32_t>& AOrder, int32_t Count) {
  // Asking for 7 of 3 entries copies 3; a negative Count copies none.
  Count = std::clamp<int32_t>(Count, 0, int32_t(AOrder.size()));
  Order.assign(AOrder.begin(), AOrder.begin() + Count);
}

int32_t TCustomNavBar::IndexOfObject(const String& Name) const {
  const String L = WideLowerCase(Name);
  for (size_t I = 0; I < Objects.size(); ++I)
    if (WideLowerCase(Objects[I]) == L) return int32_t(I);
  return -1;
}
