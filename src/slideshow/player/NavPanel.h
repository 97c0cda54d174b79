#pragma once
// The navigation panel of the preview: it puts a navigation bar (NavBar.h)
// over the show, places the bar's bitmaps on the screen through the overlay
// slide's draw callbacks, maps mouse points into the bitmaps and turns the
// bar's button clicks into show actions. A press over the panel that hits no
// button gives tpa_Zaglushka, so the slides never see that click.
//
// Without a description file or without a bar factory there is no bar:
// nothing is drawn. Drawing side only; no lock.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/player/NavBar.h"
#include "slideshow/scene/KivAction.h"

class TFileAccessor;
class TImage;

class TNavPanel : public TRefObject {
public:
  // Image, its screen rectangle and the overlay entry (-1: add one; the
  // callee answers the index).
  using TOnDrawImage = std::function<void(TImage* Image, const TRect& Rect, int32_t& Index)>;

  bool Pressed = false;
  TImage* PanelImage = nullptr;  // owned
  TImage* ExitImage = nullptr;   // owned
  int32_t PanelImageIndex = -1;
  int32_t ExitImageIndex = -1;
  TCustomNavBar* NavBar = nullptr;  // owned
  TRect PanelRect;
  TRect ExitRect;
  float ViewScale = 10;  // percent
  TFloatPoint Position;
  TFloatPoint Anchor;
  TRect AreaRect;
  bool HasArea = false;
  bool UnderMouse = false;
  bool InExitArea = false;
  TKivActionInfo Action;  // the action of the last mouse event
  double TotalTime = 0;   // ms
  bool VideoStyle = false;
  std::vector<String> Buttons;  // button names in display order
  bool ShowBackground = false;
  int32_t Hue = 0;
  TCustomNavBar::TOnIsPlaying OnIsPlaying;
  TCustomNavBar::TOnValueChange OnPosChange;
  TCustomNavBar::TOnValueChange OnSetVolume;
  TCustomNavBar::TOnPauseChange OnPauseChange;
  TFileAccessor* FileAccessor = nullptr;  // not owned
  TOnDrawImage OnDrawPanel;
  TOnDrawImage OnDrawExit;

  void SetScreenRect(float AViewScale, const TFloatPoint& APosition, const TFloatPoint& AAnchor, const TRect& AArea);
  // (Re)makes the bar from the description file IniName (read through the
  // file accessor) and hands it size, scale, button order, time and volume.
  void InitNavBar(const String& IniName, double ShowTime, double Volume, bool UseVideoScale, bool VideoExit);
  void OnTimer(double Time);

  // Mouse events in screen pixels. Action is replaced only when the event
  // concerns the panel.
  void MouseDown1(TRefObject* Sender, int32_t Button, TShiftState Shift, int32_t X, int32_t Y, TKivActionInfo& AAction);
  void MouseUp1(TRefObject* Sender, int32_t Button, TShiftState Shift, int32_t X, int32_t Y, TKivActionInfo& AAction);
  void MouseMove1(TRefObject* Sender, TShiftState Shift, int32_t X, int32_t Y, TKivActionInfo& AAction);

  bool GetMouseInPanel(int32_t X, int32_t Y) const;
  bool VideoExitArea(int32_t X, int32_t Y);
  bool IsExitArea() const { return InExitArea; }

  // The bar's callbacks.
  void OnNavBarDraw(TCustomNavBar* Sender, const TRect& Rect);
  void OnExitDraw(TCustomNavBar* Sender, const TRect& Rect);
  void OnBmpRequest(TCustomNavBar* Sender, const String& Name, TSysBitmap*& Bitmap);
  void ObjectClick(TCustomNavBar* Sender, int32_t Index);

protected:
  void Dispose() override;

private:
  void DoMouse(int32_t Button, TShiftState Shift, int32_t X, int32_t Y, TMouseAction Event, TKivActionInfo& AAction);
};

// The folder of a description file: the name up to its last separator ("/"
// for a name beginning with "/", else "\"), empty without one.
String NavBarFolder(const String& IniName);
