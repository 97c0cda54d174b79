// The memo without a window, on text elements of known widths (7 pixels a
// character): positions, replacing the selection across paragraphs and
// break forms, batching, the undo history (and its reset by the
// paragraph-level calls), file bytes in and out, and caret moves and keys
// through the memo's input client.
#include "toolkit/memo/FrameMemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "MemoryStreams.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "platform/forms/Clipbrd.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FrameScrollBox.h"
#include "toolkit/memo/FrameMemoCaret.h"
#include "toolkit/memo/FrameMultiline.h"
#include "toolkit/memo/MemoUndo.h"
#include "toolkit/memo/TextMemoInputClient.h"

namespace {

// Counts the change events it receives. EventProc ignores every other event ID, so a handler
// shared between events would still count changes alone.
class TMemoEventCounter : public TEventHandler {
public:
  int32_t Changes = 0;
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override {
    if (ID == CTRL_EVENT_CHANGE) ++Changes;
  }
};

// Reads the paragraphs one by one, so a test can tell a real paragraph split from a break
// character left inside a paragraph, which comparing GetText alone would blur. A memo with no
// paragraph yet gives an empty vector.
std::vector<String> MemoParagraphs(TFrameMemo* M) {
  std::vector<String> R;
  for (int32_t I = 0; I < M->GetCount(); ++I) R.push_back(M->GetLines(I));
  return R;
}

struct MemoFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  TFrameMemo* Memo = nullptr;

  void SetUp() override {
    Host.Device->SplitCarets = true;
    Memo = AllocFrameMemo(Host.Root->AddFrame(), u"memo");
    Memo->SetSize(200, 100);
  }
  // Sets the text through InDel rather than SetLines, so breaks in S start paragraphs. The caret
  // ends up after the inserted text; tests that need it elsewhere set it themselves.
  void SetText(const String& S) {
    Memo->Clear();
    Memo->InDel(S);
  }
  // A key going down through the memo's own key path.
  bool Key(uint16_t K, TShiftState Shift = {}) {
    // DoKeyboardAfter runs only when DoKeyboard left the key unhandled. The result is the Handled
    // flag, so false means that neither stage took the key, as with Tab while WantTabs is off.
    TRef<TKeyboardData> D = MakeRef<TKeyboardData>();
    D->Key = K;
    D->Shift = Shift;
    D->Action = kDown;
    Memo->DoKeyboard(D.Get());
    if (!D->Handled) Memo->DoKeyboardAfter(D.Get());
    return D->Handled;
  }
  void Type(const String& S) {
    // Sends one UTF-16 unit per call, as separate keystrokes, so each character becomes an undo
    // step of its own. A surrogate pair would arrive in two halves, so pass only characters of a
    // single unit.
    for (char16_t C : S) Memo->InputClient->ReplaceSelectedText(String(1, C));
  }
  // Ends the process clipboard's pending announcements of the test's writes.
  static void DropMemoClipboard() {
    // A write can leave the clipboard's timer running, so it is ticked by hand until it stops. The
    // limit of four ticks keeps a timer that stays enabled from hanging the test.
    for (int32_t I = 0; I < 4 && CLIPBOARD && CLIPBOARD->TimerEnabled(); ++I) CLIPBOARD->OnTimer(nullptr);
  }
  std::string SavedBytes(bool WithBOM) {
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a string.
    EXPECT_TRUE(Memo->SaveToStream(S.Get(), WithBOM));
    const TByteArray B = S->ToBytes();
    return std::string(B.begin(), B.end());
  }
};

// Each mask sets the one bit numbered by its shift-state constant; masks for several keys are made
// by or-ing such bits, as the redo shortcut below does.
constexpr TShiftState MemoShift = TShiftState::FromBits(1u << ssShift);
constexpr TShiftState MemoCtrl = TShiftState::FromBits(1u << ssCtrl);
constexpr TShiftState MemoAlt = TShiftState::FromBits(1u << ssAlt);

// ---- Positions -------------------------------------------------------------------------------

