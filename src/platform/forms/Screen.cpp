/*
 * Creates the process-wide screen object on first use and works out where windows belong on it.
 * The TScreen methods compute from the virtuals a back end supplies; the free functions also
 * accept a nil screen, and their shorter overloads pass Screen(). Rectangles are matched to
 * monitors by shared area, measured against the bounds in the TScreen methods but against the work
 * area in GetMonitorIndexByRect.
 */
#include "platform/forms/Screen.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "base/Threads.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/ViewWrapper.h"

TAllocScreen ALLOCSCREEN = nullptr;

namespace {
TSysLock ScreenLock;
// Made once and kept for the process: every text measure asks for it, so
// the lock is taken only until it exists.
std::atomic<TScreen*> TheScreen{nullptr};

int64_t CommonArea(const TRect& A, const TRect& B) {
  TRect C;
  if (!IntersectRect(C, A, B)) return 0;
  // Widened before multiplying: a 50000 x 50000 overlap already exceeds 32 bits.
  return int64_t(RectWidth(C)) * RectHeight(C);
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

TScreen* Screen() {
  // The acquire pairs with the release store below, so a thread that sees the pointer also sees
  // the finished object. The second load, under the lock, stops two threads from both allocating.
  // While ALLOCSCREEN is nil nothing is stored, so a later call tries again.
  if (TScreen* S = TheScreen.load(std::memory_order_acquire)) return S;
  std::lock_guard Guard(ScreenLock);
  TScreen* S = TheScreen.load(std::memory_order_relaxed);
  if (!S && ALLOCSCREEN) {
    S = static_cast<TScreen*>(KeepForProcessLife(ALLOCSCREEN()));
    TheScreen.store(S, std::memory_order_release);
  }
  return S;
}

int32_t FindSuperiorMonitorIndex(const TRect& R) {
  TScreen* S = Screen();
  if (!S) return 0;
  const int32_t I = S->FindSuperiorMonitorIndex(R);
  return I < 0 ? 0 : I;
}

double TScreen::RetinaScale() { return FirstNativeWindowScaleX(); }

TSize TScreen::GetPPI() {
  const int32_t P = RoundHalfEven(RetinaScale() * DEFAULTPPI.cx);
  return {P, P};
}

int32_t TScreen::FindSuperiorMonitorIndex(const TRect& R) {
  if (IsRectEmpty(R)) return -1;
  int64_t Best = 0;
  int32_t BestIndex = -1;
  for (int32_t I = 0; I < GetMonitorsCount(); ++I) {
    const int64_t Area = CommonArea(R, GetMonitor(I)->GetBoundsRect());
    // Strictly greater: the first of equal monitors wins, and a zero overlap leaves the index at
    // -1.
    if (Area > Best) {
      Best = Area;
      BestIndex = I;
    }
  }
  return BestIndex;
}

TScreenMonitor* TScreen::FindSuperiorMonitor(const TRect& R) {
  if (GetMonitorsCount() == 0) return nullptr;
  const int32_t I = FindSuperiorMonitorIndex(R);
  return GetMonitor(I >= 0 && I < GetMonitorsCount() ? I : 0);
}

TRect TScreen::GetWorkArea() { return SizeToRect(GetScreenSize()); }

TRect TScreen::GetCenteredWindowPlacement(int32_t W, int32_t H) {
  const TRect WA = GetWorkArea();
  // A window larger than the area gets a negative offset: W 1000 in a width of 800 starts at -100.
  return Bounds(WA.Left + (RectWidth(WA) - W) / 2, WA.Top + (RectHeight(WA) - H) / 2, W, H);
}

TRect TScreen::GetDesktopWindowRect() {
  TRect U = NullRect;
  bool Any = false;
  for (int32_t I = 0; I < GetMonitorsCount(); ++I) {
    const TRect B = GetMonitor(I)->GetBoundsRect();
    if (IsRectEmpty(B)) continue;
    // The first non-empty bounds replace NullRect, so its (0, 0) corner is not joined into the
    // union.
    if (!Any) U = B;
    else UnionRect(U, U, B);
    Any = true;
  }
  return U;
}

void TScreen::SetBlockPowerSave(bool B) {
  if (B == BlockPowerSave) return;
  // Reached only on a change, so starts and ends of the block alternate.
  DoBlockPowerSave(B);
  BlockPowerSave = B;
}

int32_t GetMonitorIndexByRect(TScreen* S, const TRect& R, bool Update) {
  if (!S) return 0;
  if (Update) S->UpdateInfo();
  int64_t Best = 0;
  // Starts at 0, not -1 as in the TScreen method, so no overlap means monitor 0.
  int32_t BestIndex = 0;
  for (int32_t I = 0; I < S->GetMonitorsCount(); ++I) {
    const int64_t Area = CommonArea(R, S->GetMonitor(I)->GetWorkAreaRect());
    if (Area > Best) {
      Best = Area;
      BestIndex = I;
    }
  }
  return BestIndex;
}

int32_t GetMonitorIndexByRect(const TRect& R, bool Update) { return GetMonitorIndexByRect(Screen(), R, Update); }

int32_t GetMonitorIndexByPos(TScreen* S, const TPoint& P) {
  if (!S) return 0;
  for (int32_t I = 0; I < S->GetMonitorsCount(); ++I)
    if (PtInRect(S->GetMonitor(I)->GetWorkAreaRect(), P)) return I;
  return 0;
}

int32_t GetMonitorIndexByPos(const TPoint& P) { return GetMonitorIndexByPos(Screen(), P); }

bool MoveRect2Monitor(TScreen* S, int32_t Index, TRect& R, bool Update) {
  if (!S) return false;
  if (Update) S->UpdateInfo();
  const TRect A = Index >= 0 && Index < S->GetMonitorsCount() ? S->GetMonitor(Index)->GetWorkAreaRect()
                                                              : S->GetWorkArea();
  const TRect Old = R;
  // The right edge is fixed before the left, so the left wins when R is too wide: in an area
  // 0..800, R 100..1100 moves to -200..800, then to 0..1000. Bottom and top follow the same order.
  if (R.Right > A.Right) OffsetRect(R, A.Right - R.Right, 0);
  if (R.Left < A.Left) OffsetRect(R, A.Left - R.Left, 0);
  if (R.Bottom > A.Bottom) OffsetRect(R, 0, A.Bottom - R.Bottom);
  if (R.Top < A.Top) OffsetRect(R, 0, A.Top - R.Top);
  return !(R == Old);
}

bool MoveRect2Monitor(int32_t Index, TRect& R, bool Update) { return MoveRect2Monitor(Screen(), Index, R, Update); }

TImage* GetScreenShot(TScreen* S, const TRect& R) {
  TFColor C;
  if (!S || !ALLOCIMAGEFROMBITMAP || !S->SampleColor(R.TopLeft(), C)) return nullptr;
  const double Scale = S->RetinaScale() > 0 ? S->RetinaScale() : 1.0;
  // Pixels become points, at least 2: at scale 2 a width of 3 gives 1.5 and is raised to 2.
  const double W = Max(RectWidth(R) / Scale, 2.0), H = Max(RectHeight(R) / Scale, 2.0);
  TSysBitmap* B = AllocSysBitmap(int32_t(W), int32_t(H), PF_BGR8);
  if (!B) return nullptr;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    TFColor* Row = B->Pixels24(Y);
    for (int32_t X = 0; X < B->Width; ++X) Row[X] = C;
  }
  return ALLOCIMAGEFROMBITMAP(B, true, u"CocoaScreenShot");
}

TImage* GetScreenShot(const TRect& R) { return GetScreenShot(Screen(), R); }
