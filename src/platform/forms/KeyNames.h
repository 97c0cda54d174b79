#pragma once
// Key names and shortcut texts.
//
// Every key code from 1 to 255 with a name has a display name (BackSpace,
// PageUp, F12) and perhaps a short one (BkSpc, PgUp). A shortcut text is
// modifier words joined by "+" ending in a key name ("Ctrl+Shift+S");
// modifier words are case-sensitive, key names are not. A key without a name
// is written "#" and its code in hexadecimal ("#0A") and read back the same
// way, so every written text reads back to its key. Main thread only: the
// name table is built on first use without a lock.

#include <cstdint>

#include "base/Types.h"
#include "platform/forms/InputTypes.h"

// The short name (Short and there is one) or the display name of Key; "#"
// and at least two hexadecimal digits for 0, codes above 255 and keys
// without a name.
String Key2Name(uint16_t Key, bool Short);
// The key code of a display or short name (any case) or of "#" and hex
// digits; 0 for an empty or unknown name.
uint16_t Name2Key(const String& Name);
// Parses shortcut text into SC (Mask always the four keyboard modifiers);
// false on an unknown modifier word (SC keeps the modifiers read so far) or
// an unknown key.
bool Str2Shortcut(const String& S, TShortCut& SC);
// Display text: modifiers in the order Cmd, Shift, Alt, Ctrl, then the key's
// short name. With Symbols each modifier is its sign and nothing separates
// the parts (Shift and Ctrl with S give u"\u21E7\u2318S"); without, the
// words joined by "+". Empty for no key.
String Shortcut2Str(const TShortCut& SC, bool Symbols);
// What a drawn menu shows: the plain form in the words of the current
// language (section "Keys", keyed by the English word or short key name, so
// that German reads "Strg+Q"); the English words where the language has none.
String Shortcut2LangStr(const TShortCut& SC);
// Shortcut2Str(parsed S, true), or Default when S does not parse.
String ShortcutStr2ScreenShortcur(const String& S, const String& Default);
