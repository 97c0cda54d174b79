// The themed tab control on a recording device: pages and their clip and
// enable rules, tab layout (standard, all tabs, fixed width, overflow with
// scroll arrows), switching by mouse and by Ctrl+Tab through the root's key
// entry, the arrows' auto-repeat on the fake toolkit clock, content sizing
// and the paint order of bar and tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/tabs/ThemedTabControl.h"

namespace {

using toolkittest::TControlBench;
using toolkittest::TRecordingSurface;

uint32_t TabCtlFakeNow = 1000;
uint32_t TabCtlFakeClock() { return TabCtlFakeNow; }

struct TabControlFixture : testing::Test {
  TControlBench Bench;
  TThemedTabControl* Tabs = nullptr;
  std::vector<TThemedPage*> Pages;

  void SetUp() override {
    TabCtlFakeNow = 1000;
    TOOLKITCLOCK = &TabCtlFakeClock;
    ASSERT_NE(ALLOCTABCONTROL, nullptr);
    Tabs = dynamic_cast<TThemedTabControl*>(ALLOCTABCONTROL(Bench.Root->AddFrame()));
    ASSERT_NE(Tabs, nullptr);
    Tabs->SetName(u"tabs");
    Tabs->SetOrigin(10, 10);
    Tabs->SetSize(300, 200);
  }
  void TearDown() override { TOOLKITCLOCK = nullptr; }

  TThemedPage* Add(const String& Text) {
    auto* P = static_cast<TThemedPage*>(Tabs->AddPage());
    P->GetCaption()->SetText(Text);
    Pages.push_back(P);
    return P;
  }
  // The tab's centre in root coordinates.
  TPoint TabPoint(TThemedPage* P) {
    const TRect B = P->TabButton->GetBounds();
    return {10 + (B.Left + B.Right) / 2, 10 + (B.Top + B.Bottom) / 2};
  }
  TPoint ArrowPoint(TTabArrow A) {
    const TRect B = Tabs->Arrows[A]->GetBounds();
    return {10 + (B.Left + B.Right) / 2, 10 + (B.Top + B.Bottom) / 2};
  }
  int32_t TabHeight() { return Tabs->Theme->GetTabHeight(Tabs->Frame); }
  TRect Bar(bool Arrows) { return Tabs->Theme->GetTabBarRect(Tabs->Frame, {Tabs->Width, Tabs->Height}, Arrows, tbl_Top); }
  int32_t SelectedIndex() { return Tabs->PageIndex(Tabs->Selected); }
};

TEST_F(TabControlFixture, PagesTakeTheClientRectAndOnlyTheSelectedShows) {
  Bench.Log->Watch(Tabs, {CTRL_EVENT_CHANGE});
  for (const char16_t* T : {u"One", u"Two", u"Three"}) Add(T);
  ASSERT_EQ(Tabs->GetPagesCount(), 3);
  EXPECT_EQ(Tabs->GetPage(3), nullptr);
  EXPECT_EQ(Tabs->GetSelected(), nullptr) << "the first page is not selected by itself";
  for (TThemedPage* P : Pages) {
    EXPECT_FALSE(P->GetVisible());
    EXPECT_FALSE(P->GetEnabled());
    EXPECT_EQ(P->GetBounds(), (TRect{6, 26, 294, 194}));
  }
  Tabs->SetSelected(Pages[1]);
  EXPECT_EQ(Bench.Log->Take(), std::vector<std::string>{"tabs:1"});
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Pages[size_t(I)]->GetVisible(), I == 1) << I;
    EXPECT_EQ(Pages[size_t(I)]->GetEnabled(), I == 1) << I;
  }
  Tabs->SetSelected(Pages[1]);
  EXPECT_TRUE(Bench.Log->Take().empty()) << "the same page again changes nothing";
  // The common page lies in the client rectangle and is always shown.
  EXPECT_EQ(Tabs->CommonPage->GetBounds(), (TRect{6, 26, 294, 194}));
  EXPECT_TRUE(Tabs->CommonPage->GetVisible());
  // A page's size follows the client rectangle whatever is asked.
  Pages[1]->SetSize(10, 10);
  EXPECT_EQ(Pages[1]->Width, 288);
  // Tabs sit side by side from the bar's left, at its bottom, each its
  // caption's width plus 14.
  int32_t X = 0;
  const TRect B = Bar(false);
  for (TThemedPage* P : Pages) {
    const TRect T = P->TabButton->GetBounds();
    EXPECT_EQ(T.Left, X);
    EXPECT_EQ(T.Bottom, B.Bottom);
    EXPECT_EQ(RectHeight(T), TabHeight());
    EXPECT_EQ(RectWidth(T), P->GetCaption()->GetRequiredWidth() + 14);
    X = T.Right;
  }
  EXPECT_EQ(Pages[0]->TabButton->TabPosition, tbp_LeftEdge);
  EXPECT_EQ(Pages[1]->TabButton->TabPosition, tbp_Middle);
  EXPECT_EQ(Pages[2]->TabButton->TabPosition, tbp_Right);
  EXPECT_FALSE(Tabs->Arrows[tbr_NextArrow]->Shown);
  // The selected tab's caption is lifted by 2.
  EXPECT_EQ(Pages[1]->GetCaption()->GetOrigin().Y, 0);
  EXPECT_EQ(Pages[0]->GetCaption()->GetOrigin().Y, 2);
}

