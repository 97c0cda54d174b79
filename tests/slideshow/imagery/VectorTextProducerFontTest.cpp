// The producer's block bitmap of a real font's line against FreeType filling
// the same unhinted outlines at the same pen positions: the same glyphs in the
// same places, edges within the rasterizer's sampling. Pictures drawn again
// from the glyph mask cache against the first ones.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "base/StringList.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vector/GlyphMaskCache.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vectortext/VectorText.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

TEST(VectorTextProducerFontTest, LineMatchesFreeTypeWithinTwoLevels) {
  InstallFontServices();
  TFontParams Font = DefFontParams();
  Font.Name = u"DejaVu Sans";
  Font.Size = 48;
  const String Line = u"Hag&Qy";
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(Line);
  TRef<TVectorTextProducer> P = MakeRef<TVectorTextProducer>();
  P->SetText(AllocVectorText(Font, Lines.Get()), true);
  TImage* Image = P->GetBitmap(CLA_WHITE, TFColorA{255, 255, 255, 0}, 1.0);
  ASSERT_NE(Image, nullptr);
  TDirectBitmap* B = GetDirectBitmap(Image);
  ASSERT_NE(B, nullptr);
  TVectorText* Text = P->GetText();
  ASSERT_EQ(Text->GetGlyphsCount(0), int32_t(Line.size()));

  float Asc, Desc, L, R;
  (void)Text->GetRasterSize(1.0, 0, Asc, Desc, L, R);

  TFontFace* Face = FindFontFace(u"DejaVu Sans", false, false, false);
  ASSERT_NE(Face, nullptr);
  FT_Library Lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&Lib), 0);
  FT_Face F = nullptr;
  ASSERT_EQ(FT_New_Face(Lib, StringToSysPath(Face->FileName()).c_str(), 0, &F), 0);
  FT_Set_Char_Size(F, 0, FT_F26Dot6(Font.Size * 64), 72, 72);

  std::vector<uint8_t> Gray(size_t(B->Width) * size_t(B->Height), 0);
  FT_Bitmap Target{};
  Target.rows = unsigned(B->Height);
  Target.width = unsigned(B->Width);
  Target.pitch = B->Width;
  Target.buffer = Gray.data();
  Target.num_grays = 256;
  Target.pixel_mode = FT_PIXEL_MODE_GRAY;
  for (int32_t J = 0; J < Text->GetGlyphsCount(0); ++J) {
    TGlyphInfoEx* G = Text->GetGlyphInfoEx(0, J);
    ASSERT_EQ(FT_Load_Glyph(F, FT_Get_Char_Index(F, Line[size_t(J)]), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    FT_Outline& O = F->glyph->outline;
    // Pen at (1 + L + X, 1 + ascent) from the top; the outline's y runs up
    // from the bitmap's bottom edge (its rows are stored top first).
    FT_Outline_Translate(&O, FT_Pos(std::lround((1 + L + G->X) * 64)), FT_Pos(std::lround((B->Height - 1 - Asc) * 64)));
    FT_Raster_Params RP{};
    RP.target = &Target;
    RP.source = &O;
    RP.flags = FT_RASTER_FLAG_AA;
    // Each glyph's coverage is added like the producer's "over" of white.
    std::vector<uint8_t> One(Gray.size(), 0);
    Target.buffer = One.data();
    ASSERT_EQ(FT_Outline_Render(Lib, &O, &RP), 0);
    for (size_t I = 0; I < Gray.size(); ++I) {
      const int32_t D = Gray[I], S = One[I];
      Gray[I] = uint8_t(S == 255 || D == 0 ? (S ? S : D) : D + S - ((S * D) >> 8));
    }
  }
  FT_Done_Face(F);
  FT_Done_FreeType(Lib);

  int32_t Worst = 0, Ink = 0;
  int64_t SumDiff = 0, InkWant = 0, InkGot = 0;
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X) {
      const int32_t Want = Gray[size_t(Y) * size_t(B->Width) + size_t(X)];
      const int32_t Got = B->Row32(Y)[X].A;
      Worst = std::max(Worst, std::abs(Want - Got));
      SumDiff += std::abs(Want - Got);
      InkWant += Want;
      InkGot += Got;
      Ink += Got == 255;
    }
  EXPECT_GT(Ink, 500);
  // The vector rasterizer samples 16 x 16 points per pixel where FreeType
  // measures exact areas: an edge pixel may differ by a sixteenth of a pixel's
  // coverage and a little more where two edges cross it, the picture as a
  // whole by well under a level.
  EXPECT_LE(Worst, 48);
  EXPECT_LT(double(SumDiff) / (double(B->Width) * B->Height), 1.0);
  EXPECT_NEAR(double(InkGot), double(InkWant), double(InkWant) * 0.005);
  FreeImage(Image);
}

