#pragma once
// Shared pieces of the file browser's window tests (file list and folder
// tree): the icon set and a fresh special-folder registry for a case, a
// bounded pump and window points of controls. Needs tests/platform/sdl on
// the include path.

#include <chrono>
#include <string>
#include <utility>

#include "StateWait.h"
#include "SDLTestSupport.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/ShadowCache.h"
#include "toolkit/lists/SpecialFolderManager.h"

namespace browsertest {

// The resources' icons and a registry of its own for one case; Release,
// after the case's window is closed, puts back what Install found and frees
// what thumbnails made for the process (drop shadows, selection looks).
struct TBrowserIconsScope {
  TSpecialFolderManager* SavedRegistry = nullptr;
  void Install() {
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    SetIconUtils(new TDefIconUtils());
    SavedRegistry = SetSpecialFolders(new TSpecialFolderManager);
  }
  void Release() {
    ReleaseShadowCache();
    ReleaseKivSelectionTheme();
    if (SavedRegistry) TRefObject::Free(SetSpecialFolders(std::exchange(SavedRegistry, nullptr)));
    SetIconUtils(nullptr);
    SetDefIconsPath(String());
  }
};

// Pumps the window's events until Done; past the hang guard fails saying
// State never came.
template <class F>
testing::AssertionResult PumpUntil(F&& Done, const std::string& State = "the state asked for") {
  return testwait::WaitFor(State, Done, [] { sdltest::PumpSDL(1); });
}

// A point of Ctl in the coordinates of the window whose content is Root.
inline TPoint WindowPoint(TFrameControl* Root, TFrameControl* Ctl, int32_t DX, int32_t DY) {
  const TPoint P = Ctl->ClientToAbsolute(DX, DY);
  const TPoint R = Root->ClientToAbsolute(0, 0);
  return {P.X - R.X, P.Y - R.Y};
}

}  // namespace browsertest
