// Panels, images, captions and a hyperlink in a real window with real fonts,
// painted by the GPU drawer and driven by SDL events through the platform's
// pump: image pixels are compared with a reference blended on the CPU
// (+-1/255), caption layouts with the widths of their laid-out elements, and
// a click on the link reaches a recording launcher with its address.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "StyledTestControls.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/SysImage.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/Launcher.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"

namespace {

using toolkittest::TStyledTestRoot;

std::vector<String> CaptionWindowLaunches;
bool RecordCaptionWindowLaunch(const String& URL) {
  CaptionWindowLaunches.push_back(URL);
  return true;
}

// Pixel (x, y) of the 4 x 4 picture: colour and alpha from the position.
TFColorA CaptionWindowPixel(int32_t X, int32_t Y) {
  return FColorA(uint8_t(60 * X), uint8_t(250 - 60 * Y), 140, uint8_t(40 + 60 * ((X + Y) % 4)));
}

// Src over an opaque Dst, as 0xFFRRGGBB: the drawer blends the picture
// premultiplied in 8 bits (PremulColor), then adds what the alpha leaves of
// the background.
uint32_t CaptionWindowBlend(const TFColorA& Dst, const TFColorA& Src, int32_t Alpha) {
  const TFColorA P = PremulColor(ChangeAlpha(Src, Alpha));
  auto Ch = [Alpha](int32_t D, int32_t S) { return uint32_t(S + (D * (255 - Alpha) + 127) / 255); };
  return 0xFF000000u | Ch(Dst.R, P.R) << 16 | Ch(Dst.G, P.G) << 8 | Ch(Dst.B, P.B);
}

uint32_t CaptionWindowRgb(const TFColorA& C) {
  return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B;
}

struct CaptionWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* Root = nullptr;
  TFramePanel* Top = nullptr;
  TFrameImage* Sharp = nullptr;
  TFrameImage* Dimmed = nullptr;
  std::vector<TFrameCaption*> Captions;
  TFrameCaption* Link = nullptr;
  TFrameCaption* IconCaption = nullptr;
  TFrameImage* Icon = nullptr;

  static void SetUpTestSuite() {
    InstallFontServices();
    sdltest::PrepareStyledWindowSuite();
  }

  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    CaptionWindowLaunches.clear();
    OpenWebPage = RecordCaptionWindowLaunch;
    Root = new TStyledTestRoot(Form->Root);
    Root->Styles = Styles;
    Root->SetSize(320, 240);

    Top = AllocFramePanel(Root->AddFrame(), u"top");
    Top->SetBoundsRect({10, 10, 310, 40});
    Top->SetColor(FColorA(200, 220, 250, 255));
    Top->SetCaption(u"Panels, images and captions");

    auto* B = new TDirectBitmap(4, 4, PF_BGRA8);
    for (int32_t Y = 0; Y < 4; ++Y)
      for (int32_t X = 0; X < 4; ++X) B->Row32(Y)[X] = CaptionWindowPixel(X, Y);
    TImage* Pic = AllocImageWrapper(B, true, u"picture");
    Sharp = AllocFrameImage(Root->AddFrame());
    Sharp->SetImage(Pic, false, ism_ResetTransformAndAutoSize);
    Sharp->SetOrigin(10, 50);
    Sharp->SetSize(32, 32);
    Sharp->SetNearest(true);
    Sharp->ScaleImage(8, 0, 0);
    Dimmed = AllocFrameImage(Root->AddFrame());
    Dimmed->SetImage(Pic, true, ism_ResetTransformAndAutoSize);
    Dimmed->SetOrigin(60, 50);
    Dimmed->SetSize(32, 32);
    Dimmed->SetNearest(true);
    Dimmed->ScaleImage(8, 0, 0);
    Dimmed->SetEnabled(false);