TEST_F(TabControlFixture, CtrlTabCyclesThroughVisiblePages) {
  for (const char16_t* T : {u"A", u"B", u"Hidden", u"C"}) Add(T);
  Pages[2]->SetTabVisible(false);
  EXPECT_EQ(Pages[2]->TabButton->Frame->ClipRect, HIDDENRECT) << "an invisible page has no tab";
  Bench.Root->SetActiveChild(Tabs);
  Tabs->SetSelected(Pages[0]);
  std::vector<int32_t> Seen;
  for (int I = 0; I < 4; ++I) {
    EXPECT_TRUE(Bench.Key(9, kPress, {ssCtrl}));
    Seen.push_back(SelectedIndex());
  }
  EXPECT_EQ(Seen, (std::vector<int32_t>{1, 3, 0, 1}));
  Tabs->SetSelected(Pages[0]);
  EXPECT_TRUE(Bench.Key(9, kPress, {ssCtrl, ssShift}));
  EXPECT_EQ(SelectedIndex(), 3) << "backward from the first wraps to the last visible";
  // A key down switches too (the window gives no press for a down that was
  // taken); a release, Tab alone and Tab with other modifiers do not.
  EXPECT_TRUE(Bench.Key(9, kDown, {ssCtrl}));
  EXPECT_EQ(SelectedIndex(), 0);
  Tabs->SetSelected(Pages[3]);
  EXPECT_FALSE(Bench.Key(9, kUp, {ssCtrl}));
  Bench.Key(9, kPress, {});
  Bench.Key(9, kPress, {ssCtrl, ssAlt});
  Bench.Key(9, kPress, {ssShift});
  EXPECT_EQ(SelectedIndex(), 3);
  bool Forward = false;
  auto K = MakeRef<TKeyboardData>();
  K->Key = 9;
  K->Shift = {ssCtrl, ssShift};
  EXPECT_TRUE(Tabs->IsSwitchKeys(*K, Forward));
  EXPECT_FALSE(Forward);
  K->Shift = {ssCtrl, ssLeft};  // a mouse button held does not count
  EXPECT_TRUE(Tabs->IsSwitchKeys(*K, Forward));
  EXPECT_TRUE(Forward);
}

TEST_F(TabControlFixture, NextPageWithoutVisiblePagesIsNil) {
  EXPECT_EQ(Tabs->GetNextPage(true, nullptr), nullptr);
  TThemedPage* Only = Add(u"Only");
  Only->SetTabVisible(false);
  EXPECT_EQ(Tabs->GetNextPage(true, nullptr), nullptr);
  Bench.Root->SetActiveChild(Tabs);
  EXPECT_TRUE(Bench.Key(9, kPress, {ssCtrl})) << "the key is taken even when nothing switches";
  EXPECT_EQ(Tabs->Selected, nullptr);
  Only->SetTabVisible(true);
  Tabs->SetSelected(Only);
  EXPECT_EQ(Tabs->GetNextPage(true, nullptr), Only) << "a full turn returns the page itself";
}

