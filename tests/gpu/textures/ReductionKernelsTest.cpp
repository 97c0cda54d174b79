#include "gpu/textures/ReductionKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes with no pattern, and the 0 and 255 ends.
std::vector<uint8_t> KernelNoise(size_t Bytes, uint32_t Seed) {
  std::vector<uint8_t> V(Bytes);
  uint32_t H = Seed * 2654435761u + 1;
  for (size_t I = 0; I < Bytes; ++I) {
    H ^= H << 13;
    H ^= H >> 17;
    H ^= H << 5;
    V[I] = I % 23 == 5 ? 255 : I % 29 == 7 ? 0 : uint8_t(H >> 11);
  }
  return V;
}

// Exactly Bytes bytes of their own on the heap, so that the sanitizer sees
// a pass read or write one byte outside.
struct TExactBlock {
  explicit TExactBlock(const std::vector<uint8_t>& Bytes)
      : Data(new uint8_t[Bytes.size() + (Bytes.empty() ? 1 : 0)]), Size(Bytes.size()) {
    if (Size) std::memcpy(Data, Bytes.data(), Size);
  }
  explicit TExactBlock(size_t Bytes) : TExactBlock(std::vector<uint8_t>(Bytes, 0xA5)) {}
  ~TExactBlock() { delete[] Data; }
  TExactBlock(const TExactBlock&) = delete;
  TExactBlock& operator=(const TExactBlock&) = delete;
  std::vector<uint8_t> Bytes() const { return {Data, Data + Size}; }
  uint8_t* Data;
  size_t Size;
};

class ReductionKernelPaths : public testing::TestWithParam<TReductionPath> {
protected:
  void SetUp() override {
    if (!ReductionPathRuns(GetParam())) GTEST_SKIP() << "this processor does not run the path";
    K = &ReductionKernels(GetParam());
  }
  const TReductionKernels* K = nullptr;
};

// Lengths cover no step, one step and the bytes left after runs of 16 and
// 32; every byte out is the rounded mean or mix, and nothing is written
// past the end.
TEST_P(ReductionKernelPaths, RowsAreMeanedAndMixedByteByByte) {
  for (size_t Bytes : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 100u, 5760u}) {
    const auto A = KernelNoise(Bytes, 1), B = KernelNoise(Bytes, 2);
    TExactBlock D(Bytes);
    K->MeanRows(A.data(), B.data(), D.Data, Bytes);
    auto Got = D.Bytes();
    for (size_t I = 0; I < Bytes; ++I)
      ASSERT_EQ(Got[I], (A[I] + B[I] + 1) / 2) << Bytes << " bytes, byte " << I;
    for (uint32_t W : {1u, 77u, 128u, 200u, 255u}) {
      K->MixRows(A.data(), B.data(), W, D.Data, Bytes);
      Got = D.Bytes();
      for (size_t I = 0; I < Bytes; ++I)
        ASSERT_EQ(Got[I], (A[I] * (256 - W) + B[I] * W + 128) >> 8) << Bytes << " bytes, weight " << W << ", " << I;
    }
  }
}

// Every pair of bytes under every weight, 0 and 256 included, gives the
// mix's definition exactly.
TEST_P(ReductionKernelPaths, EveryBytePairMixesExactlyUnderEveryWeight) {
  std::vector<uint8_t> A(65536), B(65536), D(65536);
  for (size_t I = 0; I < A.size(); ++I) {
    A[I] = uint8_t(I >> 8);
    B[I] = uint8_t(I);
  }
  for (uint32_t W = 0; W <= 256; ++W) {
    K->MixRows(A.data(), B.data(), W, D.data(), D.size());
    for (size_t I = 0; I < D.size(); ++I)
      if (D[I] != uint8_t((A[I] * (256 - W) + B[I] * W + 128) >> 8))
        FAIL() << "weight " << W << ": " << int(A[I]) << " and " << int(B[I]) << " gave " << int(D[I]);
  }
}

// Pairs of 3- and 4-byte pixels halved into 4-byte pixels, and 3-byte
// pixels widened, read from blocks that end at the last pixel read.
TEST_P(ReductionKernelPaths, PixelsAreHalvedAndWidenedWithinTheirRow) {
  for (int32_t Count : {1, 3, 4, 5, 7, 8, 9, 10, 11, 16, 17, 19, 33, 960}) {
    for (int32_t PS : {3, 4}) {
      const auto S = KernelNoise(size_t(2 * Count * PS), uint32_t(Count * PS));
      TExactBlock In(S), Out(4 * size_t(Count));
      K->HalvePixels(In.Data, PS, Out.Data, Count);
      const auto Got = Out.Bytes();
      for (int32_t I = 0; I < Count; ++I)
        for (int32_t C = 0; C < 4; ++C) {
          const int32_t Want = C < PS ? (S[size_t(2 * I * PS + C)] + S[size_t((2 * I + 1) * PS + C)] + 1) / 2 : 0;
          ASSERT_EQ(Got[size_t(4 * I + C)], Want) << PS << "-byte pixels, " << Count << ": " << I << "." << C;
        }
    }
    const auto S = KernelNoise(size_t(3 * Count), uint32_t(Count));
    TExactBlock In(S), Out(4 * size_t(Count));
    K->WidenPixels(In.Data, Out.Data, Count);
    const auto Got = Out.Bytes();
    for (int32_t I = 0; I < Count; ++I)
      for (int32_t C = 0; C < 4; ++C)
        ASSERT_EQ(Got[size_t(4 * I + C)], C < 3 ? S[size_t(3 * I + C)] : 0) << Count << ": " << I << "." << C;
  }
}