TEST_F(MemoFixture, NewMemoHasNoParagraphUntilTheFirstLookup) {
  // Asking for the count, the text or the length creates nothing; GetMemoLine(0) makes the first
  // paragraph. Tests that need one in an untouched memo call it first.
  EXPECT_EQ(Memo->GetCount(), 0);
  EXPECT_EQ(Memo->GetText(), u"");
  EXPECT_EQ(Memo->InputClient->GetTextLength(), 0);
  ASSERT_NE(Memo->GetMemoLine(0), nullptr);
  EXPECT_EQ(Memo->GetCount(), 1);
}

TEST_F(MemoFixture, StringAndCaretPositions) {
  SetText(u"abc\r\nde");
  // A paragraph break counts as one position here, although GetText writes it as two characters: 3
  // for "abc", 1 for the break and 2 for "de" make 6.
  EXPECT_EQ(Memo->InputClient->GetTextLength(), 6);
  // Position 3 is the end of the first paragraph and 4 the start of the second. One past the end,
  // 7, still answers the end of the text, while 8 and -1 fall back to the start.
  struct {
    int32_t S;
    TPoint P;
  } Cases[] = {{0, {0, 0}}, {3, {3, 0}}, {4, {0, 1}}, {6, {2, 1}}, {7, {2, 1}}, {8, {0, 0}}, {-1, {0, 0}}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Memo->StringPosToCaretPos(C.S), C.P) << C.S;
    // Only 0 to 6 convert both ways: 7, 8 and -1 answer points that already belong to 6 or 0.
    if (C.S >= 0 && C.S <= 6) {
      EXPECT_EQ(Memo->CaretPosToStringPos(C.P), C.S) << C.S;
    }
  }
  Memo->SetLines(1, u"");
  Memo->SetLines(1, u"de");
  Memo->Clear();
  Memo->InDel(u"abc");
  // The same one-past-the-end rule with a single paragraph: the length is 3, so 4 answers the end.
  EXPECT_EQ(Memo->StringPosToCaretPos(4), (TPoint{3, 0}));
  // A point outside the text is clamped to the last paragraph and to its length, here {3, 0}.
  Memo->SetSelStart({100, 100});
  EXPECT_EQ(Memo->SelStart, (TPoint{3, 0}));
}

// ---- Replacing the selection ---------------------------------------------------------------------

struct TInDelCase {
  // Goes in between the x and the y of "xy", so the first piece joins the x and the last piece
  // joins the y.
  const char16_t* Inserted;
  std::vector<String> Paragraphs;
  // Where both ends of the selection stand afterwards: behind the inserted text and before the y.
  TPoint Caret;
};

class MemoInDelTest : public MemoFixture, public testing::WithParamInterface<TInDelCase> {};

TEST_P(MemoInDelTest, BreaksInInsertedTextStartParagraphs) {
  SetText(u"xy");
  Memo->SetCaretPos({1, 0});
  // InDel answers the text it removed, which is empty here because nothing was selected.
  EXPECT_EQ(Memo->InDel(GetParam().Inserted), u"");
  EXPECT_EQ(MemoParagraphs(Memo), GetParam().Paragraphs);
  EXPECT_EQ(Memo->SelLast, GetParam().Caret);
  EXPECT_EQ(Memo->SelStart, GetParam().Caret);
}

// Either order of CR and LF makes one break, and a lone CR or LF makes one too. Pairs are taken
// from the left: "\r\n\r\n" is two breaks with one empty paragraph between them, not CR, LF CR,
// LF, which would be three.
INSTANTIATE_TEST_SUITE_P(
    BreakForms, MemoInDelTest,
    testing::Values(TInDelCase{u"a\nb", {u"xa", u"by"}, {1, 1}}, TInDelCase{u"a\r\nb", {u"xa", u"by"}, {1, 1}},
                    TInDelCase{u"a\n\rb", {u"xa", u"by"}, {1, 1}}, TInDelCase{u"a\rb", {u"xa", u"by"}, {1, 1}},
                    TInDelCase{u"\r\r", {u"x", u"", u"y"}, {0, 2}},
                    TInDelCase{u"\r\n\r\n", {u"x", u"", u"y"}, {0, 2}},
                    TInDelCase{u"\n\n", {u"x", u"", u"y"}, {0, 2}}));

