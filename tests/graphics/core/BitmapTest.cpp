/*
 * Checks the bitmap classes against one computed test picture: allocation and conversion, clipped
 * copies, fills, and the views that crop a picture or cut it into framed tiles. Most tests build
 * that picture, run one operation and compare single pixels with the formula at the expected
 * source position. Pictures are held by counted references, so a raw pointer from an allocator is
 * adopted at once, and Detach passes the reference on to a new owner.
 */
#include "graphics/core/Bitmap.h"

#include <gtest/gtest.h>

#include "graphics/core/SysBitmap.h"
#include "graphics/core/TileBitmap.h"

namespace {
// Pixel (x, y) of a test picture: distinct in every channel.
TFColorA Pattern(int32_t X, int32_t Y) {
  // Arguments go in the order red, green, blue, alpha, and each value wraps at 256. Pattern(3, 4)
  // is red 25, green 23, blue 7, alpha 107.
  return FColorA(uint8_t(X * 7 + Y), uint8_t(Y * 5 + 3), uint8_t(X ^ Y), uint8_t(100 + X + Y));
}

// The picture is filled as 32-bit pixels first and converted afterwards, so another format holds
// what ConvertBitmap makes of it. The cast relies on the class asked for in that call.
TRef<TSysBitmap> MakePattern(int32_t W, int32_t H, TPixelFormat* PF = PF_BGRA8) {
  auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF_BGRA8));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B->Pixels32(Y)[X] = Pattern(X, Y);
  if (PF == PF_BGRA8) return B;
  return TRef<TSysBitmap>::Adopt(static_cast<TSysBitmap*>(ConvertBitmap(B.Get(), PF, TSysBitmap::Class())));
}
}  // namespace

TEST(BitmapAlloc, ChainServesByClass) {
  auto Def = TRef<TBitmap>::Adopt(AllocDefBitmap(4, 4, PF_BGRA8));
  ASSERT_TRUE(Def);
  // Asking for no particular class gives the wrapper, which has a row table of its own over a
  // direct bitmap.
  auto* W = dynamic_cast<TSysDirectWrapper*>(Def.Get());
  ASSERT_NE(W, nullptr);
  ASSERT_NE(W->Direct, nullptr);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(W->Pixels32(Y)[X], CLA_TRANSPARENT);
  // Both row pointers are the same address, so a write through either object shows in the other.
  EXPECT_EQ(W->Pixels8(1), W->Direct->Row(1));
  auto D = TRef<TBitmap>::Adopt(ALLOCBITMAP(3, 2, PF_BGR8, TDirectBitmap::Class(), nullptr, nullptr));
  EXPECT_EQ(D->GetClass(), TDirectBitmap::Class());
  // No allocator in the chain makes crop views, and the request ends in null instead of another
  // class.
  EXPECT_EQ(ALLOCBITMAP(3, 2, PF_BGR8, TCropBitmap::Class(), nullptr, nullptr), nullptr);
  auto S = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Size(5, 6), PF_GRAY8));
  EXPECT_EQ(S->GetSize(), Size(5, 6));
  EXPECT_TRUE(CheckBitmapFormat(S.Get(), PF_GRAY8, TBitmap::Class()));
  // Null stands for "any" in both the format and the class.
  EXPECT_TRUE(CheckBitmapFormat(S.Get(), nullptr, nullptr));
  EXPECT_FALSE(CheckBitmapFormat(S.Get(), PF_BGR8, nullptr));
  EXPECT_FALSE(CheckBitmapFormat(S.Get(), nullptr, TDirectBitmap::Class()));
  // A source is copied into the new bitmap, with the handler given.
  int Calls = 0;
  auto Src = MakePattern(7, 3);
  auto C = TRef<TBitmap>::Adopt(ConvertBitmap(Src.Get(), PF_RGBA8, nullptr, [&](float) {
    // Returning true lets the conversion go on; false would stop it.
    ++Calls;
    return true;
  }));
  auto* CS = dynamic_cast<TSysBitmap*>(C.Get());
  ASSERT_NE(CS, nullptr);
  EXPECT_GT(Calls, 0);
  const TFColorA P = Pattern(6, 2);
  EXPECT_EQ(CS->Pixels32(2)[6], FColorA(P.B, P.G, P.R, P.A));  // red and blue swap places
  auto Dup = TRef<TBitmap>::Adopt(Src->Duplicate());
  ASSERT_TRUE(Dup);
  EXPECT_EQ(static_cast<TSysBitmap*>(Dup.Get())->Pixels32(1)[4], Pattern(4, 1));
}

