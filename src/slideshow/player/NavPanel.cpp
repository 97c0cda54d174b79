/*
 * Joins a navigation bar, which renders into its own bitmaps, to the screen and to the player's
 * actions. InitNavBar builds the bar from an INI file and connects its events; the draw events
 * then place a copy of the bar's bitmap and remember its rectangle. DoMouse uses these rectangles
 * to turn screen points into bitmap pixels, and a click the bar reports during that call leaves
 * its result in Action, which DoMouse hands back. SetScreenRect must come before InitNavBar, which
 * sizes the bar from AreaRect.
 */
#include "slideshow/player/NavPanel.h"

#include <cmath>
#include <utility>

#include "base/SysString.h"
#include "files/Stream.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "platform/forms/Screen.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/KivTextTypes.h"

namespace {

// Right and Bottom are outside, so an empty rectangle holds no point.
bool InRect(const TRect& R, int32_t X, int32_t Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// A new image over a copy of Bitmap (the bar keeps its own).
TImage* ImageOfBarBitmap(TSysBitmap* Bitmap) {
  TSysBitmap* Copy = AllocSysBitmap(Bitmap->Width, Bitmap->Height, Bitmap->PixelFormat);
  Copy->Assign(Bitmap);
  return AllocImageWrapper(Copy, true, u"");
}

}  // namespace

String NavBarFolder(const String& IniName) {
  // The first character decides the separator: "/nav/bar.ini" gives "/nav/", while a relative
  // "nav/bar.ini" is searched for a backslash and gives an empty folder.
  const char16_t Sep = !IniName.empty() && IniName[0] == u'/' ? u'/' : u'\\';
  const size_t P = IniName.rfind(Sep);
  return P == String::npos ? String() : IniName.substr(0, P + 1);
}

void TNavPanel::Dispose() {
  FreeImage(PanelImage);
  FreeImage(ExitImage);
  TRefObject::Free(std::exchange(NavBar, nullptr));
  TRefObject::Dispose();
}

void TNavPanel::SetScreenRect(float AViewScale, const TFloatPoint& APosition, const TFloatPoint& AAnchor,
                              const TRect& AArea) {
  ViewScale = AViewScale;
  Position = APosition;
  Anchor = AAnchor;
  AreaRect = AArea;
  HasArea = true;
}

void TNavPanel::InitNavBar(const String& IniName, double ShowTime, double Volume, bool UseVideoScale, bool VideoExit) {
  // The old bar goes first, so every early return below leaves the panel without a bar rather than
  // with an outdated one.
  TRefObject::Free(std::exchange(NavBar, nullptr));
  TotalTime = ShowTime;
  if (!FileAccessor) return;
  TRef<TStream> S = TRef<TStream>::Adopt(FileAccessor->GetStream(IniName));
  if (!S) return;
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(S.Get())) return;
  VideoStyle = Ini->ReadBool(u"Common", u"VideoStyle", false);
  if (!AllocNavBar) return;
  NavBar = AllocNavBar(VideoStyle ? u"video" : u"");
  if (!NavBar) return;

  // Handlers and look are set before Init, so pictures requested or drawing reported during it
  // already reach this panel.
  NavBar->OnDraw = [this](TCustomNavBar* B, const TRect& R) { OnNavBarDraw(B, R); };
  if (VideoExit && VideoStyle) {
    NavBar->OnExitDraw = [this](TCustomNavBar* B, const TRect& R) { OnExitDraw(B, R); };
    NavBar->IsExitArea = [this] { return IsExitArea(); };
  }
  NavBar->OnBmpRequest = [this](TCustomNavBar* B, const String& N, TSysBitmap*& Bmp) { OnBmpRequest(B, N, Bmp); };
  NavBar->OnObjectClick = [this](TCustomNavBar* B, int32_t I) { ObjectClick(B, I); };
  NavBar->OnGetTotalTime = [this](TCustomNavBar*) { return TotalTime; };
  // The bar gets copies of these four handlers; one assigned to the panel after this call does not
  // reach the bar.
  NavBar->OnIsPlaying = OnIsPlaying;
  NavBar->OnPosChange = OnPosChange;
  NavBar->OnVolumeChange = OnSetVolume;
  NavBar->OnPauseChange = OnPauseChange;
  NavBar->ShowBackground = ShowBackground;
  NavBar->Hue = Hue;

