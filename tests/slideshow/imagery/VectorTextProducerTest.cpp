// The vector text producer: the block bitmap and the per-glyph list of a
// synthetic text of square glyphs, pixel for pixel; alignment, underline and
// strike-out rows, the background correction and cancelling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/Path.h"
#include "graphics/vectortext/VectorText.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

// Every character but ' ' is an 8 x 8 square standing on the baseline at its
// pen; advance 10; ascent 10, descent 5; underline 2 px below, 1 px thick.
class TVtpSquares : public TVectorText {
public:
  explicit TVtpSquares(std::vector<std::string> ALines)
      : TVectorText(Metrics(), int32_t(ALines.size())), Lines(std::move(ALines)) {}

  static TFontMetrics Metrics() {
    TFontMetrics M;
    M.Ascent = 10;
    M.Descent = 5;
    M.UnderlinePos = -2;
    M.UnderlineThickness = 1;
    return M;
  }
  int32_t GetGlyphsCount(int32_t Line) override { return int32_t(Lines[size_t(Line)].size()); }
  TTextPartSize GetGlyphInfo(int32_t, int32_t Index, int32_t& X) override {
    X = Index * 10;
    return {{0, 8, 2, 10}, {10, 5, 15}};
  }
  TPath GetGlyphData(int32_t Line, int32_t Index) override {
    TPath P;
    if (Lines[size_t(Line)][size_t(Index)] != ' ') AddRect(P, 0, -8, 8, 8);
    return P;
  }

private:
  std::vector<std::string> Lines;
};

// "#" for an opaque pixel, "." for a transparent one, "?" otherwise.
std::vector<std::string> VtpAlphaPicture(TDirectBitmap* B) {
  std::vector<std::string> R;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    std::string S;
    for (int32_t X = 0; X < B->Width; ++X) {
      const uint8_t A = B->Row32(Y)[X].A;
      S += A == 255 ? '#' : A == 0 ? '.' : '?';
    }
    R.push_back(S);
  }
  return R;
}

TDirectBitmap* VtpBitmap(TImage* Image) { return GetDirectBitmap(Image); }

const TFColorA VtpClearWhite{255, 255, 255, 0};

TRef<TVectorTextProducer> VtpProducer(std::vector<std::string> Lines, TTextAlign Align = ta_Left) {
  TRef<TVectorTextProducer> P = MakeRef<TVectorTextProducer>();
  P->SetText(new TVtpSquares(std::move(Lines)), true);
  P->Align = Align;
  return P;
}

TEST(VectorTextProducerTest, BlockOfSquaresIsExact) {
  TRef<TVectorTextProducer> P = VtpProducer({"AB"});
  TImage* Image = P->GetBitmapEx(CLA_WHITE, VtpClearWhite, false, false, u"blk", 1.0, {});
  ASSERT_NE(Image, nullptr);
  TDirectBitmap* B = VtpBitmap(Image);
  ASSERT_NE(B, nullptr);
  // 20 + 2 wide, 15 + 2 high; baseline at 1 + ascent.
  std::vector<std::string> Want(17, std::string(22, '.'));
  for (int32_t Y = 3; Y < 11; ++Y)
    for (int32_t X : {1, 11}) Want[size_t(Y)].replace(size_t(X), 8, 8, '#');
  EXPECT_EQ(VtpAlphaPicture(B), Want);
  EXPECT_EQ(B->Row32(5)[2], CLA_WHITE);
  EXPECT_EQ(B->Row32(0)[0], VtpClearWhite);  // white text on clear white: untouched
  ASSERT_EQ(P->Rects.Count, 1);
  EXPECT_EQ(P->Rects.Items[0], (TRect{1, 1, 21, 16}));

  // A shift moves every glyph; a half pixel leaves soft edges.
  FreeImage(Image);
  Image = P->GetBitmapEx(CLA_WHITE, VtpClearWhite, false, false, u"", 1.0, {2, 1});
  B = VtpBitmap(Image);
  EXPECT_EQ(B->Row32(4)[3].A, 255);
  EXPECT_EQ(B->Row32(3)[3].A, 0);
  FreeImage(Image);
  Image = P->GetBitmapEx(CLA_WHITE, VtpClearWhite, false, false, u"", 1.0, {0.5f, 0});
  B = VtpBitmap(Image);
  EXPECT_GT(B->Row32(5)[1].A, 100);
  EXPECT_LT(B->Row32(5)[1].A, 155);
  FreeImage(Image);
}

