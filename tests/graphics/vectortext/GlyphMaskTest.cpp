// Glyph outlines of the installed faces drawn from coverage masks, against
// the fill through the matrix on the whole target (the way glyphs were drawn
// before masks), over a table of faces, sizes, scales and offsets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/fonts/FontVectorizer.h"
#include "graphics/fonts/TextElement2.h"
#include "graphics/vector/GlyphMaskCache.h"
#include "graphics/vector/RasterHelper.h"
#include "graphics/vectortext/Vectorizer.h"

namespace {

struct TMaskFace {
  const char16_t* Face;
  float Size;
  float Scale;
};

std::string MaskFaceName(const ::testing::TestParamInfo<TMaskFace>& I) {
  std::string N;
  for (const char16_t* C = I.param.Face; *C; ++C)
    if (*C != u' ') N += char(*C);
  return N + "_" + std::to_string(int(I.param.Size)) + "_x" + std::to_string(int(I.param.Scale * 100));
}

// The outlines of a few glyphs with curves, holes and thin parts.
std::vector<TPath> MaskGlyphs(const TMaskFace& F) {
  TRef<TVectorizer> V = TRef<TVectorizer>::Adopt(AllocFontVectorizer());
  const String Text = u"Rg@&Qs%8ai";
  TRef<TTextElementEx> E = TRef<TTextElementEx>::Adopt(
      V->AllocText(FontParams(F.Face, F.Size, 0, FontColors(CL_BLACK, CL_WHITE, true)), Text, 1, int32_t(Text.size())));
  std::vector<TPath> Paths;
  for (int32_t I = 0; E && I < E->GetGlyphCount(); ++I) {
    TGlyphInfo G;
    E->GetGlyphsInfo(I, G);
    TPath P;
    if (V->GetGlyph(G.ID, P) && P.Count > 2) Paths.push_back(P);
  }
  return Paths;
}

constexpr int32_t MaskW = 1400, MaskH = 420;

// A target of MaskW x MaskH over a grey, half-covered background.
TRef<TDirectBitmap> MaskCanvas(TRasterHelper* R, const TFColorA& Color) {
  R->Color = Color;
  R->BeginPaintEx(MaskW, MaskH, TFColorA{90, 120, 150, 100});
  return TRef<TDirectBitmap>::Adopt(R->EndPaint());
}

// The largest difference of any channel of any pixel.
int32_t MaxChannelDiff(TDirectBitmap* A, TDirectBitmap* B, int64_t& Differing) {
  int32_t Max = 0;
  Differing = 0;
  for (int32_t Y = 0; Y < A->Height; ++Y) {
    const uint8_t* PA = reinterpret_cast<const uint8_t*>(A->Row32(Y));
    const uint8_t* PB = reinterpret_cast<const uint8_t*>(B->Row32(Y));
    for (int32_t X = 0; X < A->Width * 4; ++X) {
      const int32_t D = std::abs(int32_t(PA[X]) - int32_t(PB[X]));
      if (D > 0) ++Differing;
      if (D > Max) Max = D;
    }
  }
  return Max;
}

class GlyphMaskTest : public ::testing::TestWithParam<TMaskFace> {};

// Every glyph filled through the matrix (the reference), from a mask made
// for the spot, and from the cache after the same glyphs were drawn three
// pixels to the left: the same bytes each time.
TEST_P(GlyphMaskTest, MasksGiveTheFillsPixelsWhereverTheyComeFrom) {
  const TMaskFace F = GetParam();
  const std::vector<TPath> Glyphs = MaskGlyphs(F);
  ASSERT_GE(Glyphs.size(), size_t(8));
  const float Em = F.Size * F.Scale;
  // Whole pixels near 0 and far out (where a float holds fewer fraction
  // bits), with fractions of every kind; glyphs across a power of two.
  const TFloatPoint Offsets[] = {{4, Em + 2},           {4.25f, Em + 2.5f},     {13.3f, Em + 40.9f},
                                 {517.375f, Em + 3.6f}, {1203.77f, Em + 33.01f}, {900.999f, Em + 0.001f},
                                 {0.5f, Em - 0.5f}};
  const TFColorA Colors[] = {CLA_WHITE, TFColorA{40, 200, 90, 160}};
  TRef<TGlyphMaskCache> Cache = MakeRef<TGlyphMaskCache>(size_t(4) << 20);
  TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
  const int64_t HitsBefore = Cache->GetHits();
  for (const TFColorA& Color : Colors) {
    for (const TFloatPoint& O : Offsets) {
      SCOPED_TRACE(::testing::Message() << "offset " << O.X << "," << O.Y << " alpha " << int(Color.A));
      TRef<TDirectBitmap> Fill = MaskCanvas(R.Get(), Color);
      TRef<TDirectBitmap> Direct = MaskCanvas(R.Get(), Color);
      TRef<TDirectBitmap> Cached = MaskCanvas(R.Get(), Color);
      TRef<TDirectBitmap> Before = MaskCanvas(R.Get(), Color);
      float X = O.X;
      for (const TPath& P : Glyphs) {
        const TFloatPoint At{X, O.Y};
        R->BeginPaintTo(Fill.Get());
        R->SetMatrixTransform(Matrix(F.Scale, 0, 0, F.Scale, At.X, At.Y));
        ASSERT_TRUE(R->AddPath(P, false));
        R->BeginPaintTo(Direct.Get());
        ASSERT_TRUE(R->FillPathAt(P, F.Scale, At, nullptr));
        R->BeginPaintTo(Before.Get());
        ASSERT_TRUE(R->FillPathAt(P, F.Scale, {At.X - 3, At.Y}, Cache.Get()));
        R->BeginPaintTo(Cached.Get());
        ASSERT_TRUE(R->FillPathAt(P, F.Scale, At, Cache.Get()));
        X += Em * 0.3f;
      }
      R->EndPaint();
      int64_t Differing = 0;
      EXPECT_EQ(MaxChannelDiff(Fill.Get(), Direct.Get(), Differing), 0) << Differing << " bytes differ";
      EXPECT_EQ(MaxChannelDiff(Fill.Get(), Cached.Get(), Differing), 0) << Differing << " bytes differ";
    }
  }
  // Most glyphs stay inside their power of two when moved by three pixels.
  EXPECT_GT(Cache->GetHits() - HitsBefore, int64_t(Glyphs.size()));
}

INSTANTIATE_TEST_SUITE_P(Faces, GlyphMaskTest,
                         ::testing::Values(TMaskFace{u"DejaVu Sans", 12, 1}, TMaskFace{u"DejaVu Sans", 24, 1},
                                           TMaskFace{u"DejaVu Sans", 72, 1}, TMaskFace{u"DejaVu Serif", 72, 1.37f},
                                           TMaskFace{u"Liberation Serif", 40, 0.5f},
                                           TMaskFace{u"Liberation Sans", 150, 1},
                                           TMaskFace{u"DejaVu Sans Mono", 33, 2.25f}, TMaskFace{u"Nimbus Roman", 64, 1}),
                         MaskFaceName);

}  // namespace
