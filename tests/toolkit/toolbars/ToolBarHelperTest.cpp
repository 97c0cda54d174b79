// The tool bar attachment: insertion and removal by control and id, look-ups
// with and without case, the row layout left and right aligned, the status
// bar's columns and dividers, event forwarding, and item controls destroyed
// by their owner, also during an update.
#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/toolbars/FrameDivControl.h"
#include "toolkit/toolbars/ToolBarHelper.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

// Every test starts with one bar attached to a 400 x 40 panel, and the expected positions are
// worked out from those two numbers. Items stand on frames of the panel, while the bar keeps them
// by position and id, so taking an item out of the bar does not destroy it.
struct ToolBarFixture : testing::Test {
  toolkittest::TControlTestHost H;
  TFrameControl* Panel = nullptr;
  TToolBarHelper* Bar = nullptr;
  void SetUp() override {
    Panel = AllocFramePanel(H.Root->AddFrame(), u"panel");
    Panel->SetBoundsRect({0, 0, 400, 40});
    Bar = AllocToolBar(Panel, u"ToolBarHelper", true);
  }
  // A plain control of the given width on a new frame of the panel.
  TFrameControl* Plain(int32_t W) {
    auto* C = new TGroupControl(Panel->AddFrame());
    C->SetSize(W, 10);
    return C;
  }
};

TEST_F(ToolBarFixture, CreationMarginsAndAttachment) {
  // Tests that never call SetMargins lay out with these 6 pixels on each side.
  EXPECT_EQ(Bar->GetMargins(), (TRect{6, 6, 6, 6}));
  EXPECT_EQ(Panel->FindTag<TToolBarHelper>(), Bar);
  EXPECT_EQ(Bar->GetCount(), 0);
  EXPECT_EQ(Bar->FindControl(u"x"), nullptr);
  EXPECT_EQ(Bar->IndexOfId(u"x", 0), -1);
  EXPECT_EQ(Bar->GetItems(0), nullptr);
  Bar->DoReAlign();  // nothing to lay out
  // A null control is refused with -1, the same value a failed look-up gives.
  EXPECT_EQ(Bar->InsertControl(0, u"nil", nullptr, false, false), -1);
}

TEST_F(ToolBarFixture, TwoButtonsLeftAndRightAligned) {
  Bar->BeginUpdate();
  // The data text is icon name, icon size and width; with the first two empty this is a button 100
  // wide without an icon.
  TFrameControl* A = Bar->InsertItem(0, AllocToolButton, u"BtnAddFile", u",,100");
  TFrameControl* B = Bar->InsertItem(1, AllocToolButton, u"BtnConvert", u",,100");
  Bar->SetMargins({5, 2, 5, 2});
  Bar->SetCtrlSpace(7);
  Bar->EndUpdate();
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(A->GetName(), u"BtnAddFile");
  EXPECT_EQ(A->Width, 100);
  // From the left: A starts at the margin, 5, and B follows at 5 + 100 + 7 = 112.
  EXPECT_EQ(A->GetOrigin().X, 5);
  EXPECT_EQ(B->GetOrigin().X, 112);
  // The button keeps its style's height and is centred in the row.
  EXPECT_EQ(A->GetOrigin().Y, std::max(2, 2 + (40 - A->Height - 4) / 2));
  Bar->SetAlignRight(tbaRight);
  // From the right the spacing is also kept after the last item: 400 - 5 - 7 = 388 is B's right
  // edge, B starts at 388 - 100 = 288 and A at 288 - 7 - 100 = 181.
  EXPECT_EQ(A->GetOrigin().X, 181);
  EXPECT_EQ(B->GetOrigin().X, 288);
  EXPECT_EQ(B->GetOrigin().X + B->Width, 388);
  // A parent resize lays the row out again.
  Panel->SetSize(500, 40);
  // 500 - 5 - 7 - 100 = 388: B has moved 100 to the right, and its new left edge merely equals its
  // old right edge.
  EXPECT_EQ(B->GetOrigin().X, 388);
}