TEST_F(MemoFixture, DeletingAcrossParagraphsAnswersSingleCrBreaks) {
  SetText(u"abc\r\ndef\r\nghi");
  Memo->SetSelected({2, 0}, {1, 2});
  // GetSelectedText joins paragraphs with CR LF, while InDel answers the removed text with a
  // single CR per break. The two strings can't be compared directly once a selection crosses a
  // paragraph.
  EXPECT_EQ(Memo->GetSelectedText(), u"c\r\ndef\r\ng");
  EXPECT_EQ(Memo->InDel(u""), u"c\rdef\rg");
  // What was left before and after the selection, "ab" and "hi", becomes one paragraph, with the
  // caret at the joint.
  EXPECT_EQ(MemoParagraphs(Memo), (std::vector<String>{u"abhi"}));
  EXPECT_EQ(Memo->SelLast, (TPoint{2, 0}));
  // A backward selection is the same range.
  SetText(u"abc\r\ndef");
  Memo->SetSelected({1, 1}, {1, 0});
  EXPECT_EQ(Memo->InDel(u"-"), u"bc\rd");
  EXPECT_EQ(Memo->GetText(), u"a-ef");
}

TEST_F(MemoFixture, InsertStringAndSetLines) {
  SetText(u"one\r\ntwo");
  Memo->SetCaretPos({1, 1});
  // Valid indexes run from 0 to GetCount() inclusive, here 0 to 2, where GetCount() itself
  // appends.
  EXPECT_FALSE(Memo->InsertString(-1, u"x"));
  EXPECT_FALSE(Memo->InsertString(3, u"x"));
  EXPECT_TRUE(Memo->InsertString(0, u"zero\nstill"));  // not split
  EXPECT_EQ(Memo->GetLines(0), u"zero\nstill");
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 2}));  // moved down with its paragraph
  EXPECT_TRUE(Memo->InsertString(Memo->GetCount(), u"end"));
  EXPECT_EQ(Memo->GetLines(3), u"end");
  // An index past the end appends one paragraph instead of filling the gap up to 9, and the caret
  // goes to the end of the new text: 8 characters into paragraph 4.
  Memo->SetLines(9, u"appended");
  EXPECT_EQ(Memo->GetCount(), 5);
  EXPECT_EQ(Memo->SelLast, (TPoint{8, 4}));
  Memo->SetLines(1, u"ONE");
  EXPECT_EQ(Memo->GetLines(1), u"ONE");
}

TEST_F(MemoFixture, ABatchLaysOutAndReportsOnceAtItsEnd) {
  TRef<TMemoEventCounter> Counter = MakeRef<TMemoEventCounter>();
  Memo->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter.Get());
  // Creates the first paragraph before the layout count is read, so that its creation isn't
  // charged to the batch.
  Memo->GetMemoLine(0);
  const int32_t Layouts = Memo->AlignCount;
  // Batches nest: the inner EndUpdate reports nothing, and the outer one does a single layout and
  // sends a single change event for both insertions.
  Memo->BeginUpdate();
  Memo->BeginUpdate();
  Memo->InDel(u"a");
  Memo->InDel(u"b");
  Memo->EndUpdate();
  EXPECT_EQ(Counter->Changes, 0);
  Memo->EndUpdate();
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_EQ(Memo->AlignCount, Layouts + 1);
  // A batch in which nothing changed causes neither a layout nor an event.
  Memo->BeginUpdate();
  Memo->EndUpdate();
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_EQ(Memo->AlignCount, Layouts + 1);
  EXPECT_EQ(Memo->UpdateCount, 0);
}

TEST_F(MemoFixture, LayoutStacksParagraphsInsideTheMargins) {
  SetText(u"abc\r\nde");
  const int32_t H = Memo->Lines[0]->GetLineHeight();
  EXPECT_EQ(Memo->Content->GetOrigin(), (TPoint{5, 5}));
  EXPECT_EQ(Memo->Lines[1]->GetOrigin(), (TPoint{0, H}));
  // The content is as wide as its longest paragraph: 3 characters of "abc" at 7 pixels each.
  EXPECT_EQ(Memo->Content->Width, 21);
  EXPECT_EQ(Memo->Content->Height, 2 * H);
  EXPECT_EQ(Memo->ScrollBox->VParams.SmallChange, H);
  Memo->SetWordWrap(true);
  Memo->InDel(u" and a much longer tail that wraps");
  EXPECT_GT(Memo->Lines[1]->LineCount(), 1);
  // Wrapped text has to fit the memo's width of 200 less the 5 pixel margin on either side.
  EXPECT_LE(Memo->Lines[1]->Width, 200 - 10);
}

