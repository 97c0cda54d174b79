#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "base/PackedInt.h"

namespace {

std::vector<uint8_t> Packed64(bool Signed, int64_t V) {
  uint8_t Buf[10];
  int32_t Pos = 0;
  const bool Ok = Signed ? WritePackInt64(Buf, Pos, 10, V) : WritePackUInt64(Buf, Pos, 10, uint64_t(V));
  EXPECT_TRUE(Ok);
  return std::vector<uint8_t>(Buf, Buf + Pos);
}

}  // namespace

TEST(PackedInt, EncodingsOfKnownValues) {
  struct Case {
    bool Signed;
    int64_t Value;
    std::vector<uint8_t> Bytes;
  };
  const Case Cases[] = {
      {false, 0, {0x00}},
      {false, 1, {0x01}},
      {false, 127, {0x7F}},
      {false, 128, {0x80, 0x01}},
      {false, 300, {0xAC, 0x02}},
      {true, -1, {0x01}},
      {true, 1, {0x02}},
      {true, INT64_MAX, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {false, INT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    const std::vector<uint8_t> Got = Packed64(C.Signed, C.Value);
    EXPECT_EQ(Got, C.Bytes);
    int32_t Pos = 0;
    if (C.Signed) {
      int64_t Back = 0;
      ASSERT_TRUE(ReadPackInt64(Got.data(), Pos, int32_t(Got.size()), Back));
      EXPECT_EQ(Back, C.Value);
    } else {
      uint64_t Back = 0;
      ASSERT_TRUE(ReadPackUInt64(Got.data(), Pos, int32_t(Got.size()), Back));
      EXPECT_EQ(Back, uint64_t(C.Value));
    }
    EXPECT_EQ(Pos, int32_t(Got.size()));
  }
}

TEST(PackedInt, Int32ZigZagAndLimits) {
  uint8_t Buf[5];
  int32_t Pos = 0;
  ASSERT_TRUE(WritePackInt32(Buf, Pos, 5, INT32_MIN));
  EXPECT_EQ(Pos, 5);  // ZigZag 0xFFFFFFFF
  EXPECT_EQ(std::vector<uint8_t>(Buf, Buf + 5), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  int32_t Back = 0;
  Pos = 0;
  ASSERT_TRUE(ReadPackInt32(Buf, Pos, 5, Back));
  EXPECT_EQ(Back, INT32_MIN);

  // No room: nothing moves.
  Pos = 1;
  EXPECT_FALSE(WritePackUInt32(Buf, Pos, 3, 300000));
  EXPECT_EQ(Pos, 1);
}

TEST(PackedInt, ReadingFailsWithoutAFinalByte) {
  const uint8_t Six[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
  int32_t Pos = 0;
  uint32_t U = 0;
  EXPECT_FALSE(ReadPackUInt32(Six, Pos, 6, U));  // a sixth byte would be needed
  int32_t I = 0;
  EXPECT_FALSE(ReadPackInt32(Six, Pos, 6, I));
  EXPECT_EQ(Pos, 0);
  uint64_t V = 0;
  ASSERT_TRUE(ReadPackUInt64(Six, Pos, 6, V));
  EXPECT_EQ(V, uint64_t(1) << 35);

  const uint8_t Cut[] = {0x80, 0x80};
  Pos = 0;
  EXPECT_FALSE(ReadPackUInt64(Cut, Pos, 2, V));
  EXPECT_EQ(Pos, 0);

  std::vector<uint8_t> Eleven(10, 0x80);
  Eleven.push_back(0x01);
  EXPECT_FALSE(ReadPackUInt64(Eleven.data(), Pos, 11, V));
}
