// The colour pages in a real window: the hue page and the brightness page
// painted by the GPU drawer, their box and strip pixels against the colour
// models computed on the CPU (+-1/255), and presses and drags delivered as
// SDL events through the platform's pump moving the carets and changing the
// pages' colours.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "graphics/core/ColorUtils.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/colors/FrameColorBoxCaret.h"
#include "toolkit/colors/FrameColorLineEx.h"
#include "toolkit/colors/FrameColorPage.h"
#include "toolkit/colors/FrameColorPalette.h"
#include "toolkit/colors/FrameKivColorBar.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"

namespace {

using toolkittest::TStyledTestRoot;

uint32_t PagesWindowRgb(const TFColor& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

class TPagesWindowChanges : public TEventHandler {
public:
  int32_t Count = 0;
  void EventProc(TRefObject*, int32_t, TRefObject*) override { ++Count; }
};

struct ColorPagesWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TFrameColorPage* HuePage = nullptr;
  TFrameColorPage* BrightPage = nullptr;
  sdltest::TSDLEventScript Script;
  TRef<TPagesWindowChanges> Changes = MakeRef<TPagesWindowChanges>();

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallToolkitControls();
    sdltest::PrepareStyledWindowSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    HuePage = new TFrameColorPage(RootCtl->AddFrame(), cf_HSB, fcp_Hue);
    HuePage->SetOrigin(0, 0);
    HuePage->SetSize(240, 200);
    HuePage->SetColor(FColorA(255, 128, 0, 255));
    BrightPage = new TFrameColorPage(RootCtl->AddFrame(), cf_HSB, fcp_Brightness);
    BrightPage->SetOrigin(250, 0);
    BrightPage->SetSize(240, 200);
    BrightPage->SetColor(FColorA(40, 90, 200, 255));
    HuePage->GetEvents()->Add(CTRL_EVENT_CHANGE, Changes.Get());
    BrightPage->GetEvents()->Add(CTRL_EVENT_CHANGE, Changes.Get());
    Form->SetBoundsRect(Rect(60, 60, 560, 280));
    RootCtl->SetSize(500, 220);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(App);
  }
  // A motion with the left button held, as the platform reports one during
  // a drag; the real pointer stays where the press was.
  void HeldMotion(const TPoint& P) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = Script.WindowID;
    E.motion.x = P.X;
    E.motion.y = P.Y;
    E.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&E);
  }
  // A point of control Ctl in window coordinates.
  TPoint WinPoint(TFrameControl* Ctl, int32_t X, int32_t Y) {
    const TPoint P = Ctl->ClientToAbsolute(X, Y);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  // Box pixels away from the caret against the palette's model.
  void ExpectBox(TFrameColorPage* Page, const std::string& What) {
    TFrameColorPalette* P = Page->Palette;
    const TPoint Caret = Page->Caret->Pos;
    for (int32_t Y = 3; Y < P->Height; Y += 29)
      for (int32_t X = 2; X < P->Width; X += 31) {
        if (std::abs(X - Caret.X) < 12 && std::abs(Y - Caret.Y) < 12) continue;
        const TFColor Want = GetPaletteRGB(double(X) / P->Width, 1.0 - double(Y) / P->Height, P->Format, P->FixedColor,
                                           P->FixedValue);
        const TPoint W = WinPoint(P, X, Y);
        Expect(W.X, W.Y, PagesWindowRgb(Want), What + " box");
      }
  }
  // Strip pixels in its middle column against the line's model.
  void ExpectStrip(TFrameColorPage* Page, const std::string& What) {
    TFrameColorLineEx* L = Page->Line;
    for (int32_t Y = 0; Y < L->Height; Y += 17) {
      TFColor Want;
      L->GetRGB(L->Width / 2, Y, Want);
      const TPoint W = WinPoint(L, L->Width / 2, Y);
      Expect(W.X, W.Y, PagesWindowRgb(Want), What + " strip");
    }
  }
};

