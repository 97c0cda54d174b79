// The drop-down attachments on a recording device (no window): prefix
// matching under case folding, stepping an edit box or a button through the
// entries with the keys, the edit box's completion write, caption writes
// past the text filter, the drop-down arrow at several scales, the one
// attachment per control, records dropped with their controls and the icon
// kept at a control's right end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/editors/DriveBtnHelper.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/toolbars/ToolBarEditors.h"
#include "toolkit/toolbars/ToolBarItems.h"
#include "toolkit/services/InputField.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FolderRoots.h"
#include "toolkit/lists/UserFolderLists.h"
#include "platform/forms/UserFolders.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace {

using toolkittest::TControlBench;

// Allocates the list and hands it to the caller, who releases it with Free, as the test below does
// after its check.
TStringList* ComboTestList(const std::vector<String>& Texts) {
  auto* L = new TStringList;
  for (const String& S : Texts) L->Add(S);
  return L;
}

// One call of FindSimilarItem. Name becomes the suffix of the generated test's name, so it has to
// be unique within the suite and made of letters, digits or underscores. Start is the index at
// which the search begins, and an Expected of -1 means that nothing was found.
struct ComboMatchCase {
  const char* Name;
  std::vector<String> Entries;
  String Text;
  int32_t Start;
  int32_t Expected;
};

class ComboFindSimilar : public ::testing::TestWithParam<ComboMatchCase> {};

TEST_P(ComboFindSimilar, FindsTheFirstEntryBeginningWithTheText) {
  const ComboMatchCase& C = GetParam();
  TStringList* L = ComboTestList(C.Entries);
  EXPECT_EQ(FindSimilarItem(L, C.Text, C.Start), C.Expected);
  L->Free();
}

// FromStart begins at 1, so "ab1" at 0 is passed over and "AB2" at 2 is found. Empty text gives
// the start entry itself, unless the list has none there. In TextLongerThanEntry the entry "Tw" is
// a prefix of the text and not the reverse, so index 1 wins. In FoldsBeyondAscii both entries
// share the folded first letter, and the "R" decides for index 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComboFindSimilar,
    ::testing::Values(
        ComboMatchCase{"IgnoresCase", {u"Apple", u"ABC", u"abd"}, u"ab", 0, 1},
        ComboMatchCase{"WholeEntry", {u"One", u"Two", u"Three"}, u"two", 0, 1},
        ComboMatchCase{"FromStart", {u"ab1", u"x", u"AB2"}, u"ab", 1, 2},
        ComboMatchCase{"EmptyTextIsTheStartEntry", {u"a", u"b", u"c"}, u"", 2, 2},
        ComboMatchCase{"EmptyTextInAnEmptyList", {}, u"", 0, -1},
        ComboMatchCase{"NoMatch", {u"One", u"Two"}, u"Tz", 0, -1},
        ComboMatchCase{"TextLongerThanEntry", {u"Tw", u"Two"}, u"Two", 0, 1},
        ComboMatchCase{"FoldsBeyondAscii", {u"\u00e4pfel", u"\u00c4rger"}, u"\u00c4R", 0, 1},
        ComboMatchCase{"StartPastTheEnd", {u"a"}, u"a", 3, -1}),
    [](const auto& I) { return std::string(I.param.Name); });

// Gives each test a focused edit box with a three-entry drop-down attached. The tests drive it
// with keys sent through Bench and read the result back from Box.
class ComboStepFixture : public ::testing::Test {
public:
  void SetUp() override {
    InstallToolkitControls();
    Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Box->SetName(u"box");
    Box->SetBoundsRect({20, 20, 160, 44});
    Helper = GetComboEditEx(nullptr, Box, true);
    // A count of -1 takes the whole list; ComboButtonSteps passes 3 with four texts and gets three
    // entries.
    Helper->AddItems({u"One", u"Two", u"Three"}, -1);
    // The focus goes to the inner edit control, not to the frame around it; stepping depends on
    // that focus.
    Box->Edit->SetFocus();
  }
  // Matches the signature of the helper's OnChange. It writes through Record without a null check,
  // so a test has to set Record before the first step that reports.
  void RecordChange(TComboHelper*, TRefObject*, const String& V, bool Finished) {
    Record->push_back(V);
    LastFinished = Finished;
  }
  TControlBench Bench;
  TFrameEdit* Box = nullptr;
  TComboHelper* Helper = nullptr;
  std::vector<String>* Record = nullptr;
  // Starts as true so that a false seen later can only have come from the handler.
  bool LastFinished = true;
};

