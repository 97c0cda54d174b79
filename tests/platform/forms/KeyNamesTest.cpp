// Key names both ways, shortcut texts and the shortcut and wheel rules.
#include <gtest/gtest.h>

#include "base/Localization.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "platform/forms/KeyNames.h"
#include "platform/forms/WheelAccumulator.h"

namespace {

// Table rows and plain tests check key codes against their names, shortcut texts against the key
// and modifiers they stand for, and the matching and wheel rules of the input types. Conversions
// run in both directions where they can, so a name or text written by one function must be
// understood by its counterpart. Failure cases matter as much as successes: a bad name reads as 0,
// and a bad shortcut keeps the modifiers read before the bad part. The tests are independent of
// each other except for the global Translate, which the menu text test replaces and must put back.
struct TKeyNameCase {
  uint16_t Key;
  bool Short;
  const char16_t* Name;
};

class KeyNameTable : public testing::TestWithParam<TKeyNameCase> {};

}  // namespace

// Short picks which of a key's two names is written, but reading takes either: "PageUp" and "PgUp"
// both give 33. A new name must therefore not collide with the long or short name of another code.
TEST_P(KeyNameTable, WritesTheNameAndReadsItBack) {
  const TKeyNameCase& C = GetParam();
  EXPECT_EQ(Key2Name(C.Key, C.Short), String(C.Name));
  EXPECT_EQ(Name2Key(C.Name), C.Key);
}

INSTANTIATE_TEST_SUITE_P(
    KeyNames, KeyNameTable,
    testing::Values(TKeyNameCase{8, true, u"BkSpc"}, TKeyNameCase{8, false, u"BackSpace"},
                    TKeyNameCase{33, false, u"PageUp"}, TKeyNameCase{33, true, u"PgUp"},
                    TKeyNameCase{27, false, u"Escape"}, TKeyNameCase{27, true, u"Esc"},
                    TKeyNameCase{96, false, u"Numpad0"}, TKeyNameCase{105, true, u"Num9"},
                    TKeyNameCase{91, false, u"LWin"}, TKeyNameCase{191, false, u"QuestionMark"},
                    TKeyNameCase{191, true, u"Question"}, TKeyNameCase{220, false, u"BackSlash"},
                    TKeyNameCase{21, false, u"Hangul"}, TKeyNameCase{25, false, u"Kanji"},
                    TKeyNameCase{48, false, u"0"}, TKeyNameCase{83, true, u"S"}, TKeyNameCase{112, false, u"F1"},
                    TKeyNameCase{135, false, u"F24"}, TKeyNameCase{144, true, u"Num"},
                    // Keys without a name are written in hexadecimal and read
                    // back the same way.
                    TKeyNameCase{0x0A, false, u"#0A"}, TKeyNameCase{31, true, u"Modechange"}));

TEST(KeyNames, UnnamedCodesRoundTripThroughHexadecimal) {
  // The hexadecimal form has at least two digits and grows when needed, so 10 becomes "#0A" and
  // 300 becomes "#12C".
  EXPECT_EQ(Key2Name(0, true), u"#00");
  EXPECT_EQ(Key2Name(300, true), u"#12C");
  EXPECT_EQ(Key2Name(10, false), u"#0A");
  EXPECT_EQ(Name2Key(u"#1F"), 31);
  // Digits are written in upper case but read in either case.
  EXPECT_EQ(Name2Key(u"#12c"), 300);
  for (uint16_t K : {uint16_t(1), uint16_t(10), uint16_t(200), uint16_t(255), uint16_t(256), uint16_t(0xFFFF)})
    EXPECT_EQ(Name2Key(Key2Name(K, true)), K) << K;
  // Every code that has a name reads back from both of its names.
  for (uint16_t K = 1; K < 256; ++K) {
    // The loop starts at 1 because 0 is also what Name2Key answers for a name it can't read.
    EXPECT_EQ(Name2Key(Key2Name(K, false)), K) << K;
    EXPECT_EQ(Name2Key(Key2Name(K, true)), K) << K;
  }
  // A non-hexadecimal digit, a value past 16 bits (0x10000 is 65536) and an empty name all read as
  // 0. A caller can't tell these from the valid text "#00".
  EXPECT_EQ(Name2Key(u"#1G"), 0);
  EXPECT_EQ(Name2Key(u"#10000"), 0);
  EXPECT_EQ(Name2Key(u""), 0);
}