    const char16_t* Texts[] = {u"Hello, world", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
                               u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
                               u"A caption far too long to fit in its place"};
    for (int32_t I = 0; I < 4; ++I) {
      TFrameCaption* Cap = AllocFrameCaption(Root->AddFrame(), u"caption");
      Cap->SetBoundsRect({110, 50 + 22 * I, 300, 70 + 22 * I});
      Cap->SetText(Texts[I]);
      Captions.push_back(Cap);
    }
    // A caption with an embedded 12 x 12 icon before its text.
    auto* IconBits = new TDirectBitmap(12, 12, PF_BGRA8);
    IconBits->FillRect({0, 0, 12, 12}, FColorA(200, 40, 40, 255));
    IconCaption = AllocFrameCaption(Root->AddFrame(), u"icon caption");
    IconCaption->SetBoundsRect({110, 140, 300, 160});
    IconCaption->SetTextSpace(4);
    Icon = IconCaption->InsertImage(AllocImageWrapper(IconBits, true, u"icon"), true);
    IconCaption->SetText(u"With an icon");
    Link = AllocFrameCaption(Root->AddFrame(), u"link");
    Link->SetBoundsRect({10, 190, 310, 210});
    Link->SetText(u"https://example.org/converter");
    GetHyperlinkHelper(Link);

    Form->SetBoundsRect({60, 60, 380, 300});
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
  }
  void TearDown() override {
    OpenWebPage = nullptr;
    TRefObject::Free(Root);
    CloseStyledWindow();
    TRefObject::Free(App);
  }
  SDL_Window* Window() { return static_cast<SDL_Window*>(C->View->NativeWindow()); }
  void Capture() {
    sdltest::PumpSDL(4);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
  }
  uint32_t At(int32_t X, int32_t Y) const { return Shown[size_t(Y) * size_t(ShownW) + size_t(X)] | 0xFF000000u; }
  void ExpectPixel(int32_t X, int32_t Y, uint32_t Want, const std::string& What) {
    const uint32_t Got = At(X, Y);
    for (int S = 0; S < 24; S += 8)
      EXPECT_NEAR(int((Got >> S) & 255), int((Want >> S) & 255), 1)
          << What << " at " << X << "," << Y << std::hex << " got " << Got << " want " << Want;
  }
  // Whether any pixel of R differs from the background.
  bool HasInk(const TRect& R) const {
    const uint32_t Bk = CaptionWindowRgb(Styles->DefFone);
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X)
        if (At(X, Y) != Bk) return true;
    return false;
  }
};

