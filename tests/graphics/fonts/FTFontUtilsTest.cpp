// The font utilities over the font layer: metric rounding, widths, the
// rendered line's box, its un-blended background, control characters and
// the underline.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/fonts/FTFontUtils.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/TextLayout.h"
#include "graphics/images/BitmapStore.h"

namespace {

TFontParams UtilsFont(const char16_t* Name, float Size, TFontStyleSet Style = 0, bool Transparent = false) {
  return FontParams(Name, Size, Style, FontColors(FColor(10, 20, 200), CL_WHITE, Transparent));
}

int32_t EvenRound(double V) { return int32_t(std::nearbyint(V)); }

// The pixel at (X, Y) of an image's level 0 as BGRA.
TFColorA UtilsPixel(TImage* Img, int32_t X, int32_t Y) {
  std::vector<TFColorA> Px(1);
  Img->GetOriginalBitmap()->GetPixels32(Px, 0, X, Y, 1);
  return Px[0];
}

}  // namespace

TEST(FTFontUtilsMetrics, FontSizeIsTheRenderedBox) {
  TFTFontUtils U;
  for (float Size : {9.0f, 12.0f, 13.5f, 24.0f}) {
    const TFontParams Font = UtilsFont(u"DejaVu Sans", Size);
    const TFaceMetrics M = FindFontFace(Font)->GetMetrics(Size);  // 96 pixels per inch without a screen
    const int32_t A = EvenRound(M.Ascent), D = EvenRound(M.Descent);
    const TFontSize FS = U.GetFontSize(Font);
    EXPECT_EQ(FS.Ascent, A + D);
    EXPECT_EQ(FS.Descent, D);
    EXPECT_EQ(FS.Height, A + 2 * D);
    EXPECT_EQ(FS.Reserved1, 0);
    int32_t Pos = 0, Thick = 0;
    U.GetUnderlineInfo(Font, Pos, Thick);
    EXPECT_EQ(Pos, EvenRound(M.UnderlinePos));
    EXPECT_EQ(Thick, EvenRound(M.UnderlineThickness));
  }
  // Size 0 means 12.
  EXPECT_EQ(U.GetFontSize(UtilsFont(u"DejaVu Sans", 0)), U.GetFontSize(UtilsFont(u"DejaVu Sans", 12)));
  TFontParams Def;
  U.GetDefFont(Def);
  EXPECT_EQ(Def.Name, u"default");
  EXPECT_EQ(Def.Size, 12.0f);
  EXPECT_TRUE(Def.Colors.BkTransparent);
}

TEST(FTFontUtilsMetrics, WidthsAreRoundedLayoutWidths) {
  TFTFontUtils U;
  const TFontParams Font = UtilsFont(u"Liberation Sans", 15);
  TTextLayout L;
  L.Layout(FindFontFace(Font), 15, u"ello", rdoNone);
  EXPECT_EQ(U.GetTextWidth(Font, u"Hello", 2, 4), EvenRound(L.Width));
  EXPECT_EQ(U.GetTextWidth(Font, u"Hello", 2, 400), EvenRound(L.Width));  // clamped to the text
  EXPECT_EQ(U.GetTextWidth(Font, u"Hello", 1, 0), 0);
  int32_t LB = -1, RO = -1;
  EXPECT_GT(U.GetTextWidthEx(UtilsFont(u"DejaVu Serif", 40, FontStyleBit(fs_Italic)), u"f", 1, 1, LB, RO), 0);
  EXPECT_GE(LB, 0);
  EXPECT_GT(RO, 0);  // an italic f reaches beyond its advance
}

