// DIB layout, pixels, whole-DIB operations, its reader and writer, the
// bitmap view and the allocation link.
#include "graphics/images/FastDIB.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "files/Log.h"
#include "files/MemoryStream.h"
#include "graphics/core/PixelFormat.h"

namespace {

TRef<TFastDIB> NewDIB(int32_t W, int32_t H, int32_t Bits) {
  auto D = MakeRef<TFastDIB>();
  D->SetSize(W, H, Bits);
  return D;
}

TEST(FastDIB, RowLayoutByBitCount) {
  struct {
    int32_t W, H, Bits, Stride, Padding;
  } Table[] = {{3, 2, 24, 12, 3}, {3, 2, 1, 4, 3}, {5, 1, 4, 4, 1}, {7, 1, 8, 8, 1},
               {3, 1, 16, 8, 2},  {5, 3, 32, 20, 0}, {33, 1, 1, 8, 3}};
  for (auto& E : Table) {
    auto D = NewDIB(E.W, E.H, E.Bits);
    EXPECT_EQ(D->RowStride, E.Stride) << E.W << "x" << E.Bits;
    EXPECT_EQ(D->RowPadding, E.Padding) << E.W << "x" << E.Bits;
    EXPECT_EQ(int32_t(D->Info.bmiHeader.biSizeImage), E.Stride * E.H);
    EXPECT_EQ(D->Row(E.H - 1), D->PixelData + (E.H - 1) * E.Stride);
  }
}

TEST(FastDIB, BitFieldsAndRelayout) {
  auto D = NewDIB(10, 10, 16);
  EXPECT_EQ(D->Info.bmiHeader.biCompression, 0u);
  EXPECT_EQ(D->RedBits, 5);
  EXPECT_EQ(D->Info.Masks[0], 0x7C00u);
  EXPECT_EQ(D->Info.Masks[1], 0x03E0u);
  EXPECT_EQ(D->Info.Masks[2], 0x001Fu);
  D->SetSizeEx(10, 10, 16, 5, 6, 5);
  EXPECT_EQ(D->Info.bmiHeader.biCompression, 3u);
  EXPECT_EQ(D->Info.Masks[0], 0xF800u);
  EXPECT_EQ(D->Info.Masks[1], 0x07E0u);
  EXPECT_EQ(D->GreenShift, 5);
  EXPECT_EQ(D->RedShift, 11);
  D->SetPixel(3, 4, {255, 255, 255});
  EXPECT_EQ(D->GetPixel(3, 4), (TFColor{255, 255, 255}));
  // The same layout again keeps memory and content.
  uint8_t* Mem = D->PixelData;
  D->SetSizeEx(10, 10, 16, 5, 6, 5);
  EXPECT_EQ(D->PixelData, Mem);
  EXPECT_EQ(D->GetPixel(3, 4), (TFColor{255, 255, 255}));
}

TEST(FastDIB, ColourHelpers) {
  EXPECT_EQ(Scale8(31, 5), 255u);
  EXPECT_EQ(Scale8(1, 2), 85u);
  EXPECT_EQ(Scale8(2, 1), 255u);
  EXPECT_EQ(Scale8(5, 3), 0xB6u);
  EXPECT_EQ(ColorToInt({1, 2, 3}), 0x010203u);
  EXPECT_EQ(IntToColor(0x010203u), (TFColor{1, 2, 3}));
  EXPECT_EQ(ColorToIntA({1, 2, 3, 4}), 0x01020304u);
  EXPECT_EQ(IntToColorA(0x04010203u), (TFColorA{1, 2, 3, 4}));
  TFColorTable T{};
  T[3] = {10, 10, 10, 0};
  T[7] = {12, 10, 8, 0};
  for (int I : {0, 1, 2, 4, 5, 6}) T[I] = {200, 200, 200, 0};
  EXPECT_EQ(ClosestColor(T, 7, {11, 10, 9}), 3);
  TFColorTable Far{};
  for (auto& E : Far) E = {255, 255, 255, 0};
  EXPECT_EQ(ClosestColor(Far, 255, {0, 0, 0}), 0);
}

TEST(FastDIB, PalettePixels) {
  auto D = NewDIB(9, 2, 4);
  D->SetPixelB(0, 0, 0xA);
  D->SetPixelB(1, 0, 0x5);
  EXPECT_EQ(D->Row(0)[0], 0xA5);
  auto M = NewDIB(9, 1, 1);
  M->SetPixelB(8, 0, 1);
  EXPECT_EQ(M->Row(0)[1], 0x80);
  EXPECT_EQ(M->GetPixelB(8, 0), 1);
  (*M->ColorTable)[1] = {50, 60, 70, 0};
  EXPECT_EQ(M->GetPixel(8, 0), (TFColor{50, 60, 70}));
}

TEST(FastDIB, WholeDIBOperations) {
  auto D = NewDIB(3, 2, 32);
  ClearB(D.Get(), 0x00102030);
  CorrectDIB32Alpha(D.Get());
  EXPECT_EQ(D->Row(1)[7], 255);  // all alpha 0: made opaque
  D->Row(0)[3] = 1;
  D->Row(1)[3] = 0;
  CorrectDIB32Alpha(D.Get());
  EXPECT_EQ(D->Row(1)[3], 0);  // one non-zero alpha: left alone
  D->Row(0)[0] = 200, D->Row(0)[3] = 128;
  MultiplyAlpha(D.Get());
  EXPECT_EQ(D->Row(0)[0], 100);
  SwapChannels(D.Get());
  EXPECT_EQ(D->Row(0)[2], 100);
  EXPECT_EQ(CountColors(D.Get()), 3u);
  auto E = NewDIB(5, 4, 24);
  Clear(E.Get(), {1, 2, 3});
  EXPECT_EQ(E->GetPixel(4, 3), (TFColor{1, 2, 3}));
  EXPECT_EQ(CountColors(E.Get()), 1u);
  auto P = NewDIB(4, 4, 8);
  P->FillColors(0, 255, std::vector<TFColor>{{0, 0, 0}, {255, 255, 255}});
  EXPECT_EQ((*P->ColorTable)[0].B, 0);
  EXPECT_EQ((*P->ColorTable)[255].B, 255);
  EXPECT_NEAR((*P->ColorTable)[128].G, 128, 1);
  const TFColorA E3 = (*P->ColorTable)[3], E0 = (*P->ColorTable)[0];
  P->ShiftColors(0, 4, 1);
  EXPECT_EQ((*P->ColorTable)[0], E3);  // the last entry moved to the front
  EXPECT_EQ((*P->ColorTable)[1], E0);
}

TEST(FastDIB, CopyRectClipsAndConverts) {
  auto Src = NewDIB(4, 4, 24);
  Clear(Src.Get(), {9, 9, 9});
  auto Dst = NewDIB(3, 3, 24);
  Clear(Dst.Get(), {0, 0, 0});
  Dst->CopyRect(Src.Get(), -1, 1, 10, 10, 0, 0);
  // Picture coordinates: the bottom two picture rows are memory rows 0 and 1.
  EXPECT_EQ(Dst->GetPixel(0, 0), (TFColor{9, 9, 9}));
  EXPECT_EQ(Dst->GetPixel(2, 1), (TFColor{9, 9, 9}));
  EXPECT_EQ(Dst->GetPixel(0, 2), (TFColor{0, 0, 0}));
}

TEST(FastDIB, SaveWritesTheColourTableAndReadsBack) {
  auto D = NewDIB(2, 2, 8);
  (*D->ColorTable)[5] = {1, 2, 3, 0};
  D->SetPixelB(1, 1, 5);
  auto* S = new TMemoryStream();
  D->SaveToStream(S);
  EXPECT_EQ(S->GetSize(), 1078 + 8);
  uint32_t Off;
  std::memcpy(&Off, S->GetMemory() + 10, 4);
  EXPECT_EQ(Off, 1078u);
  S->SetPosition(0);
  auto R = MakeRef<TFastDIB>();
  EXPECT_TRUE(R->LoadFromStream(S, false));
  EXPECT_EQ(R->GetPixel(1, 1), (TFColor{1, 2, 3}));
  TRefObject::Free(S);
}

// A BMP file head with the given header fields and no pixels.
TMemoryStream* Head(int32_t W, int32_t H, uint16_t Bits, uint32_t Compression, uint32_t OffBits, size_t Extra) {
  std::vector<uint8_t> B(54 + Extra, 0);
  B[0] = 'B', B[1] = 'M';
  const uint32_t Size = uint32_t(B.size());
  std::memcpy(&B[2], &Size, 4);
  std::memcpy(&B[10], &OffBits, 4);
  const uint32_t HS = 40;
  std::memcpy(&B[14], &HS, 4);
  std::memcpy(&B[18], &W, 4);
  std::memcpy(&B[22], &H, 4);
  B[26] = 1;
  std::memcpy(&B[28], &Bits, 2);
  std::memcpy(&B[30], &Compression, 4);
  auto* S = new TMemoryStream();
  S->WriteBuffer(B.data(), int32_t(B.size()));
  S->SetPosition(0);
  return S;
}

TEST(FastDIB, ReaderRefusesBadInputWithoutReadingPastIt) {
  struct {
    int32_t W, H;
    uint16_t Bits;
    uint32_t Comp, Off;
    size_t Extra;
    bool Ok;
  } Table[] = {
      {2, 2, 24, 0, 54, 16, true},        // complete
      {2, 2, 24, 0, 54, 8, false},        // short pixel data
      {100000, 100000, 24, 0, 54, 16, false},  // past the pixel cap
      {2, 2, 7, 0, 54, 16, false},        // no row layout
      {2, 2, 24, 9, 54, 16, false},       // unknown compression
      {2, 2, 24, 1, 54, 16, false},       // run-length of the wrong bit count
      {2, 2, 24, 0, 5000, 16, false},     // pixels past the end
      {4, 3, 8, 1, 54 + 1024, 1024 + 4, true},  // 8-bit run-length
  };
  for (auto& E : Table) {
    TMemoryStream* S = Head(E.W, E.H, E.Bits, E.Comp, E.Off, E.Extra);
    auto D = MakeRef<TFastDIB>();
    EXPECT_EQ(D->LoadFromStream(S, false), E.Ok) << E.W << " " << E.Bits << " " << E.Comp;
    TRefObject::Free(S);
  }
  // A buffer shorter than the header: LoadHeader never reads past it.
  const uint8_t Tiny[20] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0};
  TBMInfo Info;
  EXPECT_EQ(LoadHeader(std::span<const uint8_t>(Tiny, 20), Info), 54u);
  EXPECT_EQ(Info.bmiHeader.biSize, 40u);
  EXPECT_EQ(Info.bmiHeader.biHeight, 0);
}

