// The one-line edit and its undo store on a recording device with text of
// fixed widths (7 pixels a character, line height 9), driven through the
// root's key entry and the device's mouse dispatch as the window drives
// them; the clipboard is the in-process one.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestBench.h"
#include "platform/forms/Clipbrd.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/EditInputClient.h"
#include "toolkit/editors/EditTextUndo.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/TextStore.h"

namespace {

using toolkittest::TControlBench;

std::string EditUtf8(const String& S) { return std::string(StringToByteString(S).View()); }

class EditTextFixture : public ::testing::Test {
protected:
  // The clipboard's first write starts the process's timer service, which
  // lives on; it starts here, outside every test's count.
  static void SetUpTestSuite() {
    SetClipboard(new TLocalClipboard);
    CLIPBOARD->SetText(u"warm");
    SetClipboard(nullptr);
    (void)EditContextMenu();
  }
  void SetUp() override {
    SetClipboard(new TLocalClipboard);
    Edit = AllocFrameEditText(Bench.Root->AddFrame(), u"edit");
    Edit->SetBoundsRect({10, 10, 110, 25});  // 100 wide
    Bench.Log->Watch(Edit, {CTRL_EVENT_CHANGE});
  }
  void TearDown() override { SetClipboard(nullptr); }

  // Focuses the edit (which selects all) and sets its text and caret.
  void Start(const String& Text, int32_t Caret) {
    Edit->SetFocus();
    Edit->SetText(Text);
    Edit->SetSel(Caret, Caret);
    Edit->SetUndo(new TStdUndo(nullptr));
    Bench.Log->Take();
  }
  void Type(const std::string& Chars) {
    for (char C : Chars) Bench.Key(uint16_t(C), kPress);
  }
  bool Down(uint16_t K, TShiftState S = {}) { return Bench.Key(K, kDown, S); }
  std::string Text() { return EditUtf8(Edit->GetText()); }
  std::string Sel() { return std::to_string(Edit->SelAnchor) + ">" + std::to_string(Edit->SelCaret); }
  std::string Clip() { return EditUtf8(CLIPBOARD->GetAsWideText()); }

