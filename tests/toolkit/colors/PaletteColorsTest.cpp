#include <gtest/gtest.h>

#include <cmath>

#include "graphics/core/ColorUtils.h"
#include "toolkit/colors/PaletteColors.h"

namespace {

struct PaletteRgbCase {
  TColorFormat Format;
  TFixedColorParam Fixed;
  double X, Y, Value;
  uint8_t R, G, B;
};

// Reference points worked out by hand from the axis table.
class PaletteRgbTable : public ::testing::TestWithParam<PaletteRgbCase> {};

TEST_P(PaletteRgbTable, PointGivesColour) {
  const PaletteRgbCase& C = GetParam();
  const TFColor Got = GetPaletteRGB(C.X, C.Y, C.Format, C.Fixed, C.Value);
  EXPECT_EQ(int(Got.R), int(C.R));
  EXPECT_EQ(int(Got.G), int(C.G));
  EXPECT_EQ(int(Got.B), int(C.B));
}

INSTANTIATE_TEST_SUITE_P(
    Axes, PaletteRgbTable,
    ::testing::Values(
        // RGB: the fixed byte, x and y bytes by round(v x 255), halves to even.
        PaletteRgbCase{cf_RGB, fcp_Red, 0.5, 1, 0, 0, 128, 255},
        PaletteRgbCase{cf_RGB, fcp_Green, 1, 0, 0.2, 255, 51, 0},
        PaletteRgbCase{cf_RGB, fcp_Blue, 0.25, 0.75, 1, 64, 191, 255},
        PaletteRgbCase{cf_RGB, fcp_Red, -3, 7, 2, 255, 0, 255},  // clamped
        // HSB with the hue fixed: saturation on x, brightness on y.
        PaletteRgbCase{cf_HSB, fcp_Hue, 0, 1, 0, 255, 255, 255},
        PaletteRgbCase{cf_HSB, fcp_Hue, 1, 1, 0, 255, 0, 0},
        PaletteRgbCase{cf_HSB, fcp_Hue, 1, 1, 1.0 / 3, 0, 255, 0},
        PaletteRgbCase{cf_HSB, fcp_Hue, 1, 0.5, 2.0 / 3, 0, 0, 128},
        PaletteRgbCase{cf_HSB, fcp_Hue, 1, 1, 1, 255, 0, 0},    // 360 acts as 0
        PaletteRgbCase{cf_HSB, fcp_Hue, 0.5, 0.6, -0.5, 76, 76, 76},  // no hue: the grey B - S x B
        // HSB with saturation or brightness fixed: hue along x.
        PaletteRgbCase{cf_HSB, fcp_Saturation, 0.5, 1, 1, 0, 255, 255},
        PaletteRgbCase{cf_HSB, fcp_Brightness, 1.0 / 6, 1, 1, 255, 255, 0},
        PaletteRgbCase{cf_HSB, fcp_Brightness, 0, 0, 0.5, 128, 128, 128},
        // HSL: lightness 0.5 at full saturation is the pure hue, 1 is white.
        PaletteRgbCase{cf_HSL, fcp_Hue, 1, 0.5, 0, 255, 0, 0},
        PaletteRgbCase{cf_HSL, fcp_Hue, 1, 1, 0, 255, 255, 255},
        PaletteRgbCase{cf_HSL, fcp_Saturation, 2.0 / 3, 0.25, 1, 0, 0, 128},
        PaletteRgbCase{cf_HSL, fcp_Lightness, 0.5, 1, 0.5, 0, 255, 255},
        // A fixed brightness is HSB and a fixed lightness HSL whatever the format.
        PaletteRgbCase{cf_HSL, fcp_Brightness, 0, 1, 1, 255, 0, 0},
        PaletteRgbCase{cf_HSB, fcp_Lightness, 0, 1, 1, 255, 255, 255}));

TEST(PaletteColorEx, RgbPointReportsItsHsb) {
  TFColor C;
  double H = 0, S = 0, B = 0;
  ASSERT_TRUE(GetPaletteColorEx(cf_RGB, fcp_Red, 0.5, 1, 0, C, H, S, B));
  EXPECT_EQ(C, FColor(0, 128, 255));
  double RH, RS, RB;
  RGB2HSB(FColor(0, 128, 255), RH, RS, RB);
  EXPECT_DOUBLE_EQ(H, RH);
  EXPECT_DOUBLE_EQ(S, RS);
  EXPECT_DOUBLE_EQ(B, RB);
}

TEST(PaletteColorEx, HsbPointReportsItsOwnValues) {
  TFColor C;
  double H = 0, S = 0, B = 0;
  ASSERT_TRUE(GetPaletteColorEx(cf_HSB, fcp_Hue, 0.25, 0.5, 1, C, H, S, B));
  // The very top of a hue strip reads 360, while the colour is red's.
  EXPECT_DOUBLE_EQ(H, 360);
  EXPECT_DOUBLE_EQ(S, 0.25);
  EXPECT_DOUBLE_EQ(B, 0.5);
  TFColor Ref;
  HSB2RGB(0, 0.25, 0.5, Ref);
  EXPECT_EQ(C, Ref);

  ASSERT_TRUE(GetPaletteColorEx(cf_HSB, fcp_Brightness, 0.5, 2, 0.75, C, H, S, B));
  EXPECT_DOUBLE_EQ(H, 180);
  EXPECT_DOUBLE_EQ(S, 1);  // clamped
  EXPECT_DOUBLE_EQ(B, 0.75);
}

TEST(PaletteColorEx, HslPointReportsHsbOfItsColour) {
  TFColor C;
  double H = 0, S = 0, B = 0;
  ASSERT_TRUE(GetPaletteColorEx(cf_HSL, fcp_Lightness, 0, 1, 0.25, C, H, S, B));
  EXPECT_EQ(C, FColor(128, 0, 0));
  EXPECT_DOUBLE_EQ(H, 0);
  EXPECT_DOUBLE_EQ(S, 1);
  EXPECT_DOUBLE_EQ(B, 128.0 / 255);
}

TEST(PaletteColorEx, RefusedCombinationsLeaveOutputs) {
  const struct {
    TColorFormat F;
    TFixedColorParam P;
  } Refused[] = {{cf_HSB, fcp_Alpha}, {cf_RGB, fcp_Alpha}, {cf_RGB, fcp_Hue},
                 {cf_HSB, fcp_Lightness}, {cf_HSL, fcp_Brightness}, {cf_HSL, fcp_Red}};
  for (const auto& R : Refused) {
    TFColor C = FColor(1, 2, 3);
    double H = 7, S = 8, B = 9;
    EXPECT_FALSE(GetPaletteColorEx(R.F, R.P, 0.5, 0.5, 0.5, C, H, S, B)) << R.F << " " << R.P;
    EXPECT_EQ(C, FColor(1, 2, 3));
    EXPECT_EQ(H, 7);
    EXPECT_EQ(S, 8);
    EXPECT_EQ(B, 9);
  }
}

TEST(PaletteColorValues, NormalisationRules) {
  EXPECT_EQ(ColorUnitToByte(0.5), 128);  // 127.5 to even
  EXPECT_EQ(ColorUnitToByte(0.5 / 255 * 1), 0);  // 0.5 to even
  EXPECT_EQ(ColorUnitToByte(1.5 / 255), 2);
  EXPECT_EQ(ColorUnitToByte(-1), 0);
  EXPECT_EQ(ColorUnitToByte(9), 255);
  EXPECT_EQ(ColorUnitToByte(std::nan("")), 0);
  EXPECT_EQ(ColorUnitToHue(-0.001), -1);
  EXPECT_EQ(ColorUnitToHue(0.5), 180);
  EXPECT_EQ(ColorUnitToHue(1), 360);
  EXPECT_EQ(ClampColorUnit(1.5), 1);
  EXPECT_EQ(ClampColorUnit(-0.5), 0);
}

TEST(PaletteColorValues, OfferedCombinationsAndFallbacks) {
  for (int F = cf_RGB; F <= cf_HSL; ++F)
    for (int P = fcp_Red; P <= fcp_Lightness; ++P) {
      const bool Want = (F == cf_RGB && P <= fcp_Blue) ||
                        (F == cf_HSB && (P == fcp_Hue || P == fcp_Saturation || P == fcp_Brightness)) ||
                        (F == cf_HSL && (P == fcp_Hue || P == fcp_Saturation || P == fcp_Lightness));
      EXPECT_EQ(IsColorParamOffered(TColorFormat(F), TFixedColorParam(P)), Want) << F << " " << P;
    }
  EXPECT_EQ(DefPaletteFixedColor(cf_RGB), fcp_Blue);
  EXPECT_EQ(DefPaletteFixedColor(cf_HSB), fcp_Brightness);
  EXPECT_EQ(DefPaletteFixedColor(cf_HSL), fcp_Lightness);
  EXPECT_EQ(DefLineChangedColor(cf_RGB), fcp_Red);
  EXPECT_EQ(DefLineChangedColor(cf_HSB), fcp_Hue);
  EXPECT_EQ(DefLineChangedColor(cf_HSL), fcp_Hue);
}

TEST(PresetColorList, HoldsTheSpecifiedTable) {
  // #RRGGBB row by row, as the dialog's preset grid shows them.
  const char16_t* Rows[6][8] = {
      {u"FF8080", u"FFFF80", u"80FF80", u"00FF80", u"80FFFF", u"0080FF", u"FF80C0", u"FF80FF"},
      {u"FF0000", u"FFFF00", u"80FF00", u"00FF40", u"00FFFF", u"0080C0", u"8080C0", u"FF00FF"},
      {u"804040", u"FF8040", u"00FF00", u"008080", u"004080", u"8080FF", u"800040", u"FF0080"},
      {u"800000", u"FF8000", u"008000", u"008040", u"0000FF", u"0000A0", u"800080", u"8000FF"},
      {u"400000", u"804000", u"004000", u"004040", u"000080", u"000040", u"400040", u"400080"},
      {u"000000", u"808000", u"808040", u"808080", u"408080", u"C0C0C0", u"400040", u"FFFFFF"}};
  ASSERT_EQ(CCOLORLIST.size(), 48u);
  for (int I = 0; I < 48; ++I) {
    const TFColor C = IntToFColor(CCOLORLIST[size_t(I)]);
    EXPECT_TRUE(C.ToHex() == String(Rows[I / 8][I % 8])) << "entry " << I;
  }
  // Entry 13 (row 1, column 5) as an integer colour: red in the low byte.
  EXPECT_EQ(CCOLORLIST[13], 0xC08000);
}

}  // namespace
