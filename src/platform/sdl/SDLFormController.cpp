#include "platform/sdl/SDLFormController.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Application.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/MouseCursor.h"
#include "platform/forms/QzForm.h"
#include "platform/forms/Screen.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLConversions.h"
#include "platform/sdl/SDLKeys.h"
#include "platform/sdl/SDLVideo.h"

namespace {

// Windows smaller than this come back from full screen at the monitor's size
// less half of it.
constexpr int32_t MinZoomW = 256, MinZoomH = 256;

int32_t FormNearest(double V) { return int32_t(std::nearbyint(V)); }

// ---- Held buttons and modifiers ------------------------------------------------------

// Pushed events do not move SDL's own mouse and keyboard state: the back end
// keeps what its events said.
uint32_t HeldButtons = 0;
uint16_t HeldMods = 0;
bool HeldModsKnown = false;

uint16_t CurrentMods() {
  if (!HeldModsKnown) {
    HeldMods = uint16_t(SDL_GetModState());
    HeldModsKnown = true;
  }
  return HeldMods;
}

// ---- Deferred close -------------------------------------------------------------------

// Frees the form of a controller posted to it; registered on the application
// while forms exist.
class TCloseCatcher : public TRefObject {
public:
  void DoClose(TRefObject*, uint32_t, TRefObject* Param) {
    auto* C = dynamic_cast<TSDLFormController*>(Param);
    if (C && C->Form) TRefObject::Free(C->Form);
  }
  // A close passed on to a modal owner during Quit.
  void DoOwnerClose(TRefObject*, uint32_t, TRefObject* Param) {
    if (auto* C = dynamic_cast<TSDLFormController*>(Param)) C->DoClose();
  }
};

TCloseCatcher* CloseCatcher = nullptr;
TApplication* CloseApp = nullptr;
uint32_t CloseEventID = NoEventID, OwnerCloseEventID = NoEventID;

void RegisterCloseCatcher() {
  if (CloseCatcher && CloseApp == App) return;
  if (!App) return;
  if (!CloseCatcher) CloseCatcher = new TCloseCatcher;
  CloseApp = App;
  CloseEventID = App->RegisterNewEvent(MakeMethod<&TCloseCatcher::DoClose>(CloseCatcher));
  OwnerCloseEventID = App->RegisterNewEvent(MakeMethod<&TCloseCatcher::DoOwnerClose>(CloseCatcher));
}

void UnregisterCloseCatcher() {
  if (!CloseCatcher) return;
  if (App && CloseApp == App) {
    App->UnRegisterEvent(CloseEventID, MakeMethod<&TCloseCatcher::DoClose>(CloseCatcher));
    App->UnRegisterEvent(OwnerCloseEventID, MakeMethod<&TCloseCatcher::DoOwnerClose>(CloseCatcher));
  }
  TRefObject::Free(std::exchange(CloseCatcher, nullptr));
  CloseApp = nullptr;
}

// ---- Cursors --------------------------------------------------------------------------

struct TCursorItem {
  SDL_Surface* Surface = nullptr;
  SDL_Cursor* Cursor = nullptr;
};
std::vector<TCursorItem>& CursorList() {
  static std::vector<TCursorItem> L;
  return L;
}
SDL_Cursor* SystemCursors[SDL_NUM_SYSTEM_CURSORS] = {};

SDL_Cursor* SystemCursor(SDL_SystemCursor Id) {
  if (!SystemCursors[Id]) SystemCursors[Id] = SDL_CreateSystemCursor(Id);
  return SystemCursors[Id];
}

SDL_Cursor* CursorOf(int32_t Id) {
  switch (Id) {
    case 1: return SystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    case 2: return SystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    case 3: return SystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    case 4: return SystemCursor(SDL_SYSTEM_CURSOR_HAND);
    case 5: return SystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    case 6: return SystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
    case 7: return SystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    default: break;
  }
  if (Id >= 10 && Id <= 19 && size_t(Id - 10) < CursorList().size() && CursorList()[size_t(Id - 10)].Cursor)
    return CursorList()[size_t(Id - 10)].Cursor;
  return SystemCursor(SDL_SYSTEM_CURSOR_ARROW);
}

// CREATECURSOR: a colour cursor from the image's level 0 and its hot spot;
// answers 10 + its index (ids from 20 on show the arrow).
int32_t CreateSDLCursor(TImage* Image, const TPoint& HotSpot) {
  if (!Image || !SDLVideoStarted()) return 0;
  // The store's own level 0, cached by the store: not ours to free.
  TSysBitmap* B = GetImageSysBitmap(Image, true, false, false);
  if (!B || B->Width <= 0 || B->Height <= 0) return 0;
  SDL_Surface* S = SDL_CreateRGBSurfaceWithFormat(0, B->Width, B->Height, 32, SDL_PIXELFORMAT_BGRA32);
  if (!S) return 0;
  for (int32_t Y = 0; Y < B->Height; ++Y)
    std::memcpy(static_cast<uint8_t*>(S->pixels) + size_t(Y) * size_t(S->pitch), B->Pixels32(Y),
                size_t(B->Width) * 4);
  // The cursor keeps its own copy of the pixels.
  TCursorItem Item{nullptr, SDL_CreateColorCursor(S, HotSpot.X, HotSpot.Y)};
  SDL_FreeSurface(S);
  CursorList().push_back(Item);
  return 10 + int32_t(CursorList().size()) - 1;
}

TSDLWindowStyle StyleOf(TQzFormStyle S, bool StayOnTop) {
  TSDLWindowStyle W;
  W.Borderless = S == fsClear || S == fsPopup;
  W.Popup = S == fsPopup;
  W.Resizable = S == fsNormal || S == fsSizeToolWindow;
  W.AlwaysOnTop = StayOnTop;
  return W;
}

TFormController* AllocSDLFormController(TQzForm* Form) { return new TSDLFormController(Form); }

}  // namespace

