#pragma once
// The fixture of the window dialogs' tests: the windowed application on the
// test display with the drawn form services, the toolkit's controls, lists
// and editors, an owner window, and helpers that find the dialog a modal
// run shows (by its SDL window) and click its controls with SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/services/FrameMessageBox.h"

namespace appwindowstest {

// The newest shown window of the process other than the one with id Except.
inline SDL_Window* NewestDialogWindow(uint32_t Except) {
  for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
    TSDLView* V = ViewOf(GetViewWrapper(I));
    if (!V || !V->NativeWindow() || V->WindowID() == Except) continue;
    auto* W = static_cast<SDL_Window*>(V->NativeWindow());
    if (SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN) return W;
  }
  return nullptr;
}

// The first control of type T in the tree under C.
template <class T>
T* FindDialogControl(TFrameControl* C) {
  if (!C) return nullptr;
  if (auto* Found = dynamic_cast<T*>(C)) return Found;
  for (TFrameControl* Child : C->Children.Items)
    if (T* Found = FindDialogControl<T>(Child)) return Found;
  return nullptr;
}

// The root control of the form shown in SDL window W.
inline TFrameControl* DialogRootOf(SDL_Window* W) {
  TSDLView* V = W ? FindSDLView(SDL_GetWindowID(W)) : nullptr;
  auto* C = V ? dynamic_cast<TSDLFormController*>(V->Client) : nullptr;
  auto* F = C ? dynamic_cast<TDrawFrameForm*>(C->Form) : nullptr;
  return F && F->Root ? dynamic_cast<TFrameControl*>(F->Root->Handler) : nullptr;
}

// A left click on the middle of control C of the form in window W.
inline void ClickDialogControl(SDL_Window* W, TFrameControl* C) {
  TFormServices* S = FindFormServices(C);
  const TPoint P = sdltest::FormPoint(S, C, C->Width / 2, C->Height / 2);
  sdltest::PushMotion(W, P.X, P.Y);
  sdltest::PushClick(W, P.X, P.Y);
}

// Writes the window's picture as a PPM into the test's temporary folder.
inline void CaptureDialogWindow(SDL_Window* W, const std::string& Name) {
  TSDLView* V = W ? FindSDLView(SDL_GetWindowID(W)) : nullptr;
  std::vector<uint32_t> Px;
  int32_t Wd = 0, Ht = 0;
  if (V && CaptureViewPixels(V, Wd, Ht, Px)) sdltest::WritePortablePixmap(testing::TempDir() + Name, Wd, Ht, Px);
}

struct DialogWindowFixture : testing::Test {
  static void PrepareDialogSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    // The icon container stays open for the process once read.
    TRefObject::Free(GetDlgIcon(dit_Information).Image);
  }
  static void FinishDialogSuite() { SetDefIconsPath(String()); }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    InstallToolkitLists();
    Owner = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Owner, nullptr);
    Owner->SetBoundsRect(Rect(40, 40, 840, 640));
    Body = new TFramePanel(Owner->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 800, 600});
    Owner->Show();
    sdltest::PumpSDL(6);
    OwnerID = sdltest::FormWindowID(Owner);
    ASSERT_NE(OwnerID, 0u);
  }
  void TearDown() override {
    sdltest::PumpSDL(3);
    TRefObject::Free(Owner);
    sdltest::PumpSDL(4);
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    TRefObject::Free(App);
  }

  TDrawFormServices* Owner = nullptr;
  TFramePanel* Body = nullptr;
  uint32_t OwnerID = 0;
};

}  // namespace appwindowstest