TEST_F(CaptionWindowFixture, ImagesMatchTheCPUBlendAndCaptionsLayOutByTheirElements) {
  Capture();
  ASSERT_EQ(ShownW, 320);
  // The panel's colour, and its caption inked inside it.
  ExpectPixel(12, 12, 0xFFC8DCFA, "panel");
  EXPECT_TRUE(HasInk({Top->GetBounds().Left + Top->TextPos.X, 12, Top->GetBounds().Left + Top->TextPos.X + 40, 38}));
  // Every 8 x 8 block of the scaled picture is its pixel over the
  // background; the disabled one at half alpha.
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) {
      const TFColorA P = CaptionWindowPixel(X, Y);
      ExpectPixel(10 + 8 * X + 4, 50 + 8 * Y + 4, CaptionWindowBlend(Styles->DefFone, P, P.A), "image");
      ExpectPixel(60 + 8 * X + 4, 50 + 8 * Y + 4, CaptionWindowBlend(Styles->DefFone, P, P.A >> 1),
                  "disabled image");
    }
  // Left-to-right text starts at the left edge; Hebrew and Arabic end at
  // the right edge.
  ASSERT_EQ(Captions[0]->Mode, 1);
  EXPECT_FALSE(Captions[0]->RightToLeft);
  EXPECT_EQ(Captions[0]->TextPos.X, 0);
  for (int32_t I : {1, 2}) {
    TFrameCaption* Cap = Captions[size_t(I)];
    ASSERT_EQ(Cap->Mode, 1) << I;
    EXPECT_TRUE(Cap->RightToLeft) << I;
    EXPECT_EQ(Cap->TextPos.X, Cap->Width - Cap->TextElem->GetTextWidth()) << I;
    const TRect B = Cap->GetBounds();
    EXPECT_TRUE(HasInk({B.Right - 12, B.Top, B.Right, B.Bottom})) << I << ": ink at the right end";
    EXPECT_FALSE(HasInk({B.Left, B.Top, B.Left + Cap->TextPos.X - 2, B.Bottom})) << I << ": none left of it";
  }
  // The embedded icon stands at the block's start, centred, and the text
  // follows 4 pixels after it.
  const TRect IB = IconCaption->GetBounds();
  EXPECT_EQ(Icon->GetOrigin().X, 0);
  EXPECT_EQ(Icon->GetOrigin().Y, 4);
  EXPECT_EQ(IconCaption->TextPos.X, 16);
  ExpectPixel(IB.Left + 6, IB.Top + 10, 0xFFC82828, "icon");
  EXPECT_TRUE(HasInk({IB.Left + 16, IB.Top, IB.Left + 30, IB.Bottom}));
  EXPECT_FALSE(HasInk({IB.Left + 12, IB.Top, IB.Left + 14, IB.Bottom})) << "the gap";
  // The long caption is cut: its head and the ellipsis fill no more than
  // the caption, and nothing is drawn past it.
  TFrameCaption* Long = Captions[3];
  ASSERT_EQ(Long->Mode, 2);
  ASSERT_NE(Long->HeadElem, nullptr);
  EXPECT_LT(Long->HeadElem->Length, int32_t(Long->Text.size()));
  EXPECT_LE(Long->HeadElem->GetTextWidth() + Long->EllipsisElem->GetTextWidth(), Long->Width);
  EXPECT_GT(Long->HeadElem->GetTextWidth() + 2 * Long->EllipsisElem->GetTextWidth(), Long->Width - 20)
      << "the longest head that fits";
  const TRect LB = Long->GetBounds();
  EXPECT_FALSE(HasInk({LB.Right, LB.Top, 320, LB.Bottom}));
}

TEST_F(CaptionWindowFixture, TheLinkTurnsHotUnderTheMouseAndAClickOpensItsAddress) {
  THyperlinkHelper* H = GetHyperlinkHelper(Link);
  const TRect B = Link->GetBounds();
  sdltest::PushMotion(Window(), B.Left + 5, B.Top + 10);
  Capture();
  EXPECT_TRUE(H->Hot);
  EXPECT_EQ(Link->Font.Style, FontStyleBit(fs_Underline));
  // The underline shows in the hot colour below the text.
  bool Underlined = false;
  for (int32_t Y = B.Top + Link->Baseline; Y < B.Bottom && !Underlined; ++Y)
    for (int32_t X = B.Left + 20; X < B.Left + 60 && !Underlined; ++X) Underlined = At(X, Y) == At(B.Left + 21, Y) &&
                                                                                  At(X, Y) != CaptionWindowRgb(Styles->DefFone) &&
                                                                                  At(X + 20, Y) == At(X, Y);
  EXPECT_TRUE(Underlined);
  sdltest::PushClick(Window(), B.Left + 5, B.Top + 10);
  sdltest::PumpSDL(4);
  EXPECT_EQ(CaptionWindowLaunches, (std::vector<String>{u"https://example.org/converter"}));
  // Beside the text the mouse falls through to the root: not hot, no click.
  sdltest::PushClick(Window(), B.Right - 5, B.Top + 10);
  sdltest::PumpSDL(4);
  EXPECT_FALSE(H->Hot);
  EXPECT_EQ(CaptionWindowLaunches.size(), 1u);
  // A link whose text is no address opens nothing.
  Link->SetText(u"Visit our site");
  sdltest::PushClick(Window(), B.Left + 5, B.Top + 10);
  sdltest::PumpSDL(4);
  EXPECT_EQ(CaptionWindowLaunches.size(), 1u);
}

}  // namespace
