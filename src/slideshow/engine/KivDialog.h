#pragma once
// A slide shown as a modal dialog over the show by the overlay slide: its
// name (one dialog of a name is open at a time), whether the show stands
// still while it is open, its fade opacity and its own size in dialog units.

#include <cstdint>

#include "base/Types.h"
#include "slideshow/scene/KivSlide.h"

class TKivDialog : public TKivSlide {
public:
  using TKivSlide::TKivSlide;

  String Name;
  bool DialogPause = false;  // "DialogPause": the show pauses while open
  float Opacity = 0;         // percent; the overlay fades it in from 0
  float Width = 0;
  float Height = 0;
  bool Shown = false;  // set by the overlay once drawn

  float SlideOpacity() override { return Opacity; }
};