// KANA and HANJA find no key, while code 21 answers to Hangul. Case is not the reason, since
// "hangul" in lower case is found as well.
TEST(KeyNames, OverwrittenLongNamesAreNotRecognised) {
  EXPECT_EQ(Name2Key(u"KANA"), 0);
  EXPECT_EQ(Name2Key(u"HANJA"), 0);
  EXPECT_EQ(Name2Key(u"Hangul"), 21);
  EXPECT_EQ(Name2Key(u"hangul"), 21);
  EXPECT_EQ(Name2Key(u"NoSuchKey"), 0);
}

namespace {

// Key and Shift are checked for failed texts too. They then describe what the parser leaves
// behind: no key, and the modifiers it had accepted.
struct TShortcutTextCase {
  const char16_t* Text;
  bool Ok;
  uint16_t Key;
  uint8_t Shift;
};

class ShortcutTexts : public testing::TestWithParam<TShortcutTextCase> {};

}  // namespace

TEST_P(ShortcutTexts, Parse) {
  const TShortcutTextCase& C = GetParam();
  TShortCut SC;
  // EXPECT rather than ASSERT lets the later checks run for texts that are refused, where the
  // leftover state is part of what is tested.
  EXPECT_EQ(Str2Shortcut(C.Text, SC), C.Ok);
  EXPECT_EQ(SC.Key, C.Key);
  EXPECT_EQ(SC.Shift.Bits, C.Shift);
  // The mask is the same after a failed parse as after a good one.
  EXPECT_EQ(SC.Mask.Bits, 15);
}

// Parsing goes from left to right and stops at the first piece that is neither a modifier nor a
// key. "Shift+bad+X" keeps Shift but never reaches X, and "Ctrl++" keeps Ctrl and finds no key
// after it. The last piece may be a long, short or hexadecimal name in any case.
INSTANTIATE_TEST_SUITE_P(
    KeyNames, ShortcutTexts,
    testing::Values(TShortcutTextCase{u"Ctrl+Shift+S", true, 83, TShiftState{ssShift, ssCtrl}.Bits},
                    TShortcutTextCase{u"ctrl+S", false, 0, 0},  // modifier words keep their case
                    TShortcutTextCase{u"Ctrl+s", true, 83, TShiftState{ssCtrl}.Bits},
                    TShortcutTextCase{u"Ctrl+PgUp", true, 33, TShiftState{ssCtrl}.Bits},
                    TShortcutTextCase{u"Ctrl+pageup", true, 33, TShiftState{ssCtrl}.Bits},
                    TShortcutTextCase{u"Ctrl+BkSpc", true, 8, TShiftState{ssCtrl}.Bits},
                    TShortcutTextCase{u"Alt+Hangul", true, 21, TShiftState{ssAlt}.Bits},
                    TShortcutTextCase{u"Cmd+Alt+#1F", true, 31, TShiftState{ssCmd, ssAlt}.Bits},
                    TShortcutTextCase{u"Ctrl++", false, 0, TShiftState{ssCtrl}.Bits},
                    TShortcutTextCase{u"Shift+bad+X", false, 0, TShiftState{ssShift}.Bits},
                    TShortcutTextCase{u"F5", true, 116, 0}));

