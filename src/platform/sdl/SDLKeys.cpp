/*
 * Translates SDL key events into the toolkit's terms: scancodes to key codes, modifier and button
 * bits to a shift state. The key codes come from one table, filled on first use and only read
 * after that. Two further functions tell whether a key also yields text and which control
 * character it stands for; they keep no state. SDLKeyGivesText takes a keycode, where SDLKeyCode
 * and SDLControlCharOf take a scancode.
 */
#include "platform/sdl/SDLKeys.h"

#include <SDL.h>

#include <array>

namespace {

struct TKeyCodeTable {
  // Value-initialised to zero, which is what makes unset scancodes answer 0.
  std::array<uint16_t, SDL_NUM_SCANCODES> Codes{};

  void Set(SDL_Scancode S, uint16_t K) { Codes[size_t(S)] = K; }

  TKeyCodeTable() {
    for (int I = 0; I < 26; ++I) Set(SDL_Scancode(SDL_SCANCODE_A + I), uint16_t('A' + I));
    // SDL puts 0 after 9 while the character '0' comes before '1', so 0 needs its own line.
    for (int I = 0; I < 9; ++I) Set(SDL_Scancode(SDL_SCANCODE_1 + I), uint16_t('1' + I));
    Set(SDL_SCANCODE_0, '0');
    Set(SDL_SCANCODE_RETURN, 13);
    Set(SDL_SCANCODE_ESCAPE, 27);
    Set(SDL_SCANCODE_BACKSPACE, 8);
    Set(SDL_SCANCODE_TAB, 9);
    Set(SDL_SCANCODE_SPACE, 32);
    Set(SDL_SCANCODE_MINUS, 189);
    Set(SDL_SCANCODE_EQUALS, 187);
    Set(SDL_SCANCODE_LEFTBRACKET, 219);
    Set(SDL_SCANCODE_RIGHTBRACKET, 221);
    Set(SDL_SCANCODE_BACKSLASH, 220);
    Set(SDL_SCANCODE_NONUSHASH, 220);
    Set(SDL_SCANCODE_SEMICOLON, 186);
    Set(SDL_SCANCODE_APOSTROPHE, 222);
    Set(SDL_SCANCODE_GRAVE, 192);
    Set(SDL_SCANCODE_COMMA, 188);
    Set(SDL_SCANCODE_PERIOD, 190);
    Set(SDL_SCANCODE_SLASH, 191);
    Set(SDL_SCANCODE_NONUSBACKSLASH, 220);
    Set(SDL_SCANCODE_CAPSLOCK, 20);
    for (int I = 0; I < 12; ++I) Set(SDL_Scancode(SDL_SCANCODE_F1 + I), uint16_t(112 + I));
    // F13 doesn't follow F12 in SDL's scancodes, hence a second loop; the key codes do run on, F12
    // giving 123 and F13 124.
    for (int I = 0; I < 12; ++I) Set(SDL_Scancode(SDL_SCANCODE_F13 + I), uint16_t(124 + I));
    Set(SDL_SCANCODE_PRINTSCREEN, 44);
    Set(SDL_SCANCODE_SCROLLLOCK, 145);
    Set(SDL_SCANCODE_PAUSE, 19);
    Set(SDL_SCANCODE_INSERT, 45);
    Set(SDL_SCANCODE_HOME, 36);
    Set(SDL_SCANCODE_PAGEUP, 33);
    Set(SDL_SCANCODE_DELETE, 46);
    Set(SDL_SCANCODE_END, 35);
    Set(SDL_SCANCODE_PAGEDOWN, 34);
    Set(SDL_SCANCODE_RIGHT, 39);
    Set(SDL_SCANCODE_LEFT, 37);
    Set(SDL_SCANCODE_DOWN, 40);
    Set(SDL_SCANCODE_UP, 38);
    Set(SDL_SCANCODE_NUMLOCKCLEAR, 144);
    Set(SDL_SCANCODE_KP_DIVIDE, 111);
    Set(SDL_SCANCODE_KP_MULTIPLY, 106);
    Set(SDL_SCANCODE_KP_MINUS, 109);
    Set(SDL_SCANCODE_KP_PLUS, 107);
    Set(SDL_SCANCODE_KP_ENTER, 13);
    for (int I = 0; I < 9; ++I) Set(SDL_Scancode(SDL_SCANCODE_KP_1 + I), uint16_t(97 + I));
    Set(SDL_SCANCODE_KP_0, 96);
    Set(SDL_SCANCODE_KP_PERIOD, 110);
    Set(SDL_SCANCODE_KP_COMMA, 108);
    Set(SDL_SCANCODE_KP_EQUALS, 187);
    Set(SDL_SCANCODE_APPLICATION, 93);
    Set(SDL_SCANCODE_MENU, 93);
    Set(SDL_SCANCODE_HELP, 47);
    Set(SDL_SCANCODE_SELECT, 41);
    Set(SDL_SCANCODE_EXECUTE, 43);
    Set(SDL_SCANCODE_CLEAR, 12);
    Set(SDL_SCANCODE_LANG1, 21);  // Hangul / Kana
    Set(SDL_SCANCODE_LANG2, 25);  // Hanja / Kanji
    Set(SDL_SCANCODE_LCTRL, 17);
    Set(SDL_SCANCODE_RCTRL, 17);
    Set(SDL_SCANCODE_LSHIFT, 16);
    Set(SDL_SCANCODE_RSHIFT, 16);
    Set(SDL_SCANCODE_LALT, 18);
    Set(SDL_SCANCODE_RALT, 18);
    Set(SDL_SCANCODE_LGUI, 91);
    Set(SDL_SCANCODE_RGUI, 92);
  }
};

const TKeyCodeTable& Table() {
  static const TKeyCodeTable T;
  return T;
}

}  // namespace