  TControlBench Bench;
  TFrameEditText* Edit = nullptr;
};

TEST_F(EditTextFixture, TypingAndShiftLeftSelectTheLastTypedCharacters) {
  Start(u"ab", 2);
  Type("xyz");
  EXPECT_EQ(Text(), "abxyz");
  Down(37, {ssShift});
  Down(37, {ssShift});
  EXPECT_EQ(Sel(), "5>3");
  EXPECT_EQ(EditUtf8(Edit->GetSelText()), "yz");
  // Typing performs the change event each time; caret keys never do.
  EXPECT_EQ(Bench.Log->Take().size(), 3u);
  // Without Shift a caret move collapses at the new caret, not at an edge.
  Down(37);
  EXPECT_EQ(Sel(), "2>2");
}

struct EditCaretKeyCase {
  const char* Name;
  const char16_t* Text;
  int32_t Caret;
  uint16_t Key;
  TShiftState Shift;
  int32_t Want;
  bool Handled;
};

class EditCaretKeys : public EditTextFixture, public ::testing::WithParamInterface<EditCaretKeyCase> {};

TEST_P(EditCaretKeys, MoveTheCaret) {
  const EditCaretKeyCase& C = GetParam();
  Start(C.Text, C.Caret);
  // Keys the edit leaves alone may still be taken by the root (arrow
  // navigation); the caret tells.
  const bool Handled = Down(C.Key, C.Shift);
  EXPECT_TRUE(Handled || !C.Handled);
  EXPECT_EQ(Edit->SelCaret, C.Want);
  EXPECT_EQ(Edit->SelAnchor, C.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditCaretKeys,
    ::testing::Values(EditCaretKeyCase{"AltRightFromStart", u"hello world", 0, 39, {ssAlt}, 6, true},
                      EditCaretKeyCase{"AltLeftFromEnd", u"hello world", 11, 37, {ssAlt}, 6, true},
                      EditCaretKeyCase{"AltLeftOverPunctuation", u"one, two", 5, 37, {ssAlt}, 0, true},
                      EditCaretKeyCase{"Home", u"hello", 3, 36, {}, 0, true},
                      EditCaretKeyCase{"End", u"hello", 1, 35, {}, 5, true},
                      EditCaretKeyCase{"CtrlLeftLineBegin", u"hello", 3, 37, {ssCtrl}, 0, true},
                      EditCaretKeyCase{"CmdRightLineEnd", u"hello", 1, 39, {ssCmd}, 5, true},
                      EditCaretKeyCase{"LeftAtStartStays", u"hello", 0, 37, {}, 0, true},
                      EditCaretKeyCase{"RightAtEndStays", u"hello", 5, 39, {}, 5, true},
                      // Up and Down are no moves of a one-line edit: left to the parent.
                      EditCaretKeyCase{"UpIsNotHandled", u"hello", 2, 38, {}, 2, false},
                      EditCaretKeyCase{"AccentedLettersAreWordCharacters", u"caf\u00e9 ol\u00e9", 9, 37, {ssAlt}, 5,
                                       true},
                      EditCaretKeyCase{"NoBreakSpaceEndsAWord", u"ab\u00a0cd", 5, 37, {ssAlt}, 3, true},
                      EditCaretKeyCase{"CjkIsOneWord", u"\u4eee\u540d \u4eee", 4, 37, {ssAlt}, 3, true}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST(EditWordBoundaries, DelimitersAreBlanksAndAsciiPunctuationOnly) {
  for (char16_t C : {u' ', u'!', u'/', u':', u'@', u'[', u'_', u'`', u'{', u'~', char16_t(127), char16_t(0)})
    EXPECT_TRUE(IsEditWordDelimiter(C)) << int(C);
  for (char16_t C : {u'a', u'Z', u'0', u'9', u'\u00e9', u'\u00df', u'\u0627', u'\u4eee', u'\u2014'})
    EXPECT_FALSE(IsEditWordDelimiter(C)) << int(C);
  EXPECT_TRUE(IsEditWordDelimiter(u'\u00a0'));
  EXPECT_TRUE(IsEditWordDelimiter(u'\u00ab'));
  EXPECT_EQ(PrevWordStart(u"", 0), 0);
  EXPECT_EQ(NextWordStart(u"", 0), 0);
  EXPECT_EQ(NextWordStart(u"ab, cd", 1), 4);
  EXPECT_EQ(PrevWordStart(u"ab, cd", 4), 0);
}

TEST_F(EditTextFixture, UndoGroupsTypingIntoOneStepAndRedoSelectsIt) {
  Start(u"Hi ", 3);
  Type("there");
  EXPECT_TRUE(Down(90, {ssCtrl}));
  EXPECT_EQ(Text(), "Hi ");
  EXPECT_EQ(Sel(), "3>3");
  EXPECT_TRUE(Down(89, {ssCtrl}));
  EXPECT_EQ(Text(), "Hi there");
  EXPECT_EQ(Sel(), "8>3");
  EXPECT_TRUE(Down(90, {ssCtrl, ssShift}) == false);  // nothing left to redo
  EXPECT_TRUE(Down(90, {ssCtrl}));
  EXPECT_FALSE(Down(90, {ssCtrl}));  // the text set before the store came has no step
}

TEST_F(EditTextFixture, ARunOfBackspacesIsOneStepRestoredSelected) {
  Start(u"abcdef", 6);
  for (int I = 0; I < 3; ++I) Down(8);
  EXPECT_EQ(Text(), "abc");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "abcdef");
  EXPECT_EQ(Sel(), "3>6");  // caret at their right end

  Start(u"abc", 3);
  for (int I = 0; I < 3; ++I) Down(8);
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Sel(), "3>0");  // the run reached the start: caret at the left end
}

TEST_F(EditTextFixture, TypingAfterBackspacesJoinsTheirStep) {
  Start(u"abcd", 4);
  Down(8);
  Down(8);
  Type("XY");
  EXPECT_EQ(Text(), "abXY");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "abcd");
  EXPECT_FALSE(Edit->GetUndo()->CanUndo(false));
}

TEST_F(EditTextFixture, ClicksDeletesAndSetTextStartNewSteps) {
  Start(u"0123456789", 10);
  Type("ab");
  Down(36);  // Home: a selection change ends the step
  Type("c");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "0123456789ab");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "0123456789");

  Start(u"abcd", 0);
  Down(46);
  Down(46);
  EXPECT_EQ(Text(), "cd");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "bcd");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "abcd");

  Start(u"first", 5);
  Edit->SetText(u"second");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "first");
}

