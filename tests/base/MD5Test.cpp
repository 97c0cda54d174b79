#include "base/MD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Hex(const TMD5Hash& H) {
  static const char D[] = "0123456789abcdef";
  std::string R;
  for (uint8_t B : H) R += {D[B >> 4], D[B & 15]};
  return R;
}

TByteArray MD5Bytes(const std::string& S) { return TByteArray(S.begin(), S.end()); }

}  // namespace

TEST(MD5, ReferenceVectors) {
  const struct {
    const char* Text;
    const char* Digest;
  } Cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto C : Cases) {
    TByteArray B = MD5Bytes(C.Text);
    EXPECT_EQ(Hex(MD5HashBytes(B, 0, int32_t(B.size()))), C.Digest) << C.Text;
  }
}

TEST(MD5, PieceWiseFeedingAtEveryBoundary) {
  // Lengths around the 56- and 64-byte padding limits, fed in uneven pieces.
  std::string All;
  for (int I = 0; I < 200; ++I) All += char('A' + I % 26);
  for (size_t Len : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
    TByteArray B = MD5Bytes(All.substr(0, Len));
    TMD5Hash Whole = MD5HashBytes(B, 0, int32_t(Len));
    for (size_t Piece : {1u, 7u, 63u, 64u}) {
      TMD5Context Ctx;
      MD5Init(Ctx);
      for (size_t P = 0; P < Len; P += Piece) MD5Add(Ctx, B, int32_t(P), int32_t(Piece));
      EXPECT_EQ(MD5Finish(Ctx), Whole) << Len << "/" << Piece;
    }
  }
  // The million 'a' vector crosses the 32-bit length low word into real use.
  TMD5Context Ctx;
  MD5Init(Ctx);
  std::string Block(1000, 'a');
  for (int I = 0; I < 1000; ++I) MD5Add(Ctx, Block.data(), Block.size());
  EXPECT_EQ(Hex(MD5Finish(Ctx)), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, RangeIsClippedAndContextZeroedAfterFinish) {
  TByteArray B = MD5Bytes("xxabcxx");
  EXPECT_EQ(Hex(MD5HashBytes(B, 2, 3)), "900150983cd24fb0d6963f7d28e17f72");
  TByteArray Abc = MD5Bytes("abc");
  EXPECT_EQ(MD5HashBytes(Abc, -5, 100), MD5HashBytes(Abc, 0, 3));
  EXPECT_EQ(MD5HashBytes(Abc, 3, 10), MD5HashBytes(Abc, 0, 0));

  TMD5Context Ctx;
  MD5Init(Ctx);
  MD5Add(Ctx, Abc, 0, 3);
  MD5Finish(Ctx);
  TMD5Context Zero;
  std::memset(&Zero, 0, sizeof(Zero));
  EXPECT_EQ(std::memcmp(&Ctx, &Zero, sizeof(Ctx)), 0);
}