// ---- Undo ----------------------------------------------------------------------------------------------

TEST_F(MemoFixture, TypedCharactersAreStepsOfTheirOwn) {
  // The argument picks the direction: false undoes, true redoes. Either answers false when there
  // is no step to take.
  EXPECT_FALSE(Memo->Undo->Undo(false));
  EXPECT_FALSE(Memo->Undo->Undo(true));
  Type(u"ab");
  // A history without steps already has a Count of 1, so two typed characters make 3. Checks for
  // an empty history therefore compare with 1, not 0.
  EXPECT_EQ(Memo->Undo->Count, 3);
  ASSERT_TRUE(Memo->Undo->Undo(false));
  EXPECT_EQ(Memo->GetText(), u"a");
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 0}));
  ASSERT_TRUE(Memo->Undo->Undo(true));
  EXPECT_EQ(Memo->GetText(), u"ab");
  EXPECT_EQ(Memo->SelLast, (TPoint{2, 0}));
  ASSERT_TRUE(Memo->Undo->Undo(false));
  // Typing after an undo discards the steps that could have been redone.
  Type(u"c");
  EXPECT_EQ(Memo->Undo->RedoCount, 0);
  EXPECT_FALSE(Memo->Undo->Undo(true));
}

TEST_F(MemoFixture, ReplacingAWordUndoesToTheWord) {
  Type(u"hello");
  Memo->SetSelected({0, 0}, {5, 0});
  Memo->InDel(u"x");
  // The newest item keeps the text that the replacement removed, and undoing puts it back with the
  // caret behind it.
  EXPECT_EQ(Memo->Undo->Items[size_t(Memo->Undo->Count - 1)].Text, u"hello");
  ASSERT_TRUE(Memo->Undo->Undo(false));
  EXPECT_EQ(Memo->GetText(), u"hello");
  EXPECT_EQ(Memo->SelLast, (TPoint{5, 0}));
}

TEST_F(MemoFixture, DeletionsInARowMergeInTextOrderWithoutSelectionChanges) {
  SetText(u"abcd");
  // Drops the step recorded by SetText, so that Count below covers the deletions alone.
  Memo->Undo->Clear();
  // Backspace twice from the end, no selection change reported between:
  // recorded on the history directly as the memo's key path would.
  Memo->SetSelected({4, 0}, {3, 0});
  Memo->Undo->InDel(u"");
  EXPECT_EQ(Memo->Undo->LastKind, muk_BackDelete);
  // The fields are written directly because SetSelected would report a selection change, and the
  // two deletions would then not count as consecutive.
  Memo->SelStart = {3, 0};
  Memo->SelLast = {2, 0};
  Memo->Undo->InDel(u"");
  EXPECT_EQ(Memo->Undo->Count, 2);
  // The d was removed first and the c second, yet the merged step holds "cd": a backward deletion
  // is put in front of the text already stored, so undo can insert it as it stands.
  EXPECT_EQ(Memo->Undo->Items[1].Text, u"cd");
}

TEST_F(MemoFixture, LockedHistoryRecordsNothing) {
  Memo->SetUndoLock(true);
  Type(u"abc");
  EXPECT_EQ(Memo->Undo->Count, 1);
  EXPECT_FALSE(Memo->Undo->Undo(false));
}

// Paragraph-level calls change the text beside the history: undoing a step
// recorded before them would replay at positions that moved.
TEST_F(MemoFixture, InsertStringAndSetLinesStartTheHistoryAnew) {
  Type(u"abc");
  ASSERT_GT(Memo->Undo->Count, 1);
  Memo->InsertString(0, u"head");
  EXPECT_EQ(Memo->Undo->Count, 1);
  EXPECT_FALSE(Memo->Undo->Undo(false));
  EXPECT_EQ(Memo->GetText(), u"head\r\nabc");
  // The d lands behind "abc" because the caret moved down with its paragraph when "head" was
  // inserted above it.
  Type(u"d");
  ASSERT_GT(Memo->Undo->Count, 1);
  Memo->SetLines(0, u"HEAD");
  EXPECT_EQ(Memo->Undo->Count, 1);
  EXPECT_EQ(Memo->GetText(), u"HEAD\r\nabcd");
}