TEST_F(TabControlFixture, APressOnATabSelectsItAtOnce) {
  for (const char16_t* T : {u"One", u"Two", u"Three"}) Add(T);
  Tabs->SetSelected(Pages[0]);
  Bench.Log->Watch(Pages[2]->TabButton, {CTRL_EVENT_CLICK});
  const TPoint P = TabPoint(Pages[2]);
  Bench.Mouse(mMove, P.X, P.Y);
  Bench.Mouse(mDown, P.X, P.Y, MOUSE_LEFT);
  EXPECT_EQ(SelectedIndex(), 2);
  Bench.Mouse(mUp, P.X, P.Y, MOUSE_LEFT);
  EXPECT_TRUE(Bench.Log->Take().empty()) << "a tab never clicks";
  // The hot state shows in the tab's image tag, not in a pressed look.
  EXPECT_TRUE(Pages[2]->TabButton->Hot);
  // A right press does not switch.
  const TPoint Q = TabPoint(Pages[0]);
  Bench.Mouse(mMove, Q.X, Q.Y);
  Bench.Mouse(mDown, Q.X, Q.Y, MOUSE_RIGHT);
  EXPECT_EQ(SelectedIndex(), 2);
}

TEST_F(TabControlFixture, SelectionMakesTheActiveChildWhenAsked) {
  Add(u"One");
  Add(u"Two");
  Tabs->SetSelected(Pages[0]);
  EXPECT_EQ(Tabs->ActiveChild, nullptr);
  Tabs->ActivateSelectedPage = true;
  Tabs->SetSelected(Pages[1]);
  EXPECT_EQ(Tabs->ActiveChild, Pages[1]);
  Tabs->ActivateSelectedPage = false;
  Tabs->SetSelected(Pages[0]);
  EXPECT_EQ(Tabs->ActiveChild, Pages[0]) << "the old page was active, so the new one is";
}

struct TabOverflowFixture : TabControlFixture {
  void SetUp() override {
    TabControlFixture::SetUp();
    Tabs->SetSize(200, 120);
    for (int I = 0; I < 5; ++I) Add(u"Page number " + String(1, char16_t(u'1' + I)));
    Tabs->SetSelected(Pages[0]);
  }
  int32_t Right(TThemedPage* P) { return P->TabButton->GetBounds().Right; }
};

TEST_F(TabOverflowFixture, ArrowsShowAtTheBarsRightEnd) {
  const int32_t BarH = RectHeight(Bar(false)), S = BarH - 2;
  ASSERT_TRUE(Tabs->Arrows[tbr_NextArrow]->Shown);
  ASSERT_TRUE(Tabs->Arrows[tbr_PrevArrow]->Shown);
  EXPECT_EQ(Tabs->Arrows[tbr_NextArrow]->GetBounds(), (TRect{200 - S, 0, 200, S}));
  EXPECT_EQ(Tabs->Arrows[tbr_PrevArrow]->GetBounds(), (TRect{200 - 2 * S, 0, 200 - S, S}));
  EXPECT_EQ(Bar(true).Right, 200 - 2 * S);
  EXPECT_EQ(Tabs->ScrollOffset, 0);
  EXPECT_NE(Pages[1]->TabButton->Cut, 0);
  EXPECT_TRUE(Pages[4]->Hidden);
  EXPECT_EQ(Pages[4]->TabButton->HitTest(1, 1), 0) << "a hidden tab takes no mouse";
  // Centring is dropped while the tabs overflow.
  Tabs->SetAligment(tba_Center);
  Tabs->UpdateTabsLayout();
  EXPECT_EQ(Pages[0]->TabButton->GetBounds().Left, 0);
}

