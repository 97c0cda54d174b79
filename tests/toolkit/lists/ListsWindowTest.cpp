// The lists in a real window: a list box of 200 items painted by the GPU
// drawer and driven by SDL events through the platform's pump (clicks with
// Ctrl and Shift held, the wheel, Page Down, a drag off the pressed item),
// and the rows' pixels in the light and the dark theme against the theme's
// own colours and gradient image composed on the CPU (+-1/255).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/MyListTheme.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

using toolkittest::TStyledTestRoot;

uint32_t ListWindowRgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

// Fg with its alpha over the opaque Bg.
TFColorA ListWindowOver(const TFColorA& Bg, const TFColorA& Fg) {
  auto Mix = [&](uint8_t B, uint8_t F) { return uint8_t((F * Fg.A + B * (255 - Fg.A) + 127) / 255); };
  return {Mix(Bg.B, Fg.B), Mix(Bg.G, Fg.G), Mix(Bg.R, Fg.R), 255};
}

TFColorA ListWindowImagePixel(TImage* I, int32_t X, int32_t Y) {
  auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGRA8);
  B->AssignPixels({0, 0, 1, 1}, I->GetOriginalBitmap(), {X, Y});
  return B->Row32(0)[0];
}

class TListWindowClicks : public TEventHandler {
public:
  int32_t Clicks = 0;
  TRefObject* Last = nullptr;
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
    ++Clicks;
    Last = Sender;
  }
};

struct ListsWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TFrameListBox* Box = nullptr;
  TFrameList* List = nullptr;
  sdltest::TSDLEventScript Script;
  TStylesStore* DarkStore = nullptr;
  TControlStyles* DarkStyles = nullptr;

  static void SetUpTestSuite() {
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
  }
  // The root in the theme, a list box of Count items at (10, 10) sized
  // 220 x 250, the window shown.
  void Build(int32_t Count, bool Dark) {
    if (Dark) {
      DarkStore = new TStylesStore(BuiltinStylesText(), u"darkcolors");
      DarkStyles = new TControlStyles(DarkStore, 1.0, 1.0);
      RootCtl->Styles = DarkStyles;
      Form->SetBkColor(DarkStyles->DefFone);
    }
    Box = AllocFrameListBox(RootCtl->AddFrame(), u"box");
    // As the program's list boxes (task list, file list) are: the list and
    // its rows as wide as the view.
    Box->ListFillsContent = true;
    Box->FitContentWidth = true;
    Box->SetBoundsRect({10, 10, 230, 260});
    List = Box->List;
    List->MultiSelect = true;
    List->Lock();
    for (int32_t I = 0; I < Count; ++I) List->AddString(u"Item " + UTF8ToWideString(std::to_string(I)));
    List->Unlock();
    Form->SetBoundsRect(Rect(60, 60, 460, 360));
    RootCtl->SetSize(400, 300);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(DarkStyles);
    TRefObject::Free(DarkStore);
    TRefObject::Free(App);
  }
  // An item's point (DX, DY) in window coordinates.
  TPoint ItemPoint(int32_t I, int32_t DX, int32_t DY) {
    const TPoint P = List->GetItem(I)->ClientToAbsolute(DX, DY);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  void ClickItem(int32_t I, SDL_Scancode HeldKey = SDL_SCANCODE_UNKNOWN, uint16_t HeldMod = 0) {
    if (HeldMod) PushKeyEvent(SDL_KEYDOWN, HeldKey, HeldMod);
    const TPoint P = ItemPoint(I, 20, List->GetItem(I)->Height / 2);
    Script.Click(P.X, P.Y);
    if (HeldMod) PushKeyEvent(SDL_KEYUP, HeldKey, 0);
    sdltest::PumpSDL(3);
  }
  void PushKeyEvent(uint32_t Type, SDL_Scancode S, uint16_t Mods) {
    SDL_Event E{};
    E.type = Type;
    E.key.windowID = Script.WindowID;
    E.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    E.key.keysym.scancode = S;
    E.key.keysym.sym = SDL_GetKeyFromScancode(S);
    E.key.keysym.mod = Mods;
    SDL_PushEvent(&E);
  }
  std::string ChecksOf(int32_t First, int32_t Last) {
    std::string S;
    for (int32_t I = First; I <= Last; ++I) {
      TFrameListItem* It = List->GetItem(I);
      S += It->IsActiveItem() ? (It->Checked ? 'A' : 'a') : (It->Checked ? 'x' : '.');
    }
    return S;
  }
  void ExpectShown(const TPoint& P, const TFColorA& Want, const std::string& What) {
    Expect(P.X, P.Y, ListWindowRgb(Want), What);
  }
};