  NavBar->Init(Ini.Get(), NavBarFolder(IniName));
  NavBar->SetBufferWidth(RectWidth(AreaRect));
  if (UseVideoScale) {
    // ViewScale is a percentage: 10 in an area 800 high gives a buffer height of 80.
    NavBar->SetBufferHeight(int32_t(std::lround(double(RectHeight(AreaRect)) * ViewScale * 0.01)));
  } else {
    TScreen* Scr = Screen();
    const TSize PPI = Scr ? Scr->GetPPI() : DEFAULTPPI;
    // A screen with twice the default dots per inch gives a scale of 2.
    NavBar->SetVertScale(double(PPI.cy) / double(DEFAULTPPI.cy));
  }
  // Names the bar does not know are skipped. With Objects home, exit, help and Buttons help,
  // print, home the order becomes 2, 0.
  std::vector<int32_t> Found;
  for (const String& Name : Buttons) {
    const int32_t I = NavBar->IndexOfObject(Name);
    if (I >= 0) Found.push_back(I);
  }
  NavBar->SetOrder(Found, int32_t(Found.size()));
  NavBar->SetTime(0);
  NavBar->SetVolume(Volume);
}

void TNavPanel::OnTimer(double Time) {
  if (NavBar) NavBar->SetTime(Time);
}

bool TNavPanel::GetMouseInPanel(int32_t X, int32_t Y) const {
  return InRect(PanelRect, X, Y) || (VideoStyle && InRect(ExitRect, X, Y));
}

bool TNavPanel::VideoExitArea(int32_t, int32_t Y) {
  // The whole upper half of the area counts, not just ExitRect: in an area from 0 to 600 that is Y
  // below 300. OnExitDraw is set only for a video-style bar with VideoExit.
  InExitArea = NavBar && NavBar->OnExitDraw && Y < (AreaRect.Top + AreaRect.Bottom) / 2;
  return InExitArea;
}

void TNavPanel::DoMouse(int32_t Button, TShiftState Shift, int32_t X, int32_t Y, TMouseAction Event,
                        TKivActionInfo& AAction) {
  // Cleared before the bar sees the event, since ObjectClick may fill it during NavBar->DoMouse;
  // otherwise an earlier click would be reported again.
  Action = DEFACTION;
  const bool InPanel = GetMouseInPanel(X, Y);
  // Events outside still pass when the mouse was inside before, so the bar sees it leave, and when
  // a press that began here is dragged or released elsewhere. On both early returns AAction stays
  // untouched.
  if (!InPanel && !UnderMouse && !(Event != mDown && Pressed)) return;
  if (Event != mMove && Button != 1) return;

  if (NavBar) {
    TSysBitmap* Target = nullptr;
    TRect R;
    if (VideoExitArea(X, Y) && NavBar->ExitBitmap) {
      Target = NavBar->ExitBitmap;
      R = ExitRect;
    } else if (NavBar->Bitmap) {
      Target = NavBar->Bitmap;
      R = PanelRect;
    }
    if (Target && RectWidth(R) > 0 && RectHeight(R) > 0) {
      // The bitmap may be shown at another size: 400 pixels wide, drawn 200 wide from Left 100, X
      // 150 maps to 100.
      const int32_t BX = int32_t(std::lround(double(Target->Width) * (X - R.Left) / RectWidth(R)));
      const int32_t BY = int32_t(std::lround(double(Target->Height) * (Y - R.Top) / RectHeight(R)));
      NavBar->DoMouse(Event == mMove ? 1 : Button, Shift, BX, BY, Event);
    }
  }
  if (Event == mDown) Pressed = true;
  if (Event == mUp) Pressed = false;
  UnderMouse = GetMouseInPanel(X, Y);
  // Over the panel without a click the kind still differs from tpa_None, so the caller can tell
  // that the panel took the event.
  if (UnderMouse && Action.Kind == tpa_None) Action = ActionInfo(tpa_Zaglushka, 0, u"");
  AAction = Action;
}

void TNavPanel::MouseDown1(TRefObject*, int32_t Button, TShiftState Shift, int32_t X, int32_t Y,
                           TKivActionInfo& AAction) {
  DoMouse(Button, Shift, X, Y, mDown, AAction);
}

void TNavPanel::MouseUp1(TRefObject*, int32_t Button, TShiftState Shift, int32_t X, int32_t Y,
                         TKivActionInfo& AAction) {
  DoMouse(Button, Shift, X, Y, mUp, AAction);
}

void TNavPanel::MouseMove1(TRefObject*, TShiftState Shift, int32_t X, int32_t Y, TKivActionInfo& AAction) {
  DoMouse(1, Shift, X, Y, mMove, AAction);
}

