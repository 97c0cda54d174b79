#pragma once
// Input for window tests of the drawn form services, sent the way the user
// sends it: SDL events pushed into the queue and pumped through the
// platform's loop. A fixture derives from TFormInputTestWindow in place of
// TFormTestWindow (StyledWindowTestSupport.h) and opens, shows and closes
// its window the same way.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "SDLInputSupport.h"
#include "StyledWindowTestSupport.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/services/PopupMenu.h"

namespace sdltest {

struct TFormInputTestWindow : TFormTestWindow {
  // A click at (X, Y) of control C.
  void ClickAt(TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint P = FormPoint(Win, C, X, Y);
    PushMotion(Window, P.X, P.Y);
    PushClick(Window, P.X, P.Y);
    PumpSDL(4);
  }
  void Key(SDL_Scancode S, uint16_t Mods = 0) {
    PushKey(Window, S, Mods);
    PumpSDL(3);
  }
  // Text typed at the focused control.
  void TypeText(const char* T) {
    SDL_Event E{};
    E.type = SDL_TEXTINPUT;
    E.text.windowID = SDL_GetWindowID(Window);
    SDL_strlcpy(E.text.text, T, sizeof(E.text.text));
    SDL_PushEvent(&E);
    PumpSDL(3);
  }
  // A click on entry I of the drop-down list Combo shows (in its own window).
  void ClickDropDownItem(TComboHelper* Combo, int32_t I) {
    ASSERT_NE(Combo, nullptr);
    auto* M = dynamic_cast<TPopupMenu*>(Combo->PopupForm);
    ASSERT_NE(M, nullptr);
    auto* B = dynamic_cast<TFramePopupListBox*>(M->ListBox);
    ASSERT_NE(B, nullptr);
    TFrameControl* Row = B->List->GetItem(I);
    ASSERT_NE(Row, nullptr);
    SDL_Window* MenuWin = SDL_GetWindowFromID(FormWindowID(M->FormServices));
    ASSERT_NE(MenuWin, nullptr);
    const TPoint P = FormPoint(M->FormServices, Row, Row->Width / 2, Row->Height / 2);
    PushMotion(MenuWin, P.X, P.Y);
    PushClick(MenuWin, P.X, P.Y);
    PumpSDL(5);
  }
};

}  // namespace sdltest
