#pragma once
// The navigation bar the preview's navigation panel shows: an abstract bar
// that renders its own bitmaps, knows its buttons by name and reports clicks
// and value changes through its events. No concrete bar is part of the
// system: AllocNavBar stays nil until a program installs one, and a panel
// without a bar shows nothing.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "slideshow/scene/KivSlide.h"

class TIniFile;
class TSysBitmap;

class TCustomNavBar : public TRefObject {
public:
  using TOnDraw = std::function<void(TCustomNavBar* Sender, const TRect& Rect)>;
  using TOnObjectClick = std::function<void(TCustomNavBar* Sender, int32_t Index)>;
  using TOnIsPlaying = std::function<bool(TRefObject* Sender)>;
  // Name: a picture the bar's description names; Bitmap: a new copy or left
  // as it was when the picture is missing.
  using TOnBmpRequest = std::function<void(TCustomNavBar* Sender, const String& Name, TSysBitmap*& Bitmap)>;
  using TOnGetTotalTime = std::function<double(TCustomNavBar* Sender)>;
  using TOnValueChange = std::function<void(TRefObject* Sender, double Value)>;
  using TOnPauseChange = std::function<void(TRefObject* Sender)>;
  using TIsExitArea = std::function<bool()>;

  // The bar's buttons by name, in the bar's own order; a button's index is
  // its place here.
  std::vector<String> Objects;
  std::vector<int32_t> Order;     // button indices in display order
  TSysBitmap* Bitmap = nullptr;      // the rendered bar, owned by the bar
  TSysBitmap* ExitBitmap = nullptr;  // the rendered exit area (video style), owned by the bar
  TOnDraw OnDraw;
  TOnDraw OnExitDraw;
  TOnObjectClick OnObjectClick;
  TOnIsPlaying OnIsPlaying;
  TOnBmpRequest OnBmpRequest;
  TOnGetTotalTime OnGetTotalTime;
  TOnValueChange OnPosChange;
  TOnValueChange OnVolumeChange;
  TOnPauseChange OnPauseChange;
  TIsExitArea IsExitArea;
  bool ShowBackground = false;
  int32_t Hue = 0;

  // Reads the bar's description; Folder holds its pictures (with a
  // trailing delimiter, or empty).
  virtual void Init(TIniFile* Ini, const String& Folder) = 0;
  // Order := the first Count entries.
  virtual void SetOrder(const std::vector<int32_t>& AOrder, int32_t Count);
  // Action: mMove, mDown or mUp; coordinates in the bitmap's pixels.
  virtual void DoMouse(int32_t Button, TShiftState Shift, int32_t X, int32_t Y, TMouseAction Action) = 0;
  virtual void SetTime(double Time) = 0;
  virtual void SetVolume(double Volume) = 0;
  virtual void SetBufferWidth(int32_t Width) = 0;
  virtual void SetBufferHeight(int32_t Height) = 0;
  virtual void SetVertScale(double Scale) = 0;

  // The index of the button Name (letter case ignored), -1 when unknown.
  int32_t IndexOfObject(const String& Name) const;
};

// Makes a bar in a style: empty, or "video" (a player look with an exit area
// at the top right). Returns a new reference; nil by default.
using TAllocNavBarFunc = TCustomNavBar* (*)(const String& Style);
extern TAllocNavBarFunc AllocNavBar;
