// An image text element drawn through a drawn form's surface and the GPU
// drawer in a real window: ink appears inside the run's ink box (taken from
// the font layer's glyph boxes) and nothing but background outside it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "SDLTestSupport.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/fonts/FTFontUtils.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/fonts/TextLayout.h"
#include "graphics/text/ImageTextElement.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"

namespace {

// A hardware-drawn form whose picture is whatever callback the test puts in Paint, so one form can
// show several pictures in turn.
class TTextProbeForm : public TDrawForm {
public:
  TTextProbeForm() : TDrawForm(ddm_Hardware) {}
  std::function<void(TDevDrawSurface*)> Paint;
  void DoPaint(TDevDrawSurface* S) override {
    // Calling an empty std::function throws, so a paint that arrives before a test has set the
    // callback draws nothing.
    if (Paint) Paint(S);
  }
};

// The ink box of a line drawn by the font utilities with its origin at P:
// the union of the glyphs' outline boxes, on the image's baseline.
TRect LineInkBox(const TFontParams& Font, const String& Text, const TPoint& P) {
  float Size = 0;
  TFontFace* Face = TFTFontUtils::FaceOf(Font, Size);
  TTextLayout L;
  L.Layout(Face, Size, Text, rdoNone);
  int32_t LB = 0, RO = 0;
  // LB is the offset added to each glyph's X below, so that the box lines up with the image and
  // not with the bare layout.
  FontUtils()->GetTextWidthEx(Font, Text, 1, int32_t(Text.size()), LB, RO);
  const TFaceMetrics M = Face->GetMetrics(Size);
  // The baseline as a row counted down from the image's top: the font height less the part under
  // the line.
  const float BaseY = float(FontUtils()->GetFontSize(Font).Height) - M.Descent;
  // The extremes start inverted, so the first glyph box replaces all four. Were no box found, the
  // width would come out hugely negative and fail the caller's width check.
  float X1 = 1e9f, Y1 = 1e9f, X2 = -1e9f, Y2 = -1e9f;
  for (const TLayoutGlyph& G : L.Glyphs) {
    TFloatRect B;
    if (!G.Face->GetGlyphInkBox(G.Glyph, Size, B)) continue;
    X1 = std::min(X1, LB + G.X + B.Left);
    X2 = std::max(X2, LB + G.X + B.Right);
    // Subtracting from the baseline turns y up into y down. With the baseline at 22, a box with
    // Top -5 and Bottom 17 covers rows 5 to 27.
    Y1 = std::min(Y1, BaseY - B.Bottom);  // outline boxes are y up
    Y2 = std::max(Y2, BaseY - B.Top);
  }
  // Rounding goes outwards, so partly covered pixels belong to the box: 3.4 to 9.2 becomes 3 to
  // 10.
  return Rect(P.X + int32_t(std::floor(X1)), P.Y + int32_t(std::floor(Y1)), P.X + int32_t(std::ceil(X2)),
              P.Y + int32_t(std::ceil(Y2)));
}

struct SDLTextFixture : testing::Test {
  TTextProbeForm* Form = nullptr;
  TSDLFormController* C = nullptr;
  // Row by row, ShownW pixels to a row, filled by Capture. At reads it without a range check, so
  // call Capture first and stay inside ShownW by ShownH.
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;