TEST(VectorTextProducerTest, LinesAlignInsideTheBlock) {
  struct Case {
    TTextAlign Align;
    int32_t FirstInkOfShortLine;
  };
  // Block 40 wide (four glyphs); the short line is 20 wide.
  for (const Case& C : {Case{ta_Left, 1}, Case{ta_Center, 11}, Case{ta_Right, 21}}) {
    TRef<TVectorTextProducer> P = VtpProducer({"ABCD", "EF"}, C.Align);
    TImage* Image = P->GetBitmap(CLA_WHITE, VtpClearWhite, 1.0);
    TDirectBitmap* B = VtpBitmap(Image);
    ASSERT_EQ(B->Height, 32);
    const int32_t Y = 1 + 15 + 5;  // inside the second line's squares
    int32_t First = -1;
    for (int32_t X = 0; X < B->Width && First < 0; ++X)
      if (B->Row32(Y)[X].A == 255) First = X;
    EXPECT_EQ(First, C.FirstInkOfShortLine) << int(C.Align);
    ASSERT_EQ(P->Rects.Count, 2);
    EXPECT_EQ(P->Rects.Items[1].Left, C.FirstInkOfShortLine);
    EXPECT_EQ(P->Rects.Items[1].Top, 16);
    FreeImage(Image);
  }
  // Line spacing 200 puts the second line two heights down.
  TRef<TVectorTextProducer> P = VtpProducer({"A", "B"});
  P->LineSpacing = 200;
  TImage* Image = P->GetBitmap(CLA_WHITE, VtpClearWhite, 1.0);
  EXPECT_EQ(P->Rects.Items[1].Top, 1 + 30);
  FreeImage(Image);
}

TEST(VectorTextProducerTest, UnderlineAndStrikeOutRows) {
  TRef<TVectorTextProducer> P = VtpProducer({"A B"});
  TImage* Image = P->GetBitmapEx(CLA_WHITE, VtpClearWhite, true, false, u"", 1.0, {});
  TDirectBitmap* B = VtpBitmap(Image);
  // The bar covers the whole line, blank included, 2 px below the baseline.
  const std::vector<std::string> Pic = VtpAlphaPicture(B);
  EXPECT_EQ(Pic[13], "." + std::string(30, '#') + ".");
  EXPECT_EQ(Pic[10], "." + std::string(8, '#') + std::string(12, '.') + std::string(8, '#') + "...");
  EXPECT_EQ(Pic[11], std::string(32, '.'));
  EXPECT_EQ(Pic[14], std::string(32, '.'));
  FreeImage(Image);
  // Strike-out: 3 px above the baseline (0.3 of the ascent), as thick as the
  // underline, over the blank too.
  Image = P->GetBitmapEx(CLA_WHITE, VtpClearWhite, false, true, u"", 1.0, {});
  B = VtpBitmap(Image);
  EXPECT_EQ(B->Row32(8)[15].A, 255);
  EXPECT_EQ(B->Row32(7)[15].A, 0);
  EXPECT_EQ(B->Row32(9)[15].A, 0);
  FreeImage(Image);
}

TEST(VectorTextProducerTest, BackgroundCorrection) {
  TRef<TVectorTextProducer> P = VtpProducer({"A"});
  TImage* Image = P->GetBitmapEx(CLA_WHITE, TFColorA{0, 0, 0, 255}, false, false, u"", 1.0, {0.5f, 0});
  TDirectBitmap* B = VtpBitmap(Image);
  EXPECT_EQ(B->Row32(0)[0], (TFColorA{0, 0, 0, 255}));
  EXPECT_EQ(B->Row32(5)[3], CLA_WHITE);
  // A half-covered edge is white blended over black, opaque.
  const TFColorA Edge = B->Row32(5)[1];
  EXPECT_EQ(Edge.A, 255);
  EXPECT_GT(Edge.R, 100);
  EXPECT_LT(Edge.R, 155);
  EXPECT_EQ(Edge.R, Edge.G);
  FreeImage(Image);

  TDirectBitmap Plain(2, 1, PF_BGRA8);
  Plain.Row32(0)[0] = VtpClearWhite;
  EXPECT_FALSE(P->CorrectFone(&Plain, CLA_WHITE, VtpClearWhite));
  EXPECT_EQ(Plain.Row32(0)[0], VtpClearWhite);
}