uint32_t SDLHeldButtons() { return HeldButtons; }
uint16_t SDLHeldMods() { return CurrentMods(); }

void RegisterSDLFormController() {
  RegisterFormControllerAllocator(&AllocSDLFormController);
  CREATECURSOR = &CreateSDLCursor;
}

// ---- Controller -----------------------------------------------------------------------

TSDLFormController::TSDLFormController(TQzForm* AForm) : TFormController(AForm) {
  Wrapper = GetSDLWrapper(this, true);
  View = ViewOf(Wrapper);
  FBounds = Rect(0, 0, 100, 100);
  NormalBounds = FBounds;
  RegisterCloseCatcher();
}

void TSDLFormController::Dispose() {
  TextInput(false);
  HoldCaptureOff(false);
  if (View) {
    View->Client = nullptr;
    View->DestroyNativeWindow();
  }
  // The form leaves the list after its controller: this is the last one.
  if (GetFormsCount() == 0) UnregisterCloseCatcher();
  TFormController::Dispose();
}

void* TSDLFormController::NativeWindow() const { return View ? View->NativeWindow() : nullptr; }

double TSDLFormController::GetScX() { return Wrapper ? Wrapper->ScaleX : 1.0; }
double TSDLFormController::GetScY() { return Wrapper ? Wrapper->ScaleY : 1.0; }

TRect TSDLFormController::GetDefaultBoundsRect() {
  auto* W = static_cast<SDL_Window*>(NativeWindow());
  if (!W) return FBounds;
  int X = 0, Y = 0, Wd = 0, Ht = 0;
  SDL_GetWindowPosition(W, &X, &Y);
  SDL_GetWindowSize(W, &Wd, &Ht);
  const int32_t L = FormNearest(GetScX() * X), T = FormNearest(GetScY() * Y);
  return {L, T, L + FormNearest(GetScX() * Wd), T + FormNearest(GetScY() * Ht)};
}

TRect TSDLFormController::GetClientRect() {
  const TRect B = GetDefaultBoundsRect();
  return {0, 0, B.Right - B.Left, B.Bottom - B.Top};
}

TPoint TSDLFormController::GetClientOffs() { return {0, 0}; }

TPoint TSDLFormController::ClientToScreen(const TPoint& P) {
  const TRect B = GetDefaultBoundsRect();
  return {P.X + B.Left, P.Y + B.Top};
}

TPoint TSDLFormController::ScreenToClient(const TPoint& P) {
  const TRect B = GetDefaultBoundsRect();
  return {P.X - B.Left, P.Y - B.Top};
}

uint64_t TSDLFormController::GetHandle() { return Wrapper ? uint64_t(Wrapper->Index) : 0; }

void TSDLFormController::MakeNativeWindow() {
  if (!View || !SDLVideoStarted()) return;
  const TRect B = GetDefaultBoundsRect();
  const double SX = GetScX() > 0 ? GetScX() : 1, SY = GetScY() > 0 ? GetScY() : 1;
  const TRect Units = {FormNearest(B.Left / SX), FormNearest(B.Top / SY), FormNearest(B.Right / SX), FormNearest(B.Bottom / SY)};
  if (!View->MakeNativeWindow(Units, StyleOf(FormStyle, false), FCaption)) return;
  ApplyMinimumSize();
  // The window manager draws the frame of a dark program dark.
  if (GetDarkMode()) SetViewThemeVariant(View, true);
  if (!FLayeredPixels.empty()) ShowLayeredPicture();
  if (FTextInputOn) SDL_StartTextInput();
}

