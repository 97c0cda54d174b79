// The colour pages on a recording bench: layout and size rules, colours
// placed on the hue and brightness pages (greys, white, black, the top of
// the hue strip), the quiet setters against the event-sending SetColor,
// the carets driven by presses and drags through the device's dispatch
// (the bevel border, the right button), and the caret pictures per scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/ColorUtils.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/colors/FrameColorBoxCaret.h"
#include "toolkit/colors/FrameColorLineEx.h"
#include "toolkit/colors/FrameColorPage.h"
#include "toolkit/colors/FrameColorPalette.h"
#include "toolkit/colors/FrameKivColorBar.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameBevel.h"

namespace {

using toolkittest::TControlBench;

int32_t PageRound(double V) { return int32_t(std::nearbyint(V)); }

class ColorPageFixture : public ::testing::Test {
protected:
  // A page at the root's origin, sized to its minimum at scale 1: the box
  // is 148 x 148 at (12, 12), the strip 20 x 148 at (179, 12).
  TFrameColorPage* MakePage(TFixedColorParam Strip, const char* Name) {
    auto* P = new TFrameColorPage(Bench.Root->AddFrame(), cf_HSB, Strip);
    P->SetName(String(Name, Name + std::char_traits<char>::length(Name)));
    P->SetSize(10, 10);
    Bench.Log->Watch(P, {CTRL_EVENT_CHANGE});
    return P;
  }
  TControlBench Bench;
};

TEST_F(ColorPageFixture, LayoutAndSizeRules) {
  TFrameColorPage* P = MakePage(fcp_Hue, "hue");
  EXPECT_EQ(P->GetRequiredWidth(), 128 + 20 + 8 + 60);
  EXPECT_EQ(P->Width, 216);
  EXPECT_EQ(P->Height, 172);
  EXPECT_EQ(P->PaletteBevel->GetBounds(), Rect(10, 10, 162, 162));
  EXPECT_EQ(P->Palette->GetBounds(), Rect(12, 12, 160, 160));
  EXPECT_EQ(P->LineBevel->GetBounds(), Rect(177, 10, 201, 162));
  EXPECT_EQ(P->Line->GetBounds(), Rect(179, 12, 199, 160));
  // The strip caret reaches an arrow plus 3 beyond the sides, half an arrow
  // beyond the ends (the 8 x 9 arrow at scale 1).
  EXPECT_EQ(P->Bar->GetBounds(), Rect(-11, -4, 31, 152));
  EXPECT_TRUE(P->Frame->GetClipped());
  EXPECT_TRUE(P->PaletteBevel->Frame->GetClipped());
  EXPECT_FALSE(P->PaletteBevel->MouseTransparent);
  // A taller page keeps the square box of its width.
  P->SetSize(300, 400);
  EXPECT_EQ(P->Palette->Width, 300 - 20 - 20 - 4 - 20 - 4);
}

TEST_F(ColorPageFixture, PalettesTakeThePagesComponents) {
  TFrameColorPage* Hue = MakePage(fcp_Hue, "hue");
  TFrameColorPage* Bright = MakePage(fcp_Brightness, "bright");
  EXPECT_EQ(Hue->GetColorFormat(), cf_HSB);
  EXPECT_EQ(Hue->GetFixedColor(), fcp_Hue);
  EXPECT_EQ(Hue->Line->ChangedColor, fcp_Hue);
  EXPECT_EQ(Hue->Line->Orientation, orVertical);
  EXPECT_EQ(Bright->GetFixedColor(), fcp_Brightness);
  EXPECT_EQ(Bright->Line->ChangedColor, fcp_Brightness);
  auto* HSL = new TFrameColorPage(Bench.Root->AddFrame(), cf_HSL, fcp_Lightness);
  EXPECT_EQ(HSL->Palette->FixedValue, 0.5);
  EXPECT_EQ(HSL->Bar->Value, 0.5);
}

struct PageColorCase {
  const char* Name;
  uint8_t R, G, B;
};

class ColorPageColours : public ColorPageFixture, public ::testing::WithParamInterface<PageColorCase> {};

TEST_P(ColorPageColours, HuePagePlacesCaretsAndReadsTheColourBack) {
  const PageColorCase& C = GetParam();
  TFrameColorPage* P = MakePage(fcp_Hue, "hue");
  Bench.Log->Take();
  EXPECT_TRUE(P->SetRGB(FColor(C.R, C.G, C.B)) == false);  // the page's format is HSB
  EXPECT_TRUE(Bench.Log->Take().empty());  // setting a colour is quiet
  double H, S, B;
  RGB2HSB(FColor(C.R, C.G, C.B), H, S, B);
  const double F = H < 0 ? 0 : H / 360;
  EXPECT_DOUBLE_EQ(P->Palette->FixedValue, F);
  EXPECT_DOUBLE_EQ(P->Bar->Value, 1 - F);
  EXPECT_EQ(P->Caret->Pos, (TPoint{PageRound(147 * S), PageRound(147 * (1 - B))}));
  EXPECT_EQ(P->Line->FixedColor1, 1);
  EXPECT_EQ(P->Line->FixedColor2, 1);
  // The colour under the carets is the model's at the caret's point.
  TFColor Want;
  HSB2RGB(F * 360, P->Caret->Pos.X / 148.0, 1 - P->Caret->Pos.Y / 148.0, Want);
  EXPECT_EQ(P->GetRGB(), FColorToFColorA(Want, 255));
  // Within the rounding of one box pixel of the colour given.
  const TFColorA Got = P->GetRGB();
  EXPECT_NEAR(Got.R, C.R, 3);
  EXPECT_NEAR(Got.G, C.G, 3);
  EXPECT_NEAR(Got.B, C.B, 3);
}

TEST_P(ColorPageColours, BrightnessPagePlacesCarets) {
  const PageColorCase& C = GetParam();
  TFrameColorPage* P = MakePage(fcp_Brightness, "bright");
  Bench.Log->Take();
  EXPECT_TRUE(P->SetHSB(0, 0, 0));
  P->SetRGB(FColor(C.R, C.G, C.B));
  EXPECT_TRUE(Bench.Log->Take().empty());
  double H, S, B;
  RGB2HSB(FColor(C.R, C.G, C.B), H, S, B);
  const double Hu = H < 0 ? 0 : H / 360;
  EXPECT_DOUBLE_EQ(P->Palette->FixedValue, B);
  EXPECT_DOUBLE_EQ(P->Bar->Value, 1 - B);
  EXPECT_EQ(P->Caret->Pos, (TPoint{PageRound(147 * Hu), PageRound(147 * (1 - S))}));
  EXPECT_DOUBLE_EQ(P->Line->FixedColor1, Hu);
  EXPECT_DOUBLE_EQ(P->Line->FixedColor2, S);
  // The hue runs across the box: the colour read back is the model's at
  // the caret's pixel (one pixel is about 2.4 degrees of hue).
  TFColor Want;
  HSB2RGB(P->Caret->Pos.X / 148.0 * 360, 1 - P->Caret->Pos.Y / 148.0, B, Want);
  EXPECT_EQ(P->GetRGB(), FColorToFColorA(Want, 255));
}

INSTANTIATE_TEST_SUITE_P(Colours, ColorPageColours,
                         ::testing::Values(PageColorCase{"orange", 255, 128, 0}, PageColorCase{"teal", 0, 128, 128},
                                           PageColorCase{"violet", 120, 40, 200}, PageColorCase{"grey", 128, 128, 128},
                                           PageColorCase{"white", 255, 255, 255}, PageColorCase{"black", 0, 0, 0},
                                           PageColorCase{"red", 255, 0, 0}),
                         [](const ::testing::TestParamInfo<PageColorCase>& I) { return std::string(I.param.Name); });

TEST_F(ColorPageFixture, GreysOnBothPages) {
  TFrameColorPage* Hue = MakePage(fcp_Hue, "hue");
  TFrameColorPage* Bright = MakePage(fcp_Brightness, "bright");
  for (uint8_t V : {uint8_t(0), uint8_t(128), uint8_t(255)}) {
    Hue->SetRGB(FColor(V, V, V));
    EXPECT_EQ(Hue->Bar->Value, 1) << int(V);  // hue 0 at the bottom
    EXPECT_EQ(Hue->Caret->Pos.X, 0);          // saturation 0
    EXPECT_EQ(Hue->Caret->Pos.Y, PageRound(147 * (1 - V / 255.0)));
    Bright->SetRGB(FColor(V, V, V));
    EXPECT_EQ(Bright->Caret->Pos, (TPoint{0, 147})) << int(V);
    EXPECT_DOUBLE_EQ(Bright->Bar->Value, 1 - V / 255.0);
  }
}

TEST_F(ColorPageFixture, SetHslKeepsTheHueGiven) {
  TFrameColorPage* P = MakePage(fcp_Brightness, "bright");
  EXPECT_FALSE(P->SetHSL(90, 1, 0.25));  // dark green: HSB S 1, B 0.5
  EXPECT_DOUBLE_EQ(P->Line->FixedColor1, 0.25);
  EXPECT_DOUBLE_EQ(P->Palette->FixedValue, 128.0 / 255);
  P->SetHSL(200, 0, 0.5);  // a grey keeps the given hue
  EXPECT_DOUBLE_EQ(P->Line->FixedColor1, 200.0 / 360);
}

TEST_F(ColorPageFixture, SetColorSendsTheCaretsChanges) {
  TFrameColorPage* Hue = MakePage(fcp_Hue, "hue");
  Bench.Log->Take();
  Hue->SetColor(FColorA(0, 0, 255, 255));
  const std::vector<std::string> Events = Bench.Log->Take();
  ASSERT_FALSE(Events.empty());
  for (const std::string& E : Events) EXPECT_EQ(E, "hue:1");
  EXPECT_DOUBLE_EQ(Hue->Palette->FixedValue, 240.0 / 360);
  EXPECT_EQ(Hue->Caret->Pos, (TPoint{147, 0}));
  // Placed at (W - 1) x S and read at x / W: a hair short of full saturation.
  TFColor Blue;
  HSB2RGB(240, 147.0 / 148, 1, Blue);
  EXPECT_EQ(Hue->GetRGB(), FColorToFColorA(Blue, 255));
  EXPECT_EQ(Blue, FColor(2, 2, 255));
  TFrameColorPage* Bright = MakePage(fcp_Brightness, "bright");
  Bright->SetColor(FColorA(128, 128, 128, 255));
  EXPECT_EQ(Bright->Caret->Pos, (TPoint{0, 147}));  // hue -1 clamps to the left edge
  EXPECT_DOUBLE_EQ(Bright->Palette->FixedValue, 128.0 / 255);
}

TEST_F(ColorPageFixture, TopOfTheHueStripIsRedAndReads360) {
  TFrameColorPage* P = MakePage(fcp_Hue, "hue");
  P->SetRGB(FColor(0, 255, 0));
  Bench.Log->Take();
  // The strip's bar: line (179, 12), bar 4 pixels above it.
  Bench.Mouse(mDown, 189, 12, MOUSE_LEFT);
  Bench.Mouse(mUp, 189, 12, MOUSE_LEFT);
  EXPECT_EQ(P->Bar->Value, 0);
  EXPECT_EQ(P->Palette->FixedValue, 0);
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"hue:1"}));
  TFColor Red;
  HSB2RGB(0, 147.0 / 148, 1, Red);
  EXPECT_EQ(P->GetRGB(), FColorToFColorA(Red, 255));
  double H, S, B;
  P->GetHSB(H, S, B);
  EXPECT_EQ(H, 360);
  EXPECT_DOUBLE_EQ(S, 147.0 / 148);
  EXPECT_EQ(B, 1);
  // Half way down: hue 180.
  Bench.Mouse(mDown, 189, 12 + 74, MOUSE_LEFT);
  Bench.Mouse(mUp, 189, 12 + 74, MOUSE_LEFT);
  P->GetHSB(H, S, B);
  EXPECT_DOUBLE_EQ(H, 180);
  EXPECT_DOUBLE_EQ(P->Palette->FixedValue, 0.5);
}