TEST_F(ListsWindowFixture, AListBoxOf200ItemsScrollsSelectsAndDrags) {
  Build(200, false);
  auto Clicks = MakeRef<TListWindowClicks>();
  for (int32_t I = 0; I < List->GetCount(); ++I) List->GetItem(I)->GetEvents()->Add(CTRL_EVENT_CLICK, Clicks.Get());
  const int32_t IH = List->GetItem(0)->Height;
  ASSERT_GT(IH, 0);
  EXPECT_EQ(Box->ContentPanel->Height, 200 * IH);
  EXPECT_NE(Box->VScrollBar, nullptr);

  ClickItem(1);
  EXPECT_TRUE(List->Focused);
  ClickItem(3, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  EXPECT_EQ(ChecksOf(0, 6), ".x.A...");
  ClickItem(5, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  EXPECT_EQ(ChecksOf(0, 6), ".xxxxA.");
  EXPECT_EQ(Clicks->Clicks, 3);
  Capture("lists_select.ppm");

  // Three notches down scroll three item heights.
  const TPoint W = ItemPoint(2, 30, 2);
  for (int I = 0; I < 3; ++I) Script.Wheel(-1, W.X, W.Y);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Box->GetViewTop(), 3 * List->Theme->GetDefauleItemHeight(Box->Frame));

  // Page Down moves the active item a view further and keeps it in view.
  Script.Key(SDL_SCANCODE_PAGEDOWN, 0);
  sdltest::PumpSDL(4);
  const int32_t After = List->GetItemIndex();
  EXPECT_GT(After, 5);
  const TRect B = List->GetActiveItem()->GetBounds();
  EXPECT_GE(B.Top, Box->GetViewTop());
  EXPECT_LE(B.Bottom, Box->GetViewTop() + Box->GetViewHeight());
  EXPECT_EQ(ChecksOf(After, After), "A");

  // A press on an item dragged onto another: the pressed item is chosen and
  // clicked at the release, the other untouched.
  const int32_t Target = After - 2;
  const TPoint P = ItemPoint(Target, 20, IH / 2), Q = ItemPoint(Target + 1, 20, IH / 2);
  const int32_t Before = Clicks->Clicks;
  Script.Motion(P.X, P.Y, 0);
  Script.Button(true, P.X, P.Y);
  Script.Motion(Q.X, Q.Y, SDL_BUTTON_LMASK);
  Script.Button(false, Q.X, Q.Y);
  sdltest::PumpSDL(4);
  EXPECT_EQ(List->GetItemIndex(), Target);
  EXPECT_EQ(Clicks->Clicks, Before + 1);
  EXPECT_EQ(Clicks->Last, List->GetItem(Target));
  EXPECT_FALSE(List->GetItem(Target + 1)->Checked);
  Capture("lists_scrolled.ppm");
}

TEST_F(ListsWindowFixture, LightRowsShowTheGradientBoxes) {
  Build(6, false);
  ClickItem(1);
  ClickItem(2, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  ClickItem(3, SDL_SCANCODE_LCTRL, KMOD_LCTRL);  // 1, 2 checked, 3 active and checked
  ASSERT_EQ(ChecksOf(0, 4), ".xxA.");
  Capture("lists_light_rows.ppm");
  auto* T = dynamic_cast<TMyListTheme*>(List->Theme);
  ASSERT_NE(T, nullptr);
  TFrameListItem* Active = List->GetItem(3);
  const int32_t W = Active->Width, H = Active->Height;
  // The selection box spans the row, not just its text.
  EXPECT_EQ(W, Box->ViewPanel->Width);
  EXPECT_GT(W, Active->GetRequiredWidth() + 40);
  const TFColorA Bg = FColorToFColorA(Styles->TxtFone.Color(), 255);
  // The active item: its gradient (opaque) and the outer frame.
  TImage* GA = T->GetGradient(true, true, H);
  for (int32_t Y : {2, H / 2, H - 3})
    ExpectShown(ItemPoint(3, W - 6, Y), ListWindowOver(Bg, ListWindowImagePixel(GA, 0, Y)),
                "active gradient row " + std::to_string(Y));
  ExpectShown(ItemPoint(3, 0, H / 2), ListWindowOver(Bg, T->ItemColor(true, LIF_SELECTED | LIF_CHECKED, 125, 162, 206)),
              "active left side");
  ExpectShown(ItemPoint(3, W - 1, H / 2), ListWindowOver(Bg, T->ItemColor(true, LIF_SELECTED | LIF_CHECKED, 125, 162, 206)),
              "active right side at the view's edge");
  ExpectShown(ItemPoint(3, W - 4, 0), ListWindowOver(Bg, T->ItemColor(true, LIF_SELECTED, 125, 162, 206)),
              "active top line");
  ExpectShown(ItemPoint(3, 1, 1), ListWindowOver(Bg, T->ItemColor(true, LIF_SELECTED, 175, 199, 227)),
              "active inner corner");
  // A checked item in the run: the half transparent gradient, no bottom
  // line above the active item.
  TImage* GC = T->GetGradient(false, true, H);
  ExpectShown(ItemPoint(2, W - 6, H - 1), ListWindowOver(Bg, ListWindowImagePixel(GC, 0, H - 1)),
              "checked item's last row");
  ExpectShown(ItemPoint(2, W - 6, 0), ListWindowOver(ListWindowOver(Bg, ListWindowImagePixel(GC, 0, 0)),
                                                      T->ItemColor(true, LIF_CHECKED, 125, 162, 206)),
              "line between checked items");
  // A plain item shows the view's background.
  ExpectShown(ItemPoint(4, W - 6, H / 2), Bg, "plain item");
}

TEST_F(ListsWindowFixture, DarkRowsFillWithTheSelectionColours) {
  Build(6, true);
  ClickItem(1);
  ClickItem(2, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  ASSERT_EQ(ChecksOf(0, 3), ".xA.");
  Capture("lists_dark_rows.ppm");
  TListTheme* T = List->Theme;
  ASSERT_EQ(dynamic_cast<TMyListTheme*>(T), nullptr);
  TFrameListItem* Active = List->GetItem(2);
  const int32_t W = Active->Width, H = Active->Height;
  EXPECT_EQ(W, Box->ViewPanel->Width);
  EXPECT_GT(W, Active->GetRequiredWidth() + 40);
  TFontParams F;
  TFColorA Edge;
  ASSERT_TRUE(T->GetItemParams(true, true, LIF_SELECTED | LIF_CHECKED, F, Edge));
  ExpectShown(ItemPoint(2, W - 6, H / 2), FColorToFColorA(F.Colors.BkColor, 255), "active fill");
  ExpectShown(ItemPoint(2, W - 6, H - 1), Edge, "active bottom edge");
  ExpectShown(ItemPoint(2, 0, H / 2), Edge, "active left edge");
  ExpectShown(ItemPoint(2, W - 1, H / 2), Edge, "active right edge at the view's edge");
  // No top edge under the highlighted item above: the fill reaches row 0.
  ExpectShown(ItemPoint(2, W - 6, 0), FColorToFColorA(F.Colors.BkColor, 255), "joined top");
  ASSERT_TRUE(T->GetItemParams(true, true, LIF_CHECKED, F, Edge));
  ExpectShown(ItemPoint(1, W - 6, H / 2), FColorToFColorA(F.Colors.BkColor, 255), "checked fill");
  ExpectShown(ItemPoint(1, W - 6, 0), Edge, "checked top edge");
  ExpectShown(ItemPoint(3, W - 6, H / 2), FColorToFColorA(DarkStyles->TxtFone.Color(), 255), "plain item");
}

}  // namespace