TEST_F(EditTextFixture, MovingTheCaretAfterAnUndoDropsTheRedo) {
  Start(u"", 0);
  Type("word");
  Down(90, {ssCtrl});
  EXPECT_TRUE(Edit->GetUndo()->CanUndo(true));
  Type("x");
  Down(37);
  EXPECT_FALSE(Edit->GetUndo()->CanUndo(true));
  EXPECT_FALSE(Down(89, {ssCtrl}));
}

TEST_F(EditTextFixture, DeletingASelectionLeavesTheClipboardAlone) {
  CLIPBOARD->SetText(u"kept");
  Start(u"hello world", 0);
  Edit->SetSel(5, 0);
  Down(8);
  EXPECT_EQ(Text(), " world");
  EXPECT_EQ(Clip(), "kept");
  Edit->SetSel(6, 1);
  Down(46);
  EXPECT_EQ(Text(), " ");
  EXPECT_EQ(Clip(), "kept");
}

// Pasted text stays on the edit's one line: CR and LF are dropped, every
// other character kept.
TEST_F(EditTextFixture, PastedLineBreaksAreDropped) {
  const std::pair<const char16_t*, const char*> Cases[] = {
      {u"a\nb.mp4", "ab.mp4"}, {u"a\r\nb", "ab"}, {u"\ra\rb\n", "ab"}, {u"a\tb", "a\tb"}, {u"plain", "plain"}};
  for (const auto& [Clip, Want] : Cases) {
    Start(u"", 0);
    CLIPBOARD->SetText(Clip);
    EXPECT_TRUE(Down(86, {ssCtrl}));
    EXPECT_EQ(Text(), Want) << EditUtf8(Clip);
  }
}

TEST_F(EditTextFixture, CopyPasteAndInsertShortcuts) {
  Start(u"hello world", 0);
  Edit->SetSel(11, 6);
  EXPECT_TRUE(Down(67, {ssCtrl}));
  EXPECT_EQ(Clip(), "world");
  Down(36);
  EXPECT_TRUE(Down(86, {ssCtrl}));
  EXPECT_EQ(Text(), "worldhello world");
  EXPECT_TRUE(Down(45, {ssShift}));
  EXPECT_EQ(Text(), "worldworldhello world");
  EXPECT_EQ(Sel(), "10>10");
  Edit->SetSel(5, 0);
  EXPECT_TRUE(Down(45, {ssCtrl}));
  EXPECT_EQ(Clip(), "world");
}

TEST_F(EditTextFixture, AReadOnlyEditMovesAndCopiesButNeverChanges) {
  Start(u"fixed", 5);
  Edit->SetReadOnly(true);
  Type("x");
  Down(8);
  Down(46);
  Down(86, {ssCtrl});
  EXPECT_EQ(Text(), "fixed");
  Down(37, {ssShift});
  Down(37, {ssShift});
  Down(67, {ssCtrl});
  EXPECT_EQ(Clip(), "ed");
  EXPECT_FALSE(Edit->InputClient->ReplaceTextRange(u"z", 0, 1));
  EXPECT_EQ(Text(), "fixed");
}

TEST_F(EditTextFixture, AMaskedEditHidesItsTextFromClipboardUndoAndInputMethod) {
  Start(u"", 0);
  Edit->SetPassChar(u'*');
  Type("secret");
  EXPECT_EQ(Text(), "secret");
  Edit->SelectAll();
  CLIPBOARD->SetText(u"kept");
  Down(67, {ssCtrl});
  EXPECT_EQ(Clip(), "");
  EXPECT_FALSE(Edit->GetUndo()->CanUndo(false));
  EXPECT_EQ(EditUtf8(Edit->InputClient->GetSubstring(0, 6)), "******");
  // A control character turns masking off.
  Edit->SetPassChar(char16_t(9));
  EXPECT_EQ(Edit->PassChar, 0);
  EXPECT_EQ(EditUtf8(Edit->InputClient->GetSubstring(1, 2)), "ec");
}