TEST_F(ToolBarFixture, NarrowButtonsBecomeSquareAndHiddenItemsKeepTheirPlace) {
  Bar->SetMargins({0, 0, 0, 0});
  TFrameControl* A = Bar->InsertItem(0, AllocToolButton, u"a", u",,10");
  // InsertControl answers with the position taken, so anything but 1 leaves X null and the
  // assertion below stops the test.
  TFrameControl* X = Bar->InsertControl(1, u"x", Plain(30), false, false) == 1 ? Bar->GetItems(1) : nullptr;
  TFrameControl* B = Bar->InsertItem(2, AllocToolButton, u"b", u",,10");
  ASSERT_TRUE(A && X && B);
  // A width of 10 is less than the row's height, so the button is widened to 40, the full panel
  // height with zero margins.
  EXPECT_EQ(A->Width, 40);
  X->SetVisible(false);
  Bar->DoReAlign();
  // The hidden X still takes its 30 pixels: 40 + 30 = 70.
  EXPECT_EQ(B->GetOrigin().X, 70);
}

TEST_F(ToolBarFixture, IdsCaseAndSharedSeparators) {
  TFrameControl* C = Bar->InsertItem(0, AllocToolButton, u"BtnConvert", u",,100");
  TFrameControl* S1 = Bar->AddDivControl();
  Bar->AddSpacer();
  TFrameControl* S2 = Bar->AddDivControl();
  ASSERT_TRUE(C && S1 && S2);
  EXPECT_NE(dynamic_cast<TFrameDivControl*>(S1), nullptr);
  EXPECT_EQ(S1->Width, 10);
  EXPECT_EQ(S1->Height, 40 - 12);  // the row's height less the margins
  // IndexOfId ignores case, while FindControl wants the id exactly as it was inserted.
  EXPECT_EQ(Bar->IndexOfId(u"btnconvert", 0), 0);
  EXPECT_EQ(Bar->FindControl(u"btnconvert"), nullptr);
  EXPECT_EQ(Bar->FindControl(u"BtnConvert"), C);
  // The row is button, separator, spacer, separator. A search from position 2 passes S1 at 1 and
  // finds S2 at 3, again whatever the case.
  EXPECT_EQ(Bar->FindControlEx(u"SEPARATOR", 2), S2);
  EXPECT_EQ(Bar->ControlId(S2), u"separator");
  // RemoveId takes the first of two shared ids; the caller frees it.
  EXPECT_EQ(Bar->RemoveId(u"separator"), S1);
  S1->Free();
  // The id must still lead to the remaining separator once the first one is gone.
  EXPECT_EQ(Bar->FindControl(u"separator"), S2);
  EXPECT_EQ(Bar->GetCount(), 3);
  // Removing by an id in other case still cleans the index entry.
  TFrameControl* R = Bar->RemoveId(u"BTNCONVERT");
  EXPECT_EQ(R, C);
  EXPECT_EQ(Bar->FindControl(u"BtnConvert"), nullptr);
  R->Free();
}

TEST_F(ToolBarFixture, InsertPositionsAndMovingAnItem) {
  TFrameControl* A = Plain(10);
  TFrameControl* B = Plain(10);
  // A position past the end is cut to the item count: 99 becomes 0 in the empty bar, then 1.
  EXPECT_EQ(Bar->InsertControl(99, u"a", A, false, false), 0);
  EXPECT_EQ(Bar->InsertControl(99, u"b", B, false, false), 1);
  EXPECT_EQ(Bar->InsertControl(0, u"b", B, false, false), 0);  // moved, not doubled
  EXPECT_EQ(Bar->GetCount(), 2);
  EXPECT_EQ(Bar->GetItems(0), B);
  EXPECT_EQ(Bar->FindControl(u"b"), B);
  // The second removal finds nothing and says so. B is then out of the bar, so the test has to
  // free it.
  EXPECT_TRUE(Bar->RemoveControl(B));
  EXPECT_FALSE(Bar->RemoveControl(B));
  EXPECT_EQ(Bar->FindControl(u"b"), nullptr);
  B->Free();
}