// Sizes the stream cannot hold are refused before any pixel memory is laid
// out: plain pixels need every row in the stream, run-length data at least
// one byte per 65536 pixels.
TEST(FastDIB, ReaderRefusesDeclaredSizesTheStreamCannotHold) {
  struct {
    int32_t W, H;
    uint16_t Bits;
    uint32_t Comp;
    size_t Extra;
  } Table[] = {
      {2359423, 64, 32, 0, 34 * 1024},  // 604 MB declared by 34 KB
      {16384, 16384, 32, 0, 0},         // 1 GiB declared by a bare header
      {16384, 16384, 8, 1, 4},          // run-length data of 4 bytes for 256 MB
      {3, 1000, 24, 0, 12 * 1000 - 1},  // one byte short
  };
  for (auto& E : Table) {
    TMemoryStream* S = Head(E.W, E.H, E.Bits, E.Comp, E.Comp ? 54 + 1024 : 54, E.Extra + (E.Comp ? 1024 : 0));
    auto D = MakeRef<TFastDIB>();
    EXPECT_FALSE(D->LoadFromStream(S, false)) << E.W << " x " << E.H;
    EXPECT_EQ(D->PixelData, nullptr) << E.W << " x " << E.H;
    TRefObject::Free(S);
  }
  TMemoryStream* S = Head(3, 1000, 24, 0, 54, 12 * 1000);
  auto D = MakeRef<TFastDIB>();
  EXPECT_TRUE(D->LoadFromStream(S, false));
  TRefObject::Free(S);
}

