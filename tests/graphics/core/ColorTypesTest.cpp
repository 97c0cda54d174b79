/*
 * Checks the colour types and helpers against fixed numbers, covering packed forms, mixing,
 * premultiplying, drawing, text forms, font records and hue conversions. Many expected values
 * depend on how a division or shift rounds, so an arithmetic change that moves a channel by one
 * fails here. The text tests run from tables: one writes a colour and reads it back, the other
 * feeds strings to the reader. The random loops seed the generator first, which keeps their
 * colours the same on each run.
 */
#include "graphics/core/ColorTypes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/Random.h"
#include "graphics/core/ColorUtils.h"

namespace {
TByteString BS(const char* S) { return Data2ByteString(S); }
std::string Text(const TByteString& S) { return std::string(S.View()); }
}  // namespace

TEST(ColorTypes, LayoutAndIntegerForms) {
  const TFColorA C = FColorA(0x11, 0x22, 0x33, 0x44);
  // Alpha takes the top byte, then red, green and blue, so in little-endian memory blue, 0x33, is
  // byte 0.
  EXPECT_EQ(C.Value(), 0x44112233u);
  EXPECT_EQ(C.Bytes()[0], 0x33);  // blue first
  EXPECT_EQ(TFColorA::FromValue(0x44112233u), C);
  // This integer form runs the other way from Value(): red sits in the low byte and blue in bits
  // 16 to 23, so pure blue is 255 * 65536 = 16711680.
  EXPECT_EQ(FColorToInt(CL_RED), 255);
  EXPECT_EQ(FColorToInt(CL_BLUE), 16711680);
  EXPECT_EQ(IntToFColor(0x7F0000FF), CL_RED);  // bits above 23 ignored
  EXPECT_EQ(IntToFColorA(0x00FF00, 9), FColorA(0, 255, 0, 9));
  EXPECT_EQ(CL_YELLOW, FColor(255, 255, 0));
  EXPECT_EQ(CL_NAVY, FColor(0, 0, 128));
  EXPECT_EQ(CL_GREENDARK, FColor(0, 128, 0));
  EXPECT_EQ(ChangeAlpha(CLA_RED, 1000).A, 255);
  EXPECT_EQ(ChangeAlpha(CLA_RED, 7).A, 7);
  EXPECT_EQ(InvertFColorA(FColorA(0, 10, 255, 3)), FColorA(255, 245, 0, 3));
  EXPECT_EQ(CL_RED.ToHex(), u"FF0000");
  EXPECT_EQ(FColorA(1, 2, 3, 0xAB).ToHex(), u"AB010203");
  Randomize32(1);
  for (int I = 0; I < 200; ++I) {
    const TFColorA R = RandomFColorA(77);
    ASSERT_LT(R.R, 255);
    ASSERT_LT(R.G, 255);
    ASSERT_LT(R.B, 255);
    ASSERT_EQ(R.A, 77);
  }
}

TEST(ColorTypes, Equality) {
  const TFColorA A = FColorA(1, 2, 3, 0), B = FColorA(9, 8, 7, 0);
  // With the last argument true, two colours of alpha 0 are equal whatever their channels hold.
  // Alphas of 1 and 2 still differ, as the third check shows.
  EXPECT_TRUE(IsEqualColorsA(A, B, true));
  EXPECT_FALSE(IsEqualColorsA(A, B, false));
  EXPECT_FALSE(IsEqualColorsA(FColorA(1, 2, 3, 1), FColorA(1, 2, 3, 2), true));
  EXPECT_TRUE(IsEqualColors(FColorA(1, 2, 3, 1), FColorA(1, 2, 3, 2)));
  const TFColor16 C{1, 2, 3, 0}, D{4, 5, 6, 0};
  EXPECT_TRUE(C.IsEqual(D, true));
  EXPECT_FALSE(C.IsEqual(D, false));
}

TEST(ColorTypes, MixingFollowsTheTruncatingRule) {
  // x + ((y - x) * w) div 256 truncates: black to white at 128 is 127.
  EXPECT_EQ(MixFColorsEx(CL_BLACK, CL_WHITE, 128), FColor(127, 127, 127));
  // The truncation goes toward zero on the way down too: 255 + (-32640 div 256) = 255 - 127 = 128.
  // An arithmetic shift would round -127.5 to -128 and give 127.
  EXPECT_EQ(MixFColorsEx(CL_WHITE, CL_BLACK, 128), FColor(128, 128, 128));
  EXPECT_EQ(MixFColorsEx(CL_BLACK, CL_WHITE, 0), CL_BLACK);
  EXPECT_EQ(MixFColorsEx(CL_BLACK, CL_WHITE, 256), CL_WHITE);
  EXPECT_EQ(MixFColorsExA(CLA_TRANSPARENT, CLA_WHITE, 256), CLA_WHITE);
  EXPECT_EQ(MixFColors(FColor(0, 1, 255), FColor(255, 2, 255)), FColor(127, 1, 255));
  EXPECT_EQ(MixFColorsA(FColorA(0, 0, 0, 0), FColorA(0, 0, 0, 255)).A, 127);
  EXPECT_EQ(MixIntColors(0, 0xFEFEFE), 0x7F7F7F);
  EXPECT_EQ(MixIntColorsEx(0, 0xFFFFFF, 256), 0xFFFFFF);
}

