/*
 * Translates between key codes, key names and shortcut texts in both directions. A table built at
 * the first look-up holds a display name and perhaps a short name per code; it is indexed by code
 * for writing and hashed without regard to case for reading. Shortcut texts are split at "+" or
 * joined from modifier words, and their key part goes through the same table, except that a "#"
 * number is read without it. The words written by Shortcut2Str must stay the ones Str2Shortcut
 * knows, or written text would no longer read back.
 */
#include "platform/forms/KeyNames.h"

#include <array>
#include <memory>
#include <string_view>

#include "base/BasicTypes.h"
#include "base/ByteStrUtils.h"
#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "base/UTF8.h"

namespace {

constexpr int32_t BucketCount = 127;

// The named keys by key code, in the order they are registered: a later
// name of the same code (HANGUL after KANA) replaces the earlier one.
struct TKeyNameRow {
  uint8_t Code;
  const char* Long;
  const char* Short;
};
constexpr TKeyNameRow KeyNameRows[] = {
    {3, "BREAK", nullptr}, {8, "BACK_SPACE", "BkSpc"}, {9, "TAB", nullptr}, {12, "CLEAR", nullptr},
    {13, "ENTER", nullptr}, {16, "SHIFT", nullptr}, {17, "CONTROL", "Ctrl"}, {18, "MENU", "Alt"},
    {19, "PAUSE", nullptr}, {20, "CAPS_LOCK", "Caps"},
    // Input method keys.
    {21, "KANA", nullptr}, {21, "HANGUL", nullptr}, {23, "JUNJA", nullptr}, {24, "FINAL", nullptr},
    {25, "HANJA", nullptr}, {25, "KANJI", nullptr}, {28, "CONVERT", nullptr}, {29, "NONCONVERT", nullptr},
    {30, "ACCEPT", nullptr}, {31, "MODECHANGE", nullptr},
    {27, "ESCAPE", "Esc"}, {32, "SPACE", nullptr}, {33, "PAGE_UP", "PgUp"}, {34, "PAGE_DOWN", "PgDn"},
    {35, "END", nullptr}, {36, "HOME", nullptr}, {37, "LEFT", nullptr}, {38, "UP", nullptr}, {39, "RIGHT", nullptr},
    {40, "DOWN", nullptr}, {41, "SELECT", nullptr}, {42, "PRINT", nullptr}, {43, "EXECUTE", nullptr},
    {44, "SNAPSHOT", "PrnScr"}, {45, "INSERT", "Ins"}, {46, "DELETE", "Del"}, {47, "HELP", nullptr},
    // The numeric keypad.
    {96, "NUMPAD0", "Num0"}, {97, "NUMPAD1", "Num1"}, {98, "NUMPAD2", "Num2"}, {99, "NUMPAD3", "Num3"},
    {100, "NUMPAD4", "Num4"}, {101, "NUMPAD5", "Num5"}, {102, "NUMPAD6", "Num6"}, {103, "NUMPAD7", "Num7"},
    {104, "NUMPAD8", "Num8"}, {105, "NUMPAD9", "Num9"}, {106, "MULTIPLY", "Mul"}, {107, "ADD", nullptr},
    {108, "SEPARATOR", nullptr}, {109, "SUBTRACT", "Sub"}, {110, "DECIMAL", nullptr}, {111, "DIVIDE", "Div"},
    {144, "NUM_LOCK", "Num"}, {145, "SCROLL_LOCK", "Scroll"},
    {91, "L_WIN", nullptr}, {92, "R_WIN", nullptr}, {93, "APPS", "Mnu"},
    // Punctuation.
    {186, "SEMICOLON", nullptr}, {187, "PLUS", nullptr}, {188, "COMMA", nullptr}, {189, "MINUS", nullptr},
    {190, "PERIOD", nullptr}, {191, "QUESTION_MARK", "Question"}, {192, "TILDE", nullptr},
    {219, "LEFT_BRACKET", nullptr}, {220, "BACK_SLASH", nullptr}, {221, "RIGHT_BRACKET", nullptr},
    {222, "QUOTES", nullptr},
};

// 256 entries by key code, chained into two hash tables (display names and
// short names) by entry index; 0 ends a chain.
struct TKeyNameTable {
  struct TEntry {
    String Name, ShortName;
    // The links are key codes, which fit one byte; code 0 means no key, so it is free to mark the
    // end.
    uint8_t NextName = 0, NextShort = 0;
  };
  std::array<TEntry, 256> Entries;
  // The empty braces matter: they zero the heads, and a zero head is an empty bucket.
  std::array<uint8_t, BucketCount> NameHeads{}, ShortHeads{};

