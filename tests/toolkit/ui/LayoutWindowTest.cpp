// Splitters and the scroll box in a real window: the GPU drawer paints
// them, SDL events go through the platform's pump and the device's mouse
// dispatch, and what the X server shows is probed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "StyledTestControls.h"
#include "base/Timers.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "toolkit/controls/StyledScrollBar.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/FrameBorder.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameGroupPanel.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/FrameScrollBox.h"
#include "toolkit/core/SplitHelper_.h"

namespace {

class TLayoutWindowEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
  }
};
testing::Environment* const LayoutWindowEnvironment = testing::AddGlobalTestEnvironment(new TLayoutWindowEnvironment);

constexpr TFColorA LayoutLeftColor{40, 160, 40, 255};    // green
constexpr TFColorA LayoutRightColor{200, 80, 40, 255};   // blue
constexpr TFColorA LayoutBarColor{60, 60, 60, 255};
uint32_t LayoutRgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

struct LayoutWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  toolkittest::TStyledTestRoot* RootCtl = nullptr;
  sdltest::TSDLEventScript Input;

  static void SetUpTestSuite() { sdltest::PrepareStyledWindowSuite(); }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new toolkittest::TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
  }
  void ShowForm() {
    Form->SetBoundsRect({60, 60, 460, 360});
    RootCtl->SetSize(400, 300);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Input = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
  }
  TFramePanel* MakeLayoutPanel(TFrameControl* Parent, const TRect& R, const TFColorA& Color) {
    TFramePanel* P = AllocFramePanel(Parent->AddFrame(), u"panel");
    P->SetBoundsRect(R);
    P->SetColor(Color);
    return P;
  }
  // A left drag in one batch (between separate pumps the window's mouse
  // watch would see the real pointer's button up).
  void Drag(int X0, int Y0, int X1, int Y1) {
    Input.Motion(X0, Y0, 0);
    Input.Button(true, X0, Y0);
    Input.Motion((X0 + X1) / 2, (Y0 + Y1) / 2, SDL_BUTTON_LMASK);
    Input.Motion(X1, Y1, SDL_BUTTON_LMASK);
    Input.Button(false, X1, Y1);
    sdltest::PumpSDL(4);
  }
};

TEST_F(LayoutWindowFixture, DraggingASplitterResizesBothPanelsWithinTheMinimums) {
  TFramePanel* Area = MakeLayoutPanel(RootCtl, {0, 0, 400, 300}, CLA_TRANSPARENT);
  TFramePanel* Left = MakeLayoutPanel(Area, {0, 0, 1, 1}, LayoutLeftColor);
  TFramePanel* Right = MakeLayoutPanel(Area, {0, 0, 1, 1}, LayoutRightColor);
  TFramePanel* Bar = MakeLayoutPanel(Area, {150, 0, 156, 300}, LayoutBarColor);
  TSplitHelper_* H = GetHSplitter(Bar, Left, Right);
  H->SetMinSize(80, 80);
  ShowForm();
  Drag(153, 100, 253, 140);
  EXPECT_EQ(Bar->GetOrigin(), (TPoint{250, 0}));
  EXPECT_EQ(Left->GetBounds(), (TRect{0, 0, 250, 300}));
  EXPECT_EQ(Right->GetBounds(), (TRect{256, 0, 400, 300}));
  Capture("layout_splitter_dragged.ppm");
  Expect(245, 150, LayoutRgb(LayoutLeftColor), "left panel under the old bar's right");
  Expect(252, 150, LayoutRgb(LayoutBarColor), "bar");
  Expect(260, 150, LayoutRgb(LayoutRightColor), "right panel");
  // Past the second minimum and back past the first one.
  Drag(253, 100, 399, 100);
  EXPECT_EQ(Bar->GetOrigin().X, 400 - 80 - 6);
  Drag(316, 100, 5, 100);
  EXPECT_EQ(Bar->GetOrigin().X, 80);
  Capture("layout_splitter_min.ppm");
  Expect(78, 150, LayoutRgb(LayoutLeftColor), "left panel at its minimum");
  Expect(90, 150, LayoutRgb(LayoutRightColor), "right panel");
  // The window shrinks below the split and grows back: the bar returns.
  Drag(83, 100, 203, 100);
  ASSERT_EQ(Bar->GetOrigin().X, 200);
  Form->EventEnter(1);
  Area->SetSize(250, 300);
  Form->EventLeave();
  EXPECT_EQ(Bar->GetOrigin().X, 250 - 80 - 6);
  Form->EventEnter(1);
  Area->SetSize(400, 300);
  Form->EventLeave();
  EXPECT_EQ(Bar->GetOrigin().X, 200);
}

