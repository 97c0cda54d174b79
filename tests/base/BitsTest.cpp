#include "base/Bits.h"

#include <gtest/gtest.h>

#include <bit>

TEST(Bits, FlipBitsReversesEveryWidth) {
  EXPECT_EQ(FlipBits8(1), 128);
  EXPECT_EQ(FlipBits8(0xB4), 0x2D);
  EXPECT_EQ(FlipBits16(1), 32768);
  EXPECT_EQ(FlipBits16(0x1234), 0x2C48);
  EXPECT_EQ(FlipBits32(1), 0x80000000u);
  EXPECT_EQ(FlipBits32(0x12345678u), 0x1E6A2C48u);
  for (uint32_t X : {0u, 0xFFFFFFFFu, 0xDEADBEEFu, 0x00F0000Fu}) EXPECT_EQ(FlipBits32(FlipBits32(X)), X);
}

TEST(Bits, CountsAgreeWithStandardLibrary) {
  for (uint32_t X : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, 0x00010000u, 0xF0u, 255u}) {
    SCOPED_TRACE(X);
    EXPECT_EQ(NonZerroBitsCount(X), std::popcount(X));
    EXPECT_EQ(ZerroBitsCount(X), 32 - std::popcount(X));
    EXPECT_EQ(Parity32(X), std::popcount(X) & 1);
    EXPECT_EQ(Parity16(uint16_t(X)), std::popcount(uint16_t(X)) & 1);
    EXPECT_EQ(Parity8(uint8_t(X)), std::popcount(uint8_t(X)) & 1);
    EXPECT_EQ(LeadZerroBitsCount(X), std::countl_zero(X));
    EXPECT_EQ(FinalZerroBitsCount(X), std::countr_zero(X));
  }
  EXPECT_EQ(LeadZerroBitsCount(1), 31);
  EXPECT_EQ(FinalZerroBitsCount(0x80000000u), 31);
}

TEST(Bits, MinPowerOf2) {
  const struct {
    int32_t X, Want;
  } Cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16},
               {1 << 30, 1 << 30}, {(1 << 29) + 1, 1 << 30}, {-5, 0}, {(1 << 30) + 1, 0}};
  for (auto C : Cases) EXPECT_EQ(MinPowerOf2(C.X), C.Want) << C.X;
  EXPECT_EQ(MinPowerOf2Int64(0), 0);
  EXPECT_EQ(MinPowerOf2Int64(5), 8);
  EXPECT_EQ(MinPowerOf2Int64((int64_t(1) << 40) + 1), int64_t(1) << 41);
  EXPECT_EQ(MinPowerOf2Int64(int64_t(1) << 62), int64_t(1) << 62);
}

class BitSetTest : public ::testing::Test {
protected:
  TRef<TBitSet> Set = MakeRef<TBitSet>(1000);
  void SetUp() override {
    for (int I = 100; I <= 200; ++I) Set->SetBit(I, true);
  }
};

TEST_F(BitSetTest, FindFirstAndLast) {
  EXPECT_EQ(Set->FindFirstBit(false, 100, 1000), 201);
  EXPECT_EQ(Set->FindFirstBit(true, 0, 1000), 100);
  EXPECT_EQ(Set->FindFirstBit(true, 150, 10), 150);
  EXPECT_EQ(Set->FindFirstBit(true, 201, 5000), 1000);  // none: end of the clipped range
  EXPECT_EQ(Set->FindFirstBit(true, 0, 50), 50);
  EXPECT_EQ(Set->FindFirstBit(true, -20, 130), 100);
  EXPECT_EQ(Set->FindFirstBit(true, 500, 0), 500);  // empty range: its start
  EXPECT_EQ(Set->FindLastBit(true), 200);
  EXPECT_EQ(Set->FindLastBit(false), 999);
}

TEST_F(BitSetTest, FindFirstMatchesBitByBitScan) {
  // Every start and length across byte boundaries against a naive scan.
  for (int Start = 95; Start < 110; ++Start)
    for (int Len = 0; Len < 120; Len += 7)
      for (bool V : {false, true}) {
        int Want = Start + Len;
        for (int I = Start; I < Start + Len; ++I)
          if (Set->GetBit(I) == V) {
            Want = I;
            break;
          }
        EXPECT_EQ(Set->FindFirstBit(V, Start, Len), Want) << Start << " " << Len << " " << V;
      }
}

TEST(BitSet, OutsideAccessAndResizing) {
  auto Set = MakeRef<TBitSet>(20);
  Set->SetBit(-1, true);
  Set->SetBit(20, true);
  EXPECT_FALSE(Set->GetBit(-1));
  EXPECT_FALSE(Set->GetBit(20));
  EXPECT_EQ(Set->FindLastBit(true), 20);

  for (int I = 0; I < 20; ++I) Set->SetBit(I, true);
  Set->SetCount(10);
  EXPECT_EQ(Set->GetBits().size(), 3u);  // shrinking keeps the bytes
  Set->SetCount(20);
  for (int I = 0; I < 20; ++I) EXPECT_EQ(Set->GetBit(I), I < 10) << I;

  Set->SetCount(100);
  EXPECT_EQ(Set->GetBits().size(), 13u);
  EXPECT_EQ(Set->FindLastBit(true), 9);
  Set->SetCount(0);
  EXPECT_EQ(Set->GetCount(), 0);
  EXPECT_TRUE(Set->GetBits().empty());
  EXPECT_EQ(Set->FindLastBit(true), 0);
  EXPECT_EQ(MakeRef<TBitSet>(-3)->GetCount(), 0);
}