// Key is a virtual-key code: 33 and 34 are page up and page down, 38 and 40 are up and down.
struct ComboStepCase {
  const char16_t* Text;
  uint16_t Key;
  const char16_t* Expected;
};

TEST_F(ComboStepFixture, UpDownAndPageKeysStepTheEditBoxThroughTheEntries) {
  // Steps stop at the ends instead of wrapping, and a page in this short list lands on the last or
  // first entry. Text that matches nothing goes to "One" in either direction. "tw" counts as "Two"
  // (index 1), so down gives index 2, "Three"; empty text counts as index 0, so down gives "Two".
  const ComboStepCase Cases[] = {
      {u"Two", 40, u"Three"}, {u"Three", 40, u"Three"}, {u"Two", 38, u"One"}, {u"One", 38, u"One"},
      {u"One", 34, u"Three"}, {u"Three", 33, u"One"},   {u"zzz", 40, u"One"}, {u"zzz", 38, u"One"},
      {u"tw", 40, u"Three"},  {u"", 40, u"Two"},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const ComboStepCase& C = Cases[I];
    Box->SetText(C.Text);
    // The key has to return true even where the text cannot move, as with "Three" and down.
    EXPECT_TRUE(Bench.Key(C.Key, kDown)) << "case " << I;
    EXPECT_EQ(Box->GetText(), String(C.Expected)) << "case " << I;
  }
  // Stepping opens nothing.
  EXPECT_EQ(Helper->ActiveControl, nullptr);
}

TEST_F(ComboStepFixture, KeysWithModifiersOrUnfocusedBoxesStepNothing) {
  // The middle entry is used because a wrong step in either direction would change the text.
  Box->SetText(u"Two");
  Bench.Key(40, kDown, {ssShift});
  EXPECT_EQ(Box->GetText(), u"Two");
  // A key up is no step either.
  Bench.Key(40, kUp);
  EXPECT_EQ(Box->GetText(), u"Two");
  // Without the focus a direct step does nothing.
  TFramePanel* Other = new TFramePanel(Bench.Root->AddFrame());
  Other->TabStop = true;
  Other->SetFocus();
  // Called directly because keys now go to the other panel. The box still reads "Two", so a step
  // that ignored the focus would turn it into "Three".
  Helper->DoNavigateCombo(Box, 1);
  EXPECT_EQ(Box->GetText(), u"Two");
}

TEST_F(ComboStepFixture, SteppingWithoutEntriesKeepsTheTypedText) {
  // The helper stays attached with an empty list, so the keys still meet a drop-down that has
  // nothing to offer.
  Helper->Items->Clear();
  Box->SetText(u"typed");
  for (uint16_t K : {33, 34, 38, 40}) {
    Bench.Key(K, kDown);
    EXPECT_EQ(Box->GetText(), u"typed") << K;
  }
}

TEST_F(ComboStepFixture, WithAChangeHandlerStepsGoThereUnfinished) {
  std::vector<String> Seen;
  Helper->OnChange = MakeMethod<&ComboStepFixture::RecordChange>(this);
  Record = &Seen;
  // Set after the handler is installed: the count of one below also shows that SetText from code
  // is not reported as a change.
  Box->SetText(u"One");
  Bench.Key(40, kDown);
  // With OnChange set the value goes there, not into the box, and unfinished.
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0], u"Two");
  EXPECT_FALSE(LastFinished);
  EXPECT_EQ(Box->GetText(), u"One");
}