// Output pixels between the pixel at their tap and the next, with the
// weights' ends (0: the first alone, 256: the second alone) and the alpha
// ORed in; taps may repeat and skip, and the last one may be the pixel
// before the row's end.
TEST_P(ReductionKernelPaths, ColumnsAreMixedFromNeighbouringPixels) {
  for (int32_t W : {1, 3, 4, 5, 8, 9, 15, 16, 17, 800}) {
    const int32_t Pixels = W + W / 2 + 2;
    const auto S = KernelNoise(4 * size_t(Pixels), uint32_t(W));
    std::vector<int32_t> Taps(static_cast<size_t>(W));
    std::vector<uint16_t> Weights(4 * size_t(W));
    for (int32_t X = 0; X < W; ++X) {
      Taps[size_t(X)] = X == W - 1 ? Pixels - 2 : X * 3 / 2;
      const uint16_t Weight = X % 5 == 0 ? 0 : X % 7 == 0 ? 256 : uint16_t((X * 53) % 256);
      for (int32_t L = 0; L < 4; ++L) Weights[4 * size_t(X) + size_t(L)] = Weight;
    }
    for (uint32_t Alpha : {0u, 0xFF000000u}) {
      TExactBlock In(S), Out(4 * size_t(W));
      K->MixColumns(In.Data, Taps.data(), Weights.data(), Alpha, Out.Data, W);
      const auto Got = Out.Bytes();
      for (int32_t X = 0; X < W; ++X)
        for (int32_t C = 0; C < 4; ++C) {
          const size_t At = 4 * size_t(Taps[size_t(X)]) + size_t(C);
          const uint32_t WB = Weights[4 * size_t(X)];
          const uint32_t Mixed = (S[At] * (256 - WB) + S[At + 4] * WB + 128) >> 8;
          ASSERT_EQ(Got[size_t(4 * X + C)], C == 3 && Alpha ? 255u : Mixed) << W << " pixels: " << X << "." << C;
        }
    }
  }
}

// One alpha byte short of 255 is found wherever it lies in a row of any
// length (the runs of 16 and 32 pixels and those left over), and colour
// bytes of 0 do not count.
TEST_P(ReductionKernelPaths, OnePixelShortOfOpaqueIsFoundAnywhere) {
  for (int32_t Count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100}) {
    std::vector<uint8_t> Row(4 * size_t(Count), 0);
    for (int32_t I = 0; I < Count; ++I) Row[4 * size_t(I) + 3] = 255;
    TExactBlock Opaque(Row);
    EXPECT_TRUE(K->AlphasFull(Opaque.Data, Count)) << Count;
    for (int32_t I = 0; I < Count; ++I) {
      Row[4 * size_t(I) + 3] = 254;
      TExactBlock Short(Row);
      ASSERT_FALSE(K->AlphasFull(Short.Data, Count)) << Count << ": " << I;
      Row[4 * size_t(I) + 3] = 255;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ReductionKernelPaths,
                         testing::Values(TReductionPath::Plain, TReductionPath::SSE2, TReductionPath::AVX2),
                         [](const testing::TestParamInfo<TReductionPath>& I) {
                           switch (I.param) {
                             case TReductionPath::Plain:
                               return std::string("Plain");
                             case TReductionPath::SSE2:
                               return std::string("SSE2");
                             case TReductionPath::AVX2:
                               return std::string("AVX2");
                           }
                           return std::string("Other");
                         });

// The widest path that runs is taken, and a path that does not run cannot
// be chosen.
TEST(ReductionPathChoice, TheWidestRunningPathIsTaken) {
  const TReductionPath Was = CurrentReductionPath();
  EXPECT_TRUE(ReductionPathRuns(TReductionPath::Plain));
  EXPECT_TRUE(ReductionPathRuns(Was));
  for (TReductionPath P : {TReductionPath::SSE2, TReductionPath::AVX2})
    if (ReductionPathRuns(P)) {
      EXPECT_GE(uint8_t(Was), uint8_t(P));
    }
  EXPECT_TRUE(ChooseReductionPath(TReductionPath::Plain));
  EXPECT_EQ(CurrentReductionPath(), TReductionPath::Plain);
  if (!ReductionPathRuns(TReductionPath::AVX2)) {
    EXPECT_FALSE(ChooseReductionPath(TReductionPath::AVX2));
    EXPECT_EQ(CurrentReductionPath(), TReductionPath::Plain);
  }
  EXPECT_TRUE(ChooseReductionPath(Was));
}

}  // namespace
