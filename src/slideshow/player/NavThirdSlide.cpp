/*
 * Joins the show's overlay with a navigation panel and decides how visible that panel is.
 * LoadThirdSlide loads the overlay, reads the placement, button and fade options and ends in
 * AddNavPanel, which wires the panel's callbacks back to the slide. A new screen size goes through
 * SetSize, which reads the placement again and remakes the bar. Mouse events pass first through
 * the move detector and then to the panel; the timer compares the detector's hidden state with
 * NavHidden and turns the difference into an opacity fade of the panel and exit images.
 */
#include "slideshow/player/NavThirdSlide.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/BasicTypes.h"
#include "base/SysString.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "media/playback/PlaybackClock.h"
#include "slideshow/player/MouseMoveDetector.h"
#include "slideshow/player/NavPanel.h"

// The index in Names is cast straight to the alignment, so the order of the names must stay that
// of TTextCommentAlign. "Right-Top" is lowered, matches index 2 and gives TTextCommentAlign(2).
TTextCommentAlign NavPosToAlign(const String& Text) {
  static const char16_t* const Names[] = {u"left-top", u"top",         u"right-top", u"right", u"right-bottom",
                                          u"bottom",   u"left-bottom", u"left",      u"center"};
  const String L = WideLowerCase(Text);
  for (int32_t I = 0; I < 9; ++I)
    if (L == Names[I]) return TTextCommentAlign(I);
  return tca_Center;
}

TNavThirdSlide::TNavThirdSlide() {
  MouseDetector = new TMouseMoveDetector;
  GetTick = &PlaybackTick;
}

void TNavThirdSlide::Dispose() {
  // The panel's draw callbacks capture this slide, so the panel goes before the base is torn down.
  TRefObject::Free(std::exchange(NavPanel, nullptr));
  TRefObject::Free(std::exchange(MouseDetector, nullptr));
  TThirdSlide::Dispose();
}

TNavPanelStatus TNavThirdSlide::GetNavPanelStatus() {
  if (!NavPanel) return nps_Hiden;
  // The mouse over the panel outweighs a detector that already reports hidden.
  if (NavPanel->UnderMouse) return nps_UnderMouse;
  return MouseDetector->IsHidden() ? nps_Hiden : nps_Visible;
}

// Reads through the slide's Ini with no null test, so Ini must be set before the call.
void TNavThirdSlide::ReadPlacement(float& ViewScale, bool& UseVideoScale, TFloatPoint& Position, TFloatPoint& Anchor,
                                   String& IniName) const {
  ViewScale = float(Ini->ReadFloat(u"Main", u"opt_nav_viewscale", 10));
  UseVideoScale = Ini->ReadBool(u"Main", u"opt_nav_usevideoscale", false);
  AlignOffsetToPosition(NavPosToAlign(Ini->ReadString(u"Main", u"opt_cp", u"Center")),
                        float(Ini->ReadFloat(u"Main", u"opt_nav_offset", 0)), Position, Anchor);
  IniName = Ini->ReadString(u"Main", u"opt_nav_inifile", u"");
}

void TNavThirdSlide::AddNavPanel(const String& IniName, const std::vector<String>& Buttons, bool UseVideoScale,
                                 int32_t Hue, bool ShowBackground, bool VideoExit, float ViewScale,
                                 const TFloatPoint& Position, const TFloatPoint& Anchor, double AShowTime,
                                 double AVolume) {
  TRefObject::Free(std::exchange(NavPanel, nullptr));
  NavPanel = new TNavPanel;
  NavPanel->Buttons = Buttons;
  NavPanel->Hue = Hue;
  NavPanel->ShowBackground = ShowBackground;
  // The area is the whole screen for a panel at the window bottom, else the design rectangle;
  // NavAtWindowBottom and ScreenSize must therefore be current by now.
  NavPanel->SetScreenRect(ViewScale, Position, Anchor,
                          NavAtWindowBottom ? TRect{0, 0, ScreenSize.cx, ScreenSize.cy} : DesignRect);
  NavPanel->OnIsPlaying = OnIsPlaying;
  NavPanel->OnPosChange = OnNavBarPosChange;
  NavPanel->OnSetVolume = OnSetVolume;
  NavPanel->OnPauseChange = OnNavBarPauseChange;
  NavPanel->OnDrawPanel = [this](TImage* I, const TRect& R, int32_t& Index) { DrawNavPanel(I, R, Index); };
  NavPanel->OnDrawExit = [this](TImage* I, const TRect& R, int32_t& Index) { DrawExitBtn(I, R, Index); };
  NavPanel->FileAccessor = FileAccessor;
  // Comes last because the bar is made from the buttons, area and file accessor set above.
  NavPanel->InitNavBar(IniName, AShowTime, AVolume, UseVideoScale, VideoExit);
}