TEST_F(MemoFixture, ReadOnlyRefusesUserEditsButNotTheProgram) {
  SetText(u"log");
  // ReadOnly guards the user's paths, namely the input client, Backspace, Enter and Ctrl+Z. InDel
  // called by the program still edits, so a log can be appended to.
  Memo->ReadOnly = true;
  Memo->SetCaretPos({3, 0});
  Memo->InputClient->ReplaceSelectedText(u"x");
  Key(8);
  Key(13);
  Key(90, MemoCtrl);
  EXPECT_EQ(Memo->GetText(), u"log");
  Memo->InDel(u"!");
  EXPECT_EQ(Memo->GetText(), u"log!");
}

// ---- Files ------------------------------------------------------------------------------------------------

struct TLoadCase {
  std::string Bytes;
  std::vector<String> Paragraphs;
  std::string SavedBack;  // without a byte-order mark
};

class MemoLoadTest : public MemoFixture, public testing::WithParamInterface<TLoadCase> {};

TEST_P(MemoLoadTest, LoadsEveryBreakFormAndSavesCrLf) {
  TRef<TMemoryStream> S = StreamOf(GetParam().Bytes);
  // Gives the memo text and undo steps beforehand, so the checks show that loading replaces both.
  Type(u"old");
  ASSERT_TRUE(Memo->LoadFromStream(S.Get()));
  EXPECT_EQ(MemoParagraphs(Memo), GetParam().Paragraphs);
  EXPECT_EQ(Memo->SelLast, (TPoint{0, 0}));
  EXPECT_EQ(Memo->Undo->Count, 1);  // loading cannot be undone
  EXPECT_EQ(SavedBytes(false), GetParam().SavedBack);
  EXPECT_EQ(SavedBytes(true), "\xEF\xBB\xBF" + GetParam().SavedBack);
}

