#pragma once
// The screen services: displays with their bounds and work areas, the main
// display's size, scale, pixels per inch, refresh rate and colour depth, the
// mouse position, sleep blocking and the colour sampler of the colour
// picker.
//
// `Screen` answers the process-wide screen object that a platform layer with
// displays installs (ALLOCSCREEN); headless it answers nil, and callers then
// use their defaults (60 Hz, monitor 0). Coordinates are pixels with the
// origin at the top-left of the main display. A back end implements the
// pure virtuals from its display API; the placement rules below are
// portable. Main thread only, except Screen() itself.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"

class TImage;

// The pixels per inch of an unscaled display.
inline constexpr TSize DEFAULTPPI{96, 96};

class TScreenMonitor {
public:
  virtual ~TScreenMonitor() = default;
  uint32_t DisplayID = 0;
  int32_t Index = 0;  // position in the screen's list
  // The display's bounds in pixels.
  virtual TRect GetBoundsRect() const = 0;
  // Where windows are placed; the bounds unless the platform knows better.
  virtual TRect GetWorkAreaRect() const { return GetBoundsRect(); }
  // The main display.
  virtual bool GetPrimary() const { return Index == 0; }
};

class TScreen : public TRefObject {
public:
  bool BlockPowerSave = false;

  // The main display's refresh rate in Hz, rounded; 0 when it reports none.
  virtual int32_t GetVRate() = 0;
  virtual int32_t GetMonitorsCount() = 0;
  virtual TScreenMonitor* GetMonitor(int32_t Index) = 0;
  // Reads the display list again; nothing here.
  virtual void UpdateInfo() {}
  // The main display's size in pixels.
  virtual TSize GetScreenSize() = 0;
  // Bits of colour per pixel of the main display; 24 here.
  virtual int32_t GetScreenBPP() { return 24; }
  // The backing scale of the first window with a native window, 1.0 when
  // there is none.
  virtual double RetinaScale();
  // RetinaScale x 96 rounded, on both axes.
  virtual TSize GetPPI();
  // The mouse in screen pixels; (0, 0) here.
  virtual TPoint GetMousePos() { return {0, 0}; }
  // The pointer where the display server has it at this moment, in screen
  // pixels (a form's events may be older, or made up); GetMousePos here.
  virtual TPoint GetPointerPos() { return GetMousePos(); }
  // The colour of the screen pixel P; false where none can be read (here).
  virtual bool SampleColor(const TPoint&, TFColor&) { return false; }

  // -1 for an empty R or when no monitor touches it, else the monitor
  // sharing the largest area with R (the first of equal ones).
  int32_t FindSuperiorMonitorIndex(const TRect& R);
  // That monitor, monitor 0 when there is none; nil without monitors.
  TScreenMonitor* FindSuperiorMonitor(const TRect& R);
  // (0, 0) and the main display's size.
  TRect GetWorkArea();
  // A W x H rectangle centred in the work area.
  TRect GetCenteredWindowPlacement(int32_t W, int32_t H);
  // The union of all monitors' bounds; NullRect without monitors.
  TRect GetDesktopWindowRect();
  // Keeps the display from sleeping while B; a change only when B differs.
  void SetBlockPowerSave(bool B);

protected:
  // Starts (B) or ends the platform's sleep block; nothing here.
  virtual void DoBlockPowerSave(bool) {}
};

using TAllocScreen = TScreen* (*)();
extern TAllocScreen ALLOCSCREEN;
// The screen object (made on first use, kept for the process's life), nil
// without displays.
TScreen* Screen();
// The index of the first monitor sharing the largest area with R; 0 when none
// does or there is no screen, so the result can always be handed to
// GetMonitor.
int32_t FindSuperiorMonitorIndex(const TRect& R);

// The placement functions of windows over a given screen (nil: none) and
// over Screen(). With Update the display list is read again first.
// The monitor whose work area shares the largest area with R; 0 when none.
int32_t GetMonitorIndexByRect(TScreen* S, const TRect& R, bool Update);
int32_t GetMonitorIndexByRect(const TRect& R, bool Update);
// The first monitor whose work area contains P; 0 when none.
int32_t GetMonitorIndexByPos(TScreen* S, const TPoint& P);
int32_t GetMonitorIndexByPos(const TPoint& P);
// Moves R (never resizes it) into the work area of monitor Index, or of the
// main display for an index out of range; true when R moved. A rectangle
// larger than the area ends with its left and top on the area's.
bool MoveRect2Monitor(TScreen* S, int32_t Index, TRect& R, bool Update);
bool MoveRect2Monitor(int32_t Index, TRect& R, bool Update);
// A uniformly coloured image of the colour under R's top-left pixel, at
// least 2 x 2 and the size of R in points; nil where the screen cannot be
// read. A new reference.
TImage* GetScreenShot(TScreen* S, const TRect& R);
TImage* GetScreenShot(const TRect& R);