TEST_F(ColorPageFixture, BoxCaretFollowsPressesAndDrags) {
  TFrameColorPage* P = MakePage(fcp_Brightness, "bright");
  P->SetRGB(FColor(255, 0, 0));
  Bench.Log->Take();
  Bench.Mouse(mDown, 12 + 37, 12 + 74, MOUSE_LEFT);
  EXPECT_EQ(P->Caret->Pos, (TPoint{37, 74}));
  EXPECT_TRUE(P->Caret->Tracking);
  // The strip shows the brightness range of the colour under the caret.
  EXPECT_DOUBLE_EQ(P->Line->FixedColor1, 37.0 / 148);
  EXPECT_DOUBLE_EQ(P->Line->FixedColor2, 0.5);
  Bench.Mouse(mMove, 12 + 100, 12 + 10);
  EXPECT_EQ(P->Caret->Pos, (TPoint{100, 10}));
  Bench.Mouse(mMove, 500, -300);  // dragged far out: clamped to the box
  EXPECT_EQ(P->Caret->Pos, (TPoint{148, 0}));
  Bench.Mouse(mUp, 500, -300, MOUSE_LEFT);
  EXPECT_FALSE(P->Caret->Tracking);
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"bright:1", "bright:1", "bright:1"}));
  // A move without the button does nothing.
  Bench.Mouse(mMove, 12 + 5, 12 + 5);
  EXPECT_EQ(P->Caret->Pos, (TPoint{148, 0}));
  double H, S, B;
  P->GetHSB(H, S, B);
  EXPECT_DOUBLE_EQ(H, 360);
  EXPECT_DOUBLE_EQ(S, 1);
}

