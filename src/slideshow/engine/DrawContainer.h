#pragma once
// One produced slide of a show with its times: what the slide cache holds and
// the root item draws. The slide's own time line is that of the first pass
// through the show; ItemTimeOffset brings show times of later passes back
// onto it.

#include <cstdint>

#include "base/RefObject.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/engine/KivTypes.h"

class TKivSlide;

class TDrawContainer : public TRefObject {
public:
  TFloatSize SlideSize;     // the size the slide was loaded at
  ITiming* Timing = nullptr;  // the show clock; one reference
  TKivSlide* Item = nullptr;  // owned; nil when the slide has no section or failed to load
  TSlideTimes Times;          // on the repeated time line
  double ItemTimeOffset = 0;  // pass x pass duration
  TKivFilter* Filter = nullptr;  // the transition into the slide, owned by Item
  int32_t Index = 0;             // on the repeated time line (-1 the lead-in)

  // Holds AClock (may be nil) in place of the clock held before.
  void SetTiming(ITiming* AClock);
  // The clock's time, 0 without a clock.
  double ClockTime() const;
  // The slide gets T less the pass offset (recursively, with Flag); the
  // transition gets its phase, the time since the slide's start.
  void SetItemTime(double T, bool Flag);
  // Puts the slide at its own start.
  void SetStartTime() { SetItemTime(Times.StartTime, false); }

protected:
  void Dispose() override;
};