TEST(ComboButtonSteps, HomeAndEndReachTheEndsOnAButton) {
  InstallToolkitControls();
  TControlBench Bench;
  TFrameButton* B = ALLOCFRAMEBUTTON(Bench.Root->AddFrame(), u"");
  B->SetBoundsRect({10, 10, 110, 34});
  TComboHelper* H = GetComboButtonEx(nullptr, B, false);
  // The count of 3 cuts off "Four", which is why End (35) stops at "Three" below. Home is 36.
  H->AddItems({u"One", u"Two", u"Three", u"Four"}, 3);
  EXPECT_EQ(H->Items->GetCount(), 3);
  B->GetCaption()->SetText(u"Two");
  B->SetFocus();
  Bench.Key(35, kDown);
  EXPECT_EQ(B->GetCaption()->GetText(), u"Three");
  Bench.Key(36, kDown);
  EXPECT_EQ(B->GetCaption()->GetText(), u"One");
  // A caption that matches no entry does not block the End key, since the target does not depend
  // on the current position.
  B->GetCaption()->SetText(u"none");
  Bench.Key(35, kDown);
  EXPECT_EQ(B->GetCaption()->GetText(), u"Three");
  EXPECT_EQ(GetItemIndex(H, B), 2);
  // The whole text, ignoring case; a prefix is no match.
  B->GetCaption()->SetText(u"tWO");
  EXPECT_EQ(GetItemIndex(H, B), 1);
  B->GetCaption()->SetText(u"Tw");
  EXPECT_EQ(GetItemIndex(H, B), -1);
  EXPECT_EQ(GetItemIndex(nullptr, B), -1);
}

TEST(ComboEditWrite, CompletesWhatWasTypedAndSelectsTheRest) {
  TControlBench Bench;
  TFrameEdit* Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
  Box->SetBoundsRect({0, 0, 100, 24});
  TFrameEditText* E = Box->Edit;
  E->SetText(u"ap");
  E->SetSel(2, 2);
  // "Apple" continues "ap" when case is ignored, so the box takes the entry's own spelling. The
  // caret stays at 2 and the anchor goes to the end, 5, leaving "ple" selected so that the next
  // typed character replaces it.
  WriteEditText(Box, E, u"Apple", true);
  EXPECT_EQ(E->GetText(), u"Apple");
  EXPECT_EQ(E->SelCaret, 2);
  EXPECT_EQ(E->SelAnchor, 5);
  // A value that does not continue the text replaces it.
  WriteEditText(Box, E, u"Pear", true);
  EXPECT_EQ(E->GetText(), u"Pear");
  // Unfinished values are not written.
  WriteEditText(Box, E, u"Plum", false);
  EXPECT_EQ(E->GetText(), u"Pear");
  EXPECT_EQ(ReadEditText(E), u"Pear");
  // The reader expects the inner edit control; given the frame around it, it returns an empty
  // text.
  EXPECT_EQ(ReadEditText(Box), u"");
}

TEST(ComboCaptionWrite, ShowsTheValueExactlyPastTheTextFilter) {
  TControlBench Bench;
  auto* C = new TFrameCaption(Bench.Root->AddFrame());
  C->SetTextFilter(RemoveAmpTextFilter);
  C->SetText(u"A&B");
  EXPECT_EQ(ReadCaptionText(C), u"AB");
  // SetText would have dropped the ampersand, as it did for "A&B". The value arrives whole
  // although the last argument is false, where WriteEditText writes nothing, and the filter must
  // be in place again afterwards.
  WriteCaptionText(nullptr, C, u"C&D", false);
  EXPECT_EQ(ReadCaptionText(C), u"C&D");
  EXPECT_EQ(C->TextFilter, &RemoveAmpTextFilter);
  // Another provider is left alone.
  WriteCaptionText(nullptr, Bench.Root, u"x", true);
}

// Rows holds the number of drawn pixels in each row from the top. It is indexed by Y, so it needs
// H entries.
struct ComboArrowCase {
  double Scale;
  int32_t W, H;
  std::vector<int32_t> Rows;
};