uint16_t SDLKeyCode(int32_t Scancode) {
  // Checked before the cast: a negative scancode would turn into a huge index.
  if (Scancode < 0 || Scancode >= SDL_NUM_SCANCODES) return 0;
  return Table().Codes[size_t(Scancode)];
}

// The SHIFT, CTRL, ALT and GUI masks cover the left and right key, so either one sets the flag;
// lock bits are ignored.
TShiftState SDLShiftState(uint16_t Mods, uint32_t Buttons) {
  TShiftState S;
  if (Mods & KMOD_SHIFT) S.Include(ssShift);
  if (Mods & KMOD_CTRL) S.Include(ssCtrl);
  if (Mods & KMOD_ALT) S.Include(ssAlt);
  if (Mods & KMOD_GUI) S.Include(ssCmd);
  if (Buttons & SDL_BUTTON_LMASK) S.Include(ssLeft);
  if (Buttons & SDL_BUTTON_RMASK) S.Include(ssRight);
  if (Buttons & SDL_BUTTON_MMASK) S.Include(ssMiddle);
  return S;
}

bool SDLKeyGivesText(int32_t Keycode, uint16_t Mods) {
  if (Mods & (KMOD_CTRL | KMOD_GUI)) return false;
  // This bit marks keycodes built from a scancode, which the remaining bits hold.
  if (Keycode & SDLK_SCANCODE_MASK) {
    // Keypad digits and operators type with Num Lock on.
    const int32_t S = Keycode & ~SDLK_SCANCODE_MASK;
    // These four count as text whatever the state of Num Lock.
    if (S == SDL_SCANCODE_KP_DIVIDE || S == SDL_SCANCODE_KP_MULTIPLY || S == SDL_SCANCODE_KP_MINUS ||
        S == SDL_SCANCODE_KP_PLUS)
      return true;
    // KP_1 to KP_9, KP_0 and KP_PERIOD are consecutive scancodes, so one range covers them;
    // without Num Lock they give no text.
    if ((S >= SDL_SCANCODE_KP_1 && S <= SDL_SCANCODE_KP_PERIOD) && (Mods & KMOD_NUM)) return true;
    return false;
  }
  // Return, Backspace, Tab and Escape lie below 32; Delete is 127 and needs its own test.
  return Keycode >= 32 && Keycode != SDLK_DELETE;
}

uint16_t SDLControlCharOf(int32_t Scancode) {
  switch (Scancode) {
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
  }
}