TEST(VectorTextProducerTest, CancellingStopsAfterTheFirstLine) {
  TRef<TVectorTextProducer> P = VtpProducer({"A", "B", "C"});
  int32_t Calls = 0;
  P->OnProgress = [&](bool& Cancel) { Cancel = ++Calls == 1; };
  TImage* Image = P->GetBitmap(CLA_WHITE, VtpClearWhite, 1.0);
  TDirectBitmap* B = VtpBitmap(Image);
  EXPECT_EQ(B->Height, 47);  // full size
  EXPECT_EQ(B->Row32(5)[3].A, 255);
  EXPECT_EQ(B->Row32(20)[3].A, 0);
  FreeImage(Image);

  Calls = 0;
  TTxtBmpList List;
  P->GetBitmapList(CLA_WHITE, VtpClearWhite, false, false, List, 1.0, {});
  EXPECT_EQ(List.GetCount(), 1);
  List.FreeItems();
}

TEST(VectorTextProducerTest, GlyphListPlacesAndNumbers) {
  TRef<TVectorTextProducer> P = VtpProducer({"AB  C ", "", "D"});
  TTxtBmpList List;
  P->GetBitmapList(CLA_WHITE, VtpClearWhite, true, true, List, 1.0, {});
  ASSERT_EQ(List.GetCount(), 4);
  struct Want {
    int32_t X, Line, Word, Glyph;
  };
  // Two blanks advance the word once, an empty line once, every line end once.
  const Want W[] = {{1, 0, 0, 0}, {11, 0, 0, 1}, {41, 0, 1, 4}, {1, 2, 4, 0}};
  for (int32_t I = 0; I < 4; ++I) {
    TTxtBmpItem* Item = List.GetItem(I);
    SCOPED_TRACE(I);
    EXPECT_EQ(Item->Pos.X, W[I].X);
    EXPECT_EQ(Item->Line, W[I].Line);
    EXPECT_EQ(Item->Word, W[I].Word);
    EXPECT_EQ(Item->Glyph, W[I].Glyph);
    // The box holds the cell: advance by font height from the ascent up.
    EXPECT_EQ(Item->Pos.Y, 1 + Item->Line * 15);
    EXPECT_FLOAT_EQ(Item->CellTopLeft.X, float(W[I].X));
    EXPECT_FLOAT_EQ(Item->CellBottomRight.Y, float(Item->Pos.Y + 15));
    EXPECT_EQ(Item->GetAroundBox(), (TRect{W[I].X, Item->Pos.Y, W[I].X + 10, Item->Pos.Y + 15}));
    // Only the glyph's own square, no bar.
    std::vector<std::string> Sq(15, std::string(10, '.'));
    for (int32_t Y = 2; Y < 10; ++Y) Sq[size_t(Y)] = "########..";
    EXPECT_EQ(VtpAlphaPicture(Item->Bitmap), Sq);
  }
  EXPECT_EQ(List.GetItem(List.GetCount()), nullptr);
  List.FreeItems();
  EXPECT_EQ(List.GetCount(), 0);
}

TEST(VectorTextProducerTest, OverlappingGlyphsKeepTheirOwnPixels) {
  // Glyphs 6 px apart overlap their 8 px squares and their cells.
  class TVtpKerned : public TVtpSquares {
  public:
    TVtpKerned() : TVtpSquares({"AB"}) {}
    TTextPartSize GetGlyphInfo(int32_t L, int32_t Index, int32_t& X) override {
      TTextPartSize S = TVtpSquares::GetGlyphInfo(L, Index, X);
      X = Index * 6;
      return S;
    }
  };
  TRef<TVectorTextProducer> P = MakeRef<TVectorTextProducer>();
  P->SetText(new TVtpKerned(), true);
  TTxtBmpList List;
  P->GetBitmapList(CLA_WHITE, VtpClearWhite, false, false, List, 1.0, {});
  ASSERT_EQ(List.GetCount(), 2);
  // The second glyph's box starts inside the first's square, which was
  // cleared from the canvas before it was cut.
  TTxtBmpItem* Second = List.GetItem(1);
  EXPECT_EQ(Second->Pos.X, 7);
  EXPECT_EQ(VtpAlphaPicture(Second->Bitmap)[5], "########..");
  EXPECT_EQ(VtpAlphaPicture(List.GetItem(0)->Bitmap)[5], "########..");
  List.FreeItems();
}

TEST(VectorTextProducerTest, EmptyTextGivesTheMarginsAlone) {
  TRef<TVectorTextProducer> P = VtpProducer({});
  TImage* Image = P->GetBitmap(CLA_WHITE, VtpClearWhite, 1.0);
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->Width(), 2);
  EXPECT_EQ(Image->Height(), 2);
  FreeImage(Image);
  TTxtBmpList List;
  P->GetBitmapList(CLA_WHITE, VtpClearWhite, false, false, List, 1.0, {});
  EXPECT_EQ(List.GetCount(), 0);
}

}  // namespace