TEST(ComboDropDownArrow, RowsNarrowByTwoFromTheTopAtEachScale) {
  // Row Y has W - 2Y pixels. An odd width ends in a tip of one pixel (7, 5, 3, 1); an even one
  // ends in an empty row: at width 10 and Y = 5, X would have to be at least 5 and at most 4.
  // GetDropDownArrow has other sizes, 13 by 7 at scale 2.
  const ComboArrowCase Cases[] = {
      {1.0, 7, 4, {7, 5, 3, 1}},
      {1.5, 10, 6, {10, 8, 6, 4, 2, 0}},
      {2.0, 14, 8, {14, 12, 10, 8, 6, 4, 2, 0}},
  };
  for (const ComboArrowCase& C : Cases) {
    TControlBench Bench(C.Scale);
    TImage* I = GetDropDownImage(Bench.Root);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Width(), C.W) << C.Scale;
    EXPECT_EQ(I->Height(), C.H) << C.Scale;
    // The arrow takes its colour from the default text style, so the expected value is read from
    // the bench's styles instead of being written here.
    const TFColorA Want = Bench.Styles->GetState(u"txt", u"def")->Color;
    TDirectBitmap* B = GetDirectBitmap(I);
    ASSERT_NE(B, nullptr);
    for (int32_t Y = 0; Y < C.H; ++Y) {
      std::vector<TFColorA> Px(size_t(C.W));
      B->GetPixels32(Px, 0, 0, Y, C.W);
      int32_t N = 0;
      for (int32_t X = 0; X < C.W; ++X) {
        const bool In = X >= Y && X <= C.W - 1 - Y;
        if (In) {
          ++N;
          EXPECT_EQ(Px[size_t(X)], Want) << C.Scale << " " << X << "," << Y;
        } else {
          EXPECT_EQ(Px[size_t(X)].A, 0) << C.Scale << " " << X << "," << Y;
        }
      }
      EXPECT_EQ(N, C.Rows[size_t(Y)]) << C.Scale << " row " << Y;
    }
    // The caller owns a reference to the image. It is released after the last read through B,
    // which was obtained from it.
    I->Free();
  }
  EXPECT_EQ(GetDropDownImage(nullptr), nullptr);
}

TEST(ComboAttach, OneHelperPerControlAndTheArrowPlacedOnce) {
  InstallToolkitControls();
  TControlBench Bench;
  TFrameButton* B = ALLOCFRAMEBUTTON(Bench.Root->AddFrame(), u"");
  B->GetCaption()->SetText(u"Pick");
  // Counted before attaching, so the check below measures what was added and does not depend on
  // what a caption already contains.
  const int32_t Before = B->GetCaption()->Children.Count();
  TComboHelper* H = GetComboButtonEx(nullptr, B, true);
  ASSERT_NE(H, nullptr);
  // With no owner passed, the helper belongs to the root the button sits in.
  EXPECT_EQ(H->Owner, Bench.Root);
  EXPECT_EQ(GetComboButtonEx(nullptr, B, true), H);
  EXPECT_EQ(FindComboHelper(B), H);
  EXPECT_EQ(B->GetCaption()->Children.Count(), Before + 1);
  // A control attached twice keeps its first record.
  EXPECT_EQ(H->AddControl(B, nullptr, nullptr, nullptr, nullptr, false), nullptr);
  ASSERT_EQ(H->Controls.size(), 1u);
  EXPECT_EQ(H->Controls[0]->Provider, B->GetCaption());

  TFrameEdit* Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
  TComboHelper* EH = GetComboEditEx(nullptr, Box, true);
  EXPECT_EQ(Box->BtnMode, 1);
  // The differing last argument has no effect on the result here: the existing helper is returned.
  EXPECT_EQ(GetComboEditEx(nullptr, Box, false), EH);
  ASSERT_NE(EH->GetData(Box), nullptr);
  EXPECT_EQ(EH->GetData(Box)->ClickCheck, &IsEditBtnClick);
  EXPECT_TRUE(EH->GetData(Box)->FocusProvider);
  // Lookup goes by attached control, not by owner: the root owns a helper but is not attached to
  // one.
  EXPECT_EQ(FindComboHelper(Bench.Root), nullptr);
}

TEST(ComboAttach, TheCaptionShowsTheArrowAtItsOwnSizeAtTheRightEnd) {
  TControlBench Bench(1.5);
  auto* C = new TFrameCaption(Bench.Root->AddFrame());
  C->SetText(u"Pick");
  C->SetSize(120, 24);
  PlaceDropDown(C);
  ASSERT_EQ(C->Children.Count(), 1);
  const TFrameControl* Arrow = C->Children.GetControl(0);
  // The size is that of the scale 1.5 arrow, 10 by 6, and is not stretched to the caption's height
  // of 24.
  EXPECT_EQ(Arrow->Width, 10);
  EXPECT_EQ(Arrow->Height, 6);
  EXPECT_EQ(C->ControlsAlign, cca_Right);
}