void TNavPanel::OnNavBarDraw(TCustomNavBar* Sender, const TRect&) {
  if (!OnDrawPanel || !HasArea || !Sender || !Sender->Bitmap) return;
  TSysBitmap* B = Sender->Bitmap;
  if (B->Width <= 0 || B->Height <= 0) return;
  if (VideoStyle) {
    // The bar's own size at the left bottom (in the placement's -100..100
    // units).
    PanelRect = PositionToScreenRect({-100, 100}, {-100, 100}, AreaRect, B->Width, B->Height);
  } else {
    // The height comes from the area and the width keeps the bitmap's proportions: area height 600
    // at ViewScale 10 gives 60, and an 800 x 100 bitmap then becomes 480 wide.
    const int32_t H = int32_t(std::lround(double(RectHeight(AreaRect)) * ViewScale / 100));
    const int32_t W = int32_t(std::lround(double(H) * B->Width / B->Height));
    PanelRect = PositionToScreenRect(Position, Anchor, AreaRect, W, H);
  }
  // The panel keeps the new image until the next draw or Dispose, so the previous one must go
  // first.
  FreeImage(PanelImage);
  PanelImage = ImageOfBarBitmap(B);
  OnDrawPanel(PanelImage, PanelRect, PanelImageIndex);
}

void TNavPanel::OnExitDraw(TCustomNavBar* Sender, const TRect& Rect) {
  if (!OnDrawExit || !HasArea || !Sender || !Sender->ExitBitmap) return;
  // Only the size of Rect is used, set into the top right corner: 120 x 40 in an area 800 wide
  // from 0 spans 680 to 800.
  ExitRect = {AreaRect.Right - RectWidth(Rect), AreaRect.Top, AreaRect.Right, AreaRect.Top + RectHeight(Rect)};
  FreeImage(ExitImage);
  ExitImage = ImageOfBarBitmap(Sender->ExitBitmap);
  OnDrawExit(ExitImage, ExitRect, ExitImageIndex);
}

void TNavPanel::OnBmpRequest(TCustomNavBar*, const String& Name, TSysBitmap*& Bitmap) {
  if (!FileAccessor) return;
  // The accessor answers a placeholder for a missing picture: only a file
  // that exists counts.
  TRef<TStream> S = TRef<TStream>::Adopt(FileAccessor->GetStream(Name));
  if (!S) return;
  // The stream served only as an existence test and is let go before the picture is loaded by
  // name.
  S.Reset();
  TImage* I = FileAccessor->GetImage(Name);
  if (!I) return;
  if (TBitmap* B = I->GetOriginalBitmap()) {
    // The bar gets a bitmap of its own because the image it came from is freed below.
    TSysBitmap* Copy = AllocSysBitmap(B->Width, B->Height, PF_BGRA8);
    Copy->Assign(B);
    Bitmap = Copy;
  }
  FreeImage(I);
}

void TNavPanel::ObjectClick(TCustomNavBar* Sender, int32_t Index) {
  // In video style -1 and -2 stand for pause and exit; they must be handled before the range
  // check, which drops negative indices.
  if (VideoStyle && Index == -1) {
    Action = ActionInfo(tpa_Pause, DEFACTION.IntArg, DEFACTION.TextArg);
    return;
  }
  if (VideoStyle && Index == -2) {
    Action = ActionInfo(tpa_Exit, DEFACTION.IntArg, DEFACTION.TextArg);
    return;
  }
  if (!Sender || Index < 0 || Index >= int32_t(Sender->Order.size())) return;
  // Index is a place in the display order, not in Objects: with Order 2, 0 an Index of 0 means
  // Objects[2].
  const int32_t Button = Sender->Order[size_t(Index)];
  if (Button < 0 || Button >= int32_t(Sender->Objects.size())) return;
  const String Name = WideLowerCase(Sender->Objects[size_t(Button)]);
  static const std::pair<const char16_t*, TKivAction> Kinds[] = {
      {u"home", tpa_GoToSlide}, {u"forward", tpa_Next}, {u"backward", tpa_Prev}, {u"print", tpa_Print},
      {u"pause", tpa_Pause},    {u"help", tpa_Help},    {u"exit", tpa_Exit}};
  // A name not in the table leaves Action as DoMouse cleared it, so the click counts as a mere
  // touch of the panel.
  for (const auto& [Text, Kind] : Kinds)
    if (Name == Text) Action = ActionInfo(Kind, DEFACTION.IntArg, DEFACTION.TextArg);
}