// An empty file loads as one empty paragraph, and a trailing break leaves an empty last one, so
// "abc\r\n" saves back unchanged. Mixed breaks all come out as CR LF. A byte-order mark never
// becomes text, and UTF-16 input is saved as UTF-8. The UTF-16 case passes its length, 14, because
// the string would otherwise end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, MemoLoadTest,
    testing::Values(
        TLoadCase{"", {u""}, ""}, TLoadCase{"abc\r\n", {u"abc", u""}, "abc\r\n"},
        TLoadCase{"a\rb\nc\r\nd\n\re", {u"a", u"b", u"c", u"d", u"e"}, "a\r\nb\r\nc\r\nd\r\ne"},
        TLoadCase{"a\n\nb", {u"a", u"", u"b"}, "a\r\n\r\nb"},
        TLoadCase{"\xEF\xBB\xBFx\r\ny", {u"x", u"y"}, "x\r\ny"},
        TLoadCase{std::string("\xFF\xFEh\0i\0\r\0\n\0\x3D\xD8\x00\xDE", 14), {u"hi", u"\U0001F600"},
                  "hi\r\n\xF0\x9F\x98\x80"},
        TLoadCase{"\xF0\x9F\x98\x80 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                  {u"\U0001F600 \u0633\u0644\u0627\u0645 \u05E9\u05DC\u05D5\u05DD"},
                  "\xF0\x9F\x98\x80 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}));

TEST_F(MemoFixture, AnEmptyParagraphSavedWithBomIsTheBomAlone) {
  Memo->GetMemoLine(0);
  EXPECT_EQ(SavedBytes(true), "\xEF\xBB\xBF");
}

TEST_F(MemoFixture, AFailedReadLeavesTheMemoEmpty) {
  Type(u"abc");
  // The old text and its history are gone even though the load failed, so a caller that wants to
  // keep them has to save them first.
  EXPECT_FALSE(Memo->LoadFromStream(nullptr));
  EXPECT_EQ(Memo->GetText(), u"");
  EXPECT_EQ(Memo->Undo->Count, 1);
  EXPECT_FALSE(Memo->LoadFromFile(u"/nonexistent/memo.txt"));
}

TEST_F(MemoFixture, SaveToFileReplacesTheFileThroughATemporaryOne) {
  TTempFolder Temp;
  const std::string Path = Temp.SysPath() + "/notes.txt";
  {
    // The old content is longer than the new, so a save that wrote over it without shortening the
    // file would leave a visible tail. The block closes the stream before the memo saves.
    std::ofstream Old(Path, std::ios::binary);
    Old << "old content that is longer than the new one";
  }
  SetText(u"new\r\ntext");
  ASSERT_TRUE(Memo->SaveToFile(UTF8ToWideString(Path), false));
  std::ifstream In(Path, std::ios::binary);
  std::stringstream Got;
  Got << In.rdbuf();
  EXPECT_EQ(Got.str(), "new\r\ntext");
  // Only the file itself is left in the folder.
  int32_t Files = 0;
  // A temporary file left behind by the save would raise this count to 2.
  for (auto& E : std::filesystem::directory_iterator(Temp.SysPath())) Files += E.is_regular_file() ? 1 : 0;
  EXPECT_EQ(Files, 1);
  // Saving doesn't create a missing folder; it answers false.
  EXPECT_FALSE(Memo->SaveToFile(UTF8ToWideString(Temp.SysPath() + "/missing/notes.txt"), false));
  // Loading the saved file gives back the same paragraphs.
  Memo->Clear();
  ASSERT_TRUE(Memo->LoadFromFile(UTF8ToWideString(Path)));
  EXPECT_EQ(Memo->GetText(), u"new\r\ntext");
}

// ---- Caret moves and keys --------------------------------------------------------------------------------

TEST_F(MemoFixture, LeftAndRightCrossParagraphsAndSurrogatePairs) {
  // The emoji takes two UTF-16 units, so the caret slots of the first paragraph are 0, 1, 3 and 4,
  // and 2 must never be a stop.
  SetText(u"a\U0001F600b\r\nc");
  Memo->SetCaretPos({0, 0});
  TPoint P;
  // At the very start of the text there is nowhere to go, and MoveLeft says so by answering false;
  // MoveRight does the same at the end.
  EXPECT_FALSE(Memo->CaretCtrl->MoveLeft(P));
  Key(39);
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 0}));
  Key(39);
  EXPECT_EQ(Memo->SelLast, (TPoint{3, 0}));  // over the pair at once
  Key(39);
  Key(39);
  EXPECT_EQ(Memo->SelLast, (TPoint{0, 1}));
  // Left from the start of a paragraph goes to the end of the one before, the reverse of the step
  // just made.
  Key(37);
  EXPECT_EQ(Memo->SelLast, (TPoint{4, 0}));
  Memo->SetCaretPos({1, 1});
  EXPECT_FALSE(Memo->CaretCtrl->MoveRight(P));
  // Backspace and Delete remove the pair whole.
  Memo->SetCaretPos({3, 0});
  Key(8);
  EXPECT_EQ(Memo->GetLines(0), u"ab");
  SetText(u"a\U0001F600b");
  Memo->SetCaretPos({1, 0});
  Key(46);
  EXPECT_EQ(Memo->GetLines(0), u"ab");
  // Shift extends from the unchanged start.
  Memo->SetCaretPos({0, 0});
  Key(39, MemoShift);
  Key(39, MemoShift);
  EXPECT_EQ(Memo->SelStart, (TPoint{0, 0}));
  EXPECT_EQ(Memo->GetSelectedText(), u"ab");
}

TEST_F(MemoFixture, WordMovesAndWordDeletes) {
  // The words start at 0, 4 and 9 and the text ends at 14; there are two spaces before "three".
  SetText(u"one two  three");
  Memo->SetCaretPos({5, 0});  // inside "two"
  Key(39, MemoAlt);
  EXPECT_EQ(Memo->SelLast, (TPoint{9, 0}));  // start of the next word
  Key(37, MemoAlt);
  EXPECT_EQ(Memo->SelLast, (TPoint{4, 0}));  // back over the spaces to "two"
  Memo->SetCaretPos({14, 0});
  // Deleting back from the end stops at the start of "three", at 9, so both spaces before it stay.
  Key(8, MemoAlt);
  EXPECT_EQ(Memo->GetText(), u"one two  ");
  Memo->SetCaretPos({0, 0});
  // Deleting forward takes the spaces after the word as well: 0 to 4 covers "one" and its space.
  Key(46, MemoAlt);  // from inside a word: up to the next word
  EXPECT_EQ(Memo->GetText(), u"two  ");
}