TEST(FastDIB, RunLengthNeverWritesPastRowsOrTheLastRow) {
  auto D = NewDIB(4, 2, 8);
  ClearB(D.Get(), 0);
  // A run longer than the row, an absolute run of 3 (padded), rows past the last.
  const uint8_t Data[] = {9, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 5, 4, 4, 0, 0};
  DecodeRLE8(D.Get(), Data);
  EXPECT_EQ(std::vector<uint8_t>(D->Row(0), D->Row(0) + 4), (std::vector<uint8_t>{7, 7, 7, 7}));
  EXPECT_EQ(std::vector<uint8_t>(D->Row(1), D->Row(1) + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
  auto F = NewDIB(5, 1, 4);
  ClearB(F.Get(), 0);
  const uint8_t Four[] = {5, 0x12};
  DecodeRLE4(F.Get(), Four);
  for (int X = 0; X < 5; ++X) EXPECT_EQ(F->GetPixelB(X, 0), X % 2 ? 2 : 1);
}

TEST(DibBitmap, ViewIsTopDownWithNegativeStride) {
  TDibBitmap* V = AllocDIBBitmap(4, 3, 32);
  EXPECT_EQ(V->Stride, -16);
  EXPECT_EQ(V->Pixels8(0), V->DIB->Row(2));
  EXPECT_EQ(V->PixelFormat, PF_BGRA8);
  TRefObject::Free(V);
  auto D = NewDIB(2, 2, 16);
  TRefObject::AddRef(D.Get());
  TDibBitmap* G = GetDIBBitmap(D.Get(), true);
  EXPECT_EQ(G->PixelFormat, PF_RGB565);
  TRefObject::Free(G);
  EXPECT_EQ(D->RefCount(), 1);
}

TEST(DibBitmap, AllocationChainServesRowTableRequests) {
  InstallDibAllocLink();
  TBitmap* B = ALLOCBITMAP(3, 2, PF_BGR8, TSysBitmap::Class(), nullptr, nullptr);
  EXPECT_NE(dynamic_cast<TDibBitmap*>(B), nullptr);
  TRefObject::Free(B);
  B = ALLOCBITMAP(3, 2, PF_BGR8, TDirectBitmap::Class(), nullptr, nullptr);
  EXPECT_EQ(dynamic_cast<TDibBitmap*>(B), nullptr);
  EXPECT_NE(dynamic_cast<TDirectBitmap*>(B), nullptr);
  TRefObject::Free(B);
  B = ALLOCBITMAP(3, 2, PF_BGR8, nullptr, nullptr, nullptr);
  EXPECT_EQ(dynamic_cast<TDibBitmap*>(B), nullptr);
  TRefObject::Free(B);
  // 64-bit pixels have no DIB layout and go down the chain.
  B = ALLOCBITMAP(3, 2, PF_BGRA16, TSysBitmap::Class(), nullptr, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(dynamic_cast<TDibBitmap*>(B), nullptr);
  TRefObject::Free(B);
}

// Sizes are worked out in 64 bits and checked against the picture cap before
// anything is allocated: a size whose bytes pass 4 GiB (once truncated to
// 32 bits, its rows ran past the block) is refused with a log line and gives
// no bitmap; the largest allowed 1-bit DIB is laid out whole.
TEST(DibBitmap, SizesBeyondThePictureCapAreRefusedBeforeAllocation) {
  InstallDibAllocLink();
  static std::vector<String> Told;
  Told.clear();
  void (*Saved)(const String&) = LogOutProc;
  LogOutProc = [](const String& S) { Told.push_back(S); };
  struct {
    int32_t W, H;
    TPixelFormat* PF;
  } const Refused[] = {{1048576, 1100, PF_BGRA8}, {1100, -1048576, PF_BGRA8}, {65536, 65536, PF_BGR8},
                       {INT32_MAX, 2, PF_GRAY8},  {16385, 16384, PF_BGRA8}, {2, INT32_MIN, PF_BGRA8}};
  for (const auto& C : Refused) {
    SCOPED_TRACE(std::to_string(C.W) + " x " + std::to_string(C.H));
    EXPECT_EQ(AllocSysBitmap(C.W, C.H, C.PF), nullptr);
    EXPECT_EQ(AllocDIBBitmap(C.W, C.H, C.PF), nullptr);
    auto D = NewDIB(C.W, C.H, C.PF->BitsPerPixel);
    EXPECT_EQ(D->Width(), 0);
    EXPECT_EQ(D->RowCount, 0);
    EXPECT_EQ(D->PixelData, nullptr);
  }
  LogOutProc = Saved;
  ASSERT_EQ(Told.size(), 3 * std::size(Refused));
  EXPECT_EQ(Told[0], u"bitmap of 1048576 x 1100 pixels refused: beyond the picture limit of 268435456 pixels");
  // At the cap: 16384 x 16384 one-bit pixels, 32 MiB, every row inside.
  auto D = NewDIB(16384, -16384, 1);
  ASSERT_NE(D->PixelData, nullptr);
  EXPECT_EQ(D->RowStride, 2048);
  EXPECT_EQ(int64_t(D->Info.bmiHeader.biSizeImage), int64_t(2048) * 16384);
  EXPECT_EQ(D->Row(16383), D->PixelData + size_t(2048) * 16383);
  D->SetPixelB(16383, 16383, 1);
  EXPECT_EQ(D->GetPixelB(16383, 16383), 1);
}

}  // namespace