TEST_F(ToolBarFixture, DestroyedItemsLeaveTheBarEvenWhileUpdating) {
  TFrameControl* A = Plain(10);
  TFrameControl* B = Plain(10);
  Bar->InsertControl(0, u"a", A, false, false);
  Bar->InsertControl(1, u"b", B, false, false);
  // The item is destroyed without being removed first. The bar has to drop its entry by itself, or
  // the next layout would touch a dead control.
  A->Free();
  EXPECT_EQ(Bar->GetCount(), 1);
  EXPECT_EQ(Bar->FindControl(u"a"), nullptr);
  Bar->BeginUpdate();
  B->Free();
  // Checked before EndUpdate: an update may hold back the layout, but not the dropping of a dead
  // item.
  EXPECT_EQ(Bar->GetCount(), 0);
  EXPECT_EQ(Bar->FindControl(u"b"), nullptr);
  EXPECT_EQ(Bar->IndexOfId(u"b", 0), -1);
  Bar->EndUpdate();
}

class TToolBarClickProbe : public TEventHandler {
public:
  std::vector<std::pair<TRefObject*, int32_t>> Seen;
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject*) override { Seen.push_back({Sender, ID}); }
};

struct TToolBarClickTarget {
  TToolBarHelper* Bar = nullptr;
  // -2 is neither a position nor the -1 of a failed look-up, so an untouched target shows.
  int32_t Index = -2;
  void OnClick(TToolBarHelper* B, int32_t I) {
    Bar = B;
    Index = I;
  }
};

TEST_F(ToolBarFixture, ClicksAndOtherEventsReachTheOwner) {
  auto* A = static_cast<TFrameButton*>(Bar->InsertItem(0, AllocToolButton, u"a", u",,50"));
  auto* B = static_cast<TFrameButton*>(Bar->InsertItem(1, AllocToolButton, u"b", u",,50"));
  auto Probe = MakeRef<TToolBarClickProbe>();
  Bar->BarEvents->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_CHANGE}, Probe.Get());
  B->Click();
  ASSERT_EQ(Probe->Seen.size(), 1u);
  // The sender is the button itself, not the bar that passes the event on.
  EXPECT_EQ(Probe->Seen[0].first, B);
  EXPECT_EQ(Probe->Seen[0].second, CTRL_EVENT_CLICK);
  TToolBarClickTarget T;
  Bar->OnClick = MakeMethod<&TToolBarClickTarget::OnClick>(&T);
  A->Click();
  EXPECT_EQ(T.Bar, Bar);
  EXPECT_EQ(T.Index, 0);
  // With OnClick set, the click goes there and the listeners of BarEvents no longer see it, so the
  // count stays at 1.
  EXPECT_EQ(Probe->Seen.size(), 1u);
  // A click through the device's mouse path.
  const TPoint P = B->ClientToAbsolute(10, 10);
  H.Click(P.X, P.Y);
  EXPECT_EQ(T.Index, 1);
}

TEST_F(ToolBarFixture, LocalizeSkipsTheDriveAndEmptiesUnknownCaptions) {
  auto* A = static_cast<TFrameButton*>(Bar->InsertItem(0, AllocToolButton, u"open", u",,50"));
  auto* D = static_cast<TFrameButton*>(Bar->InsertItem(1, AllocToolButton, u"drive", u",,50"));
  TFrameControl* L = Bar->InsertItem(2, AllocToolLabel, u"zzunknownlabel", u"40");
  A->GetCaption()->SetText(u"before");
  D->GetCaption()->SetText(u"/");
  static_cast<TFrameCaption*>(L)->SetText(u"old");
  struct TLocal {
    // The key is the item's id. Only "open" gets a text; the empty answer for the label clears its
    // old caption, and "drive" keeps its "/" because Localize passes it over.
    void Get(const String& Key, const String&, String& R) { R = Key == u"open" ? u"Open" : String(); }
  } Local;
  Bar->OnGetLocalValue = MakeMethod<&TLocal::Get>(&Local);
  Bar->Localize();
  EXPECT_EQ(A->GetCaption()->GetText(), u"Open");
  EXPECT_EQ(D->GetCaption()->GetText(), u"/");
  EXPECT_EQ(static_cast<TFrameCaption*>(L)->GetText(), u"");
}