void TNavThirdSlide::SetSize(const TSize& Size, bool AFullScreen, bool Framed) {
  if (!NavPanel) return;
  // Keeps the first unframed size; once it is not 0 x 0, later sizes leave it alone.
  if (!Framed && FirstSize.cx == 0 && FirstSize.cy == 0) FirstSize = Size;
  ScreenSize = Size;
  FullScreen = AFullScreen;
  // The overlay entries of the old bar go before InitNavBar makes the new one.
  DelImage(NavImageIndex);
  DelImage(ExitImageIndex);
  float ViewScale;
  bool UseVideoScale;
  TFloatPoint Position, Anchor;
  String IniName;
  ReadPlacement(ViewScale, UseVideoScale, Position, Anchor, IniName);
  // Only a panel at the window bottom follows the new size; otherwise the area given in
  // AddNavPanel stays.
  if (NavAtWindowBottom) NavPanel->SetScreenRect(ViewScale, Position, Anchor, {0, 0, Size.cx, Size.cy});
  NavPanel->InitNavBar(IniName, ShowTime, Volume, UseVideoScale,
                       Framed && Ini->ReadBool(u"Main", u"opt_nav_videoexit", true));
}

void TNavThirdSlide::SetNavImageOpacity(int32_t Index, float Opacity) {
  // An index of -1 means the image has no overlay entry yet, and an entry may have lost its
  // picture; both are skipped.
  if (Index < 0 || size_t(Index) >= Images.size() || !Images[size_t(Index)].Image) return;
  float& O = Images[size_t(Index)].Params.Opacity;
  // Differences up to 0.001 are ignored, so a finished fade does not raise Changed at each tick.
  if (std::fabs(O - Opacity) > 0.001f) {
    O = Opacity;
    Changed = true;
  }
}

void TNavThirdSlide::ControlsTimer(double Time) {
  if (!NavPanel) return;
  NavPanel->OnTimer(Time);
  if (!HideNavBar) return;
  const uint32_t T = Now();
  const float P = FadeProgress(T, NavFadeStart, NavFadeEnd);
  // Resets the detector at each tick while the mouse is over the panel, so that the rest interval
  // does not run out there.
  if (NavPanel->UnderMouse) MouseDetector->Reset(false);
  // Detector and NavHidden agree: the current fade goes on, or its end value is held.
  if (MouseDetector->IsHidden() == NavHidden) {
    NavOpacity = NavHidden ? 100 - P : P;
    SetNavImageOpacity(NavImageIndex, NavOpacity);
    SetNavImageOpacity(ExitImageIndex, NavOpacity);
  } else {
    NavHidden = !NavHidden;
    const int32_t D = NavHidden ? NavFadeOut : NavFadeIn;
    // Places the new fade so that it starts at the opacity reached. A fade-out of 1000 ms that is
    // 30 percent done stands at opacity 70; with a fade-in of 500 ms the end becomes T + 150 and
    // the start T - 350, which is 70 percent of the way. After a finished fade P is 100, so the
    // new one starts at T and runs its full length.
    NavFadeEnd = T + uint32_t(std::lround(double(D) * P / 100));
    NavFadeStart = NavFadeEnd - uint32_t(D);
  }
}