// The least size the form's own bounds keep to (its constraints) holds for
// the window manager's resizes too: the window tells it as its minimum.
void TSDLFormController::ApplyMinimumSize() {
  auto* W = static_cast<SDL_Window*>(NativeWindow());
  if (!W || !Form || FormStyle == fsPopup) return;
  const TRect B = GetDefaultBoundsRect();
  TRect R{B.Left, B.Top, B.Left + 1, B.Top + 1};
  Form->AdjustBoundsRect(R);
  const int32_t MW = R.Right - R.Left, MH = R.Bottom - R.Top;
  if (MW <= 1 && MH <= 1) return;
  const double SX = GetScX() > 0 ? GetScX() : 1, SY = GetScY() > 0 ? GetScY() : 1;
  SDL_SetWindowMinimumSize(W, std::max(1, FormNearest(MW / SX)), std::max(1, FormNearest(MH / SY)));
}

// ---- Layered picture ------------------------------------------------------------------

namespace {
// The whole window's opacity under a picture, as a drag image shows.
constexpr float LayeredOpacity = 0.62f;
// Pixels at least this opaque stay in the window's shape.
constexpr uint8_t LayeredAlphaCut = 128;
}  // namespace

bool TSDLFormController::SetLayeredBitmap(TBitmap* Bitmap, int32_t) {
  if (!Bitmap || Bitmap->Width <= 0 || Bitmap->Height <= 0) return false;
  const int32_t W = Bitmap->Width, H = Bitmap->Height;
  FLayeredPixels.assign(size_t(W) * size_t(H), 0);
  FLayeredSize = {W, H};
  TScanLines Rows(static_cast<size_t>(H));
  for (int32_t Y = 0; Y < H; ++Y) Rows[size_t(Y)] = reinterpret_cast<uint8_t*>(&FLayeredPixels[size_t(Y) * size_t(W)]);
  {
    auto View = TRef<TRefBitmap>::Adopt(new TRefBitmap(TSize{W, H}, PF_BGRA8, Rows, W * 4, nullptr, false));
    View->Assign(Bitmap);
  }
  if (NativeWindow()) ShowLayeredPicture();
  return true;
}

void TSDLFormController::ShowLayeredPicture() {
  auto* Win = static_cast<SDL_Window*>(NativeWindow());
  if (!Win || FLayeredPixels.empty()) return;
  const int32_t W = FLayeredSize.cx, H = FLayeredSize.cy;
  // Translucent where a compositing window manager runs; the shape cuts the
  // transparent pixels out everywhere.
  SDL_SetWindowOpacity(Win, LayeredOpacity);
  std::vector<uint8_t> Mask(FLayeredPixels.size());
  for (size_t I = 0; I < Mask.size(); ++I) Mask[I] = (FLayeredPixels[I] >> 24) >= LayeredAlphaCut;
  SetViewShape(View, W, H, &Mask);
  // A picture window (a drag picture under the pointer, a shadow) takes no
  // pointer input: a drag's release over it reaches the window below.
  SetViewInputless(View);
  // The picture goes to the window through the X server's own image
  // transfer (no GL: a layered window has no drawer). A texture framebuffer
  // would make a renderer and a GL context of its own on the window.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* S = SDL_GetWindowSurface(Win);
  if (!S) return;
  SDL_Surface* Src = SDL_CreateRGBSurfaceWithFormatFrom(FLayeredPixels.data(), W, H, 32, W * 4,
                                                        SDL_PIXELFORMAT_BGRA32);
  if (Src) {
    SDL_FillRect(S, nullptr, 0);
    SDL_SetSurfaceBlendMode(Src, SDL_BLENDMODE_NONE);
    SDL_Rect R{0, 0, W, H};
    SDL_BlitSurface(Src, nullptr, S, &R);
    SDL_FreeSurface(Src);
  }
  SDL_UpdateWindowSurface(Win);
}