// Each row holds the input and the expected result for pictures of 50 x 50 and 100 x 100. In the
// first one, X1 = -10 cuts 10 columns, so the width falls from 30 to 20 and X2 moves from 0 to 10.
// In the third, X2 = -3 moves X1 to 3 and leaves 7 columns.
TEST(GetCommonRect, Cases) {
  const struct {
    int32_t X1, Y1, W, H, X2, Y2;
    bool Ok;
    int32_t WX1, WY1, WW, WH, WX2, WY2;
  } Cases[] = {
      {-10, 0, 30, 5, 0, 0, true, 0, 0, 20, 5, 10, 0},      // left edge cut, partner moves
      {0, 0, 10, 10, 95, 98, true, 0, 0, 5, 2, 95, 98},     // cut by the second picture
      {0, 0, 10, 10, -3, -4, true, 3, 4, 7, 6, 0, 0},       // second picture moves the first
      {100, 0, 5, 5, 0, 0, false, 0, 0, 0, 0, 0, 0},        // outside the first
      {0, 0, 5, 5, 100, 0, false, 0, 0, 0, 0, 0, 0},        // outside the second
      {-5, -5, 5, 5, 0, 0, false, 0, 0, 0, 0, 0, 0},        // right edge at 0
      {10, 20, 0, 5, 0, 0, false, 0, 0, 0, 0, 0, 0},        // empty
      {-2147483647, 0, 10, 1, 0, 0, false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& C : Cases) {
    // The function changes its arguments in place, so it works on copies and the table keeps the
    // input for the messages.
    int32_t X1 = C.X1, Y1 = C.Y1, W = C.W, H = C.H, X2 = C.X2, Y2 = C.Y2;
    const bool Ok = GetCommonRect(X1, Y1, W, H, X2, Y2, Size(50, 50), Size(100, 100));
    EXPECT_EQ(Ok, C.Ok) << C.X1 << "," << C.Y1;
    // Only a common area has defined results to compare; the zeros in the failing rows are
    // fillers.
    if (Ok && C.Ok) {
      EXPECT_EQ(X1, C.WX1);
      EXPECT_EQ(Y1, C.WY1);
      EXPECT_EQ(W, C.WW);
      EXPECT_EQ(H, C.WH);
      EXPECT_EQ(X2, C.WX2);
      EXPECT_EQ(Y2, C.WY2);
    }
  }
}

class AssignBothClasses : public testing::TestWithParam<bool> {};

// The same copies through the direct bitmap and the row-table bitmap.
TEST_P(AssignBothClasses, CopiesClippedBlocks) {
  const bool Direct = GetParam();
  auto Src = MakePattern(100, 100);
  TRef<TBitmap> Dst =
      TRef<TBitmap>::Adopt(ALLOCBITMAP(50, 80, PF_BGRA8, Direct ? TDirectBitmap::Class() : nullptr, nullptr, nullptr));
  // Reads a single pixel through the base class, so the same check serves both bitmap classes.
  auto Read = [&](int32_t X, int32_t Y) {
    TFColorA P;
    Dst->GetPixels32({&P, 1}, 0, X, Y, 1);
    return P;
  };
  // The copy is called on the concrete class, so the cast must follow the parameter that chose the
  // allocation.
  auto Assign = [&](const TRect& R, TBitmap* S, TPoint P) {
    if (Direct)
      static_cast<TDirectBitmap*>(Dst.Get())->AssignPixels(R, S, P);
    else
      static_cast<TSysBitmap*>(Dst.Get())->AssignPixels(R, S, P);
  };
  Assign(Rect(0, 0, 50, 80), Src.Get(), {0, 0});
  EXPECT_EQ(Dst->GetSize(), Size(50, 80));
  EXPECT_EQ(Read(49, 79), Pattern(49, 79));
  Assign(Rect(10, 10, 20, 20), Src.Get(), {5, 0});
  EXPECT_EQ(Read(10, 10), Pattern(5, 0));
  // Right and bottom are exclusive: (19, 19) is the last pixel written, from source (5 + 9, 0 +
  // 9), and (20, 20) keeps its old value.
  EXPECT_EQ(Read(19, 19), Pattern(14, 9));
  EXPECT_EQ(Read(20, 20), Pattern(20, 20));
  EXPECT_EQ(Read(9, 10), Pattern(9, 10));
  // Negative corners and blocks hanging out of both pictures.
  Assign(Rect(-3, -2, 4, 3), Src.Get(), {60, 60});
  // Cutting 3 columns and 2 rows off the target moves the source corner along, from (60, 60) to
  // (63, 62).
  EXPECT_EQ(Read(0, 0), Pattern(63, 62));
  Assign(Rect(45, 75, 60, 90), Src.Get(), {97, 98});
  EXPECT_EQ(Read(45, 75), Pattern(97, 98));
  // The source has only columns 97 to 99 and rows 98 to 99 left, so a 3 x 2 block is written and
  // column 48 stays as it was.
  EXPECT_EQ(Read(47, 76), Pattern(99, 99));
  EXPECT_EQ(Read(48, 75), Pattern(48, 75));
  // Converting from a 24-bit picture gives alpha 255.
  auto Src24 = MakePattern(8, 8, PF_BGR8);
  Assign(Rect(0, 0, 8, 8), Src24.Get(), {0, 0});
  const TFColorA P = Pattern(3, 4);
  EXPECT_EQ(Read(3, 4), FColorA(P.R, P.G, P.B, 255));
  // A source that is neither class (tiles) goes through its own row reads.
  auto Tiles = MakeRef<TTileBitmap>(MakePattern(8, 8).Detach(), 2, 2, true);
  // Two tiles of 4 pixels, each with a frame on both sides, make 2 * (4 + 2) = 12 pixels a side.
  Assign(Rect(0, 0, 12, 12), Tiles.Get(), {0, 0});
  EXPECT_EQ(Read(1, 1), Pattern(0, 0));
  EXPECT_EQ(Read(0, 1).A, 0);
}

// Runs the copies with false for the row-table bitmap and with true for the direct one.
INSTANTIATE_TEST_SUITE_P(Classes, AssignBothClasses, testing::Bool());

TEST(SysBitmap, ProgressAndPremulModes) {
  auto Src = MakePattern(10, 10);
  auto Dst = TRef<TSysBitmap>::Adopt(AllocSysBitmap(10, 10, PF_BGRA8));
  std::vector<float> Reports;
  Dst->OnProgress = [&](float P) {
    Reports.push_back(P);
    return false;
  };
  // The handler refuses at the first report, before any row is copied, so the target stays empty.
  // The closing report of 1 still comes.
  Dst->Assign(Src.Get());
  EXPECT_EQ(Dst->Pixels32(0)[0], CLA_TRANSPARENT);
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[0], 0.0f);
  EXPECT_EQ(Reports[1], 1.0f);
  Reports.clear();
  Dst->OnProgress = [&](float P) {
    Reports.push_back(P);
    return true;
  };
  Dst->AssignPixels(Rect(0, 0, 10, 10), Src.Get(), {0, 0}, 256);
  // Ten rows give one report more than there are rows.
  EXPECT_EQ(Reports.size(), 11u);
  const TFColorA P = Pattern(3, 3);
  // Mode 256 scales by a shift and keeps alpha: red 24 with alpha 106 gives 2544 >> 8 = 9.
  EXPECT_EQ(Dst->Pixels32(3)[3],
            FColorA(uint8_t(P.R * P.A >> 8), uint8_t(P.G * P.A >> 8), uint8_t(P.B * P.A >> 8), P.A));
  Dst->AssignPixels(Rect(0, 0, 10, 10), Src.Get(), {0, 0}, 255);
  // Mode 255 divides instead, so full alpha leaves 255 at 255, where the shift would give 254.
  EXPECT_EQ(Dst->Pixels32(3)[3], FColorA(uint8_t(P.R * P.A / 255), uint8_t(P.G * P.A / 255),
                                         uint8_t(P.B * P.A / 255), P.A));
  // Formats without alpha drop the mode.
  auto Dst24 = TRef<TSysBitmap>::Adopt(AllocSysBitmap(10, 10, PF_BGR8));
  Dst24->AssignPixels(Rect(0, 0, 10, 10), Src.Get(), {0, 0}, 256);
  EXPECT_EQ(Dst24->Pixels24(3)[3], P.Color());
}

