#include "slideshow/scene/SceneHost.h"

#include "graphics/color/ColorProfile.h"
#include "slideshow/scene/KivSlideHost.h"

bool IsProjectScreenSize(TKivSlideHost* Host, const TSize& Size) {
  return Host && Host->ProjectScreenSize.cx == Size.cx && Host->ProjectScreenSize.cy == Size.cy;
}

// The host's default is a scene object that nothing in this program sets;
// the compositor's view-port pass takes a picture, so there is none to give.
TImage* HostDefaultMaskContent(TKivSlideHost*) { return nullptr; }

TFileAccessor* HostFileAccessor(TKivSlideHost* Host) { return Host ? Host->GetAccessor() : nullptr; }

TColorProfile* HostColorProfile(TKivSlideHost* Host) { return Host ? Host->GetColorProfile() : nullptr; }

TSRGBHostProfile::TSRGBHostProfile(TKivSlideHost* AHost) : Host(AHost) {
  if (!Host) return;
  // Held while replaced: the host may own the only reference.
  Saved = Host->GetColorProfile();
  TRefObject::AddRef(Saved);
  Host->SetColorProfile(SRGB);
}

TSRGBHostProfile::~TSRGBHostProfile() {
  if (!Host) return;
  Host->SetColorProfile(Saved);
  TRefObject::Free(Saved);
}
