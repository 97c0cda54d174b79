// The preview engine's frame drawing, snapshots, mouse and user actions.
#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "base/UTF8.h"
#include "files/Log.h"
#include "gpu/compositor/Drawer3D.h"
#include "graphics/images/BitmapStore.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/KivDialog.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/engine/ThirdSlide.h"
#include "slideshow/player/KivDrawController.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/player/KivSlideLoader.h"
#include "slideshow/player/NavThirdSlide.h"
#include "slideshow/scene/KivSlide.h"

namespace {

// The screen places the scene rectangle within the view rectangle.
TFloatRect ToFloatRect(const TRect& R) { return {float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)}; }

// Codes other than 1 and 2, not only 0, count as a move.
TMouseAction SlideMouseAction(uint8_t Action) {
  switch (Action) {
    case 1:
      return mDown;
    case 2:
      return mUp;
    default:
      return mMove;
  }
}

// The class name of a scene object, as the hover name.
String ClassNameOf(const TKivObject* Obj) {
  const char* Raw = typeid(*Obj).name();
  int Status = 0;
  // The demangled name is a malloc'd buffer, or null on failure, when the raw name serves instead.
  // It is copied into R before std::free, which accepts null.
  char* Plain = abi::__cxa_demangle(Raw, nullptr, nullptr, &Status);
  const String R = SysPathToString(Status == 0 && Plain ? Plain : Raw);
  std::free(Plain);
  return R;
}

// Actions that would start a program or open a file of the show.
bool IsProgramAction(TKivAction A) {
  return A == tpa_RunApp || A == tpa_RunAppAndExit || A == tpa_RunPresentation ||
         A == tpa_RunPresentationAndReturn;
}

}  // namespace

void TKivEngine::ApplyDrawOptions() {
  FRootItem->HiderColor = HiderOverride ? HiderColor : (FSource ? IntToColor(int32_t(FSource->HiderColor)) : TFColor{});
  FRootItem->UnsharpAmount = UnsharpMode == 0 ? (FSource ? FSource->UnsharpAmount : 0.0f) : UnsharpAmount;
}

// False means that the root item refused the parameters or that drawing threw. An unchanged scene
// without Force returns true and paints nothing, so true does not prove that a new picture was
// drawn; FDrawn records a paint that succeeded.
bool TKivEngine::DrawItems(TDrawContainer* const* Items, int32_t Count, TDrawItem* Overlay, bool Force) {
  const TRect R = FController->GetDrawRect();
  TSlideProducer* P = FLoader ? FLoader->GetProducer() : nullptr;
  const TRect V = P ? P->GetViewPortEx({RectWidth(R), RectHeight(R)}) : TRect{};
  TScreenState S;
  S.ViewRect = R;
  S.SceneRect = ToFloatRect(V);
  FRootItem->ScreenState = S;
  if (!FRootItem->SetParams(Items, Count, Overlay, !FPaused)) return false;
  if (!FRootItem->GetModified() && !Force) return true;
  // Slides can move beneath a resting pointer, so the last stored mouse event is run again before
  // the paint to bring the hover state up to date.
  ProcessSlideMouse(FMouse);
  try {
    ApplyDrawOptions();
    if (FController->Paint(FRootItem, FRootItem->ScreenState)) FDrawn = true;
    if (!FFirstDrawReported) {
      DoCallback(KivEventFirstDraw, {}, nullptr, false);
      FFirstDrawReported = true;
    }
  } catch (...) {
    return false;
  }
  return true;
}

// Draws the items once in bitmap mode and reads the picture back. The overlay's controls are
// hidden meanwhile, and their former setting returns even when the drawing throws. The result is
// nil without a drawer, when SetParams refuses, or after an exception.
TImage* TKivEngine::GetSnapshot(TDrawContainer* const* Items, int32_t Count) {
  const bool Hidden = FOverlay ? FOverlay->HideControls : false;
  if (FOverlay) FOverlay->HideControls = true;
  const TRect R = FController->GetDrawRect();
  TSlideProducer* P = FLoader ? FLoader->GetProducer() : nullptr;
  const TSize O = P ? TSize{P->SlideWidth, P->SlideHeight} : TSize{0, 0};
  const TRect V = P ? P->GetViewPortEx({RectWidth(R), RectHeight(R)}) : TRect{};
  TScreenState S;
  S.ViewRect = R;
  S.SceneRect = ToFloatRect(V);
  S.SceneSize = {float(O.cx), float(O.cy)};
  // Centres the slide at its own pixel size: 800 wide in a rectangle 1000 wide with Left 10 gives
  // (1000 - 800) * 0.5 + 10 = 110. A slide larger than the rectangle starts left of or above its
  // edge.
  S.Origin = {float((RectWidth(R) - O.cx) * 0.5 + R.Left), float((RectHeight(R) - O.cy) * 0.5 + R.Top)};
  FRootItem->ScreenState = S;
  TImage* Image = nullptr;
  T3DDrawer* D = FController->GetDrawer();
  try {
    if (D && FRootItem->SetParams(Items, Count, FOverlay, false)) {
      ApplyDrawOptions();
      const TRenderMode Old = D->RenderMode;
      D->RenderMode = rm_Bitmap;
      try {
        D->DrawItem(FRootItem, S);
        Image = D->GetImage();
      } catch (...) {
        D->RenderMode = Old;
        throw;
      }
      D->RenderMode = Old;
    }
  } catch (...) {
    TRefObject::Free(std::exchange(Image, nullptr));
  }
  if (FOverlay) FOverlay->HideControls = Hidden;
  return Image;
}

