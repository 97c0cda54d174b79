#include "platform/forms/KeyNames.h"

#include <array>
#include <memory>

#include "base/BasicTypes.h"
#include "base/ByteStrUtils.h"
#include "base/CaseFolding.h"
#include "base/UTF8.h"

namespace {

constexpr int32_t BucketCount = 127;

// 256 entries by key code, chained into two hash tables (display names and
// short names) by entry index; 0 ends a chain.
struct TKeyNameTable {
  struct TEntry {
    String Name, ShortName;
    uint8_t NextName = 0, NextShort = 0;
  };
  std::array<TEntry, 256> Entries;
  std::array<uint8_t, BucketCount> NameHeads{}, ShortHeads{};

  static int32_t BucketOf(const String& S) {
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
    Register(3, "BREAK");
    Register(8, "BACK_SPACE", "BkSpc");
    Register(9, "TAB");
    Register(12, "CLEAR");
    Register(13, "ENTER");
    Register(16, "SHIFT");
    Register(17, "CONTROL", "Ctrl");
    Register(18, "MENU", "Alt");
    Register(19, "PAUSE");
    Register(20, "CAPS_LOCK", "Caps");
    Register(21, "KANA");
    Register(21, "HANGUL");
    Register(23, "JUNJA");
    Register(24, "FINAL");
    Register(25, "HANJA");
    Register(25, "KANJI");
    Register(28, "CONVERT");
    Register(29, "NONCONVERT");
    Register(30, "ACCEPT");
    Register(31, "MODECHANGE");
    Register(27, "ESCAPE", "Esc");
    Register(32, "SPACE");
    Register(33, "PAGE_UP", "PgUp");
    Register(34, "PAGE_DOWN", "PgDn");
    Register(35, "END");
    Register(36, "HOME");
    Register(37, "LEFT");
    Register(38, "UP");
    Register(39, "RIGHT");
    Register(40, "DOWN");
    Register(41, "SELECT");
    Register(42, "PRINT");
    Register(43, "EXECUTE");
    Register(44, "SNAPSHOT", "PrnScr");
    Register(45, "INSERT", "Ins");
    Register(46, "DELETE", "Del");
    Register(47, "HELP");
    for (int32_t I = 0; I <= 9; ++I) {
      const std::string Long = "NUMPAD" + std::to_string(I), Short = "Num" + std::to_string(I);
      Register(uint8_t(96 + I), Long.c_str(), Short.c_str());
    }
    Register(106, "MULTIPLY", "Mul");
    Register(107, "ADD");
    Register(108, "SEPARATOR");
    Register(109, "SUBTRACT", "Sub");
    Register(110, "DECIMAL");
    Register(111, "DIVIDE", "Div");
    Register(144, "NUM_LOCK", "Num");
    Register(145, "SCROLL_LOCK", "Scroll");
    Register(91, "L_WIN");
    Register(92, "R_WIN");
    Register(93, "APPS", "Mnu");
    Register(186, "SEMICOLON");
    Register(187, "PLUS");
    Register(188, "COMMA");
    Register(189, "MINUS");
    Register(190, "PERIOD");
    Register(191, "QUESTION_MARK", "Question");
    Register(192, "TILDE");
    Register(219, "LEFT_BRACKET");
    Register(220, "BACK_SLASH");
    Register(221, "RIGHT_BRACKET");
    Register(222, "QUOTES");
    for (int32_t I = 0; I <= 9; ++I) {
      const char S[2] = {char('0' + I), 0};
      Register(uint8_t(48 + I), S);
    }
    for (int32_t I = 0; I < 26; ++I) {
      const char S[2] = {char('A' + I), 0};
      Register(uint8_t(65 + I), S);
    }
    for (int32_t I = 1; I <= 24; ++I) {
      const std::string S = "F" + std::to_string(I);
      Register(uint8_t(111 + I), S.c_str());
    }
  }

  uint16_t Find(const String& Name) const {
    const int32_t B = BucketOf(Name);
    const String Folded = FoldCase(Name);
    for (uint8_t I = NameHeads[size_t(B)]; I != 0; I = Entries[I].NextName)
      if (Entries[I].Name.size() == Name.size() && FoldCase(Entries[I].Name) == Folded) return I;
    for (uint8_t I = ShortHeads[size_t(B)]; I != 0; I = Entries[I].NextShort)
      if (Entries[I].ShortName.size() == Name.size() && FoldCase(Entries[I].ShortName) == Folded) return I;
    return 0;
  }
};

const TKeyNameTable& KeyNameTable() {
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
    N = N * 16 + D;
    if (N > 0xFFFF) return 0;
  }
  return uint16_t(N);
}

}  // namespace

String Key2Name(uint16_t Key, bool Short) {
  String R;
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
  SC.Key = 0;
  SC.Shift = {};
  SC.Mask = {ssCmd, ssShift, ssAlt, ssCtrl};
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
  static const char16_t* const Signs[4] = {u"\u2303", u"\u21E7", u"\u2325", u"\u2318"};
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

String ShortcutStr2ScreenShortcur(const String& S, const String& Default) {
  TShortCut SC;
  return Str2Shortcut(S, SC) ? Shortcut2Str(SC, true) : Default;
}
