#pragma once
// The preview's overlay slide: the overlay of the show engine (logo, layers,
// dialogs, hider) with the navigation panel and its fading. The panel's
// images lie above the hider; with "opt_hidenavbar" the panel fades out when
// the mouse has rested "opt_nav_hideinterval" seconds and fades in at the
// next move of more than 5 pixels (a fade reversed half-way goes on from the
// opacity reached). Fades run on the playback tick. Drawing side only.

#include <cstdint>
#include <vector>

#include "slideshow/engine/ThirdSlide.h"
#include "slideshow/player/NavBar.h"

class TMouseMoveDetector;
class TNavPanel;

class TNavThirdSlide : public TThirdSlide {
public:
  TNavThirdSlide();

  TNavPanel* NavPanel = nullptr;                // owned; nil without controls
  TMouseMoveDetector* MouseDetector = nullptr;  // owned
  TCustomNavBar::TOnIsPlaying OnIsPlaying;
  TCustomNavBar::TOnValueChange OnNavBarPosChange;
  TCustomNavBar::TOnValueChange OnSetVolume;
  TCustomNavBar::TOnPauseChange OnNavBarPauseChange;
  bool HideNavBar = false;
  int32_t NavFadeOut = 1000;  // ms
  int32_t NavFadeIn = 500;    // ms
  float NavOpacity = 100;     // percent
  bool NavHidden = false;     // fading out or hidden
  uint32_t NavFadeStart = 0;
  uint32_t NavFadeEnd = 0;

  TNavPanelStatus GetNavPanelStatus() override;
  void SetSize(const TSize& Size, bool AFullScreen, bool Framed) override;
  bool HasNavPanel() const override { return NavPanel != nullptr; }

  // Makes the panel over the bar described by IniName and places it.
  void AddNavPanel(const String& IniName, const std::vector<String>& Buttons, bool UseVideoScale, int32_t Hue,
                   bool ShowBackground, bool VideoExit, float ViewScale, const TFloatPoint& Position,
                   const TFloatPoint& Anchor, double AShowTime, double AVolume);

protected:
  void Dispose() override;
  void ControlsTimer(double Time) override;
  void ControlsMouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action,
                     TKivActionInfo& LocalAction, bool& Handled) override;

public:
  // The panel's placement options of [Main].
  void ReadPlacement(float& ViewScale, bool& UseVideoScale, TFloatPoint& Position, TFloatPoint& Anchor,
                     String& IniName) const;

private:
  void SetNavImageOpacity(int32_t Index, float Opacity);
};

// The alignment of a panel position text ("opt_cp"), letter case ignored;
// anything unknown is the centre.
TTextCommentAlign NavPosToAlign(const String& Text);

// The preview's overlay of a show: the engine's overlay (LoadFromIni) and,
// unless NoControls or ControlsOff, and when [Main] "opt_fcp" is set and
// "opt_hidecursor" is not 1, the navigation panel. Returns a new overlay.
TNavThirdSlide* LoadThirdSlide(TFileAccessor* FileAccessor, TIniFile* Ini, const TSize& ScreenSize,
                               const TCustomNavBar::TOnIsPlaying& OnIsPlaying, bool NoControls,
                               const TCustomNavBar::TOnValueChange& OnNavBarPosChange,
                               const TCustomNavBar::TOnValueChange& OnSetVolume,
                               const TCustomNavBar::TOnPauseChange& OnNavBarPauseChange, bool ControlsOff,
                               TRootItem* RootItem, TColorProfile* ColorProfile, double ShowTime, double Volume);