void TNavThirdSlide::ControlsMouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action,
                                   TKivActionInfo& LocalAction, bool& Handled) {
  // Runs before the panel test, so the detector follows the mouse even without a panel.
  MouseDetector->MoveDetect(X, Y);
  if (!NavPanel) return;
  switch (Action) {
    case mMove: NavPanel->MouseMove1(this, Shift, X, Y, LocalAction); break;
    case mDown: NavPanel->MouseDown1(this, Button, Shift, X, Y, LocalAction); break;
    case mUp: NavPanel->MouseUp1(this, Button, Shift, X, Y, LocalAction); break;
  }
  // Read after the panel has had the event; without a panel Handled keeps the caller's value.
  Handled = NavPanel->UnderMouse;
}

TNavThirdSlide* LoadThirdSlide(TFileAccessor* FileAccessor, TIniFile* Ini, const TSize& ScreenSize,
                               const TCustomNavBar::TOnIsPlaying& OnIsPlaying, bool NoControls,
                               const TCustomNavBar::TOnValueChange& OnNavBarPosChange,
                               const TCustomNavBar::TOnValueChange& OnSetVolume,
                               const TCustomNavBar::TOnPauseChange& OnNavBarPauseChange, bool ControlsOff,
                               TRootItem* RootItem, TColorProfile* ColorProfile, double ShowTime, double Volume) {
  auto* S = new TNavThirdSlide;
  // The callbacks are stored before the panel exists because AddNavPanel copies them into it.
  S->OnIsPlaying = OnIsPlaying;
  S->OnNavBarPosChange = OnNavBarPosChange;
  S->OnSetVolume = OnSetVolume;
  S->OnNavBarPauseChange = OnNavBarPauseChange;
  S->LoadFromIni(FileAccessor, Ini, ScreenSize, RootItem, ColorProfile, ShowTime, Volume);
  // On this return NavPanel stays null, and the timer, mouse and size handlers then leave the bar
  // alone.
  if (ControlsOff || NoControls || Ini->ReadInteger(u"Main", u"opt_hidecursor", 2) == 1 ||
      !Ini->ReadBool(u"Main", u"opt_fcp", false))
    return S;

  float ViewScale;
  bool UseVideoScale;
  TFloatPoint Position, Anchor;
  String IniName;
  S->ReadPlacement(ViewScale, UseVideoScale, Position, Anchor, IniName);
  std::vector<String> Buttons;
  const int32_t Count = Ini->ReadInteger(u"Main", u"opt_newnavbuttons_count", 0);
  // The option names count from 1. A missing one adds an empty name, so the later buttons keep
  // their places in the list.
  for (int32_t I = 1; I <= Count; ++I)
    Buttons.push_back(Ini->ReadString(u"Main", u"opt_newnavbutton" + IntToStr(I), u""));
  // Both flags start equal: a bar that hides itself begins hidden, matching the opacity of 0 set
  // below.
  S->HideNavBar = S->NavHidden = Ini->ReadBool(u"Main", u"opt_hidenavbar", false);
  // Seconds become milliseconds, 3 giving 3000; a negative option counts as 0 before the
  // conversion to unsigned.
  S->MouseDetector->HideInterval = uint32_t(std::max(0, Ini->ReadInteger(u"Main", u"opt_nav_hideinterval", 0))) * 1000;
  S->MouseDetector->Reset(true);
  S->NavFadeOut = Ini->ReadInteger(u"Main", u"opt_nav_hidefadeout", 1000);
  S->NavFadeIn = Ini->ReadInteger(u"Main", u"opt_nav_fadein", 500);
  S->NavAtWindowBottom = Ini->ReadBool(u"Main", u"opt_nav_wndbottom", true);
  S->NavOpacity = S->HideNavBar ? 0 : 100;
  // The exit area needs its own option and a show that is full screen or has no border.
  const bool VideoExit = Ini->ReadBool(u"Main", u"opt_nav_videoexit", true) &&
                         (Ini->ReadBool(u"Main", u"opt_scr_full", true) || Ini->ReadBool(u"Main", u"opt_withoutborder", false));
  S->AddNavPanel(IniName, Buttons, UseVideoScale, Ini->ReadInteger(u"Main", u"opt_nav_hue", 0),
                 Ini->ReadBool(u"Main", u"opt_nav_showbg", false), VideoExit, ViewScale, Position, Anchor, ShowTime,
                 Volume);
  return S;
}