TEST_F(MemoFixture, EnterTabAndSelectionReplacement) {
  SetText(u"abcd");
  // A backward selection of "bc"; Enter puts the break in its place, leaving "a" and "d".
  Memo->SetSelected({3, 0}, {1, 0});
  Key(13);
  EXPECT_EQ(MemoParagraphs(Memo), (std::vector<String>{u"a", u"d"}));
  EXPECT_EQ(Memo->SelLast, (TPoint{0, 1}));
  // Without WantTabs the key is left unhandled and the text is untouched. With it, four spaces go
  // in at the caret, which stands before the d.
  EXPECT_FALSE(Key(9));
  EXPECT_EQ(Memo->GetText(), u"a\r\nd");
  Memo->WantTabs = true;
  EXPECT_TRUE(Key(9));
  EXPECT_EQ(Memo->GetLines(1), u"    d");
}

TEST_F(MemoFixture, VisualLinesHomeEndUpDownAndPages) {
  Memo->SetFocus();  // the caret follows and keeps its anchor only while focused
  Memo->SetWordWrap(true);
  // The width is made of 5 characters at 7 pixels, the two margins of 5 and one spare pixel, so
  // the first paragraph wraps into "abcd ", "efgh " and "ijkl".
  Memo->SetSize(5 * 7 + 10 + 1, 60);  // 35 pixels of text: "abcd " per line
  SetText(u"abcd efgh ijkl\r\nxy");
  ASSERT_EQ(Memo->Lines[0]->LineCount(), 3);
  // End just before the last character of a wrapped line stays on it.
  Memo->SetCaretPos({5, 0});
  Key(39, MemoCtrl);
  EXPECT_EQ(Memo->SelLast, (TPoint{9, 0}));  // before the space that ends "efgh "
  // Home at the start of a wrapped line goes to the previous visual line.
  Memo->SetCaretPos({10, 0});
  Key(37, MemoCtrl);
  EXPECT_EQ(Memo->SelLast, (TPoint{5, 0}));
  // Down keeps the column across wrapped lines: offset 1 goes to 6, then 11, and the third press
  // reaches offset 1 of the next paragraph. Going back takes three presses, and the fourth Up
  // stays on the first line.
  Memo->SetCaretPos({1, 0});
  Key(40);
  EXPECT_EQ(Memo->SelLast, (TPoint{6, 0}));
  Key(40);
  Key(40);
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 1}));
  Key(40);
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 1}));  // stays on the last line
  Key(38);
  Key(38);
  Key(38);
  Key(38);
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 0}));
  Key(34);
  // Paragraph and offset are folded into one number just to show that the caret moved forward; the
  // exact distance of a page is checked in the next test.
  EXPECT_GT(Memo->SelLast.Y * 10 + Memo->SelLast.X, 1);
  Key(35);
  EXPECT_EQ(Memo->SelLast, (TPoint{2, 1}));  // the end of the text
  Key(36);
  EXPECT_EQ(Memo->SelLast, (TPoint{0, 0}));
}

TEST_F(MemoFixture, PagesMoveByTheViewportHeight) {
  Memo->SetFocus();
  String Text;
  for (int32_t I = 0; I < 40; ++I) Text += u"ab\r\n";
  SetText(Text);
  const int32_t H = Memo->Lines[0]->GetLineHeight();
  const int32_t VH = Memo->ScrollBox->ViewPanel->Height;
  ASSERT_GT(VH, H);
  Memo->SetCaretPos({1, 0});
  Key(34);
  // The page is the number of whole lines in the viewport, rounded down: a viewport three and a
  // half lines high moves the caret by three.
  EXPECT_EQ(Memo->SelLast, (TPoint{1, VH / H}));
  Key(33);
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 0}));
  // A viewport lower than a line still moves by one line.
  Memo->SetSize(200, 4);
  Key(34);
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 1}));
}