TEST_F(ColorPageFixture, BevelBorderPressesAndTheRightButton) {
  TFrameColorPage* P = MakePage(fcp_Hue, "hue");
  P->SetRGB(FColor(100, 50, 50));
  const TPoint Before = P->Caret->Pos;
  // The right button neither moves the caret nor tracks.
  Bench.Mouse(mDown, 12 + 20, 12 + 20, MOUSE_RIGHT);
  EXPECT_EQ(P->Caret->Pos, Before);
  EXPECT_FALSE(P->Caret->Tracking);
  Bench.Mouse(mUp, 12 + 20, 12 + 20, MOUSE_RIGHT);
  // The palette's own hit area reaches 5 pixels out; the bevel's border
  // takes what lies further: both move the caret to the nearest box point.
  Bench.Mouse(mDown, 10, 40, MOUSE_LEFT);
  EXPECT_EQ(P->Caret->Pos, (TPoint{0, 28}));
  Bench.Mouse(mUp, 10, 40, MOUSE_LEFT);
  Bench.Mouse(mDown, 161, 161, MOUSE_LEFT);
  EXPECT_EQ(P->Caret->Pos, (TPoint{148, 148}));
  Bench.Mouse(mUp, 161, 161, MOUSE_LEFT);
}

TEST(ColorPageScale, CaretPicturesAndMinimumWidthFollowTheScale) {
  const struct {
    double Scale;
    int32_t Circle, ArrowW, ArrowH;
  } Cases[] = {{1.0, 9, 8, 9}, {1.24, 9, 8, 9}, {1.25, 11, 10, 11}, {1.5, 14, 12, 14}, {1.99, 14, 12, 14}, {2.0, 18, 16, 18}};
  for (const auto& C : Cases) {
    TControlBench Bench(C.Scale);
    auto* P = new TFrameColorPage(Bench.Root->AddFrame(), cf_HSB, fcp_Hue);
    ASSERT_NE(P->Caret->Image, nullptr);
    EXPECT_EQ(P->Caret->Image->Width(), C.Circle) << C.Scale;
    ASSERT_NE(P->Bar->ArrowImage, nullptr);
    EXPECT_EQ(P->Bar->ArrowImage->Width(), C.ArrowW) << C.Scale;
    EXPECT_EQ(P->Bar->ArrowImage->Height(), C.ArrowH) << C.Scale;
    EXPECT_EQ(P->Bar->Borders.cx, C.ArrowW + 3);
    EXPECT_EQ(P->Bar->Borders.cy, C.ArrowH / 2);
    const int32_t Ten = int32_t(10 * C.Scale);
    EXPECT_EQ(P->Caret->Width, Ten + 1);
    const int32_t E = int32_t(2 * C.Scale);
    P->SetSize(1, 1);
    EXPECT_EQ(P->Width, int32_t(128 * C.Scale) + int32_t(20 * C.Scale) + 4 * E + 6 * Ten) << C.Scale;
  }
}