TEST(ColorTypes, PremultiplyingForms) {
  EXPECT_EQ(PremulColor(FColorA(255, 100, 0, 0)), CLA_TRANSPARENT);
  // The function and the Premul() method below round differently: 255 at alpha 128 gives 128 here,
  // but 255 * 128 >> 8 = 127 from the method. They are not interchangeable.
  EXPECT_EQ(PremulColor(FColorA(255, 100, 0, 128)), FColorA(128, 50, 0, 128));
  EXPECT_EQ(PremulColor(FColorA(255, 100, 0, 255)), FColorA(255, 100, 0, 255));
  // The method makes alpha 0 opaque black (kept as it is relied upon).
  EXPECT_EQ(FColorA(255, 100, 0, 0).Premul(), CLA_BLACK);
  EXPECT_EQ(FColorA(255, 100, 0, 128).Premul(), FColorA(127, 50, 0, 128));
  EXPECT_EQ(FColorA(0, 0, 64, 128).DePremul(), FColorA(0, 0, 128, 128));
  EXPECT_EQ(FColorA(200, 0, 0, 100).DePremul().R, 255);  // no wrap past 255
  EXPECT_EQ(FColorA(9, 9, 9, 0).DePremul(), FColorA(9, 9, 9, 0));
}

TEST(ColorTypes, DrawPremulKeepsChannelsApart) {
  TFColorA Dst = CLA_GREEN;
  DrawPremulFColorA(Dst, FColorA(128, 0, 0, 128));
  EXPECT_EQ(Dst.R, 128);
  // The destination is scaled by 255 - 128 = 127 before the source is added: 127 * 255 = 32385,
  // and >> 8 leaves 126. Alpha therefore ends at 128 + 126 = 254, not 255, even over an opaque
  // destination.
  EXPECT_EQ(Dst.G, (127 * 255) >> 8);
  EXPECT_EQ(Dst.B, 0);
  EXPECT_EQ(Dst.A, 128 + ((127 * 255) >> 8));
  TFColorA T = CLA_TRANSPARENT;
  DrawPremulFColorA(T, FColorA(10, 0, 0, 10));
  EXPECT_EQ(T, FColorA(10, 0, 0, 10));
  // A fully transparent source must leave the destination exactly as it was; the scaling above
  // would turn 255 into 255 * 255 >> 8 = 254.
  TFColorA U = CLA_WHITE;
  DrawPremulFColorA(U, CLA_TRANSPARENT);
  EXPECT_EQ(U, CLA_WHITE);
}

TEST(ColorTypes, DrawStraightAlpha) {
  TFColorA D = FColorA(0, 100, 200, 255);
  DrawFColorAToFColorA(D, FColorA(255, 0, 200, 129));
  // d + (sa * (s - d)) shr 8, the shift rounding toward minus infinity.
  EXPECT_EQ(D.R, 128);
  // 129 * -100 = -12900, which shifts down to -51, so 100 becomes 49; division toward zero would
  // give 50.
  EXPECT_EQ(D.G, 49);
  EXPECT_EQ(D.B, 200);
  EXPECT_EQ(D.A, 255);
  TFColorA E = FColorA(1, 2, 3, 0);
  DrawFColorAToFColorA(E, FColorA(9, 9, 9, 7));
  EXPECT_EQ(E, FColorA(9, 9, 9, 7));
  TFColorA F = FColorA(0, 0, 200, 128);
  DrawFColorAToFColorA(F, FColorA(200, 0, 0, 128));
  // Two layers of alpha 128 give 256 - 64 = 192. K = 65536 / 192 = 341 then stands in for dividing
  // by that alpha: red is 200 * 128 * 341 >> 16 = 133 and blue is 12800 * 341 >> 16 = 66.
  const int32_t Out = 128 + 128 - ((128 * 128) >> 8);
  EXPECT_EQ(F.A, Out);
  const int32_t K = 65536 / Out;
  const int32_t T = 0 * 128;
  EXPECT_EQ(F.R, uint8_t((((200 - (T >> 8)) * 128 + T) * K) >> 16));
  const int32_t TB = 200 * 128;
  EXPECT_EQ(F.B, uint8_t((((0 - (TB >> 8)) * 128 + TB) * K) >> 16));
}