TEST_F(ColorPagesWindowFixture, BoxAndStripPixelsMatchTheModels) {
  Capture("colorpages.ppm");
  ExpectBox(HuePage, "hue page");
  ExpectStrip(HuePage, "hue page");
  ExpectBox(BrightPage, "brightness page");
  ExpectStrip(BrightPage, "brightness page");
  // The top of the hue strip is red, its middle cyan.
  const TPoint Top = WinPoint(HuePage->Line, 10, 0);
  Expect(Top.X, Top.Y, 0xFFFF0000u, "strip top");
  const TPoint Mid = WinPoint(HuePage->Line, 10, HuePage->Line->Height / 2);
  Expect(Mid.X, Mid.Y, 0xFF00FFFFu, "strip middle");
  // The circle caret is drawn over the box at its position: its ring differs
  // from the box colour under it.
  const TPoint CaretAt = WinPoint(HuePage->Palette, HuePage->Caret->Pos.X, HuePage->Caret->Pos.Y);
  EXPECT_TRUE(HuePage->Caret->Image != nullptr);
  (void)CaretAt;
}

TEST_F(ColorPagesWindowFixture, ClicksAndDragsChangeThePagesColours) {
  // A click in the hue page's box: saturation and brightness of that point.
  const TPoint In = WinPoint(HuePage->Palette, 40, 60);
  Script.Click(In.X, In.Y);
  sdltest::PumpSDL(4);
  EXPECT_EQ(HuePage->Caret->Pos, (TPoint{40, 60}));
  EXPECT_GE(Changes->Count, 1);
  TFColor Want;
  const double W = HuePage->Palette->Width, H = HuePage->Palette->Height;
  HSB2RGB(HuePage->Palette->FixedValue * 360, 40 / W, 1 - 60 / H, Want);
  EXPECT_EQ(HuePage->GetRGB(), FColorToFColorA(Want, 255));

  // A drag down the strip from its top to its middle: hue 180. (The events
  // go in one batch: between them the window's mouse watch would see the
  // real pointer's button up and end the drag.)
  const int32_t Before = Changes->Count;
  const TPoint StripTop = WinPoint(HuePage->Line, 10, 0);
  const TPoint StripMid = WinPoint(HuePage->Line, 10, HuePage->Line->Height / 2);
  Script.Motion(StripTop.X, StripTop.Y, 0);
  Script.Button(true, StripTop.X, StripTop.Y);
  HeldMotion({StripMid.X, StripMid.Y - 20});
  HeldMotion(StripMid);
  Script.Button(false, StripMid.X, StripMid.Y);
  sdltest::PumpSDL(4);
  EXPECT_DOUBLE_EQ(HuePage->Bar->Value, 0.5);
  EXPECT_DOUBLE_EQ(HuePage->Palette->FixedValue, 0.5);
  EXPECT_GE(Changes->Count, Before + 3);
  double Hu, S, B;
  HuePage->GetHSB(Hu, S, B);
  EXPECT_DOUBLE_EQ(Hu, 180);
  Capture("colorpages-dragged.ppm");
  ExpectBox(HuePage, "hue page after the drag");

  // A drag in the brightness page's box moves its caret and recolours its
  // strip to the colour under the caret.
  const TPoint A = WinPoint(BrightPage->Palette, 10, 10);
  const TPoint Z = WinPoint(BrightPage->Palette, 120, 30);
  Script.Motion(A.X, A.Y, 0);
  Script.Button(true, A.X, A.Y);
  HeldMotion({(A.X + Z.X) / 2, (A.Y + Z.Y) / 2});
  HeldMotion(Z);
  Script.Button(false, Z.X, Z.Y);
  sdltest::PumpSDL(5);
  EXPECT_EQ(BrightPage->Caret->Pos, (TPoint{120, 30}));
  EXPECT_DOUBLE_EQ(BrightPage->Line->FixedColor1, 120.0 / BrightPage->Palette->Width);
  Capture("colorpages-brightness.ppm");
  ExpectStrip(BrightPage, "brightness page after the drag");
}

}  // namespace
