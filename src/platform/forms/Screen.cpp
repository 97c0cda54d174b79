#include "platform/forms/Screen.h"

#include <mutex>

#include "base/Threads.h"

TAllocScreen ALLOCSCREEN = nullptr;

namespace {
TSysLock ScreenLock;
TScreen* TheScreen = nullptr;
}  // namespace

TScreen* Screen() {
  std::lock_guard Guard(ScreenLock);
  if (!TheScreen && ALLOCSCREEN) TheScreen = static_cast<TScreen*>(KeepForProcessLife(ALLOCSCREEN()));
  return TheScreen;
}

int32_t FindSuperiorMonitorIndex(const TRect& R) {
  TScreen* S = Screen();
  if (!S) return 0;
  int64_t Best = 0;
  int32_t BestIndex = 0;
  for (int32_t I = 0; I < S->GetMonitorsCount(); ++I) {
    TRect Common;
    if (!IntersectRect(Common, R, S->GetMonitor(I)->GetBoundsRect())) continue;
    const int64_t Area = int64_t(Common.Right - Common.Left) * (Common.Bottom - Common.Top);
    if (Area > Best) {
      Best = Area;
      BestIndex = I;
    }
  }
  return BestIndex;
}
