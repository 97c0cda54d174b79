#include "slideshow/scene/SceneHost.h"

bool IsProjectScreenSize(TKivSlideHost* Host, const TSize& Size) {
  (void)Host;
  (void)Size;
  return false;
}

TImage* HostDefaultMaskContent(TKivSlideHost*) { return nullptr; }

TFileAccessor* HostFileAccessor(TKivSlideHost*) { return nullptr; }

TColorProfile* HostColorProfile(TKivSlideHost*) { return nullptr; }

TSRGBHostProfile::TSRGBHostProfile(TKivSlideHost* AHost) : Host(AHost) {}

TSRGBHostProfile::~TSRGBHostProfile() { (void)Saved; }