TEST(KeyNames, ShortcutTextsForDisplay) {
  // The symbols come in a fixed order, whatever order the set is written in. Here ssCtrl is drawn
  // as U+2318 and ssCmd as U+2303, as the next line confirms: Shift and Ctrl alone give U+21E7 and
  // U+2318.
  EXPECT_EQ(Shortcut2Str({83, {ssCmd, ssShift, ssAlt, ssCtrl}, {}}, true), u"\u2303\u21E7\u2325\u2318S");
  EXPECT_EQ(Shortcut2Str({83, {ssShift, ssCtrl}, {}}, true), u"\u21E7\u2318S");
  EXPECT_EQ(Shortcut2Str({33, {ssShift, ssCtrl}, {}}, false), u"Shift+Ctrl+PgUp");
  // Without a key there is no text, even if modifiers are set.
  EXPECT_EQ(Shortcut2Str({0, {ssCtrl}, {}}, true), u"");
  // The second argument is the answer for a text that can't be parsed; a valid text ignores it.
  EXPECT_EQ(ShortcutStr2ScreenShortcur(u"bad+X", u"keep me"), u"keep me");
  EXPECT_EQ(ShortcutStr2ScreenShortcur(u"Ctrl+Shift+S", u""), u"\u21E7\u2318S");
  // The plain form reads back to the same shortcut, unnamed keys included.
  for (const TShortCut& SC : {TShortCut{31, {ssCmd, ssAlt}, {}}, TShortCut{8, {ssShift}, {}}}) {
    TShortCut Back;
    ASSERT_TRUE(Str2Shortcut(Shortcut2Str(SC, false), Back));
    EXPECT_EQ(Back.Key, SC.Key);
    EXPECT_EQ(Back.Shift, SC.Shift);
  }
}

namespace {

// A language that names some keys its own way ("Strg" on German keyboards).
String KeyWordsOfGerman(const String& Section, const String& Id, const String& Default) {
  // Only the section for keys is translated, so any other text the code looks up stays at its
  // default.
  if (Section != u"Keys") return Default;
  if (Id == u"Ctrl") return u"Strg";
  if (Id == u"Shift") return u"Umschalt";
  if (Id == u"Del") return u"Entf";
  return Default;
}

}  // namespace

// A drawn menu's shortcut column speaks the current language; words it
// does not name stay English, and without a language all are English.
TEST(KeyNames, MenuShortcutTextsSpeakTheLanguage) {
  const TShortCut Quit{81, {ssCtrl}, {}};
  const TShortCut Others{72, {ssAlt, ssCtrl}, {}};
  const TShortCut Remove{46, {}, {}};
  const TShortCut Saved{83, {ssShift, ssCtrl}, {}};
  EXPECT_EQ(Shortcut2LangStr(Quit), u"Ctrl+Q");
  EXPECT_EQ(Shortcut2LangStr(TShortCut{}), u"");
  // Translate is global to the program, so the old value is kept for the end of the test.
  const TTranslateProc Before = Translate;
  Translate = KeyWordsOfGerman;
  EXPECT_EQ(Shortcut2LangStr(Quit), u"Strg+Q");
  EXPECT_EQ(Shortcut2LangStr(Others), u"Alt+Strg+H");
  EXPECT_EQ(Shortcut2LangStr(Remove), u"Entf");
  EXPECT_EQ(Shortcut2LangStr(Saved), u"Umschalt+Strg+S");
  // The plain form that reads back stays English.
  EXPECT_EQ(Shortcut2Str(Quit, false), u"Ctrl+Q");
  // Without this, later tests in the same process would get German words. The checks above are
  // EXPECT, which go on after a failure, so this line is still reached.
  Translate = Before;
}

TEST(InputTypes, ShortcutsCompareTheMaskedKeyboardModifiers) {
  TShortCut SC;
  ASSERT_TRUE(Str2Shortcut(u"Ctrl+Shift+S", SC));
  // A held mouse button does not disturb the match, because only modifiers inside the mask are
  // compared. The extra ssAlt in the next check is inside the mask, so that one fails.
  EXPECT_TRUE(CheckShortcut(SC, 83, {ssShift, ssCtrl, ssLeft}));
  EXPECT_FALSE(CheckShortcut(SC, 83, {ssShift, ssCtrl, ssAlt}));
  EXPECT_FALSE(CheckShortcut(SC, 84, {ssShift, ssCtrl}));
  // An empty shortcut matches nothing, not even key 0 without modifiers, so unset shortcuts can't
  // fire.
  EXPECT_FALSE(CheckShortcut(TShortCut{}, 0, {}));
  // MakeShortcut drops the mouse buttons from both sets. With only ssCtrl left in the mask, extra
  // Shift and Alt are ignored when this shortcut is compared.
  const TShortCut Loose = MakeShortcut(65, {ssCtrl, ssLeft}, {ssCtrl, ssRight});
  EXPECT_EQ(Loose.Shift, (TShiftState{ssCtrl}));
  EXPECT_EQ(Loose.Mask, (TShiftState{ssCtrl}));
  EXPECT_TRUE(CheckShortcut(Loose, 65, {ssCtrl, ssShift, ssAlt}));
  EXPECT_EQ(GetKeyboardShift({ssCmd, ssMiddle}), (TShiftState{ssCmd}));
  EXPECT_EQ(GetMouseShift({ssCmd, ssMiddle}), (TShiftState{ssMiddle}));
}