TEST_F(LayoutWindowFixture, TheScrollBoxFollowsItsStyledBarsPageClicksAndThumbDrags) {
  TFrameScrollBox* Box = AllocFrameScrollBox(RootCtl->AddFrame(), u"box");
  Box->SetBoundsRect({20, 20, 220, 220});
  for (int32_t I = 0; I < 50; ++I)
    MakeLayoutPanel(Box, {4, I * 30, 176, I * 30 + 28}, I % 2 ? LayoutLeftColor : LayoutRightColor);
  Box->ContentPanel->SetSize(180, 50 * 30);
  ShowForm();
  auto* VBar = dynamic_cast<TStyledScrollBar*>(Box->VScrollBar);
  ASSERT_NE(VBar, nullptr);
  EXPECT_EQ(Box->HScrollBar, nullptr);
  const int32_t ViewH = Box->ViewPanel->Height;
  const int32_t Range = 1500 - ViewH;
  EXPECT_EQ(ViewH, 200);
  Capture("layout_scrollbox_top.ppm");
  Expect(20 + 50, 20 + 10, LayoutRgb(LayoutRightColor), "first panel");
  Expect(20 + 50, 20 + 40, LayoutRgb(LayoutLeftColor), "second panel");
  // A click on the page area below the thumb scrolls by the large step.
  // The bar's place in the window (the root control fills the window).
  const TPoint BarAt = AbsoluteToClient(RootCtl, VBar->ClientToAbsolute(0, 0));
  const TRect Thumb = VBar->GetThumbBounds();
  Input.Click(BarAt.X + VBar->Width / 2, BarAt.Y + Thumb.Bottom + 20);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Box->ContentPanel->GetOrigin().Y, -64);
  Capture("layout_scrollbox_page.ppm");
  // y 64..93 is panel 2 (even: the right colour), shown at view y 0..29.
  Expect(20 + 50, 20 + 10, LayoutRgb(LayoutRightColor), "third panel at the top after a page");
  Expect(20 + 50, 20 + 28, LayoutRgb(LayoutLeftColor), "fourth panel");
  // The thumb dragged to the bottom: the content's end is in view.
  const TRect T2 = VBar->GetThumbBounds();
  const int32_t TX = BarAt.X + VBar->Width / 2, TY = BarAt.Y + (T2.Top + T2.Bottom) / 2;
  Drag(TX, TY, TX, TY + 400);
  EXPECT_EQ(Box->ContentPanel->GetOrigin().Y, -Range);
  EXPECT_EQ(VBar->Pos, 1.0f);
  Capture("layout_scrollbox_end.ppm");
  Expect(20 + 50, 20 + 199 - 3, LayoutRgb(LayoutLeftColor), "last panel at the bottom");
  // Moving the content from code moves the thumb back to the top.
  Form->EventEnter(1);
  Box->ContentPanel->SetOrigin(0, 0);
  Form->EventLeave();
  EXPECT_EQ(VBar->Pos, 0.0f);
}

TEST_F(LayoutWindowFixture, AGroupPanelShowsItsCaptionAndSeparatorAndABorderItsLines) {
  TFrameGroupPanel* G = AllocFrameGroupPanel(RootCtl->AddFrame());
  G->SetBoundsRect({20, 20, 320, 120});
  G->SetColor(Styles->DefFone);
  G->SetCaption(u"Output");
  TFramePanel* Framed = MakeLayoutPanel(RootCtl, {20, 150, 220, 250}, CLA_TRANSPARENT);
  auto* Border = new TFrameBorder(Framed->AddFrame());
  Border->SetBorderStyle(TBorderStyle::bs_Lowered);
  Border->SetBorderSides(ALLBEVELSIDES);
  ShowForm();
  Capture("layout_group_border.ppm");
  // The separator: from after the text plus the inset to the far inset.
  const int32_t Y = 20 + G->GetCaptionHeight() / 2 + 1;
  const int32_t X1 = 20 + 13 + G->Caption->GetTextWidth() + 13;
  ASSERT_LT(X1 + 2, 20 + 300 - 13);
  Expect(X1 + 1, Y, LayoutRgb(GROUPPANELLINECOLOR), "separator start");
  Expect(20 + 300 - 14, Y, LayoutRgb(GROUPPANELLINECOLOR), "separator end");
  Expect(20 + 300 - 12, Y, LayoutRgb(Styles->DefFone), "right inset");
  Expect(X1 + 1, Y + 1, LayoutRgb(Styles->DefFone), "one pixel high");
  // Some caption text is drawn left of the line.
  int32_t TextPixels = 0;
  for (int32_t X = 33; X < X1 - 13; ++X)
    for (int32_t Yt = 20; Yt < 20 + G->GetCaptionHeight(); ++Yt)
      TextPixels += (Shown[size_t(Yt) * size_t(ShownW) + size_t(X)] & 0xFFFFFF) != (LayoutRgb(Styles->DefFone) & 0xFFFFFF);
  EXPECT_GT(TextPixels, 10);
  Expect(20, 200, LayoutRgb(Styles->Shadow3D), "left line");
  Expect(100, 150, LayoutRgb(Styles->Shadow3D), "top line");
  Expect(219, 200, LayoutRgb(Styles->Light3D), "right line");
  Expect(100, 249, LayoutRgb(Styles->Light3D), "bottom line");
}

}  // namespace
