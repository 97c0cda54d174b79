// The text input client: selection events, replacing the selection, key
// translation through the installed handler, caret moves.
#include <gtest/gtest.h>

#include "platform/forms/TextInputClient.h"

namespace {

// A client that keeps its text in a plain string exercises the base class for text input. Keys go
// through TranslateKeyboard to the installed handler, which reads the key data, replaces the
// selected text and marks the key as handled. The client's own part is small: it replaces ranges
// and returns text, while selection, events and key filtering come from the base class. The
// mapping from navigation keys to caret moves is checked separately, without a client.
class TMemoInputClient : public TTextInputClient {
public:
  String Text;
  bool ReplaceTextRange(const String& S, int32_t Start, int32_t Len) override {
    if (Start < 0 || Len < 0 || Start + Len > int32_t(Text.size())) return false;
    Text.replace(size_t(Start), size_t(Len), S);
    return true;
  }
  String GetSubstring(int32_t Start, int32_t Len) override { return Text.substr(size_t(Start), size_t(Len)); }
  int32_t GetTextLength() override { return int32_t(Text.size()); }
};

// Types the letter of the key being translated, as an input view does.
struct TTypingHandler {
  int32_t Selections = 0, Translations = 0;
  void Handle(TTextInputClient* C, TTextInputClientEventID Id, TRefObject*) {
    if (Id == ice_SelectionCange) ++Selections;
    if (Id != ice_TranslateKeyboard) return;
    ++Translations;
    TKeyData K;
    // ASSERT leaves the handler at once on failure, so an unfilled K is never read.
    ASSERT_TRUE(InputClientGetKeyData(C, K));
    if (K.Key >= 65 && K.Key <= 90) {
      C->ReplaceSelectedText(String(1, char16_t(K.Key)));
      // This marks the key as taken and makes TranslateKeyboard answer true. Without it the key
      // would count as unhandled although its letter was inserted.
      InputClientHandleKey(C);
    }
  }
};

}  // namespace

TEST(TextInputClient, ReplacingABackwardSelectionLeavesTheCaretAfterTheText) {
  auto C = MakeRef<TMemoInputClient>();
  C->Text = u"abcdef";
  // The selection covers "bcd", from the caret at 1 to the start at 4. Two letters replace it, so
  // the caret lands at 1 + 2 = 3.
  C->SetSelection(TextSelection(4, 1));  // caret before the start
  C->ReplaceSelectedText(u"XY");
  EXPECT_EQ(C->Text, u"aXYef");
  EXPECT_EQ(C->Selection.Start, 3);
  EXPECT_EQ(C->Selection.Caret, 3);
  // A failed replacement keeps the selection.
  C->SetSelection(TextSelectionEx(4, 9));
  C->ReplaceSelectedText(u"Z");
  EXPECT_EQ(C->Text, u"aXYef");
  EXPECT_EQ(C->Selection.GetSelLen(), 9);
}

TEST(TextInputClient, KeysBecomeTextOnlyThroughTheHandler) {
  auto C = MakeRef<TMemoInputClient>();
  EXPECT_FALSE(C->TranslateKeyboard(65, {}));  // no handler
  TTypingHandler H;
  SetInputClientEventHandler(C.Get(), MakeMethod<&TTypingHandler::Handle>(&H));
  EXPECT_TRUE(C->TranslateKeyboard(65, {ssShift}));
  EXPECT_EQ(C->Text, u"A");
  // Inserting the letter moved the selection, which sent one event from inside the translation.
  EXPECT_EQ(H.Selections, 1);
  EXPECT_FALSE(C->TranslateKeyboard(49, {}));  // offered, not taken
  EXPECT_EQ(H.Translations, 2);
  // Never offered: Ctrl, Tab, Enter, Escape and caret moves.
  for (auto [Key, Shift] : {std::pair<int32_t, TShiftState>{65, {ssCtrl}}, {9, {}}, {13, {}}, {27, {}}, {37, {}},
                            {36, {ssShift}}})
    EXPECT_FALSE(C->TranslateKeyboard(Key, Shift)) << Key;
  EXPECT_EQ(H.Translations, 2);
  // The answer tells whether a handler was there to receive the event; a null client gives false.
  EXPECT_TRUE(InputClientPerformEvent(C.Get(), ice_BeginUpdate));
  EXPECT_FALSE(InputClientPerformEvent(nullptr, ice_BeginUpdate));
  TKeyData K;
  EXPECT_FALSE(InputClientGetKeyData(nullptr, K));
  EXPECT_FALSE(SetInputClientEventHandler(nullptr, {}));
}

TEST(TextInputClient, CaretMovesOfNavigationKeys) {
  struct TCase {
    int32_t Key;
    TShiftState Shift;
    TCaretMove Move;
  };
  // Ctrl and Cmd agree on Left, where both go to the start of the line, but not on Up: Ctrl goes
  // to the start of the text, Cmd moves one line.
  const TCase Cases[] = {{33, {}, cm_PageUp},         {34, {ssCtrl}, cm_PageDown},   {35, {}, cm_TextEnd},
                         {36, {}, cm_TextBegin},      {37, {ssCmd}, cm_LineBegin},   {37, {ssCtrl}, cm_LineBegin},
                         {37, {ssAlt}, cm_PrevWord},  {37, {}, cm_Left},             {38, {ssCtrl}, cm_TextBegin},
                         {38, {ssCmd}, cm_Up},        {39, {ssCmd}, cm_LineEnd},     {39, {ssAlt}, cm_NextWord},
                         {39, {ssShift}, cm_Right},   {40, {ssCtrl}, cm_TextEnd},    {40, {}, cm_Down},
                         {65, {}, cm_None}};
  for (const TCase& C : Cases) EXPECT_EQ(Key2CaretMove(C.Key, C.Shift), C.Move) << C.Key << "/" << int(C.Shift.Bits);
  bool Select = false;
  // Shift does not change the move; it only sets Select, so the caller extends the selection.
  EXPECT_EQ(Key2CaretMoveEx(39, {ssShift}, Select), cm_Right);
  EXPECT_TRUE(Select);
}