TEST(FTFontUtilsMetrics, RepeatedMeasuresMatchAFreshLayoutPerFaceSizeAndText) {
  // Each text measured twice (the second answer may come from the measures
  // kept since) against its own layout: faces, sizes, styles and parts of
  // one text never share an answer.
  TFTFontUtils U;
  struct TUtilsCase {
    const char16_t* Face;
    float Size;
    TFontStyleSet Style;
    const char16_t* Text;
    int32_t Start, Count;
  };
  const TUtilsCase Cases[] = {
      {u"DejaVu Sans", 12, 0, u"Item 1234", 1, 9},       {u"DejaVu Sans", 13, 0, u"Item 1234", 1, 9},
      {u"DejaVu Sans", 12, FontStyleBit(fs_Bold), u"Item 1234", 1, 9},
      {u"Liberation Sans", 12, 0, u"Item 1234", 1, 9},   {u"DejaVu Sans", 12, 0, u"Item 1234", 1, 4},
      {u"DejaVu Sans", 12, 0, u"Item 12345", 1, 10},     {u"DejaVu Serif", 40, FontStyleBit(fs_Italic), u"f", 1, 1},
      // A tail part and a count past the end (the whole text).
      {u"DejaVu Sans", 12, 0, u"Item 12345", 3, 8},      {u"DejaVu Sans", 12, 0, u"Item 12345", 1, 400},
  };
  for (int Round = 0; Round < 2; ++Round)
    for (const TUtilsCase& C : Cases) {
      const TFontParams Font = UtilsFont(C.Face, C.Size, C.Style);
      TTextLayout L;
      L.Layout(FindFontFace(Font), C.Size, String(C.Text).substr(size_t(C.Start - 1), size_t(C.Count)), rdoNone);
      int32_t LB = -1, RO = -1;
      EXPECT_EQ(U.GetTextWidthEx(Font, C.Text, C.Start, C.Count, LB, RO), EvenRound(L.Width))
          << "round " << Round << " size " << C.Size << " count " << C.Count;
      EXPECT_GE(LB, 0);
      EXPECT_GE(RO, 0);
    }
  // The italic f's overhang is kept with its width.
  int32_t LB = -1, RO = -1;
  U.GetTextWidthEx(UtilsFont(u"DejaVu Serif", 40, FontStyleBit(fs_Italic)), u"f", 1, 1, LB, RO);
  EXPECT_GT(RO, 0);
}

TEST(FTFontUtilsRender, EmptyTextIsOnePixelOfBackground) {
  TFTFontUtils U;
  const TFontParams Font = UtilsFont(u"DejaVu Sans", 12);
  const TFontSize FS = U.GetFontSize(Font);
  TPoint Offset{3, 3};
  TRef<TImage> Img = TRef<TImage>::Adopt(U.RenderText(Font, u"", 1, 0, Offset));
  ASSERT_TRUE(Img);
  EXPECT_EQ(Offset, (TPoint{0, 0}));
  EXPECT_EQ(Img->Width(), 1);
  EXPECT_EQ(Img->Height(), FS.Height);
  EXPECT_EQ(UtilsPixel(Img.Get(), 0, 0), CLA_WHITE);
  TRef<TImage> Clear = TRef<TImage>::Adopt(U.RenderText(UtilsFont(u"DejaVu Sans", 12, 0, true), u"", 1, 0, Offset));
  EXPECT_EQ(UtilsPixel(Clear.Get(), 0, 0).A, 0);
}

TEST(FTFontUtilsRender, InkInTheTextColourInsideTheBox) {
  TFTFontUtils U;
  const TFontParams Font = UtilsFont(u"DejaVu Sans", 24);
  TPoint Offset;
  TRef<TImage> Img = TRef<TImage>::Adopt(U.RenderText(Font, u"HI", 1, 2, Offset));
  ASSERT_TRUE(Img);
  EXPECT_EQ(Img->Width(), U.GetTextWidth(Font, u"HI", 1, 2));
  const TFontSize FS = U.GetFontSize(Font);
  ASSERT_EQ(Img->Height(), FS.Height);
  // The H's stem is solid in the text colour; a 255 channel stays 255 and
  // fully covered pixels are opaque. Rows below the baseline stay background.
  int Solid = 0;
  for (int32_t Y = 0; Y < Img->Height(); ++Y)
    for (int32_t X = 0; X < Img->Width(); ++X) {
      const TFColorA P = UtilsPixel(Img.Get(), X, Y);
      if (P == FColorA(10, 20, 200, 255)) ++Solid;
      if (Y >= FS.Ascent + 1) {
        EXPECT_EQ(P, CLA_WHITE) << X << "," << Y;
      }
    }
  EXPECT_GT(Solid, 40);
}