// The status bar is a second attachment on the same panel, beside the base fixture's bar, which
// stays empty and so moves nothing. The columns are 50, 60 and 70 wide and share the id "c", so
// the tests reach them through Cols.
struct StatusBarFixture : ToolBarFixture {
  TToolBarHelper_StatusBar* SBar = nullptr;
  TFrameControl* Cols[3] = {};
  void SetUp() override {
    ToolBarFixture::SetUp();
    SBar = static_cast<TToolBarHelper_StatusBar*>(AllocStatusBar(Panel, u"StatusBarHelper", true));
    SBar->BeginUpdate();
    for (int32_t I = 0; I < 3; ++I) SBar->InsertControl(I, u"c", Cols[I] = Plain(50 + 10 * I), false, false);
    SBar->SetMargins({5, 2, 5, 2});
    SBar->EndUpdate();
  }
};

TEST_F(StatusBarFixture, ColumnsWithDividersBetweenNeighbours) {
  ASSERT_EQ(SBar->Dividers.size(), 3u);
  EXPECT_EQ(SBar->GetColWidth(1), 60);
  EXPECT_EQ(Cols[0]->GetOrigin().X, 5);
  // Column 0 ends at 5 + 50 = 55, where its divider starts; the divider is 10 wide, so column 1
  // starts at 65.
  EXPECT_EQ(SBar->Dividers[0]->GetOrigin().X, 55);
  EXPECT_EQ(Cols[1]->GetOrigin().X, 65);
  EXPECT_TRUE(SBar->Dividers[0]->GetVisible());
  EXPECT_TRUE(SBar->Dividers[1]->GetVisible());
  EXPECT_FALSE(SBar->Dividers[2]->GetVisible());
  SBar->SetAlignRight(tbaRight);
  EXPECT_EQ(Cols[2]->GetOrigin().X, 395 - 70);
  // Each column has its own divider, and the one without a neighbour is hidden: the last column's
  // from the left, the first column's from the right.
  EXPECT_FALSE(SBar->Dividers[0]->GetVisible());
  EXPECT_TRUE(SBar->Dividers[2]->GetVisible());
  // A hidden column is skipped with its divider.
  SBar->SetAlignRight(tbaLeft);
  Cols[1]->SetVisible(false);
  SBar->DoReAlign();
  // Unlike in the plain tool bar, a hidden column gives up its place: 5 + 50 + 10 = 65.
  EXPECT_EQ(Cols[2]->GetOrigin().X, 65);
  EXPECT_TRUE(SBar->Dividers[0]->GetVisible());
  EXPECT_FALSE(SBar->Dividers[1]->GetVisible());
  EXPECT_FALSE(SBar->Dividers[2]->GetVisible());
  // Empty fields hidden at the end leave no divider after the last shown
  // one, nor a bare divider when none shows.
  Cols[2]->SetVisible(false);
  SBar->DoReAlign();
  EXPECT_FALSE(SBar->Dividers[0]->GetVisible());
  Cols[0]->SetVisible(false);
  SBar->DoReAlign();
  for (TFrameControl* D : SBar->Dividers) EXPECT_FALSE(D->GetVisible());
  Cols[0]->SetVisible(true);
  Cols[1]->SetVisible(true);
  Cols[2]->SetVisible(true);
  SBar->DoReAlign();
  // Deleting a column drops its divider and recorded width.
  EXPECT_TRUE(SBar->RemoveControl(Cols[0]));
  EXPECT_EQ(SBar->Dividers.size(), 2u);
  // The former column 1 is now column 0 and brings its width of 60 along.
  EXPECT_EQ(SBar->GetColWidth(0), 60);
  Cols[0]->Free();
}

}  // namespace