struct TColorTextCase {
  TFColorA C;
  TStringColorFormat F;
  bool WithAlpha;
  const char* Want;
};

class ColorTextWrite : public testing::TestWithParam<TColorTextCase> {};

TEST_P(ColorTextWrite, WritesTheForm) {
  const auto& P = GetParam();
  // In the cases below alpha is written only if it is asked for and isn't 255, which is why opaque
  // red stays "#FF0000" even with WithAlpha set. It is decimal after the hex form too.
  EXPECT_EQ(Text(FColorAToByteStr(P.C, P.F, P.WithAlpha)), P.Want);
  // Whatever is written reads back as the same colour (alpha only when kept).
  const TFColorA Back = ByteStrToFColorA(FColorAToByteStr(P.C, P.F, P.WithAlpha));
  EXPECT_TRUE(IsEqualColors(Back, P.C));
  EXPECT_EQ(Back.A, P.WithAlpha ? P.C.A : 255);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ColorTextWrite,
    testing::Values(TColorTextCase{CLA_RED, cfHex, true, "#FF0000"},
                    TColorTextCase{FColorA(255, 0, 0, 128), cfHex, true, "#FF0000,128"},
                    TColorTextCase{FColorA(255, 0, 0, 128), cfHex, false, "#FF0000"},
                    TColorTextCase{CLA_RED, cfByteList, true, "255,0,0"},
                    TColorTextCase{FColorA(1, 2, 3, 0), cfByteList, true, "1,2,3,0"},
                    TColorTextCase{CLA_RED, cfInt, false, "255"},
                    TColorTextCase{CLA_BLUE, cfInt, true, "16711680"},
                    TColorTextCase{FColorA(0x12, 0xAB, 0x0C, 5), cfHex, true, "#12AB0C,5"},
                    TColorTextCase{FColorA(0, 0, 255, 254), cfInt, true, "16711680,254"}));

struct TColorParseCase {
  const char* Text;
  TFColorA Want;
};

class ColorTextRead : public testing::TestWithParam<TColorParseCase> {};

TEST_P(ColorTextRead, ReadsTheForm) {
  const TFColorA Default = FColorA(1, 2, 3, 4);
  EXPECT_EQ(ByteStrToFColorA(BS(GetParam().Text), Default), GetParam().Want) << GetParam().Text;
}

// The number of items decides their meaning: one is a packed colour, two add an alpha to it, three
// or four are separate channels. Red 256 keeps its low byte, 0, and green -1 becomes 255, while
// the alpha 300 after a packed colour saturates at 255. Unreadable text counts as 0, except as a
// fourth item, where alpha stays 255.
INSTANTIATE_TEST_SUITE_P(
    Items, ColorTextRead,
    testing::Values(TColorParseCase{"#FF0000", CLA_RED}, TColorParseCase{"255", CLA_RED},
                    TColorParseCase{"0,0,255,128", FColorA(0, 0, 255, 128)},
                    TColorParseCase{"1,2,3,4,5", FColorA(1, 2, 3, 4)}, TColorParseCase{"", FColorA(1, 2, 3, 4)},
                    TColorParseCase{"255,300", CLA_RED}, TColorParseCase{"#00FF00,#80", FColorA(0, 255, 0, 128)},
                    TColorParseCase{"#zz", FColorA(0, 0, 0, 255)}, TColorParseCase{"x,y", FColorA(0, 0, 0, 0)},
                    TColorParseCase{"10,20,30", FColorA(10, 20, 30, 255)},
                    TColorParseCase{"10,20,30,x", FColorA(10, 20, 30, 255)},
                    TColorParseCase{"256,-1,q", FColorA(0, 255, 0, 255)},
                    TColorParseCase{",", FColorA(0, 0, 0, 255)}, TColorParseCase{"#1234567", FColorA(0x23, 0x45, 0x67, 255)}));

TEST(ColorTypes, StringAndDefaultForms) {
  EXPECT_EQ(ByteStrToFColorA(BS("")), CLA_TRANSPARENT);
  EXPECT_EQ(StringToFColorA(u"#0000FF"), CLA_BLUE);
  EXPECT_EQ(StringToFColorA(u"1,2,3,4,5,6"), CLA_TRANSPARENT);
}

