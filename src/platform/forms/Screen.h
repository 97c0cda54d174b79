#pragma once
// The screen services: the monitors and the display's refresh rate.
//
// `Screen` answers the process-wide screen object that a platform layer with
// displays installs (ALLOCSCREEN); headless it answers nil, and callers then
// use their defaults (60 Hz, monitor 0).

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TScreenMonitor {
public:
  virtual ~TScreenMonitor() = default;
  uint32_t DisplayID = 0;
  int32_t Index = 0;
  // The display's bounds in pixels.
  virtual TRect GetBoundsRect() const = 0;
};

class TScreen : public TRefObject {
public:
  // The main display's refresh rate in Hz, rounded; 0 when it reports none.
  virtual int32_t GetVRate() = 0;
  virtual int32_t GetMonitorsCount() = 0;
  virtual TScreenMonitor* GetMonitor(int32_t Index) = 0;
};

using TAllocScreen = TScreen* (*)();
extern TAllocScreen ALLOCSCREEN;
// The screen object (made on first use, kept for the process's life), nil
// without displays.
TScreen* Screen();
// The index of the first monitor sharing the largest area with R; 0 when none
// does or there is no screen.
int32_t FindSuperiorMonitorIndex(const TRect& R);