TEST_F(TabOverflowFixture, TheNextArrowBringsTheNextTabIntoViewWith12Spare) {
  TThemedPage* Cut = Pages[1];
  ASSERT_TRUE(Cut->TabButton->Cut & tbc_CutNext);
  const TPoint A = ArrowPoint(tbr_NextArrow);
  Bench.Click(A.X, A.Y);
  EXPECT_GT(Tabs->ScrollOffset, 0);
  EXPECT_EQ(Right(Cut), Bar(true).Right - 12);
  EXPECT_EQ(Cut->TabButton->Cut, 0);
  EXPECT_EQ(SelectedIndex(), 0) << "scrolling does not change the selection";
  // The last page comes into view without the spare pixels.
  Tabs->SetSelected(Pages[4]);
  EXPECT_EQ(Right(Pages[4]), Bar(true).Right);
  EXPECT_FALSE(Pages[4]->Hidden);
  // The previous arrow brings the first tab back at the bar's start.
  for (int I = 0; I < 6; ++I) {
    const TPoint P = ArrowPoint(tbr_PrevArrow);
    Bench.Click(P.X, P.Y);
  }
  EXPECT_EQ(Tabs->ScrollOffset, 0);
  EXPECT_EQ(Pages[0]->TabButton->GetBounds().Left, 0);
}

TEST_F(TabOverflowFixture, AHeldArrowRepeatsEvery120ms) {
  TThemedTabArrow* Next = Tabs->Arrows[tbr_NextArrow];
  Bench.Log->Watch(Next, {CTRL_EVENT_CLICK});
  const TPoint A = ArrowPoint(tbr_NextArrow);
  Bench.Mouse(mMove, A.X, A.Y);
  Bench.Mouse(mDown, A.X, A.Y, MOUSE_LEFT);
  std::vector<size_t> Clicks;
  for (uint32_t T : {60u, 119u, 120u, 200u, 239u, 240u, 300u}) {
    TabCtlFakeNow = 1000 + T;
    Bench.Device->PerformAnimate();
    Clicks.push_back(Bench.Log->Lines.size());
  }
  EXPECT_EQ(Clicks, (std::vector<size_t>{0, 0, 1, 1, 1, 2, 2}));
  Bench.Mouse(mUp, A.X, A.Y, MOUSE_LEFT);
  EXPECT_EQ(Bench.Log->Lines.size(), 3u) << "the release adds one more step";
  TabCtlFakeNow += 1000;
  Bench.Device->PerformAnimate();
  EXPECT_EQ(Bench.Log->Lines.size(), 3u) << "released, the arrow stops";
}

TEST_F(TabOverflowFixture, SelectingACutTabScrollsItIntoView) {
  Tabs->SetSelected(Pages[2]);
  EXPECT_FALSE(Pages[2]->Hidden);
  EXPECT_EQ(Pages[2]->TabButton->Cut, 0);
  EXPECT_LE(Right(Pages[2]), Bar(true).Right);
  // Growing until everything fits: no scroll, no arrows.
  Tabs->SetSize(900, 120);
  EXPECT_EQ(Tabs->ScrollOffset, 0);
  EXPECT_FALSE(Tabs->Arrows[tbr_NextArrow]->Shown);
  EXPECT_EQ(Pages[0]->TabButton->GetBounds().Left, 0);
}

TEST_F(TabOverflowFixture, AllTabsModeSqueezesEveryTabIntoTheBar) {
  Tabs->SetMode(tlm_AllTabs);
  EXPECT_FALSE(Tabs->Arrows[tbr_NextArrow]->Shown);
  int32_t Edge = 0;
  for (TThemedPage* P : Pages) {
    const TRect B = P->TabButton->GetBounds();
    EXPECT_EQ(B.Left, Edge) << "neighbouring tabs touch";
    EXPECT_NEAR(RectWidth(B), 40, 1);
    EXPECT_EQ(P->TabButton->Cut, 0);
    EXPECT_FALSE(P->Hidden);
    Edge = B.Right;
  }
  EXPECT_EQ(Edge, 200) << "the last ends at the bar's right";
  // When the natural widths fit, the layout is the standard one.
  Tabs->SetSize(900, 120);
  EXPECT_TRUE(Tabs->StandardLayout);
  EXPECT_EQ(RectWidth(Pages[0]->TabButton->GetBounds()), Pages[0]->TabButton->GetRequiredWidth());
}