  static void SetUpTestSuite() {
    InstallHardwareFormDrawer();
    InstallFontServices();
  }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    Form = new TTextProbeForm;
    C = dynamic_cast<TSDLFormController*>(Form->Controller);
    ASSERT_NE(C, nullptr);
    ASSERT_NE(Form->Surface, nullptr) << "no GPU drawer";
  }
  void TearDown() override {
    // The form goes first, then events still queued are pumped while the application exists, and
    // the application goes last.
    TRefObject::Free(Form);
    sdltest::PumpSDL(2);
    TRefObject::Free(App);
  }
  void Capture(const char* Name) {
    sdltest::PumpSDL(5);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    sdltest::WritePortablePixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  // The mask drops the top byte, so results compare directly with 0xRRGGBB values.
  uint32_t At(int32_t X, int32_t Y) const { return Shown[size_t(Y) * size_t(ShownW) + size_t(X)] & 0xFFFFFFu; }
};

TEST_F(SDLTextFixture, ImageTextRunInkStaysInsideItsInkBox) {
  const TFontParams Font = FontParams(u"DejaVu Sans", 24, 0, FontColors(FColor(0, 0, 160), CL_WHITE, true));
  const String Text = u"Hxg, jolly Wq!";
  const TPoint P{20, 30};
  TRef<TTextElement> E = TRef<TTextElement>::Adopt(
      Form->Surface->AllocTextElement(Text, 1, int32_t(Text.size()), Font, rdoNone));
  ASSERT_TRUE(E);
  EXPECT_EQ(Form->Surface->GetFontSize(Font), FontUtils()->GetFontSize(Font));
  Form->Paint = [&](TDevDrawSurface* S) {
    // The rectangle is far larger than the window, so the whole picture turns white whatever the
    // form's size.
    S->FillRect(Rect(0, 0, 10000, 10000), CLA_WHITE);
    S->TextElementOut(E.Get(), P, Rect(0, 0, 10000, 10000));
  };
  // 340 - 40 and 140 - 40 give the 300 by 100 pixels asserted after the capture.
  Form->SetBoundsRect(Rect(40, 40, 340, 140));
  Form->Show();
  Capture("sdl_text_run.ppm");
  ASSERT_EQ(ShownW, 300);
  ASSERT_EQ(ShownH, 100);

  const TRect Ink = LineInkBox(Font, Text, P);
  // An empty or tiny box would make the pixel loop prove little, so it ends the test here.
  ASSERT_GT(Ink.Right - Ink.Left, 100);
  int Dark = 0, Stray = 0;
  for (int32_t Y = 0; Y < ShownH; ++Y)
    for (int32_t X = 0; X < ShownW; ++X) {
      const uint32_t Px = At(X, Y);
      // One pixel of slack on each side counts a blended edge just past the computed box as
      // inside.
      const bool Inside = X >= Ink.Left - 1 && X < Ink.Right + 1 && Y >= Ink.Top - 1 && Y < Ink.Bottom + 1;
      if (Inside) {
        // The font's blue of 160 is 0xA0. Blended pixels inside the box are neither counted nor
        // reported.
        if (Px == 0x0000A0u) ++Dark;  // fully covered: exactly the text colour
      } else if (Px != 0xFFFFFFu) {
        ++Stray;
        ADD_FAILURE() << "ink outside the box at " << X << "," << Y << std::hex << " " << Px;
        // The sixth stray pixel ends the test, so a misplaced run doesn't report hundreds of
        // failures.
        if (Stray > 5) return;
      }
    }
  EXPECT_GT(Dark, 100);

  // Drawn again clipped to the run's left half, the right half stays empty.
  const int32_t Mid = (Ink.Left + Ink.Right) / 2;
  Form->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), CLA_WHITE);
    S->TextElementOut(E.Get(), P, Rect(0, 0, Mid, 10000));
  };
  // Assigning Paint draws nothing by itself; refreshing the whole client area brings the new
  // callback into the picture.
  Form->Surface->Refresh(Rect(0, 0, ShownW, ShownH));
  Capture("sdl_text_run_clipped.ppm");
  int LeftInk = 0;
  for (int32_t Y = Ink.Top; Y < Ink.Bottom; ++Y)
    for (int32_t X = 0; X < ShownW; ++X) {
      if (At(X, Y) == 0xFFFFFFu) continue;
      // The clip's right edge is exclusive, so column Mid itself must already be white.
      if (X >= Mid) {
        ADD_FAILURE() << "ink right of the clip at " << X << "," << Y;
        return;
      }
      ++LeftInk;
    }
  // Without this count, a clip that dropped the whole run would pass too.
  EXPECT_GT(LeftInk, 50);
}

TEST_F(SDLTextFixture, DefaultFontContrastsWithTheFormBackground) {
  const TFontParams& F = Form->Surface->DefFont;
  EXPECT_EQ(F.Name, u"default");
  EXPECT_TRUE(F.Colors.BkTransparent);
  EXPECT_TRUE(IsEqualColors(F.Colors.Color, CL_BLACK));  // white forms
  SetFormBkColor(FColor(20, 20, 30));
  // The default font is checked on a surface made after the colour change, not on the form's
  // surface, which was made under the earlier background.
  TRef<TDevDrawSurface> Dark = MakeRef<TDevDrawSurface>(nullptr);
  EXPECT_TRUE(IsEqualColors(Dark->DefFont.Colors.Color, CL_WHITE));
  EXPECT_TRUE(IsEqualColors(Dark->DefFont.Colors.BkColor, CL_BLACK));
  // The background colour is set by a free function and not on a form, so white is put back for
  // the tests that follow.
  SetFormBkColor(CL_WHITE);
}

}  // namespace
