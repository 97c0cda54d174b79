// The tab control and the scroll panel in a real window: a three-page tab
// control and a scroll panel of ten rows painted by the GPU drawer and driven
// by SDL events through the platform's pump. Clicks and Ctrl+Tab switch
// pages; the pixels show the selected page's content and the selected tab
// standing out over the bar in the theme's palette tones; the wheel and a
// drag on the thumb scroll the panel's rows into view.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/ToolkitLists.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/tabs/FrameScrollPanel.h"
#include "toolkit/tabs/FrameTabList.h"
#include "toolkit/tabs/ThemedTabControl.h"
#include "toolkit/tabs/ToolkitTabs.h"

namespace {

using toolkittest::TStyledTestRoot;

uint32_t TabsWindowRgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

TFColorA TabsWindowImagePixel(TImage* I, int32_t X, int32_t Y) {
  auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGRA8);
  B->AssignPixels({0, 0, 1, 1}, I->GetOriginalBitmap(), {X, Y});
  return B->Row32(0)[0];
}

// Fg with its alpha over the opaque Bg.
TFColorA TabsWindowOver(const TFColorA& Bg, const TFColorA& Fg) {
  auto Mix = [&](uint8_t B, uint8_t F) { return uint8_t((F * Fg.A + B * (255 - Fg.A) + 127) / 255); };
  return {Mix(Bg.B, Fg.B), Mix(Bg.G, Fg.G), Mix(Bg.R, Fg.R), 255};
}

const TFColorA TabsWindowPageColors[3] = {{40, 40, 200, 255}, {40, 180, 40, 255}, {200, 60, 40, 255}};

struct TabsWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TThemedTabControl* Tabs = nullptr;
  std::vector<TThemedPage*> Pages;
  TFrameScrollPanel* Panel = nullptr;
  std::vector<TFramePanel*> Rows;
  sdltest::TSDLEventScript Script;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitTabs();
    sdltest::PrepareStyledWindowSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    // A tab control of three pages, each with a coloured block.
    Tabs = dynamic_cast<TThemedTabControl*>(ALLOCTABCONTROL(RootCtl->AddFrame()));
    ASSERT_NE(Tabs, nullptr);
    Tabs->SetBoundsRect({10, 10, 310, 210});
    for (int I = 0; I < 3; ++I) {
      auto* P = static_cast<TThemedPage*>(Tabs->AddPage());
      P->GetCaption()->SetText(I == 0 ? u"General" : I == 1 ? u"Video" : u"Audio");
      TFramePanel* Block = AllocFramePanel(P->AddFrame(), u"block");
      Block->SetColor(TabsWindowPageColors[I]);
      Block->SetBoundsRect({10, 10, 110, 60});
      Pages.push_back(P);
    }
    Tabs->SetSelected(Pages[0]);
    RootCtl->SetActiveChild(Tabs);
    // A scroll panel of ten rows, 40 pixels each, in alternating colours.
    Panel = AllocFrameScrollPanel(RootCtl->AddFrame(), u"panel");
    Panel->SetBoundsRect({330, 10, 480, 210});
    for (int I = 0; I < 10; ++I) {
      TFramePanel* Row = AllocFramePanel(Panel->AddFrame(), u"row");
      Row->SetColor(TabsWindowPageColors[I % 3]);
      Row->SetBoundsRect({0, I * 40, 120, I * 40 + 40});
      Row->GetEvents()->Add(CTRL_EVENT_MOUSE, Panel);
      Rows.push_back(Row);
    }
    Form->SetBoundsRect(Rect(60, 60, 560, 300));
    RootCtl->SetSize(500, 240);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(App);
  }
  // A point of Control in window coordinates.
  TPoint At(TFrameControl* Control, int32_t X, int32_t Y) {
    const TPoint P = Control->ClientToAbsolute(X, Y), R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  void ClickTab(int I) {
    TThemedTabButton* B = Pages[size_t(I)]->TabButton;
    const TPoint P = At(B, B->Width / 2, B->Height / 2);
    Script.Click(P.X, P.Y);
    sdltest::PumpSDL(3);
  }
  void ExpectBlockOf(int I, const std::string& What) {
    const TPoint P = At(Tabs, 6 + 60, 26 + 35);
    Expect(P.X, P.Y, TabsWindowRgb(TabsWindowPageColors[I]), What);
  }
};

