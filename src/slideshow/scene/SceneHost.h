#pragma once
// What the slide's backgrounds and view ports ask of the show's slide host:
// each answer has a sound value for a slide without a host.

#include "base/BasicTypes.h"
#include "slideshow/scene/Forward.h"

class TColorProfile;
class TFileAccessor;
class TImage;

// True when Size is the project's screen size ([Main] "opt_scr_width" and
// "opt_scr_height"); objects of that size fill the slide whatever size it
// is produced at. Always false without a host.
bool IsProjectScreenSize(TKivSlideHost* Host, const TSize& Size);
// The picture a view port shows when its content is empty; none in this
// program.
TImage* HostDefaultMaskContent(TKivSlideHost* Host);
// The show's file accessor; nil without a host.
TFileAccessor* HostFileAccessor(TKivSlideHost* Host);
// The output's colour profile that slide colours are converted into; nil
// without a host (the default profile then stands for it).
TColorProfile* HostColorProfile(TKivSlideHost* Host);

// Replaces the host's colour profile by sRGB for its lifetime, so that what
// is read, placed or drawn meanwhile keeps its colours as given.
class TSRGBHostProfile {
public:
  explicit TSRGBHostProfile(TKivSlideHost* AHost);
  ~TSRGBHostProfile();
  TSRGBHostProfile(const TSRGBHostProfile&) = delete;
  TSRGBHostProfile& operator=(const TSRGBHostProfile&) = delete;

private:
  TKivSlideHost* Host;
  TColorProfile* Saved = nullptr;
};