TEST(ComboAttach, FurtherControlsLeaveTheHelperWhenDestroyed) {
  TControlBench Bench;
  TFrameEdit* Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
  TComboHelper* H = GetComboEditEx(nullptr, Box, true);
  TFrameEdit* Second = AllocFrameEdit(Bench.Root->AddFrame(), u"");
  ASSERT_NE(H->AddControl(Second, Second->Edit, ReadEditText, WriteEditText, nullptr, true), nullptr);
  EXPECT_EQ(H->Controls.size(), 2u);
  // Starts at -1 so that the 1 checked below must have been written by FindComboData.
  int32_t I = -1;
  EXPECT_TRUE(H->FindComboData(Second, I));
  EXPECT_EQ(I, 1);
  EXPECT_EQ(H->GetComboData(1)->Control, Second);
  EXPECT_EQ(H->GetComboData(2), nullptr);
  // Freeing the control is enough to remove its record; the helper and the record of the first box
  // remain.
  Second->Free();
  EXPECT_EQ(H->Controls.size(), 1u);
  EXPECT_EQ(GetItemIndex(H, Second), -1);
}

TEST(ComboToolBarHook, TheDriveButtonGetsADropDownThatReportsChosenEntries) {
  InstallToolkitControls();
  InstallToolkitEditors();
  ASSERT_NE(ATTACHTOOLBARCOMBO, nullptr);
  TControlBench Bench;
  auto* Bar = new toolkittest::TControlBenchLog;
  TFrameControl* C = AllocDriveButton(Bar, Bench.Root->AddFrame(), u"");
  auto* B = dynamic_cast<TFrameSpeedButton*>(C);
  ASSERT_NE(B, nullptr);
  // The logged line "drive:1" begins with this name, so it has to be set before the key is sent.
  B->SetName(u"drive");
  TComboHelper* H = FindComboHelper(B);
  ASSERT_NE(H, nullptr);
  H->AddItems({u"/", u"/home"}, -1);
  B->SetFocus();
  Bench.Key(38, kDown);
  EXPECT_EQ(B->GetCaption()->GetText(), u"/");
  EXPECT_EQ(Bar->Take(), (std::vector<std::string>{"drive:1"}));
  // A write that leaves the caption as it was reports nothing.
  Bench.Key(38, kDown);
  EXPECT_EQ(B->GetCaption()->GetText(), u"/");
  EXPECT_TRUE(Bar->Take().empty());
  Bar->Free();
  // The hooks are globals that outlive the test, so they are cleared for whichever test runs next
  // in the same process.
  ATTACHTOOLBARCOMBO = nullptr;
  ALLOCTOOLBAREDIT = nullptr;
  TOOLBAREDITTEXTCONTROL = nullptr;
  GETTOOLBAREDITTEXT = nullptr;
  SETTOOLBAREDITTEXT = nullptr;
  ALLOCINPUTFIELD = nullptr;
}

TEST(ComboIconAnchor, KeepsTheIconAtTheRightEndOnEveryResize) {
  for (double Scale : {1.0, 1.5}) {
    TControlBench Bench(Scale);
    auto* Host = new TFramePanel(Bench.Root->AddFrame());
    Host->SetSize(100, 31);
    auto* Icon = new TFramePanel(Host->AddFrame());
    Icon->SetSize(10, 6);
    auto* A = new TIconAnchorHelper(Host, Icon);
    // The icon has to be in place from here on, as the first check comes before any further
    // resize.
    Host->GetTags()->Add(A);
    // The margin is 8 at scale 1 and 12 at 1.5, so at width 100 the icon's left edge is 82 or 78.
    // Vertically it is centred with rounding down: (31 - 6) / 2 gives 12 and (20 - 6) / 2 gives 7.
    const int32_t M = int32_t(8 * Scale);
    EXPECT_EQ(Icon->GetOrigin(), (TPoint{100 - 10 - M, 12})) << Scale;
    Host->SetSize(60, 20);
    EXPECT_EQ(Icon->GetOrigin(), (TPoint{60 - 10 - M, 7})) << Scale;
  }
}

