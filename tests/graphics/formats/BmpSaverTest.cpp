// The BMP writer: byte layout, refusals, and files ImageMagick reads back.
#include "graphics/formats/BmpSaver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/core/SysBitmap.h"
#include "graphics/formats/BmpLoader.h"
#include "ImageTestTools.h"
#include "TempFolder.h"

namespace {

// Copies four bytes in host order, so P needs no alignment. The checks below match the
// little-endian BMP fields on a little-endian host.
uint32_t U32(const uint8_t* P) {
  uint32_t V;
  std::memcpy(&V, P, 4);
  return V;
}

TEST(BmpWriter, ThreeByTwoLayout) {
  auto* B = new TDirectBitmap(3, 2, PF_BGR8);
  B->Row24(0)[0] = {1, 2, 3};
  B->Row24(1)[2] = {4, 5, 6};
  auto* S = new TMemoryStream();
  ASSERT_TRUE(WriteBmpToStream(B, S));
  // Each row holds 3 * 3 = 9 pixel bytes and is padded to 12, the next multiple of four. Headers
  // and rows make 54 + 2 * 12 = 78.
  ASSERT_EQ(S->GetSize(), 78);
  const uint8_t* M = S->GetMemory();
  EXPECT_EQ(M[0], 'B');
  EXPECT_EQ(U32(M + 2), 78u);
  EXPECT_EQ(U32(M + 6), 0u);
  EXPECT_EQ(U32(M + 10), 54u);
  EXPECT_EQ(U32(M + 14), 40u);
  // A positive height marks a bottom-up picture, which is why row 1 comes first in the pixel data.
  EXPECT_EQ(int32_t(U32(M + 22)), 2);
  EXPECT_EQ(U32(M + 30), 0u);
  EXPECT_EQ(U32(M + 34), 24u);
  for (int I = 38; I < 54; ++I) EXPECT_EQ(M[I], 0) << I;
  // Bottom row first: picture row 1, then row 0; each padded by 3 zero bytes.
  EXPECT_EQ(std::vector<uint8_t>(M + 54, M + 66), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(M + 66, M + 78), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  TRefObject::Free(S);
  TRefObject::Free(B);
}

TEST(BmpWriter, RefusesOtherBitCounts) {
  auto* S = new TMemoryStream();
  auto* G = new TDirectBitmap(2, 2, PF_GRAY8);
  EXPECT_FALSE(WriteBmpToStream(G, S));
  EXPECT_FALSE(WriteBmpToStream(nullptr, S));
  EXPECT_FALSE(WriteBmpToStream(G, nullptr));
  // The three refused calls share this stream, so a size of zero shows that none of them left part
  // of a header behind.
  EXPECT_EQ(S->GetSize(), 0);
  TRefObject::Free(G);
  TRefObject::Free(S);
}

TEST(BmpWriter, KeepsAlphaAndSixtyFourBitPixels) {
  for (TPixelFormat* PF : {PF_BGRA8, PF_BGRA16, PF_BMP565}) {
    TSysBitmap* B = AllocSysBitmap(5, 3, PF);  // a row-table bitmap (DIB or wrapper)
    // The widest row is 5 * 8 = 40 bytes and each row starts 40 higher, so the values run from 1
    // to 120 without a repeat. A swapped row or shifted byte cannot go unnoticed.
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < 5 * PF->BytesPerPixel; ++X) B->Pixels8(Y)[X] = uint8_t(X + 40 * Y + 1);
    auto* S = new TMemoryStream();
    ASSERT_TRUE(WriteBmpToStream(B, S));
    EXPECT_EQ(S->GetMemory()[28], PF->BitsPerPixel);
    S->SetPosition(0);
    TDirectBitmap* R = LoadBitmap(S, false);
    ASSERT_NE(R, nullptr);
    // 64-bit pixels go through linear light and back: the high byte of each
    // 16-bit sample survives within one step.
    for (int32_t Y = 0; Y < 3; ++Y)
      if (PF == PF_BGRA16) {
        for (int32_t K = 1; K < 5 * 8; K += 2) EXPECT_NEAR(R->Row(Y)[K], B->Pixels8(Y)[K], 1) << Y << " " << K;
      } else {
        // Compares pixel bytes only, since row padding is never filled here: a 565 row has 10
        // pixel bytes but takes 12 in the file.
        EXPECT_EQ(std::memcmp(R->Row(Y), B->Pixels8(Y), size_t(5 * PF->BytesPerPixel)), 0) << PF->BitsPerPixel;
      }
    TRefObject::Free(R);
    TRefObject::Free(S);
    TRefObject::Free(B);
  }
}

TEST(BmpWriter, ImageMagickReadsWhatWeWrite) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Ref = T.SysPath() + "/ref.bmp";
  WritePam(Src, 17, 11, false);
  // ImageMagick makes the reference from the same source, so the loader supplies B and the files
  // written from it can be compared with the source itself.
  ASSERT_TRUE(RunShell("convert '" + Src + "' -alpha off -type TrueColor BMP3:'" + Ref + "'"));
  TMemoryStream* In = StreamOf(ReadAll(Ref));
  TDirectBitmap* B = LoadBitmap(In, true);
  ASSERT_NE(B, nullptr);
  for (TPixelFormat* PF : {PF_BGR8, PF_BGRA8}) {
    TRef<TBitmap> C = TRef<TBitmap>::Adopt(ConvertBitmap(B, PF, TDirectBitmap::Class()));
    const String Ours = T / u"ours.bmp";
    ASSERT_TRUE(WriteBmpToFile(C.Get(), Ours));
    // With the AE metric, compare counts differing pixels and exits with zero when there are none.
    EXPECT_TRUE(RunShell("compare -metric AE '" + T.SysPath() + "/ours.bmp' '" + Src + "' null:"))
        << PF->BitsPerPixel;
  }
  EXPECT_FALSE(WriteBmpToFile(B, T / u"missing-folder/x.bmp"));
  TRefObject::Free(B);
  TRefObject::Free(In);
}

