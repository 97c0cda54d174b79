#pragma once
// The preview control of the converter window: a 3D panel that owns a
// preview engine and a play animator. The window opens a show in it (a file
// accessor and the show's INI, both copied), moves the position, pauses and
// resumes, and gets the position reports. Each frame tick of the animator
// becomes an immediate repaint of the panel, and each paint of the panel
// hands the engine its frame; the engine's draw rectangle follows the
// panel's place in the window; while the panel is hidden the show (and its
// sound) keeps running without drawing. A repaint that touches the panel
// always covers the whole panel.
//
// Mouse events over the panel reach the engine (the overlay first, then the
// slides); the actions the engine does not handle itself reach OnKivEvent
// (event 12). Main thread only.

#include <cstdint>
#include <functional>

#include "graphics/core/ColorTypes.h"
#include "slideshow/viewer/Frame3DPanel.h"
#include "slideshow/viewer/PlayAnimator.h"

class TControlStyles;
class TCustomKivEngine;
class TExtraDrawCallback;
class TFileAccessor;
class TIniFile;
class TKivEngine;
class TKivEventData;

class TFrameShowViewer : public TFrame3DPanel {
public:
  using TNotify = std::function<void(TFrameShowViewer* Sender)>;
  using TChangePosEvent =
      std::function<void(TFrameShowViewer* Sender, int32_t Position, int32_t Length, bool Ended)>;
  using TSourceUpdateEvent = std::function<void(TFrameShowViewer* Sender, TIniFile* Ini)>;
  using TKivEvent = std::function<void(TFrameShowViewer* Sender, TKivEventData* Data)>;

  // TimeFunc: the animator's clock (empty: the millisecond tick).
  explicit TFrameShowViewer(TFrameControl* AParent, TPlayAnimator::TTimeFunc TimeFunc = {});

  TNotify OnInit;
  TChangePosEvent OnChangePos;
  TSourceUpdateEvent OnSourceUpdate;
  TKivEvent OnKivEvent;

  // Makes the engine once.
  void Init();
  // Opens a copy of Ini through a copy of Accessor at Position (ms); the
  // caller keeps both.
  void Open(TFileAccessor* Accessor, TIniFile* Ini, int32_t Position);
  // UseIniAsIs: the engine takes Ini over instead of a copy; UpdateSource:
  // the host may adjust the INI first (DoSourceUpdate).
  void OpenEx(TFileAccessor* Accessor, TIniFile* Ini, bool UseIniAsIs, bool UpdateSource, int32_t Position);
  void SetPosition(int32_t Position, bool Pause);
  // SetPosition keeping the pause state.
  void SetPositionNPC(int32_t Position);
  // Nothing before the engine exists.
  virtual void SetPause(bool Value);
  bool GetPaused() const { return FPaused; }
  void SetHiderColor(const TFColor& Color);
  // Applies at once, until the next open.
  void SetUnsharpAmount(float Value);
  // For shows opened from now on.
  void SetFixedEffRnd(bool Value);
  virtual void DoSourceUpdate(TIniFile* Ini);
  // Keeps the engine's draw rectangle on the panel's place in the window.
  void Realign();

  TKivEngine* GetEngine() const { return FEngine; }
  TPlayAnimator* GetAnimator() const { return FAnimator; }
  int32_t GetShowLength() const { return FLength; }
  bool GetPreloadPending() const { return FPreloadPending; }

  // The animator's frame: repaint the panel now.
  void DoTimeDraw(double Time, bool Paused);
  // The engine asks for the still picture to be redrawn.
  void DoRefresh3D(TRefObject* Sender);
  // Widens a repaint rectangle that touches part of the panel to the whole
  // panel; false when it left Clip unchanged.
  bool DoExpandClip(TRect& Clip);

  void DoPaint3D(T3DScreen* Screen, const TRect& R, const TRect& Clip) override;
  void DoGlobalMove() override;
  void DoVisibleChange() override;
  void DoAfterSetSize() override;
  void DoAnimate() override;
  void DoMouse(TMouseData* Data) override;
  int32_t DoMouseHitTest(TMouseData* M) override;

protected:
  void Dispose() override;

private:
  void CheckInvisiblePlay();
  void CheckPreloaded(bool Repaint);
  void RepaintNow();
  void DoChangePos(TCustomKivEngine* Sender, int32_t Position, int32_t Length, bool Ended);
  void DoFirstDraw(TCustomKivEngine* Sender);
  void DoEngineEvent(TCustomKivEngine* Sender, TKivEventData* Data);
  void OnExpandClip(TRect* Clip, bool* Result);

  TKivEngine* FEngine = nullptr;       // owned
  TPlayAnimator* FAnimator = nullptr;  // owned
  bool FInTimeDraw = false;
  bool FPaused = true;
  TFColor FHiderColor{0, 0, 0};
  float FUnsharpAmount = 0;
  int32_t FLength = 0;
  bool FFixedEffRnd = false;
  bool FPreloadPending = false;
  TExtraDrawCallback* FExtraDraw = nullptr;  // owned
};

// A new viewer under Parent.
TFrameShowViewer* AllocShowViewer(TFrameControl* Parent);
// The colour around the show: the styles' background in the dark style,
// else black mixed with it at weight 235.
TFColorA GetDefHiderColor(TControlStyles* Styles);