// The drive list of a scratch home: the root (and whatever volumes this
// machine mounts) as drives, then the home folder and the desktop's user
// folders that exist, in user-dirs.dirs order.
TEST(ComboToolBarHook, TheDriveListHoldsTheDrivesAndTheUserFoldersOfTheHome) {
  InstallToolkitControls();
  InstallToolkitEditors();
  TTempFolder Home;
  const std::string H = Home.SysPath();
  for (const char* F : {"/Docs", "/Pics", "/Pics/Trip"}) std::filesystem::create_directories(H + F);
  std::filesystem::create_directories(H + "/.config");
  // The music folder is named here but was not created above, so it must be absent from the list.
  std::ofstream(H + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pics\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                                  "XDG_MUSIC_DIR=\"$HOME/Missing\"\n";
  const char* OldHome = getenv("HOME");
  // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string SavedHome = OldHome ? OldHome : "";
  setenv("HOME", H.c_str(), 1);
  // Set as well as HOME, so that a value inherited from the machine cannot lead to the real user's
  // configuration.
  setenv("XDG_CONFIG_HOME", (H + "/.config").c_str(), 1);
  const TGetUserFolderList SavedLists = GETUSERFOLDERLIST;
  InstallUserFolderLists();
  SetIconUtils(new TDefIconUtils());  // the folders' icons; gone with the case
  {
    // The inner block destroys the bench and its controls before the folder list hook, the icon
    // utilities and the environment are put back.
    TControlBench Bench;
    auto* B = dynamic_cast<TFrameSpeedButton*>(AllocDriveButton(nullptr, Bench.Root->AddFrame(), u""));
    ASSERT_NE(B, nullptr);
    TDriveBtnHelper* D = FindDriveBtnHelper(B);
    ASSERT_NE(D, nullptr);
    std::vector<String> Expected;
    // The drives depend on the machine, so the expected captions come from the same source instead
    // of a fixed list.
    for (const TFolderRootInfo& R : GetDefaultFolderRoots())
      if (R.Group == u"drives") Expected.push_back(R.Caption);
    Expected.push_back(u"-");
    const String HomeU = SysPathToString(H);
    // The empty name stands for the home folder, shown under the last part of its path. The others
    // appear as "Documents" and "Pictures", not under their folder names Docs and Pics, and in
    // this order although the file above names the pictures first.
    for (const char16_t* N : {u"", u"Documents", u"Pictures"})
      Expected.push_back(*N ? String(N) : HomeU.substr(HomeU.rfind(u'/') + 1));
    std::vector<String> Shown;
    for (int32_t I = 0; I < D->Combo->Items->GetCount(); ++I) Shown.push_back(D->Combo->Items->GetString(I));
    EXPECT_EQ(Shown, Expected);
    auto* Pictures = dynamic_cast<TFolderMenuInfo*>(D->Combo->Items->GetObject(int32_t(Expected.size()) - 1));
    ASSERT_NE(Pictures, nullptr);
    EXPECT_EQ(Pictures->Path, HomeU + u"/Pics/");
    // A pick: the folder is reported, the button shows its icon and the drive.
    std::vector<String> Picked;
    D->OnChangeFolder = [&](TDriveBtnHelper*, const String& Path) { Picked.push_back(Path); };
    TComboData* Data = D->Combo->GetData(B);
    ASSERT_NE(Data, nullptr);
    // Writing through the record with true for finished makes a pick without opening the
    // drop-down.
    Data->WriteData(B, Data->Provider, u"Documents", true);
    EXPECT_EQ(Picked, std::vector<String>{HomeU + u"/Docs/"});
    EXPECT_EQ(D->SelectedPath(), HomeU + u"/Docs/");
    EXPECT_NE(D->ImageControl, nullptr);
    EXPECT_EQ(B->GetCaption()->GetText(), u"/");
    // A path selects the entry with the longest folder that holds it.
    EXPECT_TRUE(D->SetFolder(HomeU + u"/Pics/Trip/a.jpg"));
    // "/", the home and Pics all hold this path, and Pics is the longest. Trip is a real folder
    // but has no entry, so it cannot be selected.
    EXPECT_EQ(D->SelectedPath(), HomeU + u"/Pics/");
    EXPECT_TRUE(D->SetFolder(u"/etc/hosts"));
    EXPECT_EQ(D->SelectedPath(), u"/");
  }
  GETUSERFOLDERLIST = SavedLists;
  SetIconUtils(nullptr);
  setenv("HOME", SavedHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  ATTACHTOOLBARCOMBO = nullptr;
  ALLOCTOOLBAREDIT = nullptr;
  TOOLBAREDITTEXTCONTROL = nullptr;
  GETTOOLBAREDITTEXT = nullptr;
  SETTOOLBAREDITTEXT = nullptr;
  ALLOCINPUTFIELD = nullptr;
}

}  // namespace
