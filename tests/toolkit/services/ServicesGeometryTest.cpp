// The pure geometry of the services: message box line breaking and
// layout, popup placement at the monitor's edges, and the file dialog
// objects' runs over a scripted platform side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/StringList.h"
#include "toolkit/services/FrameFormFolderDialog.h"
#include "toolkit/services/FrameFormOpenDialog.h"
#include "toolkit/services/FrameFormSaveDialog.h"
#include "toolkit/services/MessageBoxLayout.h"
#include "toolkit/services/PopupForm.h"

namespace {

// 7 pixels a character, spaces included.
struct TSevenPixelMeasure {
  // Counts calls so that a test can bound how often the breaker measures. The count runs on over
  // the life of the object, so tests compare it before and after a call.
  int32_t Calls = 0;
  void Measure(const String& S, int32_t* W) {
    ++Calls;
    *W = int32_t(S.size()) * 7;
  }
};

// Feeds the rest of the text back into SplitMessageLine until nothing remains. The line is stored
// before the rest is checked, so an empty text still gives one empty line. The loop ends only
// because the rest gets shorter with the calls.
std::vector<String> SplitAllLines(String Text, int32_t MaxWidth) {
  TSevenPixelMeasure M;
  std::vector<String> Lines;
  for (;;) {
    String Rest;
    Lines.push_back(SplitMessageLine(Text, MaxWidth, MakeMethod<&TSevenPixelMeasure::Measure>(&M), Rest));
    if (Rest.empty()) break;
    Text = Rest;
  }
  return Lines;
}

// At 7 pixels a character, a limit of 105 holds 15 characters. "The file could " is exactly 15
// with its trailing space, so that space counts towards the width and stays on the line it ends.
// The text with the line feed is 12 characters or 84 pixels, over its limit of 56, and breaks
// after the line feed at 42.
TEST(MessageBoxLinesTest, TextsBreakAtSpacesAndAWordWiderThanTheLimitStaysWhole) {
  struct {
    const char* Name;
    String Text;
    int32_t Max;
    std::vector<String> Want;
  } Cases[] = {
      {"short", u"Saved.", 70, {u"Saved."}},
      {"exactly the limit", u"0123456789", 70, {u"0123456789"}},
      {"long", u"The file could not be written to the folder", 105,
       {u"The file could ", u"not be written ", u"to the folder"}},
      {"spaces kept with the word they follow", u"aa   bb cc", 35, {u"aa   ", u"bb cc"}},
      {"unbroken", u"Supercalifragilisticexpialidocious", 70, {u"Supercalifragilisticexpialidocious"}},
      {"unbroken then words", u"Supercalifragilistic and more", 70, {u"Supercalifragilistic ", u"and more"}},
      {"a line feed breaks like a space", u"first\nsecond", 56, {u"first\n", u"second"}},
      {"empty", u"", 70, {u""}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(SplitAllLines(C.Text, C.Max), C.Want);
  }
}

TEST(MessageBoxLinesTest, NoLineOfAManyWordTextIsWiderThanTheLimit) {
  String Text;
  // Three words make 21 characters (11 + 5 + 5), so the text has 420 characters or 2940 pixels. At
  // 60 characters a line, that needs at least seven lines.
  for (int I = 0; I < 60; ++I) Text += (I % 3 ? u"word " : u"longerword ");
  const std::vector<String> Lines = SplitAllLines(Text, 420);
  ASSERT_GT(Lines.size(), 1u);
  String Joined;
  for (const String& L : Lines) {
    EXPECT_LE(int32_t(L.size()) * 7, 420);
    Joined += L;
  }
  EXPECT_EQ(Joined, Text);  // nothing lost, nothing doubled
  // Each line is as long as it can be: the next word would not have fit.
  for (size_t I = 0; I + 1 < Lines.size(); ++I) {
    // Adds the first word of the following line, without its trailing space, to the current line.
    // The first line, for example, ends after 58 characters (406 pixels), as "word" would make it
    // 62 characters or 434 pixels. The last line has no successor and is left out.
    const String& Next = Lines[I + 1];
    const size_t WordEnd = Next.find(u' ');
    EXPECT_GT(int32_t(Lines[I].size() + (WordEnd == String::npos ? Next.size() : WordEnd)) * 7, 420) << I;
  }
}

TEST(MessageBoxLinesTest, ALongParagraphTakesAFewMeasuresALine) {
  // Text layout is the costly part of a message box: a line of a long
  // paragraph is found with a few measures, not one per word too many.
  String Text;
  // 30 words of 11 characters and 90 of 5 make 780 characters or 5460 pixels, enough for the more
  // than eight lines asked for below.
  for (int I = 0; I < 120; ++I) Text += (I % 4 ? u"word " : u"longerword ");
  TSevenPixelMeasure M;
  int32_t Lines = 0;
  for (String Rest = Text; !Rest.empty(); ++Lines) {
    String Next;
    // One measure object serves the whole paragraph, so the cost of a single line is the
    // difference between two readings of its counter.
    const int32_t Before = M.Calls;
    const String Line = SplitMessageLine(Rest, MAXTEXTWIDTH, MakeMethod<&TSevenPixelMeasure::Measure>(&M), Next);
    EXPECT_LE(M.Calls - Before, 9) << "line " << Lines;
    // Line and rest together must give back the input, so the space at the break stays with the
    // line and is not dropped.
    EXPECT_EQ(Line + Next, Rest);
    Rest = Next;
  }
  EXPECT_GT(Lines, 8);
  // A text that fits is measured once.
  const int32_t Before = M.Calls;
  String Next;
  EXPECT_EQ(SplitMessageLine(u"Saved.", MAXTEXTWIDTH, MakeMethod<&TSevenPixelMeasure::Measure>(&M), Next), u"Saved.");
  EXPECT_EQ(M.Calls - Before, 1);
}

// The expected places can be followed by hand. With a 32 pixel icon the text starts at 24 + 32 +
// 16 = 72, and one 17 pixel line beside it is centred at 24 + (32 - 17) / 2 = 31. A text 301 wide
// needs 72 + 301 + 16 = 389, made even as 390. Buttons end 10 pixels from the right edge: 390 - 10
// - 81 = 299. At scale 2 these distances double.
TEST(MessageBoxLayoutTest, PlacesIconLinesExtrasAndButtons) {
  struct {
    const char* Name;
    TMessageBoxParts Parts;
    TMessageBoxPlaces Want;
  } Cases[] = {
      {"short text, one button: the minimum width",
       {1.0, {0, 0}, {{60, 17}}, {}, {{80, 24}}},
       {{250, 66 + 48}, 66, 48, {0, 0}, {{16, 24}}, {}, {{160, 12}}}},
      {"icon taller than the text, two buttons",
       {1.0, {32, 32}, {{100, 17}}, {}, {{80, 24}, {90, 24}}},
       {{250, 80 + 48}, 80, 48, {24, 24}, {{72, 31}}, {}, {{62, 12}, {150, 12}}}},
      {"wide text, odd sizes made even",
       {1.0, {32, 32}, {{301, 17}, {250, 17}, {120, 17}}, {}, {{81, 25}}},
       {{390, 100 + 50}, 100, 50, {24, 33}, {{72, 24}, {72, 41}, {72, 58}}, {}, {{299, 12}}}},
      {"a check box under the text",
       {1.0, {0, 0}, {{100, 17}}, {{280, 19}}, {{80, 24}}},
       {{312, 86 + 48}, 86, 48, {0, 0}, {{16, 24}}, {{16, 57}}, {{222, 12}}}},
      {"no buttons",
       {1.0, {0, 0}, {{100, 17}}, {}, {}},
       {{250, 66}, 66, 0, {0, 0}, {{16, 24}}, {}, {}}},
      {"scale 2",
       {2.0, {64, 64}, {{200, 34}}, {}, {{160, 48}}},
       {{500, 160 + 96}, 160, 96, {48, 48}, {{144, 63}}, {}, {{320, 24}}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TMessageBoxPlaces R = PlaceMessageBox(C.Parts);
    EXPECT_EQ(R.Client.cx, C.Want.Client.cx);
    EXPECT_EQ(R.Client.cy, C.Want.Client.cy);
    EXPECT_EQ(R.MainHeight, C.Want.MainHeight);
    EXPECT_EQ(R.RowHeight, C.Want.RowHeight);
    // Without an icon its place has no meaning, so it is compared only for parts that have one.
    if (C.Parts.Image.cx > 0) {
      EXPECT_EQ(R.Image.X, C.Want.Image.X);
      EXPECT_EQ(R.Image.Y, C.Want.Image.Y);
    }
    // Compares the points field by field. The sizes are checked first, so that the index into the
    // second vector stays in range.
    auto Same = [](const std::vector<TPoint>& A, const std::vector<TPoint>& B) {
      if (A.size() != B.size()) return false;
      for (size_t I = 0; I < A.size(); ++I)
        if (A[I].X != B[I].X || A[I].Y != B[I].Y) return false;
      return true;
    };
    EXPECT_TRUE(Same(R.Lines, C.Want.Lines));
    EXPECT_TRUE(Same(R.Extras, C.Want.Extras));
    EXPECT_TRUE(Same(R.Buttons, C.Want.Buttons));
  }
}

// A popup 150 high at Y 950 would end at 1100, so it moves to 1024 - 150 = 874. Opening upwards
// from 80 it would start at -70 and moves to 0. Right-aligned at 1330 it would start at 1130 and
// moves to 1280 - 200 = 1080. Right-aligned at 150 it stays at -50, since it grows to the left
// from its anchor but only the right side is held.
TEST(PopupPlacementTest, OnlyTheSideThePopupGrowsTowardsIsHeldOnTheMonitor) {
  const TRect Area{0, 0, 1280, 1024};
  const TSize Size{200, 150};
  struct {
    const char* Name;
    TPoint Anchor;
    bool Up, Right;
    TPoint Want;
  } Cases[] = {
      {"room below", {100, 200}, false, false, {100, 200}},
      {"bottom edge: pushed up to end at the bottom", {100, 950}, false, false, {100, 874}},
      {"top edge, opening upwards: pushed down to the top", {100, 80}, true, false, {100, 0}},
      {"opening upwards with room", {100, 500}, true, false, {100, 350}},
      {"left edge: pushed right", {-40, 300}, false, false, {0, 300}},
      {"right-aligned: the right edges meet", {700, 300}, false, true, {500, 300}},
      {"right edge, right-aligned: pushed left", {1330, 300}, false, true, {1080, 300}},
      {"right-aligned is never pushed right", {150, 300}, false, true, {-50, 300}},
      {"left-aligned is never pushed left", {1200, 300}, false, false, {1200, 300}},
      {"bottom-right corner", {1300, 1000}, false, true, {1080, 874}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPoint P = PlacePopup(C.Anchor, Size, C.Up, C.Right, &Area);
    EXPECT_EQ(P.X, C.Want.X);
    EXPECT_EQ(P.Y, C.Want.Y);
  }
  // Without a monitor nothing is limited.
  const TPoint Free = PlacePopup({1300, 1000}, Size, false, false, nullptr);
  EXPECT_EQ(Free.X, 1300);
  EXPECT_EQ(Free.Y, 1000);
}

// A platform side that answers from a script.
class TScriptedOpenDialog : public TFrameFormOpenDialog {
public:
  using TFrameFormOpenDialog::TFrameFormOpenDialog;
  bool Confirm = false;
  std::vector<String> Chosen;
  int32_t Runs = 0;

protected:
  // Adds the scripted files even when the run is not confirmed, so that the test can tell the list
  // of files from the answer of Execute.
  bool DoExecute(TFrameControl*) override {
    ++Runs;
    for (const String& S : Chosen) Files->Add(S);
    return Confirm;
  }
};

class TScriptedSaveDialog : public TFrameFormSaveDialog {
public:
  using TFrameFormSaveDialog::TFrameFormSaveDialog;
  bool Confirm = false;

protected:
  // Builds the path from the name and extension set before the run, so "clip" and "mp4" give
  // "/tmp/out/clip.mp4". A cancelled run leaves the name as it was.
  bool DoExecute(TFrameControl*) override {
    if (Confirm) FileName = u"/tmp/out/" + FileName + u"." + DefaultExt;
    return Confirm;
  }
};

class TScriptedFolderDialog : public TFrameFormFolderDialog {
public:
  using TFrameFormFolderDialog::TFrameFormFolderDialog;

protected:
  bool DoExecute(TFrameControl*) override {
    Folder = u"/tmp/chosen";
    return true;
  }
};

// Success needs both a confirmation and at least one file. In the last case the list still holds
// the chosen file, yet Execute answers false and FileName is empty instead of keeping the previous
// name.
TEST(FileDialogObjectsTest, AnOpenRunSucceedsOnlyWithAConfirmedChoiceOfFiles) {
  struct {
    const char* Name;
    bool Confirm;
    std::vector<String> Chosen;
    bool Want;
    String WantName;
  } Cases[] = {
      {"cancelled", false, {}, false, u""},
      {"confirmed without a file", true, {}, false, u""},
      {"one file", true, {u"/v/a.mp4"}, true, u"/v/a.mp4"},
      {"several files in the panel's order", true, {u"/v/b.mov", u"/v/a.mp4"}, true, u"/v/b.mov"},
      {"files but not confirmed", false, {u"/v/a.mp4"}, false, u""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto D = MakeRef<TScriptedOpenDialog>(nullptr, nullptr);
    // Options is a set of bits, and the enum value is the position of the bit, not a mask.
    D->Options = 1u << odo_AllowMultipleFiles;
    D->FileName = u"/v/previous.mp4";
    D->Files->Add(u"/v/stale.mp4");  // emptied at the run
    D->Confirm = C.Confirm;
    D->Chosen = C.Chosen;
    EXPECT_EQ(D->Execute(), C.Want);
    EXPECT_EQ(D->FileName, C.WantName);
    // The count equals the scripted files alone, which shows that the stale entry is gone. It is
    // an ASSERT because the loop below indexes the list.
    ASSERT_EQ(D->Files->GetCount(), int32_t(C.Chosen.size()));
    for (size_t I = 0; I < C.Chosen.size(); ++I) EXPECT_EQ(D->Files->GetString(int32_t(I)), C.Chosen[I]);
  }
}

TEST(FileDialogObjectsTest, SaveAndFolderRunsAnswerThePlatformsChoice) {
  auto S = MakeRef<TScriptedSaveDialog>(nullptr, nullptr);
  S->FileName = u"clip";
  S->DefaultExt = u"mp4";
  // The cancelled run comes first on the same object: the confirmed run then builds its path from
  // "clip", which works only if cancelling left the name alone.
  EXPECT_FALSE(S->Execute());
  EXPECT_EQ(S->FileName, u"clip");
  S->Confirm = true;
  EXPECT_TRUE(S->Execute());
  EXPECT_EQ(S->FileName, u"/tmp/out/clip.mp4");
  auto F = MakeRef<TScriptedFolderDialog>(nullptr, nullptr);
  EXPECT_TRUE(F->Execute());
  EXPECT_EQ(F->Folder, u"/tmp/chosen");
}

}  // namespace
