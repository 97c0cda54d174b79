/*
 * Checks the helpers that turn SDL's scancodes, modifier masks and keysyms into the program's key
 * codes, shift states and typed-text decisions. They are called directly with constants, so no
 * window, event queue or SDL start-up is involved.
 */
#include "platform/sdl/SDLKeys.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/forms/KeyNames.h"

namespace {

TEST(SDLKeys, ScancodesMapToTheKeyCodesOfTheKeyNames) {
  struct TCase {
    SDL_Scancode Scan;
    const char16_t* Name;
  };
  // Keys that differ only in place share a name: Return and keypad Enter both expect Enter, and
  // right Shift expects plain Shift.
  const TCase Cases[] = {
      {SDL_SCANCODE_A, u"A"},           {SDL_SCANCODE_Z, u"Z"},         {SDL_SCANCODE_0, u"0"},
      {SDL_SCANCODE_9, u"9"},           {SDL_SCANCODE_F1, u"F1"},       {SDL_SCANCODE_F12, u"F12"},
      {SDL_SCANCODE_F24, u"F24"},       {SDL_SCANCODE_RETURN, u"Enter"}, {SDL_SCANCODE_KP_ENTER, u"Enter"},
      {SDL_SCANCODE_ESCAPE, u"Escape"}, {SDL_SCANCODE_BACKSPACE, u"BackSpace"},
      {SDL_SCANCODE_TAB, u"Tab"},       {SDL_SCANCODE_SPACE, u"Space"}, {SDL_SCANCODE_PAGEUP, u"PageUp"},
      {SDL_SCANCODE_LEFT, u"Left"},     {SDL_SCANCODE_DOWN, u"Down"},   {SDL_SCANCODE_DELETE, u"Delete"},
      {SDL_SCANCODE_KP_7, u"Numpad7"},  {SDL_SCANCODE_KP_MULTIPLY, u"Multiply"},
      {SDL_SCANCODE_MINUS, u"Minus"},   {SDL_SCANCODE_GRAVE, u"Tilde"}, {SDL_SCANCODE_LCTRL, u"Control"},
      {SDL_SCANCODE_RSHIFT, u"Shift"},  {SDL_SCANCODE_LALT, u"Menu"},   {SDL_SCANCODE_LANG1, u"Hangul"},
      {SDL_SCANCODE_LGUI, u"LWin"},     {SDL_SCANCODE_APPLICATION, u"Apps"},
  };
  for (const TCase& C : Cases) {
    const uint16_t K = SDLKeyCode(C.Scan);
    // Without this check, a pair of lookups that both gave 0 would pass the comparison below.
    EXPECT_NE(K, 0) << SDL_GetScancodeName(C.Scan);
    EXPECT_EQ(K, Name2Key(C.Name)) << SDL_GetScancodeName(C.Scan);
  }
  EXPECT_EQ(SDLKeyCode(SDL_SCANCODE_UNKNOWN), 0);
  // -1 and SDL_NUM_SCANCODES lie just outside the valid scancodes, so the range has to be checked
  // at both ends.
  EXPECT_EQ(SDLKeyCode(-1), 0);
  EXPECT_EQ(SDLKeyCode(SDL_NUM_SCANCODES), 0);
}

TEST(SDLKeys, ModifiersAndButtonsMakeTheShiftState) {
  EXPECT_EQ(SDLShiftState(KMOD_LCTRL, 0), (TShiftState{ssCtrl}));
  EXPECT_EQ(SDLShiftState(KMOD_RGUI, 0), (TShiftState{ssCmd}));
  EXPECT_EQ(SDLShiftState(KMOD_LSHIFT | KMOD_RALT, 0), (TShiftState{ssShift, ssAlt}));
  // Lock keys are part of SDL's modifier mask but must leave the state empty.
  EXPECT_EQ(SDLShiftState(KMOD_NUM | KMOD_CAPS, 0), TShiftState{});
  // The second argument is a mask, not a button number: left 1 and middle 2 combine to 3, while
  // right alone is 4.
  EXPECT_EQ(SDLShiftState(0, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK), (TShiftState{ssLeft, ssMiddle}));
  EXPECT_EQ(SDLShiftState(0, SDL_BUTTON_RMASK), (TShiftState{ssRight}));
}

TEST(SDLKeys, OnlyPrintableKeysWithoutCtrlOrSuperGiveText) {
  EXPECT_TRUE(SDLKeyGivesText(SDLK_a, 0));
  EXPECT_TRUE(SDLKeyGivesText(SDLK_a, KMOD_LSHIFT));
  EXPECT_TRUE(SDLKeyGivesText(SDLK_SPACE, 0));
  EXPECT_TRUE(SDLKeyGivesText(0xE9, 0));  // a key of a layout with accented letters
  EXPECT_FALSE(SDLKeyGivesText(SDLK_a, KMOD_LCTRL));
  EXPECT_FALSE(SDLKeyGivesText(SDLK_a, KMOD_LGUI));
  EXPECT_FALSE(SDLKeyGivesText(SDLK_RETURN, 0));
  EXPECT_FALSE(SDLKeyGivesText(SDLK_BACKSPACE, 0));
  // Delete is keysym 127 and the arrows carry a high bit, so testing for values from 32 up would
  // not keep them out.
  EXPECT_FALSE(SDLKeyGivesText(SDLK_DELETE, 0));
  EXPECT_FALSE(SDLKeyGivesText(SDLK_LEFT, 0));
  EXPECT_FALSE(SDLKeyGivesText(SDLK_F1, 0));
  // The keypad digit types only while Num Lock is on.
  EXPECT_TRUE(SDLKeyGivesText(SDLK_KP_5, KMOD_NUM));
  EXPECT_FALSE(SDLKeyGivesText(SDLK_KP_5, 0));
  // This one takes a scancode, not a keysym; 0 means the key has no control character.
  EXPECT_EQ(SDLControlCharOf(SDL_SCANCODE_TAB), 9);
  EXPECT_EQ(SDLControlCharOf(SDL_SCANCODE_KP_ENTER), 13);
  EXPECT_EQ(SDLControlCharOf(SDL_SCANCODE_A), 0);
}

}  // namespace