TEST_F(EditTextFixture, SelectAllPerformsTheChangeEventOnlyWhenTheSelectionChanged) {
  Start(u"abc", 1);
  Edit->SelectAll();
  EXPECT_EQ(Bench.Log->Take().size(), 1u);
  Edit->SelectAll();
  EXPECT_TRUE(Bench.Log->Take().empty());
  EXPECT_TRUE(Down(65, {ssCtrl}));
}

TEST_F(EditTextFixture, ClickSelectsAllDragKeepsItSecondClickPlacesTheCaret) {
  Edit->SetText(u"abcdefgh");
  Bench.Root->SetFocus();  // somewhere else
  ASSERT_FALSE(Edit->Focused);
  Bench.Mouse(mMove, 10 + 15, 15);
  Bench.Mouse(mDown, 10 + 15, 15, MOUSE_LEFT);
  EXPECT_TRUE(Edit->Focused);
  EXPECT_EQ(Sel(), "0>8");
  Bench.Mouse(mMove, 10 + 40, 15);
  EXPECT_EQ(Sel(), "0>8");
  Bench.Mouse(mUp, 10 + 40, 15, MOUSE_LEFT);
  // Characters are 7 wide: x 15 lies between positions 2 (14) and 3 (21).
  Bench.Click(10 + 15, 15);
  EXPECT_EQ(Sel(), "2>2");
  // A drag from there selects to the character under the mouse.
  Bench.Mouse(mDown, 10 + 15, 15, MOUSE_LEFT);
  Bench.Mouse(mMove, 10 + 36, 15);
  Bench.Mouse(mUp, 10 + 36, 15, MOUSE_LEFT);
  EXPECT_EQ(Sel(), "2>5");
}

TEST_F(EditTextFixture, HitTestTakesTheNearerPositionAndClampsToTheText) {
  Start(u"abcd", 0);
  EXPECT_EQ(Edit->GetCharAtPos(-20, 0), 0);
  EXPECT_EQ(Edit->GetCharAtPos(3, 0), 0);
  EXPECT_EQ(Edit->GetCharAtPos(4, 0), 1);
  EXPECT_EQ(Edit->GetCharAtPos(10, 0), 1);  // 7 and 14 around it: 7 is nearer
  EXPECT_EQ(Edit->GetCharAtPos(11, 0), 2);
  EXPECT_EQ(Edit->GetCharAtPos(500, 0), 4);
}

TEST_F(EditTextFixture, DoubleClickSelectsTheWordAndTheDelimitersAfterIt) {
  Start(u"one, two", 0);
  Bench.Mouse(mMove, 10 + 8, 15);
  // The first press and release of the double click, then its second press.
  Bench.Mouse(mDown, 10 + 8, 15, MOUSE_LEFT);
  Bench.Mouse(mUp, 10 + 8, 15, MOUSE_LEFT);
  Bench.Mouse(mDblClick, 10 + 8, 15, MOUSE_LEFT);
  Bench.Mouse(mUp, 10 + 8, 15, MOUSE_LEFT);
  EXPECT_EQ(Sel(), "0>5");
  EXPECT_EQ(EditUtf8(Edit->GetSelText()), "one, ");
}

TEST_F(EditTextFixture, AWideTextScrollsIn64PixelStepsAndHomeScrollsBack) {
  // 30 characters: 210 pixels in a 100 pixel edit; at most 111 of scroll.
  Start(u"abcdefghijklmnopqrstuvwxyz0123", 0);
  EXPECT_EQ(Edit->ScrollX, 0);
  Down(35);
  EXPECT_EQ(Edit->ScrollX, 111);
  EXPECT_EQ(Edit->CaretX, 210 - 111);
  Edit->SetSel(14, 14);  // x 98 lies left of the view: one step back
  EXPECT_EQ(Edit->ScrollX, 47);
  Down(36);
  EXPECT_EQ(Edit->ScrollX, 0);
  // Right alignment applies only while not scrolled.
  Edit->Align = hta_Right;
  EXPECT_EQ(Edit->GetAlignOffs(), 0);  // wider than the edit
  Edit->SetText(u"ab");
  EXPECT_EQ(Edit->GetAlignOffs(), 101 - 14 - 1);
  Edit->Align = hta_Center;
  EXPECT_EQ(Edit->GetAlignOffs(), (101 - 14 - 1) / 2);
}