// Gives the event to the overlay first, then to the slides from the last container down, until one
// yields an action. Hover name and flag are rebuilt from nothing on each call, so running an event
// again refreshes them. The result tells whether an action came out, not whether the overlay took
// the event.
bool TKivEngine::ProcessSlideMouse(const TMouseStore& Store) {
  TKivActionInfo Info;
  FMouseOverAction = false;
  FHoverName.clear();
  bool Handled = false;
  if (FOverlay) {
    bool HitAction = false, UnderPanel = false;
    String HitName;
    Handled = OverlayMouse(Store, Info, HitAction, HitName, UnderPanel);
    if (Handled && HitAction) {
      FMouseOverAction = true;
      FHoverName = HitName;
    } else if (UnderPanel) {
      FHoverName = u"NavPanel";
    }
  }
  const TRect R = FController->GetDrawRect();
  double T = FLoader ? FLoader->GetShowTime() : FBaseTime;
  // The test on StartTime below is strict, so at time 0 a container starting at 0 would be passed
  // over; 0.1 lets it take the mouse.
  if (T == 0) T = 0.1;
  for (int32_t I = FSlides->GetCount() - 1; I >= 0 && !Handled; --I) {
    TDrawContainer* C = FSlides->GetItem(I);
    if (!C->Item || !(C->Times.StartTime < T) || C->Times.FullEndTime() < T) continue;
    TKivSlide* Slide = C->Item;
    const TSize SlideSize{int32_t(std::nearbyint(Slide->Size.cx)), int32_t(std::nearbyint(Slide->Size.cy))};
    if (SlideSize.cx <= 0 || SlideSize.cy <= 0) continue;
    const TSize F = FitSizeKeepAspect(SlideSize, {RectWidth(R), RectHeight(R)});
    if (F.cx <= 0 || F.cy <= 0) continue;
    // Undoes the centring and scaling of the fitted slide. In a rectangle 1000 wide, with a slide
    // 400 wide shown 800 wide, X = 300 becomes (300 - 100) / 800 * 400 = 100. The size checks
    // above keep the divisors from being zero.
    const float X = ((float(Store.X) - float(RectWidth(R) - F.cx) * 0.5f) / float(F.cx)) * Slide->Size.cx;
    const float Y = ((float(Store.Y) - float(RectHeight(R) - F.cy) * 0.5f) / float(F.cy)) * Slide->Size.cy;
    TKivObject* Hit = Slide->MouseProc(TShiftState(Store.Shift), int32_t(std::nearbyint(X)), int32_t(std::nearbyint(Y)),
                                       Store.Button, SlideMouseAction(Store.Action), Info, true);
    if (Info.Kind != tpa_None) Handled = true;
    if (Hit && !Hit->Action.empty()) {
      FMouseOverAction = true;
      FHoverName = ClassNameOf(Hit);
    }
  }
  return SendKivAction(Info);
}

// Returns false only for tpa_None. Other kinds count as dealt with, even a dropped one or a dialog
// that does not exist, so PerformMouse does not go on to its fallback action.
bool TKivEngine::SendKivAction(const TKivActionInfo& Info) {
  if (Info.Kind == tpa_None) return false;
  if (IsProgramAction(Info.Kind)) {
    // A show never starts a program or opens a file of its own.
    StdDebugOut(u"Slide action dropped: programs and files named by a show are not run");
    return true;
  }
  if (FOverlay && (Info.Kind == tpa_Prev || Info.Kind == tpa_Next || Info.Kind == tpa_GoToSlide))
    OverlayCloseAllModalDialogs();
  switch (Info.Kind) {
    case tpa_Help:
      AddShowDialog(u"help");
      return true;
    case tpa_OpenDialog:
      AddShowDialog(Info.TextArg);
      return true;
    case tpa_CloseDialog:
      // With no dialog open the close request is not swallowed: it goes to the host like an
      // ordinary action.
      if (OverlayHasDialog()) {
        OverlayDeleteLastDialog();
        return true;
      }
      break;
    default:
      break;
  }
  // An empty argument travels as a null data object, so the receiver must test for null before
  // reading Value.
  TStrValue* Text = Info.TextArg.empty() ? nullptr : new TStrValue(Info.TextArg);
  DoCallback(KivEventAction, {int32_t(Info.Kind), Info.IntArg}, Text, true);
  return true;
}