TEST(SysBitmap, FillRectConvertsOnceAndRepeats) {
  auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(1000, 3, PF_PREMULBGRA8));
  // The rectangle hangs out on three sides and is cut to the whole width of rows 1 and 2.
  B->FillRect(Rect(-5, 1, 2000, 9), FColorA(200, 100, 50, 128));
  EXPECT_EQ(B->Pixels32(0)[0], CLA_TRANSPARENT);
  for (int32_t X : {0, 767, 768, 999}) EXPECT_EQ(B->Pixels32(2)[X], FColorA(100, 50, 25, 128)) << X;
  auto C = TRef<TSysBitmap>::Adopt(AllocSysBitmap(5, 1, PF_BMP565));
  C->FillRect(Rect(0, 0, 5, 1), FColorA(255, 0, 8, 255));
  // Red 255 becomes 31 in the top five bits, 0xF800, and blue 8 becomes 1 in the lowest five.
  EXPECT_EQ(C->Pixels16(0)[4], 0xF801);
}

TEST(DirectBitmap, FillsByPixelSize) {
  TDirectBitmap* G = new TDirectBitmap(3, 3, PF_GRAY8);
  G->FillRect(Rect(1, 1, 9, 9), FColorA(30, 60, 90, 255));
  EXPECT_EQ(G->Row8(1)[1], 60);
  EXPECT_EQ(G->Row8(0)[0], 0);
  // This bitmap came from a plain new, so its reference is released by hand; the others leave that
  // to MakeRef.
  G->Free();
  // 16-bit pixels follow their layout: red high in the BMP order, low in
  // PF_RGB565.
  auto M = MakeRef<TDirectBitmap>(2, 1, PF_BMP565);
  M->FillRect(Rect(0, 0, 2, 1), FColorA(255, 0, 8, 255));
  EXPECT_EQ(M->Row16(0)[1], 0xF801);
  auto N = MakeRef<TDirectBitmap>(2, 1, PF_RGB565);
  N->FillRect(Rect(0, 0, 2, 1), FColorA(255, 0, 8, 255));
  // The same colour with the ends swapped: blue 1 << 11 is 0x0800 and red 31 is 0x001F.
  EXPECT_EQ(N->Row16(0)[1], 0x081F);
  auto Q = MakeRef<TDirectBitmap>(2, 1, PF_BMP555);
  Q->FillRect(Rect(0, 0, 2, 1), FColorA(255, 255, 0, 255));
  // Five bits per channel: 31 << 10 for red plus 31 << 5 for green, with the top bit left 0.
  EXPECT_EQ(Q->Row16(0)[0], 0x7FE0);
  auto A = MakeRef<TDirectBitmap>(4, 2, PF_BGRA8);
  A->FillRect(Rect(0, 0, 4, 2), CLA_RED);
  // Only alpha changes, and only in columns 2 and 3 of row 1, so the red set before must survive.
  A->FillAlpha(Rect(2, 1, 10, 10), 7);
  EXPECT_EQ(A->Row32(1)[3], FColorA(255, 0, 0, 7));
  EXPECT_EQ(A->Row32(1)[1].A, 255);
  // Other byte orders and premultiplied formats get their own bytes.
  auto RGBA = MakeRef<TDirectBitmap>(1, 1, PF_RGBA8);
  RGBA->FillRect(Rect(0, 0, 1, 1), FColorA(1, 2, 3, 4));
  EXPECT_EQ(RGBA->Row32(0)[0].Value(), 0x04030201u);  // bytes R, G, B, A
  auto PM = MakeRef<TDirectBitmap>(1, 1, PF_PREMULBGRA8);
  PM->FillRect(Rect(0, 0, 1, 1), FColorA(200, 100, 50, 128));
  EXPECT_EQ(PM->Row32(0)[0], FColorA(100, 50, 25, 128));
  auto W = MakeRef<TDirectBitmap>(2, 1, PF_BGRA16);
  W->FillRect(Rect(0, 0, 2, 1), CLA_WHITE);
  // An 8-bit 255 widens to the full 0xFFFF, not to 0xFF00.
  EXPECT_EQ(W->Row64(0)[1], (TFColor16{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
}

// A bitmap made unfilled has the zero-filled one's layout: rows one stride
// apart in one block, negative sizes as 0; what is written is read back.
TEST(DirectBitmap, UnfilledKeepsTheLayout) {
  auto Z = MakeRef<TDirectBitmap>(5, 3, PF_BGR8);
  auto U = MakeRef<TDirectBitmap>(5, 3, PF_BGR8, TDirectBitmap::TUnfilled{});
  EXPECT_EQ(U->Width, Z->Width);
  EXPECT_EQ(U->Height, Z->Height);
  // Distances between rows are compared, not contents, because unfilled memory has no defined
  // values until the fill below.
  for (int32_t Y = 1; Y < 3; ++Y) EXPECT_EQ(U->Row8(Y) - U->Row8(Y - 1), Z->Row8(Y) - Z->Row8(Y - 1));
  U->FillRect(Rect(0, 0, 5, 3), FColorA(9, 8, 7, 255));
  EXPECT_EQ(U->Row24(2)[4], (TFColor{7, 8, 9}));  // bytes B, G, R
  auto E = MakeRef<TDirectBitmap>(-2, 4, PF_BGRA8, TDirectBitmap::TUnfilled{});
  EXPECT_EQ(E->Width, 0);
  EXPECT_EQ(E->Height, 4);
}

TEST(DirectBitmap, GetPixelsStaysInside) {
  auto B = MakeRef<TDirectBitmap>(4, 2, PF_BGR8);
  B->FillRect(Rect(0, 0, 4, 2), CLA_WHITE);
  std::vector<uint8_t> Buf(20, 0);
  // Three pixels remain from column 1 on, so 9 bytes land at 2 to 10 and the bytes on both sides
  // stay 0.
  EXPECT_EQ(B->GetPixels(Buf, 2, 1, 1, 10), 9);  // cut to the row
  EXPECT_EQ(Buf[1], 0);
  EXPECT_EQ(Buf[10], 255);
  EXPECT_EQ(Buf[11], 0);
  // Only 2 of the 20 bytes are left after position 18, and a pixel needs 3.
  EXPECT_EQ(B->GetPixels(Buf, 18, 0, 0, 4), 0);  // no room for one pixel
  EXPECT_EQ(B->GetPixels(Buf, 0, 0, 2, 1), 0);   // row outside
  EXPECT_EQ(B->GetPixels(Buf, 0, -1, 0, 1), 0);
  std::vector<TFColorA> Wrong(4);
  B->GetPixels32(Wrong, 0, 0, 0, 4);  // wrong element size: nothing
  EXPECT_EQ(Wrong[0], CLA_TRANSPARENT);
  auto Neg = MakeRef<TDirectBitmap>(-3, 5, PF_BGR8);
  EXPECT_EQ(Neg->GetSize(), Size(0, 5));
}

TEST(CropBitmap, ClipsToItsSource) {
  auto Src = MakePattern(10, 8);
  auto C = MakeRef<TCropBitmap>(Rect(6, -2, 20, 3), Src.Get(), false);
  // Columns 6 to 9 and rows 0 to 2 are what the source has of the rectangle. The view starts at
  // the cut corner, so its first pixel is (6, 0).
  EXPECT_EQ(C->GetSize(), Size(4, 3));
  EXPECT_EQ(C->Pixels32(0)[0], Pattern(6, 0));
  EXPECT_EQ(C->Pixels32(2)[3], Pattern(9, 2));
  // The view uses the source's rows in place, so it steps by the source's stride and not by its
  // own width.
  EXPECT_EQ(C->Stride, Src->Stride);
  auto Out = MakeRef<TCropBitmap>(Rect(20, 20, 30, 30), Src.Get(), false);
  EXPECT_EQ(Out->GetSize(), Size(0, 0));
  // An owning view keeps its source alive.
  TSysBitmap* Raw = MakePattern(4, 4).Detach();
  auto Own = MakeRef<TCropBitmap>(Rect(1, 1, 3, 3), Raw, true);
  EXPECT_EQ(Own->Pixels32(1)[1], Pattern(2, 2));
}

TEST(TileBitmap, FramesRepeatTileEdges) {
  auto T = MakeRef<TTileBitmap>(MakePattern(64, 64).Detach(), 2, 2, true);
  // Each 32-pixel tile gains a frame pixel on both sides, so a side is 2 * (32 + 2) = 68.
  EXPECT_EQ(T->GetSize(), Size(68, 68));
  EXPECT_EQ(T->TileWidth, 32);
  std::vector<TFColorA> Row(68);
  // Output row 5 is source row 4, one frame row further down. Columns 1 to 32 are the first tile,
  // 33 and 34 the two frames that meet, and 35 starts the second tile.
  T->GetPixels32(Row, 0, 0, 5, 68);
  auto NoAlpha = [](TFColorA C) { return Transparent(C); };
  EXPECT_EQ(Row[0], NoAlpha(Pattern(0, 4)));
  EXPECT_EQ(Row[1], Pattern(0, 4));
  EXPECT_EQ(Row[32], Pattern(31, 4));
  EXPECT_EQ(Row[33], NoAlpha(Pattern(31, 4)));
  EXPECT_EQ(Row[34], NoAlpha(Pattern(32, 4)));
  EXPECT_EQ(Row[35], Pattern(32, 4));
  EXPECT_EQ(Row[67], NoAlpha(Pattern(63, 4)));
  EXPECT_TRUE(T->BorderColumn[33] && T->BorderColumn[34] && !T->BorderColumn[35]);
  int32_t OX, OY;
  EXPECT_TRUE(T->GetInternalOffset(33, 34, OX, OY));
  // The offset is output column minus source column: 33 - 31 = 2. The row works alike, 34 - 32 =
  // 2.
  EXPECT_EQ(OX, 2);
  EXPECT_EQ(OY, 2);
  T->GetPixels32(Row, 0, 0, 0, 68);  // a frame row: every alpha 0
  EXPECT_EQ(Row[1], NoAlpha(Pattern(0, 0)));
  std::vector<uint8_t> Bytes(68 * 4);
  // The request for 100 pixels from column 60 is cut to the 8 that the row still has.
  EXPECT_EQ(T->GetPixels(Bytes, 0, 60, 5, 100), 8 * 4);
  TFColorA P;
  std::memcpy(&P, &Bytes[4], 4);
  // The second pixel read is column 61, which lies 3 frame columns past its source: 61 - 3 = 58.
  EXPECT_EQ(P, Pattern(58, 4));
}