TEST(FTFontUtilsRender, ControlCharactersDrawAsQuestionMarks) {
  TFTFontUtils U;
  const TFontParams Font = UtilsFont(u"DejaVu Sans", 14);
  TPoint Offset;
  TRef<TImage> A = TRef<TImage>::Adopt(U.RenderText(Font, u"a\tb\n", 1, 4, Offset));
  TRef<TImage> B = TRef<TImage>::Adopt(U.RenderText(Font, u"a?b?", 1, 4, Offset));
  ASSERT_EQ(A->Width(), B->Width());
  for (int32_t Y = 0; Y < A->Height(); ++Y)
    for (int32_t X = 0; X < A->Width(); ++X) ASSERT_EQ(UtilsPixel(A.Get(), X, Y), UtilsPixel(B.Get(), X, Y));
}

TEST(FTFontUtilsRender, UnderlineLeavesTheLastColumn) {
  TFTFontUtils U;
  const TFontParams Font = UtilsFont(u"DejaVu Sans", 20, FontStyleBit(fs_Underline));
  TPoint Offset;
  TRef<TImage> Img = TRef<TImage>::Adopt(U.RenderText(Font, u"  ", 1, 2, Offset));
  int32_t Pos = 0, Thick = 0;
  U.GetUnderlineInfo(Font, Pos, Thick);
  const TFontSize FS = U.GetFontSize(Font);
  const int32_t Y = FS.Height - FS.Descent - Pos;  // within the first underline row
  ASSERT_LT(Y, Img->Height());
  EXPECT_EQ(UtilsPixel(Img.Get(), 0, Y), FColorA(10, 20, 200, 255));
  EXPECT_EQ(UtilsPixel(Img.Get(), Img->Width() - 2, Y), FColorA(10, 20, 200, 255));
  EXPECT_EQ(UtilsPixel(Img.Get(), Img->Width() - 1, Y), CLA_WHITE);
}

TEST(FTFontUtilsRender, UnblendingRecoversColourAndCoverage) {
  const TFColor Back = CL_WHITE, Text = FColor(0, 0, 255);
  struct TCase {
    TFColorA In, Out;
  };
  const TCase Cases[] = {
      {FColorA(255, 255, 255, 255), FColorA(255, 255, 255, 0)},  // background: transparent, colour kept
      {FColorA(0, 0, 255, 255), FColorA(0, 0, 255, 255)},        // text colour: opaque
      // Half-way blue over white: alpha 128 by the largest channel.
      {FColorA(127, 127, 255, 255), FColorA(0, 0, 255, 128)},
  };
  for (const TCase& C : Cases) {
    TFColorA P = C.In;
    UnblendTextPixel(P.Bytes(), Back, Text);
    EXPECT_EQ(P, C.Out);
  }
  // Over a black background a grey pixel gives grey coverage of white.
  TFColorA P = FColorA(51, 51, 51, 255);
  UnblendTextPixel(P.Bytes(), CL_BLACK, CL_WHITE);
  EXPECT_EQ(P, FColorA(255, 255, 255, 51));
}

TEST(FTFontUtilsRender, DefaultWithStyleDrawsInHelveticasSubstitute) {
  TFontParams Font = UtilsFont(u"default", 12, FontStyleBit(fs_Bold));
  float Size = 0;
  EXPECT_EQ(TFTFontUtils::FaceOf(Font, Size), FindFontFace(u"Helvetica", true, false, false));
  EXPECT_EQ(Size, 12.0f);
  Font.Style = 0;
  EXPECT_EQ(TFTFontUtils::FaceOf(Font, Size), FindFontFace(u"sans-serif", false, false, false));
}