TEST_F(TabControlFixture, FixedWidthLocationCaptionsAndContentSize) {
  Add(u"One");
  Add(u"Two");
  Tabs->SetFixedWidth(80);
  EXPECT_EQ(Pages[0]->TabButton->Width, 80);
  EXPECT_EQ(Pages[1]->TabButton->GetBounds().Left, 80);
  Tabs->SetFixedWidth(0);
  EXPECT_EQ(Pages[0]->TabButton->Width, Pages[0]->TabButton->GetRequiredWidth());
  // The tabs stay on top.
  Tabs->SetLocation(tbl_Bottom);
  EXPECT_EQ(Tabs->GetLocation(), tbl_Top);
  EXPECT_EQ(Pages[0]->TabButton->GetBounds().Bottom, Bar(false).Bottom);
  // A caption change re-lays the row.
  const int32_t Before = Pages[1]->TabButton->GetBounds().Left;
  Pages[0]->GetCaption()->SetText(u"A much longer caption");
  EXPECT_EQ(Pages[0]->TabButton->Width, Pages[0]->GetCaption()->GetRequiredWidth() + 14);
  EXPECT_EQ(Pages[1]->TabButton->GetBounds().Left, Pages[0]->TabButton->Width);
  EXPECT_GT(Pages[1]->TabButton->GetBounds().Left, Before);
  // Content sizing: a control moved 20 further out widens the tab control
  // by 20; it never gets smaller than 50 x 50.
  Tabs->SetSelected(Pages[0]);
  auto* Child = new TGroupControl(Pages[0]->AddFrame());
  Child->SetBoundsRect({10, 10, 100, 60});
  Tabs->SetContentAlign(tca_Horz | tca_Vert);
  EXPECT_EQ(Tabs->Width, 100 + 12);
  EXPECT_EQ(Tabs->Height, 60 + 32);
  Child->SetOrigin(30, 10);
  EXPECT_EQ(Tabs->Width, 120 + 12);
  Child->SetBoundsRect({0, 0, 5, 5});
  EXPECT_EQ(Tabs->Width, TABMINXSIZE);
  EXPECT_EQ(Tabs->Height, TABMINYSIZE);
}

TEST_F(TabControlFixture, PaintsTheBarThenTheTabsWithTheSelectedLast) {
  for (const char16_t* T : {u"One", u"Two", u"Three"}) Add(T);
  Tabs->SetSelected(Pages[1]);
  TRecordingSurface S;
  Bench.Paint(S);
  std::vector<const void*> Images;
  for (const auto& Op : S.Ops)
    if (Op.Kind == "image") Images.push_back(Op.Object);
  ASSERT_GE(Images.size(), 4u);
  EXPECT_EQ(Images[0], Tabs->BarImage);
  EXPECT_EQ(Images[1], Pages[0]->TabButton->Image);
  EXPECT_EQ(Images[2], Pages[2]->TabButton->Image);
  EXPECT_EQ(Images[3], Pages[1]->TabButton->Image);
  // The selected image stands out by 2 around its tab.
  const TRect T = Pages[1]->TabButton->GetBounds();
  EXPECT_EQ(Pages[1]->TabButton->ImageOffset, (TPoint{-2, -2}));
  for (const auto& Op : S.Ops) {
    if (Op.Object == Pages[1]->TabButton->Image) {
      EXPECT_EQ(Op.Rect.Left, 10 + T.Left - 2);
    }
  }
  // Swapping pages changes the tab order but not the layout.
  Tabs->SwapPages(Pages[0], Pages[2]);
  EXPECT_EQ(Tabs->GetPage(0), Pages[2]);
  Tabs->SwapPages(Pages[0], nullptr);
  Tabs->SwapPages(Pages[0], Pages[0]);
  EXPECT_EQ(Tabs->GetPage(2), Pages[0]);
}

}  // namespace