// The overlay and the slides get the event first; Info is the caller's fallback, sent only when
// they produced no action.
void TKivEngine::PerformMouse(const TMouseStore& Store, const TKivActionInfo& Info) {
  FMouse = Store;
  const bool Again = FMouse.Button == 1;
  if (Again) FNavPos = -1.0;
  if (!ProcessSlideMouse(FMouse) && Info.Kind != tpa_None) SendKivAction(Info);
  // DrawItems runs the stored event again before painting, so shift state and button are cleared
  // once the event has been handled. After a button 1 event a second pass follows at once, and the
  // hover state then matches whatever the first pass changed.
  FMouse.Shift = 0;
  FMouse.Button = 0;
  if (Again) ProcessSlideMouse(FMouse);
}

bool TKivEngine::IsDialogMode() { return FOverlay && OverlayHasDialog(); }

bool TKivEngine::NeedCheck() { return FOverlay && OverlayNeedCheck(); }

// More than a query: it first moves the overlay's timer to the current show time, so that
// GetModified answers for this moment.
bool TKivEngine::NeedDraw() {
  if (!FOverlay) return false;
  OverlayTimer(GetActualTime());
  return FOverlay->GetModified();
}

void TKivEngine::DoPerformEvent(uint32_t EventID, TRefObject* Data, bool& Cancel) {
  OnPerformEvent(GetQueue(), EventID, Data, Cancel);
}

// The known commands set Handled even when nothing could be done; for other ids it is left as it
// came.
void TKivEngine::OnPerformEvent(TThreadEventList*, uint32_t ID, TRefObject*, bool& Handled) {
  switch (ID) {
    case KivCommandSnapshot: {
      TImage* Image = GetSnapshot(FSlides->GetItems(), FSlides->GetCount());
      if (Image) {
        Log->Size(u"********************* Image ", {Image->Width(), Image->Height()});
        DoCallback(KivEventSnapshot, {}, Image, true);
      } else {
        Log->Str(u"********************* Image not Assigned");
      }
      Handled = true;
      break;
    }
    case KivCommandCloseDialog:
      if (FOverlay) OverlayDeleteLastDialog();
      Handled = true;
      break;
    case KivCommandHelp:
      if (FOverlay) AddShowDialog(u"help");
      Handled = true;
      break;
    default:
      break;
  }
}

// ---- The overlay's share ----------------------------------------------------------------
// The overlay carries the logo, the hider, the dialogs that slide actions
// open (with their fades) and the navigation panel.

void TKivEngine::AddShowDialog(const String& Name) {
  TSlideProducer* P = FLoader ? FLoader->GetProducer() : nullptr;
  TKivDialog* Dialog = P ? P->GetKivDialog(Name) : nullptr;
  if (!Dialog) {
    Log->Str(u"TKivEngine: no dialog for " + Name);
    return;
  }
  // Preloading must come before the hand-over, because without an overlay OverlayAddDialog frees
  // the dialog.
  if (T3DDrawer* D = FController->GetDrawer()) Dialog->Preload(D);
  OverlayAddDialog(Dialog);
}

void TKivEngine::OverlayTimer(double Time) {
  if (FOverlay) FOverlay->Timer(Time);
}

bool TKivEngine::OverlayPaused() { return FOverlay && FOverlay->GetPaused(); }

// The outputs are reset before the overlay is tested, so the caller reads no stale values when
// there is none.
bool TKivEngine::OverlayMouse(const TMouseStore& Store, TKivActionInfo& Info, bool& HitAction, String& HitName,
                              bool& UnderNavPanel) {
  HitAction = false;
  HitName.clear();
  UnderNavPanel = false;
  if (!FOverlay) return false;
  TKivObject* Hit = nullptr;
  bool Handled = false;
  FOverlay->MouseProc(TShiftState(Store.Shift), Store.X, Store.Y, Store.Button, SlideMouseAction(Store.Action), Info,
                      Hit, Handled);
  if (Hit && !Hit->Action.empty()) {
    HitAction = true;
    HitName = ClassNameOf(Hit);
  }
  UnderNavPanel = FOverlay->GetNavPanelStatus() == nps_UnderMouse;
  return Handled;
}

void TKivEngine::OverlayCloseAllModalDialogs() {
  if (FOverlay) FOverlay->CloseAllModalDialogs();
}

bool TKivEngine::OverlayHasDialog() { return FOverlay && FOverlay->GetLastDialog(); }

void TKivEngine::OverlayDeleteLastDialog() {
  if (FOverlay) FOverlay->DeleteDialog(-1);
}

bool TKivEngine::OverlayAddDialog(TKivDialog* Dialog) {
  if (!FOverlay) {
    TRefObject::Free(Dialog);
    return false;
  }
  FOverlay->AddDialog(Dialog);
  return true;
}

// Stays true while a dialog is still visible in its fade, since DialogOpacity is then above 0, as
// well as while the navigation panel has a status other than nps_Hiden.
bool TKivEngine::OverlayNeedCheck() {
  if (!FOverlay) return false;
  return FOverlay->GetNavPanelStatus() != nps_Hiden || FOverlay->DialogOpacity > 0.0f;
}