TEST(ColorPageCaretPictures, StripCaretIsTheArrowAndItsMirror) {
  TControlBench Bench;
  auto* P = new TFrameColorPage(Bench.Root->AddFrame(), cf_HSB, fcp_Hue);
  P->SetSize(1, 1);
  TImage* Caret = P->Bar->AllocCaret(P->Bar->GetCaretSize());
  ASSERT_NE(Caret, nullptr);
  ASSERT_EQ(Caret->Width(), 42);
  ASSERT_EQ(Caret->Height(), 42);
  TDirectBitmap* C = GetDirectBitmap(Caret);
  TDirectBitmap* A = GetDirectBitmap(P->Bar->ArrowImage);
  const int32_t Top = (42 - 9) / 2;
  int32_t Opaque = 0;
  for (int32_t Y = 0; Y < 42; ++Y)
    for (int32_t X = 0; X < 21; ++X) {
      const TFColorA Want = Y >= Top && Y < Top + 9 && X < 8 ? A->Row32(Y - Top)[X] : CLA_TRANSPARENT;
      ASSERT_EQ(C->Row32(Y)[X], Want) << X << "," << Y;
      ASSERT_EQ(C->Row32(Y)[41 - X], Want) << X << "," << Y;
      if (Want.A > 127) ++Opaque;
    }
  EXPECT_GT(Opaque, 10);
  FreeImage(Caret);
  // A caret lower than the arrow takes the arrow's middle rows.
  Caret = P->Bar->AllocCaret({12, 5});
  C = GetDirectBitmap(Caret);
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 6; ++X) EXPECT_EQ(C->Row32(Y)[X], A->Row32(Y + 2)[X]) << X << "," << Y;
  FreeImage(Caret);
}

}  // namespace