TEST_F(TabsWindowFixture, ClicksAndCtrlTabSwitchPagesAndTheSelectedTabStandsOut) {
  Capture("tabs_first.ppm");
  ExpectBlockOf(0, "the first page's block");
  ClickTab(2);
  EXPECT_EQ(Tabs->Selected, Pages[2]);
  Capture("tabs_third.ppm");
  ExpectBlockOf(2, "the third page's block");

  // The selected tab stands out 2 pixels above the others and covers the
  // page frame's top line; an unselected tab shows its own top line.
  TThemedTabButton* Sel = Pages[2]->TabButton;
  TThemedTabButton* Other = Pages[1]->TabButton;
  const int32_t Top = Sel->GetOrigin().Y, BarBottom = Tabs->TabBarRect(false).Bottom;
  ASSERT_NE(Styles->HiLight3D.Value(), Styles->DefFone.Value());
  const TPoint SelTop = At(Tabs, Sel->GetBounds().Left + Sel->Width / 2, Top - 2);
  const TPoint OtherAbove = At(Tabs, Other->GetBounds().Left + Other->Width / 2, Top - 2);
  const TPoint OtherTop = At(Tabs, Other->GetBounds().Left + Other->Width / 2, Top);
  const TPoint SelBottom = At(Tabs, Sel->GetBounds().Left + Sel->Width / 2, BarBottom);
  const TPoint OtherBottom = At(Tabs, Other->GetBounds().Left + Other->Width / 2, BarBottom);
  Expect(SelTop.X, SelTop.Y, TabsWindowRgb(Styles->HiLight3D), "selected tab's top line");
  Expect(OtherAbove.X, OtherAbove.Y, TabsWindowRgb(Styles->DefFone), "above an unselected tab");
  Expect(OtherTop.X, OtherTop.Y, TabsWindowRgb(Styles->HiLight3D), "unselected tab's top line");
  Expect(SelBottom.X, SelBottom.Y, TabsWindowRgb(Styles->DefFone), "the selected tab opens into its page");
  Expect(OtherBottom.X, OtherBottom.Y, TabsWindowRgb(Styles->HiLight3D), "the page frame under another tab");

  // Ctrl+Tab from the last page wraps to the first; Ctrl+Shift+Tab back.
  Script.Key(SDL_SCANCODE_TAB, KMOD_LCTRL);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Tabs->Selected, Pages[0]);
  Script.Key(SDL_SCANCODE_TAB, KMOD_LCTRL | KMOD_LSHIFT);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Tabs->Selected, Pages[2]);
  Capture("tabs_keys.ppm");
  ExpectBlockOf(2, "back on the third page");
}

TEST_F(TabsWindowFixture, TheScrollPanelScrollsByWheelAndThumb) {
  ASSERT_NE(Panel->ScrollBar, nullptr);
  EXPECT_DOUBLE_EQ(Panel->ScrollBar->PageSize, 0.5);
  const TPoint Row0 = At(Rows[0], 60, 20);
  Capture("panel_top.ppm");
  Expect(Row0.X, Row0.Y, TabsWindowRgb(TabsWindowPageColors[0]), "the first row at the top");
  // One notch down moves a tenth of a page: 20 pixels.
  Script.Motion(Row0.X, Row0.Y, 0);
  Script.Wheel(-1, Row0.X, Row0.Y);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Panel->Container->GetOrigin().Y, -20);
  // Dragging the thumb to the track's end shows the last rows.
  const TRect Thumb = Panel->Thumb->GetBarRect();
  const TPoint T = At(Panel->Thumb, 5, Thumb.Top + 5);
  Script.Motion(T.X, T.Y, 0);
  Script.Button(true, T.X, T.Y);
  Script.Motion(T.X, T.Y + 150, SDL_BUTTON_LMASK);
  Script.Button(false, T.X, T.Y + 150);
  sdltest::PumpSDL(4);
  EXPECT_DOUBLE_EQ(Panel->ScrollBar->Position, 1.0);
  EXPECT_EQ(Panel->Container->GetOrigin().Y, -200);
  Capture("panel_end.ppm");
  const TPoint Last = At(Panel, 60, 200 - 20);
  Expect(Last.X, Last.Y, TabsWindowRgb(TabsWindowPageColors[9 % 3]), "the last row at the bottom");
}

TEST_F(TabsWindowFixture, AColumnOfTabsShowsTheActiveTabOverItsNeighbour) {
  // The scroll panel makes room for a column of three tabs and a divider.
  TRefObject::Free(Panel);
  Panel = nullptr;
  auto* List = new TFrameTabList(RootCtl->AddFrame());
  List->SetOrientation(orVertical);
  List->SetBoundsRect({330, 10, 480, 200});
  TFrameTab* A = List->InsertTab(0, u"State_None");
  List->InsertDiv(1)->SetCaption(u"-");
  TFrameTab* B = List->InsertTab(2, u"State_Hot");
  TFrameTab* C = List->InsertTab(3, u"State_Pressed");
  sdltest::PumpSDL(3);
  const TPoint P = At(B, B->Width / 2, B->Height / 2);
  Script.Click(P.X, P.Y);
  sdltest::PumpSDL(3);
  ASSERT_EQ(List->GetActiveTab(), B);
  EXPECT_TRUE(B->Caption->Font.Style & (1u << fs_Bold));
  Capture("tablist.ppm");
  const TFColorA Bg = Styles->DefFone;
  // A plain tab shows its background picture.
  const TPoint Plain = At(A, A->Width - 4, 3);
  Expect(Plain.X, Plain.Y, TabsWindowRgb(TabsWindowOver(Bg, TabsWindowImagePixel(A->BkgndImage, A->Width - 4, 3))),
         "plain tab");
  // The active tab: its colour under the selected frame's clear middle, the
  // frame's accent bar at its left.
  const TPoint Mid = At(B, B->Width - 6, 4);
  Expect(Mid.X, Mid.Y, TabsWindowRgb(TabsWindowOver(Bg, B->Color)), "active tab's colour");
  const TPoint Bar = At(B, 1, B->Height / 2);
  Expect(Bar.X, Bar.Y,
         TabsWindowRgb(TabsWindowOver(TabsWindowOver(Bg, B->Color), TabsWindowImagePixel(B->TabSelectedImage, 1,
                                                                                         B->Height / 2))),
         "active tab's accent");
  // The tab under it starts one pixel higher than the active tab's bottom.
  EXPECT_EQ(C->GetBounds().Top, B->GetBounds().Bottom - 1);
}

}  // namespace
