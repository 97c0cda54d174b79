/*
 * Keeps the compositor and the draw rectangle of one screen and condenses device events into flags
 * that GetState reports and consumes. Init has to run before Paint can draw, since it makes the
 * compositor and hooks the screen event that marks a lost device. The lock guards the rectangle
 * alone, so GetDrawSize works on a copy. The command-line readers at the end stand apart from the
 * class.
 */
#include "slideshow/player/KivDrawController.h"

#include <mutex>
#include <utility>

#include "app/core/CommandLine.h"
#include "base/Threads.h"
#include "files/Log.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "platform/forms/Screen.h"

TKivDrawController::TKivDrawController(T3DScreen* Screen) : FScreen(Screen), FRectLock(new TCriticalSection()) {
  TRefObject::AddRef(FScreen);
}

void TKivDrawController::Dispose() {
  TRefObject::Free(std::exchange(FRectLock, nullptr));
  TRefObject::Free(std::exchange(FScreenEvent, nullptr));
  TRefObject::Free(std::exchange(FDrawer, nullptr));
  TRefObject::Free(std::exchange(FScreen, nullptr));
  TRefObject::Dispose();
}

void TKivDrawController::Init() {
  if (!FDrawer) {
    if (!FScreen) return;
    FDrawer = new T3DDrawer(FScreen);
    TRefObject::Free(std::exchange(FScreenEvent, nullptr));
    FScreenEvent = new TScreenEvent(FDrawer->Screen);
    FScreenEvent->OnEvent = [this](TRefObject* S, int32_t ID, TRefObject* D) { OnScreenEvent(S, ID, D); };
  }
  FDrawer->Init();
}

void TKivDrawController::OnScreenEvent(TRefObject*, int32_t ID, TRefObject*) {
  if (ID != 1) return;
  FDeviceLost = true;
  Log->Str(u"TKivDrawController.RndLost");
}

void TKivDrawController::DeviceRefresh(TRefObject*) { FRefreshRequested = true; }

TRect TKivDrawController::GetDrawRect() {
  std::lock_guard G(*FRectLock);
  return FDrawRect;
}

void TKivDrawController::SetDrawRect(const TRect& R) {
  std::lock_guard G(*FRectLock);
  FDrawRect = R;
}

TDrawControllerState TKivDrawController::GetState() {
  TDrawControllerState S = 0;
  if (FScreen && FScreen->GetInited()) S |= DcsBit(dcs_Active);
  // With a compositor present every state asks for a paint; the request flag makes a difference
  // only before Init has made one.
  if (FRefreshRequested || (FScreen && FDrawer)) S |= DcsBit(dcs_NeedPaint);
  FRefreshRequested = false;
  // A loss stays flagged from state to state until the screen is initialised again. That one state
  // carries both bits, and the flag is cleared with it.
  if (FDeviceLost) S |= DcsBit(dcs_Reinited);
  if (FDrawer && FDrawer->Screen && FDrawer->Screen->GetInited()) {
    S |= DcsBit(dcs_Inited);
    if (FDeviceLost) Log->Str(u"TKivDrawController.GetState: Inited, not Reinited");
    FDeviceLost = false;
  }
  return S;
}

bool TKivDrawController::Paint(TDrawItem* Item, const TScreenState& State) {
  if (!FDrawer) return false;
  return FDrawer->DrawItem(Item, State);
}

TSize TKivDrawController::GetDrawSize() {
  if (!FScreen) return {0, 0};
  const TRect D = GetDrawRect();
  const TRect& B = FScreen->ScreenRect;
  const TRect R{std::max(D.Left, B.Left), std::max(D.Top, B.Top), std::min(D.Right, B.Right),
                std::min(D.Bottom, B.Bottom)};
  if (R.Right <= R.Left || R.Bottom <= R.Top) return {0, 0};
  return {R.Right - R.Left, R.Bottom - R.Top};
}

// ---- Display switches -----------------------------------------------------------------

bool Engine_DesktopAlign() { return Commands && Commands->FindCommand(u"desktopalign"); }

bool Engine_CanResize() { return Commands && Commands->FindCommand(u"resize"); }

int32_t Engine_GetDisplayNumber() {
  int32_t N = -1;
  if (Commands)
    if (TCommand* C = Commands->FindCommand(u"display"); C && C->GetCount() > 0)
      N = C->GetCommand(0)->ReadInteger(0) - 1;
  TScreen* S = Screen();
  const int32_t Count = S ? S->GetMonitorsCount() : 0;
  if (N >= 0 && N < Count) return N;
  int32_t I = Count - 1;
  while (I > 0 && !S->GetMonitor(I)->GetPrimary()) --I;
  return std::max(I, 0);
}
