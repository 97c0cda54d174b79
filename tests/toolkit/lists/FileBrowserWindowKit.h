#pragma once
// Shared pieces of the file browser's window tests (file list and folder
// tree): the icon set and a fresh special-folder registry for a case, a
// bounded pump and window points of controls. Needs tests/platform/sdl on
// the include path.

#include <chrono>
#include <string>
#include <utility>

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

// Pumps the window's events until Done or 20 s passed; Done's last answer.
template <class F>
bool PumpUntil(F&& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Done() && std::chrono::steady_clock::now() < Deadline) sdltest::PumpSDL(1);
  return Done();
}

// A point of Ctl in the coordinates of the window whose content is Root.
inline TPoint WindowPoint(TFrameControl* Root, TFrameControl* Ctl, int32_t DX, int32_t DY) {
  const TPoint P = Ctl->ClientToAbsolute(DX, DY);
  const TPoint R = Root->ClientToAbsolute(0, 0);
  return {P.X - R.X, P.Y - R.Y};
}

}  // namespace browsertest