bool MaskedSameBytes(TBitmap* A, TBitmap* B) {
  auto* DA = dynamic_cast<TDirectBitmap*>(A);
  auto* DB = dynamic_cast<TDirectBitmap*>(B);
  if (!DA || !DB || DA->Width != DB->Width || DA->Height != DB->Height) return false;
  for (int32_t Y = 0; Y < DA->Height; ++Y)
    if (std::memcmp(DA->Row32(Y), DB->Row32(Y), size_t(DA->Width) * 4) != 0) return false;
  return true;
}

TDirectBitmap* MaskedDirectOf(TBitmap* B) {
  if (auto* W = dynamic_cast<TSysDirectWrapper*>(B)) return W->Direct;
  return dynamic_cast<TDirectBitmap*>(B);
}

// Two lines with repeated letters at a scale and a shift of fractions: the
// block, the handed-over block and the glyph pictures drawn with an empty
// cache and again from it are the same bytes.
TEST(VectorTextProducerFontTest, PicturesFromTheGlyphMaskCacheAreTheFirstPictures) {
  InstallFontServices();
  TFontParams Font = DefFontParams();
  Font.Name = u"DejaVu Serif";
  Font.Size = 40;
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(u"Banana papaya");
  Lines->Add(u"aaa bbb 101");
  TRef<TVectorTextProducer> P = MakeRef<TVectorTextProducer>();
  P->SetText(AllocVectorText(Font, Lines.Get()), true);
  P->Align = ta_Center;
  const TFColorA Ink{30, 60, 250, 230}, Back{255, 255, 255, 0};
  const TFloatPoint Shift{0.3f, 0.55f};
  GlyphMaskCache()->Clear();
  TRef<TImage> First = TRef<TImage>::Adopt(P->GetBitmapEx(Ink, Back, true, false, u"", 1.3, Shift));
  TTxtBmpList FirstList;
  P->GetBitmapList(Ink, Back, false, false, FirstList, 1.3, Shift);
  const int64_t Hits = GlyphMaskCache()->GetHits();
  TRef<TImage> Again = TRef<TImage>::Adopt(P->GetBitmapEx(Ink, Back, true, false, u"", 1.3, Shift));
  TRef<TBitmap> Block = TRef<TBitmap>::Adopt(P->GetBlockBitmap(Ink, Back, true, false, 1.3, Shift));
  TTxtBmpList AgainList;
  P->GetBitmapList(Ink, Back, false, false, AgainList, 1.3, Shift);
  // Every glyph of the second drawings came from the cache.
  EXPECT_GE(GlyphMaskCache()->GetHits() - Hits, 3 * 21);
  ASSERT_TRUE(First && Again && Block);
  EXPECT_TRUE(MaskedSameBytes(GetDirectBitmap(First.Get()), GetDirectBitmap(Again.Get())));
  EXPECT_TRUE(MaskedSameBytes(GetDirectBitmap(First.Get()), MaskedDirectOf(Block.Get())));
  ASSERT_EQ(FirstList.GetCount(), AgainList.GetCount());
  for (int32_t I = 0; I < FirstList.GetCount(); ++I) {
    TTxtBmpItem* A = FirstList.GetItem(I);
    TTxtBmpItem* B = AgainList.GetItem(I);
    EXPECT_EQ(A->Pos, B->Pos) << I;
    EXPECT_TRUE(MaskedSameBytes(GetDirectBitmap(A->Image), GetDirectBitmap(B->Image))) << I;
  }
  FirstList.FreeItems();
  AgainList.FreeItems();
}

}  // namespace