TEST_F(MemoFixture, ClipboardShortcuts) {
  ASSERT_NE(CLIPBOARD, nullptr);
  SetText(u"abc");
  Memo->SetSelected({0, 0}, {2, 0});
  EXPECT_TRUE(Key(67, MemoCtrl));
  EXPECT_EQ(CLIPBOARD->GetAsWideText(), u"ab");
  EXPECT_TRUE(Key(88, MemoCtrl));
  EXPECT_EQ(Memo->GetText(), u"c");
  CLIPBOARD->SetText(u"a\r\nb");
  Memo->SetCaretPos({1, 0});
  EXPECT_TRUE(Key(86, MemoCtrl));
  EXPECT_EQ(Memo->GetText(), u"ca\r\nb");
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 1}));  // after the b, at the end
  // Backspace over a selection deletes without copying.
  CLIPBOARD->SetText(u"kept");
  // Leaves a known text on the clipboard first, so that a Backspace which copied what it removed
  // would show up as a change.
  Memo->SelectAll();
  Key(8);
  EXPECT_EQ(Memo->GetText(), u"");
  EXPECT_EQ(CLIPBOARD->GetAsWideText(), u"kept");
  EXPECT_TRUE(Key(90, MemoCtrl));
  EXPECT_EQ(Memo->GetText(), u"ca\r\nb");
  // Ctrl+Shift+Z redoes the deletion that Ctrl+Z has just taken back.
  EXPECT_TRUE(Key(90, TShiftState::FromBits((1u << ssCtrl) | (1u << ssShift))));
  EXPECT_EQ(Memo->GetText(), u"");
  DropMemoClipboard();
}

TEST_F(MemoFixture, MenuCommands) {
  ASSERT_NE(CLIPBOARD, nullptr);
  SetText(u"abc");
  Memo->SetSelected({0, 0}, {1, 0});
  Memo->DoMenuCommand(MEMO_MENU_CUT);
  EXPECT_EQ(Memo->GetText(), u"bc");
  EXPECT_EQ(CLIPBOARD->GetAsWideText(), u"a");
  // Delete removes the whole selection but, unlike Cut, leaves the clipboard holding the "a" from
  // before, which the paste then inserts.
  Memo->DoMenuCommand(MEMO_MENU_SELECT_ALL);
  Memo->DoMenuCommand(MEMO_MENU_DELETE);
  EXPECT_EQ(Memo->GetText(), u"");
  EXPECT_EQ(CLIPBOARD->GetAsWideText(), u"a");
  Memo->DoMenuCommand(MEMO_MENU_PASTE);
  EXPECT_EQ(Memo->GetText(), u"a");
  Memo->DoMenuCommand(MEMO_MENU_UNDO);
  EXPECT_EQ(Memo->GetText(), u"");
  Memo->DoMenuCommand(MEMO_MENU_REDO);
  EXPECT_EQ(Memo->GetText(), u"a");
  // Delete has no effect on a read-only memo, even after Select All.
  Memo->ReadOnly = true;
  Memo->DoMenuCommand(MEMO_MENU_SELECT_ALL);
  Memo->DoMenuCommand(MEMO_MENU_DELETE);
  EXPECT_EQ(Memo->GetText(), u"a");
  DropMemoClipboard();
}

TEST_F(MemoFixture, DefaultMenuItems) {
  TMenuDesc* M = DefMemoPopupMenu();
  ASSERT_EQ(M->GetCaption(), u"EditContextMenu");
  // Separators carry the value 0 and take up a place in the list, so an item's index and its value
  // differ: Select All has the value 7 but stands at index 8.
  const std::vector<std::pair<String, int32_t>> Want = {{u"Undo", 1}, {u"Redo", 2},   {u"-", 0},
                                                        {u"Cut", 3},  {u"Copy", 4},   {u"Paste", 5},
                                                        {u"Delete", 6}, {u"-", 0},  {u"Select All", 7}};
  // Stops the test on a different count, because the loop indexes Want by the menu's own item
  // count.
  ASSERT_EQ(M->GetCount(), int32_t(Want.size()));
  for (int32_t I = 0; I < M->GetCount(); ++I) {
    EXPECT_EQ(M->GetItem(I).Caption, Want[size_t(I)].first);
    EXPECT_EQ(M->GetItem(I).Value, Want[size_t(I)].second);
    EXPECT_FALSE(M->GetItem(I).Disabled);
  }
}

}  // namespace