  static int32_t BucketOf(const String& S) {
    // The hash has to fold case just as the comparison in Find does; otherwise "esc" and "Esc"
    // could fall into different buckets and the look-up would miss.
    return int32_t(GetStringHashFoldCase(S, 1, int32_t(S.size())) % BucketCount);
  }

  // "BACK_SPACE" -> BackSpace: the first character kept, the rest lower case,
  // an underscore dropped with the next character kept as it is.
  static String Normalise(const String& S) {
    String R;
    for (size_t I = 0; I < S.size(); ++I) {
      char16_t C = S[I];
      if (I == 0) {
        R += C;
      } else if (C == u'_') {
        // PAGE_UP becomes PageUp: P is kept, AGE is lowered, the underscore is dropped with U
        // kept, and P is lowered. The size test covers an underscore at the end.
        if (++I < S.size()) R += S[I];
      } else {
        R += (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C;
      }
    }
    return R;
  }

  void Register(uint8_t Code, const char* Long, const char* Short = nullptr) {
    TEntry& E = Entries[Code];
    if (Short) {
      E.ShortName = AsciiToString(Short);
      const int32_t B = BucketOf(E.ShortName);
      // The new entry goes in front of its bucket: it takes over the old head as its successor
      // before it becomes the head itself.
      E.NextShort = ShortHeads[size_t(B)];
      ShortHeads[size_t(B)] = Code;
    }
    E.Name = Normalise(AsciiToString(Long));
    const int32_t B = BucketOf(E.Name);
    E.NextName = NameHeads[size_t(B)];
    NameHeads[size_t(B)] = Code;
  }

  static String AsciiToString(const char* S) {
    String R;
    while (*S) R += char16_t(uint8_t(*S++));
    return R;
  }

  TKeyNameTable() {
    for (const TKeyNameRow& R : KeyNameRows) Register(R.Code, R.Long, R.Short);
    // Digits and letters: the key code is the character's own.
    for (const char C : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
      // A one-character name passes Normalise unchanged, so letters keep their upper case in
      // display names.
      const char S[2] = {C, 0};
      Register(uint8_t(C), S);
    }
    for (int32_t I = 1; I <= 24; ++I) {
      const std::string S = "F" + std::to_string(I);
      // F1 gets code 112 and F24 gets 135.
      Register(uint8_t(111 + I), S.c_str());
    }
  }

  uint16_t Find(const String& Name) const {
    const int32_t B = BucketOf(Name);
    const String Folded = FoldCase(Name);
    // Display names are tried before short names, so a text that fits both kinds yields the key
    // with that display name. "pgup" fits no display name and is found as the short name of code
    // 33.
    for (uint8_t I = NameHeads[size_t(B)]; I != 0; I = Entries[I].NextName)
      if (Entries[I].Name.size() == Name.size() && FoldCase(Entries[I].Name) == Folded) return I;
    for (uint8_t I = ShortHeads[size_t(B)]; I != 0; I = Entries[I].NextShort)
      if (Entries[I].ShortName.size() == Name.size() && FoldCase(Entries[I].ShortName) == Folded) return I;
    return 0;
  }
};

const TKeyNameTable& KeyNameTable() {
  // The table is made at the first call and then kept, so later look-ups only read it.
  static const std::unique_ptr<TKeyNameTable> Table(new TKeyNameTable);
  return *Table;
}

// "#" and hexadecimal digits, as Key2Name writes them; 0 for any other
// character or a value above 16 bits.
uint16_t ReadKeyNumber(const String& Digits) {
  uint32_t N = 0;
  for (char16_t C : Digits) {
    uint32_t D;
    if (C >= u'0' && C <= u'9') D = C - u'0';
    else if (C >= u'A' && C <= u'F') D = C - u'A' + 10;
    else if (C >= u'a' && C <= u'f') D = C - u'a' + 10;
    else return 0;
    // N is at most 0xFFFF before this step, so the 32-bit result cannot wrap before the test below
    // sees it. "0A" gives 0 and then 10; no digits at all leave 0, which means no key.
    N = N * 16 + D;
    if (N > 0xFFFF) return 0;
  }
  return uint16_t(N);
}

}  // namespace

String Key2Name(uint16_t Key, bool Short) {
  String R;
  // Entries has 256 places, so larger codes must not index it; they fall through to the number
  // form, as 300 does with "#12C".
  if (Key >= 1 && Key <= 255) {
    const auto& E = KeyNameTable().Entries[Key];
    R = Short && !E.ShortName.empty() ? E.ShortName : E.Name;
  }
  if (R.empty()) R = u"#" + IntToHex(Key, 2);
  return R;
}

uint16_t Name2Key(const String& Name) {
  if (Name.empty()) return 0;
  if (Name[0] == u'#') return ReadKeyNumber(Name.substr(1));
  return KeyNameTable().Find(Name);
}

bool Str2Shortcut(const String& S, TShortCut& SC) {
  // SC is reset before parsing, so neither an old key nor old modifiers survive a failed parse.
  SC.Key = 0;
  SC.Shift = {};
  SC.Mask = {ssCmd, ssShift, ssAlt, ssCtrl};
  // Start is the first character of the current part. In "Ctrl+Shift+S" it moves from 0 to 5 and
  // then to 11, leaving "S" as the key name. Empty text skips the loop and fails below because its
  // key name is empty.
  size_t Start = 0;
  // The last character is never a separator: "Ctrl++" asks for a key "+".
  for (size_t I = 0; I + 1 < S.size(); ++I) {
    if (S[I] != u'+') continue;
    const String Part = S.substr(Start, I - Start);
    if (Part == u"Ctrl") SC.Shift.Include(ssCtrl);
    else if (Part == u"Alt") SC.Shift.Include(ssAlt);
    else if (Part == u"Shift") SC.Shift.Include(ssShift);
    else if (Part == u"Cmd") SC.Shift.Include(ssCmd);
    else return false;
    Start = I + 1;
  }
  SC.Key = Name2Key(S.substr(Start));
  return SC.Key != 0;
}

String Shortcut2Str(const TShortCut& SC, bool Symbols) {
  if (SC.Key == 0) return {};
  // Both tables are indexed by TShifts, so ssCmd shows U+2303 and ssCtrl shows U+2318. Reordering
  // the enum means reordering them too.
  static const char16_t* const Signs[4] = {u"\u2303", u"\u21E7", u"\u2325", u"\u2318"};
  // These must be spelled exactly as Str2Shortcut compares them, since it accepts modifier words
  // only in this case.
  static const char16_t* const Words[4] = {u"Cmd", u"Shift", u"Alt", u"Ctrl"};
  String R;
  for (int32_t I = 0; I < 4; ++I) {
    if (!SC.Shift.Has(TShifts(I))) continue;
    if (Symbols) {
      R += Signs[I];
    } else {
      R += Words[I];
      R += u'+';
    }
  }
  return R + Key2Name(SC.Key, true);
}

String Shortcut2LangStr(const TShortCut& SC) {
  if (SC.Key == 0) return {};
  static const char16_t* const Words[4] = {u"Cmd", u"Shift", u"Alt", u"Ctrl"};
  String R;
  for (int32_t I = 0; I < 4; ++I)
    if (SC.Shift.Has(TShifts(I))) R += Lang(u"Keys", Words[I], Words[I]) + u'+';
  const String Name = Key2Name(SC.Key, true);
  return R + Lang(u"Keys", Name, Name);
}

String ShortcutStr2ScreenShortcur(const String& S, const String& Default) {
  TShortCut SC;
  // Writing the parsed shortcut back also puts the modifiers in TShifts order and shortens the key
  // name, so "Ctrl+PageUp" ends in "PgUp".
  return Str2Shortcut(S, SC) ? Shortcut2Str(SC, true) : Default;
}