TEST_F(EditTextFixture, InputClientReplacesRangesAndFollowsTheSelection) {
  Start(u"ab", 1);
  TTextInputClient* C = Edit->InputClient;
  EXPECT_EQ(C->GetTextLength(), 2);
  EXPECT_EQ(C->Selection.Caret, 1);
  ASSERT_TRUE(C->ReplaceTextRange(u"\u304B", 1, 0));
  C->SetSelection(TextSelection(2, 2));
  EXPECT_EQ(Text(), "a\xe3\x81\x8b" "b");
  EXPECT_EQ(Sel(), "2>2");
  ASSERT_TRUE(C->ReplaceTextRange(u"\u4EEE\u540D", 1, 1));
  C->SetSelection(TextSelection(3, 3));
  EXPECT_EQ(Text(), "a\xe4\xbb\xae\xe5\x90\x8d" "b");
  EXPECT_EQ(EditUtf8(C->GetSubstring(1, 2)), "\xe4\xbb\xae\xe5\x90\x8d");
  EXPECT_EQ(EditUtf8(C->GetSubstring(2, 100)), "\xe5\x90\x8d" "b");
  // The selection the platform sets after each replacement ends the step:
  // every replacement through the client is a step of its own.
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "a\xe3\x81\x8b" "b");
  Down(90, {ssCtrl});
  EXPECT_EQ(Text(), "ab");
}

TEST_F(EditTextFixture, ContextMenuItemsRunThroughTheMenuEvent) {
  const TMenuDesc* M = EditContextMenu();
  ASSERT_EQ(M->GetCount(), 9);
  EXPECT_EQ(M->GetCaption(), u"EditContextMenu");
  const char16_t* Captions[] = {u"Undo", u"Redo", u"-", u"Cut", u"Copy", u"Paste", u"Delete", u"-", u"Select All"};
  const int32_t Values[] = {1, 2, 0, 3, 4, 5, 6, 0, 7};
  for (int32_t I = 0; I < 9; ++I) {
    EXPECT_EQ(M->GetItem(I).Caption, Captions[I]);
    EXPECT_EQ(M->GetItem(I).Value, Values[I]);
  }
  // Outside a window there are no form services: no menu.
  EXPECT_FALSE(Edit->ShowContextMenu({0, 0}));

  Start(u"cut me", 0);
  Edit->SetSel(3, 0);
  auto Copy = MakeRef<TMenuDesc>(u"EditContextMenu");
  Copy->Assign(M);
  Copy->AddCallback(Edit, true, EDIT_MENU_EVENT);
  Copy->PerformClick(3);  // Cut
  EXPECT_EQ(Text(), " me");
  EXPECT_EQ(Clip(), "cut");
  Copy->PerformClick(8);  // Select All
  EXPECT_EQ(Sel(), "0>3");
  Copy->PerformClick(5);  // Paste
  EXPECT_EQ(Text(), "cut");
  Copy->PerformClick(0);  // Undo
  EXPECT_EQ(Text(), " me");
}

TEST_F(EditTextFixture, PaintDrawsSelectionAndCaretOnlyWhileFocused) {
  Start(u"abcd", 0);
  Edit->SetSel(3, 1);
  toolkittest::TRecordingSurface S;
  Bench.Paint(S);
  bool SawSelection = false;
  for (const auto& Op : S.Ops)
    if (Op.Kind == "fill" && Op.Rect.Left == 10 + 7 && Op.Rect.Right == 10 + 21)
      SawSelection = true;
  EXPECT_TRUE(SawSelection);
  TFrameEditText* Other = AllocFrameEditText(Bench.Root->AddFrame(), u"other");
  Other->SetBoundsRect({10, 40, 110, 55});
  Other->SetFocus();
  ASSERT_FALSE(Edit->Focused);
  toolkittest::TRecordingSurface S2;
  Bench.Paint(S2);
  // The unfocused edit keeps its selection but draws neither it nor a caret.
  EXPECT_EQ(Sel(), "1>3");
  for (const auto& Op : S2.Ops)
    if (Op.Kind == "fill") {
      EXPECT_TRUE(Op.Rect.Top >= 40 || Op.Rect.Right > 200) << Op.Rect.Left << "," << Op.Rect.Top;
    }
}

}  // namespace