bool TSDLFormController::SetBoundsRect(const TRect& R) {
  const TRect Cur = GetDefaultBoundsRect();
  const bool REmpty = !(R.Left < R.Right && R.Top < R.Bottom), CEmpty = !(Cur.Left < Cur.Right && Cur.Top < Cur.Bottom);
  if (R == Cur || (REmpty && CEmpty)) return false;
  auto* W = static_cast<SDL_Window*>(NativeWindow());
  if (W && FullScreenMode == 2) SDL_SetWindowFullscreen(W, 0);
  FBounds = R;
  if (W) {
    const double SX = GetScX(), SY = GetScY();
    SDL_SetWindowPosition(W, FormNearest(R.Left / SX), FormNearest(R.Top / SY));
    SDL_SetWindowSize(W, std::max(1, FormNearest((R.Right - R.Left) / SX)), std::max(1, FormNearest((R.Bottom - R.Top) / SY)));
    if (FullScreenMode == 1) SDL_SetWindowFullscreen(W, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  if (!GetFullScreen()) NormalBounds = R;
  TFormUpdate S, P;
  S.Kind = fneSizeChanged;
  S.Size = {R.Right - R.Left, R.Bottom - R.Top};
  P.Kind = fnePosChanged;
  P.Pos = {R.Left, R.Top};
  UpdateForm({S, P});
  return true;
}

bool TSDLFormController::SetCaption(const String& S) {
  FCaption = S;
  if (auto* W = static_cast<SDL_Window*>(NativeWindow())) SDL_SetWindowTitle(W, StrToSDLString(S).c_str());
  TFormUpdate U;
  U.Kind = fneCaptionChanged;
  U.Caption = S;
  UpdateForm({U});
  return true;
}

bool TSDLFormController::SetCursor(int32_t Cursor) {
  if (SDLVideoStarted()) {
    if (Cursor == -1) {
      SDL_ShowCursor(SDL_DISABLE);
    } else {
      SDL_ShowCursor(SDL_ENABLE);
      // Each mouse move sets the cursor: SDL would define it on every
      // window again and flush the X connection each time.
      if (SDL_Cursor* C = CursorOf(Cursor); C && SDL_GetCursor() != C) SDL_SetCursor(C);
    }
  }
  TFormUpdate U;
  U.Kind = fneCursorChanged;
  U.Cursor = Cursor;
  UpdateForm({U});
  return true;
}

namespace {
// Shown popups of the process. While one shows, SDL's automatic mouse
// capture is off: SDL grabs the pointer for the window with the keyboard
// focus when it reads a press and lets it go only when it reads the
// release, so a popup opened by a press (a menu from the bar) would lose
// the next click to its owner whenever the program reads the release
// late: the owner takes that press as one outside the popup and closes it.
// Turning the capture off releases the grab at once; the popup's own
// presses go to the window under the pointer, as X gives them. A popup
// that only shows a picture (the drag picture) takes no input and is not
// counted: a drag keeps the capture of the press that began it, so its
// release reaches the list wherever the pointer is.
int32_t PopupsShown = 0;
}  // namespace

void TSDLFormController::HoldCaptureOff(bool Hold) {
  if (Hold == FHoldsCaptureOff) return;
  FHoldsCaptureOff = Hold;
  PopupsShown += Hold ? 1 : -1;
  if (PopupsShown == (Hold ? 1 : 0)) SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, Hold ? "0" : "1");
}

bool TSDLFormController::SetVisible(bool V) {
  FVisible = V;
  // The form decides from here on, not the application's hiding.
  if (View) View->HiddenWithApp = false;
  if (V && !NativeWindow()) MakeNativeWindow();
  if (auto* W = static_cast<SDL_Window*>(NativeWindow())) {
    if (V) {
      if (FormStyle == fsPopup) {
        if (FLayeredPixels.empty()) HoldCaptureOff(true);
        ShowViewWithoutActivation(View);
      } else {
        SDL_ShowWindow(W);
        SDL_RaiseWindow(W);
      }
    } else {
      SDL_HideWindow(W);
    }
  }
  if (!V) HoldCaptureOff(false);
  TFormUpdate U;
  U.Kind = fneVisibleChanged;
  U.Visible = V;
  UpdateForm({U});
  return true;
}

bool TSDLFormController::SetTaskBarVisible(bool) {
  NotifyForm(fneTaskBarVisibleChanged);
  return false;
}

bool TSDLFormController::SetStayOnTop(bool V) {
  if (V == StayOnTop) return false;
  StayOnTop = V;
  TFormUpdate U;
  U.Kind = fneStayOntopChanged;
  U.StayOnTop = V;
  UpdateForm({U});
  return true;
}

bool TSDLFormController::SetFormState(TQzFormState S) {
  FormState = S;
  auto* W = static_cast<SDL_Window*>(NativeWindow());
  if (!W) return false;
  auto Report = [this, S] {
    const TRect B = GetDefaultBoundsRect();
    TFormUpdate St, Sz, P;
    St.Kind = fneStateChanged;
    St.State = S;
    Sz.Kind = fneSizeChanged;
    Sz.Size = {B.Right - B.Left, B.Bottom - B.Top};
    P.Kind = fnePosChanged;
    P.Pos = {B.Left, B.Top};
    UpdateForm({St, Sz, P});
  };
  const Uint32 Flags = SDL_GetWindowFlags(W);
  const bool WantMin = S & wsMinimized, WantMax = S & wsMaximized;
  bool Reported = false;
  if (bool(Flags & SDL_WINDOW_MINIMIZED) != WantMin) {
    if (WantMin) SDL_MinimizeWindow(W);
    else SDL_RestoreWindow(W);
    Report();
    Reported = true;
  }
  if (bool(Flags & SDL_WINDOW_MAXIMIZED) != WantMax && !WantMin) {
    if (WantMax) SDL_MaximizeWindow(W);
    else SDL_RestoreWindow(W);
    Report();
    Reported = true;
  }
  if (!Reported) Report();
  return true;
}

bool TSDLFormController::SetFormStyle(TQzFormStyle S) {
  const TSDLWindowStyle Old = StyleOf(FormStyle, false), New = StyleOf(S, false);
  FormStyle = S;
  if (auto* W = static_cast<SDL_Window*>(NativeWindow())) {
    if (Old.Borderless != New.Borderless || Old.Popup != New.Popup) {
      // SDL fixes these at creation: a new native window in the same place.
      const bool WasShown = SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN;
      MakeNativeWindow();
      if (WasShown) SetVisible(true);
    } else {
      SDL_SetWindowResizable(W, New.Resizable ? SDL_TRUE : SDL_FALSE);
    }
  }
  TFormUpdate U;
  U.Kind = fneStyleChanged;
  U.Style = S;
  UpdateForm({U});
  return true;
}

bool TSDLFormController::SetBorderIcons(TQzBorderIcons) {
  NotifyForm(fneBorderIconsChanged);
  return false;
}

bool TSDLFormController::GetFullScreen() {
  TScreen* Sc = Screen();
  if (!Sc) return false;
  const TRect R = GetDefaultBoundsRect();
  for (int32_t I = 0; I < Sc->GetMonitorsCount(); ++I) {
    const TRect M = Sc->GetMonitor(I)->GetBoundsRect();
    if (R.Left <= M.Left && R.Top <= M.Top && R.Right >= M.Right && R.Bottom >= M.Bottom)
      return FormStyle == fsClear || FullScreenRequested;
  }
  return false;
}

void TSDLFormController::SetFullScreen(bool V) {
  if (GetFullScreen() == V) return;
  FullScreenRequested = V;
  if (V) {
    NormalBounds = GetDefaultBoundsRect();
    TScreen* Sc = Screen();
    TScreenMonitor* M = Sc ? Sc->FindSuperiorMonitor(NormalBounds) : nullptr;
    if (!M) return;
    FullScreenMode = 1;
    SetBoundsRect(M->GetBoundsRect());
    FullScreenMode = 0;
    if (NormalBounds.Right - NormalBounds.Left < MinZoomW || NormalBounds.Bottom - NormalBounds.Top < MinZoomH) {
      NormalBounds = M->GetBoundsRect();
      InflateRect(NormalBounds, -MinZoomW / 2, -MinZoomH / 2);
    }
  } else {
    FullScreenMode = 2;
    SetBoundsRect(NormalBounds);
    FullScreenMode = 0;
  }
}

void TSDLFormController::Activate() {
  auto* W = static_cast<SDL_Window*>(NativeWindow());
  if (ModalChild) {
    if (W) SDL_RaiseWindow(W);
    ModalChild->Activate();
    return;
  }
  TFormUpdate U;
  U.Kind = fneActivate;
  UpdateForm({U});
  if (W) {
    SDL_RaiseWindow(W);
    if (FormStyle != fsPopup) FocusViewWithoutWindowManager(View);
  }
}

void TSDLFormController::Close() {
  switch (GetCloseAction()) {
    case caNone: break;
    case caHide: SetVisible(false); break;
    case caFree:
      SetVisible(false);
      // The post holds a reference on the controller until it is delivered;
      // the form goes then, never inside one of its own handlers.
      // A refused post releases its data itself.
      RegisterCloseCatcher();
      if (App) {
        _AddRef();
        App->Post(CloseEventID, this);
      }
      break;
    case caMinimize: SetFormState(wsMinimized); break;
  }
}

void TSDLFormController::DoClose() {
  TRef<TSDLFormController> Keep = TRef<TSDLFormController>::Share(this);
  if (Form) Form->Close();
  PassCloseToOwner();
}

void TSDLFormController::PassCloseToOwner() {
  if (!Wrapper || !Wrapper->RecursiveClose || !ModalOwner || !App) return;
  RegisterCloseCatcher();
  ModalOwner->_AddRef();
  App->Post(OwnerCloseEventID, ModalOwner);
}

void TSDLFormController::Capture() {
  Captured = true;
  if (SDLVideoStarted()) SDL_CaptureMouse(SDL_TRUE);
  NotifyForm(fneCaptureChanged);
}

void TSDLFormController::ReleaseCapture() {
  Captured = false;
  if (SDLVideoStarted()) SDL_CaptureMouse(SDL_FALSE);
  NotifyForm(fneCaptureChanged);
}

void TSDLFormController::Invalidate() { PerformRefresh(GetClientRect()); }
void TSDLFormController::InvalidateRect(const TRect& R) { PerformRefresh(R); }

void TSDLFormController::ShowModal(TFormController* Owner) {
  ModalOwner = dynamic_cast<TSDLFormController*>(Owner);
  if (ModalOwner && ModalOwner->OnMenuShowHide) ModalOwner->OnMenuShowHide(ModalOwner, true);
  if (ModalOwner && !NativeWindow()) MakeNativeWindow();
  // The window manager keeps the dialog above its owner.
  if (ModalOwner && NativeWindow() && ModalOwner->NativeWindow())
    SDL_SetWindowModalFor(static_cast<SDL_Window*>(NativeWindow()), static_cast<SDL_Window*>(ModalOwner->NativeWindow()));
  TFormController::ShowModal(Owner);
  if (ModalOwner && ModalOwner->OnMenuShowHide) ModalOwner->OnMenuShowHide(ModalOwner, false);
  PassCloseToOwner();
}

void TSDLFormController::ShowPopup(TFormController* Owner) {
  if (FormStyle != fsPopup) SetFormStyle(fsPopup);
  // A popup opens wholly inside the usable area of the monitor it is most
  // on (its size kept).
  TRect B = GetDefaultBoundsRect();
  if (Form && MoveRect2Monitor(GetMonitorIndexByRect(B, false), B, false)) Form->SetBoundsRect(B);
  TFormController::ShowPopup(Owner);
}

bool TSDLFormController::InputBlockedByModalChild(const SDL_Event& E) {
  if (!ModalChild) return false;
  switch (E.type) {
    case SDL_MOUSEBUTTONDOWN:
      // A click on a window under a modal one brings the modal one forward.
      ModalChild->Activate();
      ModalChild->FlashForm();
      return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return true;
    case SDL_TEXTEDITING_EXT:
      SDL_free(E.editExt.text);
      return true;
    default: return false;
  }
}

// ---- Window events --------------------------------------------------------------------

void TSDLFormController::HandleViewClose() { DoClose(); }

void TSDLFormController::DoNotify(TFormNotifyEvent E) {
  TFormUpdate U;
  U.Kind = E;
  if (E == fneActivate) {
    UpdateForm({U});
    // The controls hear where the pointer is now: a window that takes the
    // focus under a resting pointer (a dialog just opened) shows its hover,
    // and its first press lands on what is under the pointer.
    if (Form) {
      TScreen* Sc = Screen();
      const TPoint P = Sc ? Sc->GetPointerPos() : TPoint{};
      const TRect B = GetDefaultBoundsRect();
      Form->Mouse(SDLShiftState(CurrentMods(), HeldButtons), P.X - B.Left, P.Y - B.Top, 0, mMove);
    }
    return;
  }
  if (E != fneDeactivate) {
    const TRect B = GetDefaultBoundsRect();
    U.Pos = {B.Left, B.Top};
    U.Size = {B.Right - B.Left, B.Bottom - B.Top};
    U.State = FormState;
  }
  UpdateForm({U});
}

void TSDLFormController::HandleWindowEvent(const SDL_Event& E) {
  switch (E.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: DoNotify(fneSizeChanged); break;
    case SDL_WINDOWEVENT_MOVED: DoNotify(fnePosChanged); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      HeldMods = uint16_t(SDL_GetModState());
      HeldModsKnown = true;
      // Text input on again whatever has the focus: without a text client
      // its characters are the window's key presses (Space plays the
      // preview), and they stopped with the focus lost to a dialog.
      TextInput(true);
      DoNotify(fneActivate);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      TextInput(false);
      DoNotify(fneDeactivate);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (!FLayeredPixels.empty())
        ShowLayeredPicture();
      else
        PerformRefresh(GetClientRect());
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      FormState = TQzFormState(FormState | wsMinimized);
      DoNotify(fneStateChanged);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      FormState = wsMaximized;
      DoNotify(fneStateChanged);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      FormState = TQzFormState(FormState & wsMinimized ? FormState & ~wsMinimized : 0);
      DoNotify(fneStateChanged);
      // One window of the hidden application brought back by the user brings
      // the others back with it.
      if (View && View->HiddenWithApp) ShowAllApps();
      break;
    case SDL_WINDOWEVENT_LEAVE: DoMouse(E, -1, mMove); break;
    default: break;
  }
}

void TSDLFormController::HandleViewEvent(const SDL_Event& E) {
  TRef<TSDLFormController> Keep = TRef<TSDLFormController>::Share(this);
  // A window with a modal window over it takes no input.
  if (InputBlockedByModalChild(E)) return;
  switch (E.type) {
    case SDL_WINDOWEVENT: HandleWindowEvent(E); break;
    case SDL_MOUSEMOTION: {
      const uint32_t S = E.motion.state;
      const int32_t B = S & SDL_BUTTON_LMASK ? 1 : S & SDL_BUTTON_RMASK ? 4 : S ? 5 : 0;
      DoMouse(E, B, mMove);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool Down = E.type == SDL_MOUSEBUTTONDOWN;
      if (Down)
        HeldButtons |= SDL_BUTTON(E.button.button);
      else
        HeldButtons &= ~SDL_BUTTON(E.button.button);
      const int32_t B = E.button.button == SDL_BUTTON_LEFT ? 1 : E.button.button == SDL_BUTTON_RIGHT ? 4 : 5;
      TMouseAction A = Down ? mDown : mUp;
      if (Down && B == 1 && E.button.clicks == 2) A = mDblClick;
      DoMouse(E, B, A);
      break;
    }
    case SDL_MOUSEWHEEL: DoMouse(E, 5, mWheel); break;
    case SDL_KEYDOWN: DoKey(E, kDown); break;
    case SDL_KEYUP: DoKey(E, kUp); break;
    case SDL_TEXTINPUT: HandleText(SDLStringToStr(E.text.text), false); break;
    case SDL_TEXTEDITING: HandleText(SDLStringToStr(E.edit.text), true); break;
    case SDL_TEXTEDITING_EXT:
      HandleText(SDLStringToStr(E.editExt.text), true);
      SDL_free(E.editExt.text);
      break;
    default: break;
  }
}

// ---- Mouse and wheel ------------------------------------------------------------------

void TSDLFormController::DoMouse(const SDL_Event& E, int32_t Button, TMouseAction Action) {
  if (Button == -1) {
    SetCursor(0);
    return;
  }
  if (!Form) return;
  uint32_t Buttons = HeldButtons;
  int32_t UX = 0, UY = 0;
  switch (E.type) {
    case SDL_MOUSEMOTION:
      Buttons = E.motion.state;
      UX = E.motion.x;
      UY = E.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      UX = E.button.x;
      UY = E.button.y;
      break;
    case SDL_MOUSEWHEEL:
      UX = E.wheel.mouseX;
      UY = E.wheel.mouseY;
      break;
    default: break;
  }
  Captured = Buttons != 0;
  const TShiftState Shift = SDLShiftState(CurrentMods(), Buttons);
  // Client pixels: SDL's window units times the drawable scale.
  const int32_t X = int32_t(std::trunc(UX * GetScX())), Y = int32_t(std::trunc(UY * GetScY()));
  if (Action == mWheel) {
    float DY = E.wheel.preciseY, DX = -E.wheel.preciseX;
    if (E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
      DY = -DY;
      DX = -DX;
    }
    int32_t SX = 0, SY = 0;
    if (!WheelAccumulator.Add(DX, DY, false, SX, SY)) return;
    LastWheelParams = WheelStepsParams(SX, SY, Shift);
    Form->WheelEx(Shift, X, Y, LastWheelParams);
    return;
  }
  Form->Mouse(Shift, X, Y, Button, Action);
}

// ---- Keys and text --------------------------------------------------------------------

bool TSDLFormController::DoKey(const SDL_Event& E, TKeyAction Action) {
  HeldMods = E.key.keysym.mod;
  HeldModsKnown = true;
  const void* Prev = CurrentKeyEvent;
  CurrentKeyEvent = &E;
  EditView.KeyHandledInParent = false;
  FKeyTranslated = false;
  bool Handled = DoKeyEx(E, Action);
  if (Action == kDown) {
    // A key down a listener consumed types nothing: its text, which SDL
    // sends right after, is dropped. A key the text input client took for
    // translation is consumed for the text that follows, which is kept.
    FDropText = Handled && !FKeyTranslated && SDLKeyGivesText(E.key.keysym.sym, E.key.keysym.mod);
    if (!Handled) Handled = DoKeyEx(E, kPress);
  }
  CurrentKeyEvent = Prev;
  return Handled;
}

bool TSDLFormController::DoKeyEx(const SDL_Event& E, TKeyAction Action) {
  if (!Form) return false;
  const TShiftState Shift = SDLShiftState(E.key.keysym.mod, HeldButtons);
  const TShiftState Keys = GetKeyboardShift(Shift);
  const int32_t Scan = E.key.keysym.scancode;
  // Window conventions: Ctrl+Q closes the window unless the window takes it
  // (its menus' quit command), F11 toggles full screen.
  if (Keys == TShiftState{ssCtrl} && Scan == SDL_SCANCODE_Q) {
    if (Action == kDown || Action == kUp) {
      uint16_t QuitKey = SDLKeyCode(Scan);
      TRef<TQzForm> Hold = TRef<TQzForm>::Share(Form);
      Form->KeyPress(Shift, QuitKey, Action);
      if (Action == kDown && QuitKey != 0 && Form) Close();
    }
    return true;
  }
  if (Keys.IsEmpty() && Scan == SDL_SCANCODE_F11) {
    if (Action == kDown) Form->SetFullScreen(!Form->GetFullScreen());
    return true;
  }
  uint16_t Key = SDLKeyCode(Scan);
  if (Action == kDown || Action == kUp) {
    Form->KeyPress(Shift, Key, Action);
    return Key == 0;
  }
  // A press: typed characters come as text (SDL_TEXTINPUT); only Tab, Enter
  // and Escape get one here, never with Ctrl or Super.
  if (E.type != SDL_KEYDOWN || Shift.Has(ssCtrl) || Shift.Has(ssCmd)) return false;
  const uint16_t C = SDLControlCharOf(Scan);
  if (!C) return false;
  Key = C;
  Form->KeyPress(Shift, Key, kPress);
  return Key == 0;
}

void TSDLFormController::HandleText(const String& Text, bool Marked) {
  if (!Form) return;
  if (!Marked && std::exchange(FDropText, false)) return;
  if (InputClient) {
    if (Marked)
      EditView.SetMarkedText(Text);
    else
      EditView.InsertText(Text);
    return;
  }
  if (Marked) return;
  // No text client: every character is a press of its own.
  const TShiftState Shift = SDLShiftState(CurrentMods(), HeldButtons);
  if (Shift.Has(ssCtrl) || Shift.Has(ssCmd)) return;
  for (char16_t Ch : Text) {
    uint16_t Key = Ch;
    Form->KeyPress(Shift, Key, kPress);
  }
}

void TSDLFormController::TextInput(bool On) {
  FTextInputOn = On;
  if (!SDLVideoStarted()) return;
  if (On) {
    SDL_StartTextInput();
    SetInputParams(FInputParams);
  } else {
    SDL_StopTextInput();
  }
}

void TSDLFormController::SetInputClient(TTextInputClient* Client) {
  TFormController::SetInputClient(Client);
  EditView.Client = Client;
  EditView.UnmarkText();
  if (Client) {
    EditView.SetSelectionBeginEnd(Client->Selection.Start, Client->Selection.Caret);
    TextInput(true);
  } else {
    TextInput(false);
  }
}

void TSDLFormController::SetInputParams(const TInputParams& P) {
  FInputParams = P;
  if (!FTextInputOn || !SDLVideoStarted()) return;
  // The input method's window opens at the caret.
  SDL_Rect R;
  R.x = FormNearest(P.Pos.X / GetScX());
  R.y = FormNearest(P.Pos.Y / GetScY());
  R.w = 1;
  R.h = std::max(1, FormNearest((P.CaretHeight > 0 ? P.CaretHeight : 16) / GetScY()));
  SDL_SetTextInputRect(&R);
}

void TSDLFormController::OnChangeInputClientSelection(TTextInputClient* Client) {
  if (Client) EditView.SetSelectionBeginEnd(Client->Selection.Start, Client->Selection.Caret);
}

void TSDLFormController::OnInputClientEvent(TTextInputClient* Client, TTextInputClientEventID Id, TRefObject* Data) {
  if (Id == ice_TranslateKeyboard && InputClient && CurrentKeyEvent) {
    // Answered at once: a printable key without Ctrl or Super arrives as text
    // (SDL_TEXTINPUT) right after, so the key itself is taken here and
    // nothing types twice.
    const auto& E = *static_cast<const SDL_Event*>(CurrentKeyEvent);
    if (E.type == SDL_KEYDOWN && SDLKeyGivesText(E.key.keysym.sym, E.key.keysym.mod)) {
      InputClientHandleKey(Client);
      FKeyTranslated = true;
    }
  }
  TFormController::OnInputClientEvent(Client, Id, Data);
}