TEST(BmpWriter, RowHelperAndPixelWriters) {
  auto* S = new TMemoryStream();
  auto* H = new TBitmapSaveHelper();
  H->Open(S, {3, 2}, 24, true);
  EXPECT_EQ(H->RowSize, 12);
  const TFColor Row[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  H->WriteFColors(Row);
  // One byte stands for a whole row: it counts in RowsWritten and is filled up to RowSize, which
  // gives the 24 pixel bytes checked below.
  H->WriteBytes(std::vector<uint8_t>{9});
  EXPECT_EQ(H->RowsWritten, 2);
  EXPECT_EQ(H->Close(), S);
  EXPECT_EQ(S->GetSize(), 54 + 24);
  EXPECT_EQ(U32(S->GetMemory() + 2), 78u);
  EXPECT_EQ(S->GetMemory()[54 + 8], 9);
  EXPECT_EQ(S->GetMemory()[66], 9);
  TRefObject::Free(H);
  S->Clear();
  // Starts at pixel 1 and writes two: 6 bytes, padded to 8. The three 32-bit pixels that follow
  // take 12 and need no padding, hence 20.
  WritePixels24(Row, 1, 2, S, true);
  EXPECT_EQ(S->GetSize(), 8);
  WritePixels32(std::vector<TFColorA>(3), 0, 3, S, true);
  EXPECT_EQ(S->GetSize(), 20);
  TRefObject::Free(S);
}

TEST(TiffRLE, LiteralAndRepeatRecords) {
  struct {
    std::vector<uint8_t> In, Want;
  } Table[] = {
      {{7, 7, 7, 7, 1, 2}, {129, 7, 1, 1, 2}},
      {{1, 2, 3, 4, 5}, {4, 1, 2, 3, 4, 5}},
      {{}, {}},
      {{5, 5}, {1, 5, 5}},
  };
  // A literal record starts with its length minus one, a repeat record with its length plus 125.
  // Four 7s give 4 + 125 = 129, while two 5s are too short for a repeat and stay literal.
  for (auto& E : Table) {
    std::vector<uint8_t> Out(E.In.size() * 2 + 4);
    const int32_t N = EncodeTiffRLE(E.In, 0, int32_t(E.In.size()), Out, 0);
    Out.resize(size_t(N));
    EXPECT_EQ(Out, E.Want);
  }
  std::vector<uint8_t> Many(200, 3), Out(16);
  // The longest repeat is 130, coded 255, so 200 bytes split into 130 and 70 (70 + 125 = 195). The
  // result counts the bytes written and leaves out the start index 2.
  const int32_t N = EncodeTiffRLE(Many, 0, 200, Out, 2);
  EXPECT_EQ(N, 4);
  EXPECT_EQ(std::vector<uint8_t>(Out.begin() + 2, Out.begin() + 6), (std::vector<uint8_t>{255, 3, 195, 3}));
}

}  // namespace