TEST(InputTypes, WheelIsClaimedByTheFirstTarget) {
  auto A = MakeRef<TRefObject>(), B = MakeRef<TRefObject>();
  // The vertical amount comes first, then the horizontal one: 2 ends up in Delta and HiResDelta.Y,
  // -1 in HiResDelta.X.
  TWheelParams P = WheelParams(2, -1, nullptr);
  EXPECT_EQ(P.Delta(), 2);
  EXPECT_FLOAT_EQ(P.HiResDelta.X, -1);
  EXPECT_FLOAT_EQ(P.HiResDelta.Y, 2);
  EXPECT_FALSE(P.HiRes);
  // Asking is also claiming: the first object to call CheckTarget becomes the target, and B is
  // refused from then on. The order of these calls is therefore part of the test. A null target
  // passes even after the claim.
  EXPECT_TRUE(P.CheckTarget(A.Get()));
  EXPECT_FALSE(P.CheckTarget(B.Get()));
  EXPECT_TRUE(P.CheckTarget(nullptr));
  // Fy gives the movement only to the object holding the claim and 0 to others, so one wheel event
  // can't scroll two targets.
  EXPECT_FLOAT_EQ(P.Fy(B.Get()), 0);
  EXPECT_FLOAT_EQ(P.Fy(A.Get()), 2);
  P.TargetReset();
  EXPECT_TRUE(P.CheckTarget(B.Get()));
}

TEST(InputTypes, WheelStepsAccumulate) {
  // Moves is the expected answer of Add. SX and SY are compared only when it is true.
  struct TWheelCase {
    float DX, DY;
    bool Precise;
    bool Moves;
    int32_t SX, SY;
  };
  // One accumulator over a sequence of events.
  const TWheelCase Cases[] = {
      {0, 1, false, true, 0, 1},      // a classic notch: one step, 0.25 kept
      {0, 10, false, true, 0, 2},     // a fast spin: 2.75 -> two steps, 0.75 kept
      {0, 2, false, true, 0, 1},      // 0.75 + 0.5 -> one step, 0.25 kept
      {0, 0, false, false, 0, 0},     // nothing moved: dropped
      {0, -1, false, true, 0, -1},    // 0.25 - 0.25: at least one step backwards
      {-3, 0, false, true, -1, 0},    // sideways
      {0, 0.5f, true, true, 0, 1},    // precise: 1/32 of a step, still one
      {0, 0, true, true, 0, 0},       // precise events are never dropped
  };
  // Each row depends on the fraction left by the row before it. A non-precise unit counts a
  // quarter step, so the 10 of the second row adds 2.5 to the 0.25 already kept. Reordering rows
  // changes the expected steps.
  TWheelAccumulator Acc;
  int32_t I = 0;
  for (const TWheelCase& C : Cases) {
    // No row expects 99, so an Add that answers true without setting both outputs is noticed.
    int32_t SX = 99, SY = 99;
    EXPECT_EQ(Acc.Add(C.DX, C.DY, C.Precise, SX, SY), C.Moves) << I;
    if (C.Moves) {
      EXPECT_EQ(SX, C.SX) << I;
      EXPECT_EQ(SY, C.SY) << I;
    }
    ++I;
  }
  // Shift swaps the two counts: WheelDelta takes the first, 2, and WheelDeltaX the second, 3.
  // Without Shift, WheelDelta takes the second.
  const TWheelParams P = WheelStepsParams(2, 3, {ssShift});
  EXPECT_EQ(P.WheelDelta, 2);
  EXPECT_EQ(P.WheelDeltaX, 3);
  EXPECT_EQ(WheelStepsParams(2, 3, {}).WheelDelta, 3);
}