TEST(ColorTypes, FontRecords) {
  EXPECT_EQ(FontStyles2Int(FontStyleBit(fs_Bold) | FontStyleBit(fs_StrikeOut)), 9);
  EXPECT_EQ(FontStyleIntValue2FontStyles(0xF6), FontStyleBit(fs_Italic) | FontStyleBit(fs_Underline));
  const TFontColors T = FontColorsTransparent(FColor(200, 10, 128));
  // The background is set against the text colour channel by channel: 200 and 128 give 0, while 10
  // gives 255.
  EXPECT_EQ(T.BkColor, FColor(0, 255, 0));
  EXPECT_TRUE(T.BkTransparent);

  TFontParams A = FontParams(u"Sans", 12, 0, FontColors(CL_BLACK, CL_WHITE, true));
  TFontParams B = FontParams(u"Sans", 12, 0, FontColors(CL_BLACK, CL_RED, true));
  EXPECT_TRUE(IsEqualFonts(A, B));  // transparent backgrounds do not count
  // The result tells whether anything changed. Both backgrounds are transparent, so their
  // differing colours don't count and A keeps white.
  EXPECT_FALSE(AssignFontParams(A, B, FontParamBit(fp_Color)));
  EXPECT_EQ(A.Colors.BkColor, CL_WHITE);
  B.Colors.BkTransparent = false;
  EXPECT_FALSE(IsEqualFontColorParams(A, B));
  B.Name = u"sans";
  B.Size = 13;
  EXPECT_FALSE(IsEqualFontMetricParams(A, B));
  EXPECT_TRUE(AssignFontParams(A, B, FontParamBit(fp_Name) | FontParamBit(fp_Color)));
  EXPECT_EQ(A.Name, u"sans");
  EXPECT_EQ(A.Size, 12);
  EXPECT_FALSE(A.Colors.BkTransparent);
  EXPECT_TRUE(AssignFontParams(A, B, AllFontParams));
  EXPECT_TRUE(IsEqualFonts(A, B));
  EXPECT_EQ(ColorTypes::PixelFormat2Bpp(ColorTypes::pf_15), 15);
  EXPECT_EQ(ColorTypes::PixelFormat2Bpp(ColorTypes::TPixelFormat(9)), -1);
  EXPECT_EQ(ColorTypes::Bpp2PixelFormat(16), ColorTypes::pf_16);
  EXPECT_EQ(ColorTypes::Bpp2PixelFormat(1), ColorTypes::pf_24);
}

TEST(ColorUtils, HueAndHSL) {
  double H, S, L, C;
  RGB2HSL(FColor(255, 200, 200), H, S, L);
  EXPECT_DOUBLE_EQ(H, 0);
  EXPECT_NEAR(S, 1, 1e-12);
  EXPECT_NEAR(L, 0.892, 1e-3);
  TFColor Back;
  EXPECT_TRUE(HSL2RGB(H, S, L, Back));
  EXPECT_EQ(Back, FColor(255, 200, 200));
  for (uint8_t G : {0, 77, 128, 255}) {
    // A grey has no hue, which is reported as -1. HSL2RGB then returns false yet still fills in
    // the grey from L, so false doesn't mean that no colour was written.
    EXPECT_EQ(GetHue(FColor(G, G, G), C), -1);
    RGB2HSL(FColor(G, G, G), H, S, L);
    TFColor Grey;
    EXPECT_FALSE(HSL2RGB(H, S, L, Grey));
    const uint8_t Want = uint8_t(std::nearbyint(L * 255));
    EXPECT_EQ(Grey, FColor(Want, Want, Want));
  }
  // Red maximum with blue above green wraps below 0 and back by 360.
  EXPECT_NEAR(GetHue(FColor(255, 0, 100), C), 360 - 100.0 / 255 * 60, 1e-9);
  EXPECT_DOUBLE_EQ(GetHue(FColor(0, 255, 0), C), 120);
  EXPECT_DOUBLE_EQ(GetHue(FColor(0, 0, 255), C), 240);
  EXPECT_DOUBLE_EQ(C, 1);
}

TEST(ColorUtils, RoundTripsThroughHSLAndHSB) {
  Randomize32(7);
  for (int I = 0; I < 2000; ++I) {
    const TFColor Src = IntToFColor(int32_t(Random32() & 0xFFFFFF));
    double H, S, V;
    TFColor Back;
    RGB2HSL(Src, H, S, V);
    // The result isn't checked because a random grey can come up, and HSL2RGB returns false for
    // one although its colour is right.
    HSL2RGB(H, S, V, Back);
    ASSERT_EQ(Back, Src) << FColorToInt(Src);
    RGB2HSB(Src, H, S, V);
    HSB2RGB(H, S, V, Back);
    ASSERT_EQ(Back, Src) << FColorToInt(Src);
  }
  TFColor C;
  EXPECT_TRUE(HSB2RGB(360, 1, 1, C));  // 360 is taken as 0
  EXPECT_EQ(C, FColor(255, 0, 0));
  EXPECT_TRUE(HSB2RGB(300, 1, 1, C));
  EXPECT_EQ(C, FColor(255, 0, 255));
}
