#include "base/Random.h"

#include <gtest/gtest.h>

TEST(ProcessRandom, LinearCongruentialSequence) {
  Randomize32(0);
  const uint32_t Want[] = {0x3C6EF35Fu, 0x47502932u, 0xD1CCF6E9u, 0xAAF95334u, 0x6252E503u,
                           0x9F2EC686u};
  for (uint32_t W : Want) EXPECT_EQ(Random32(), W);
}

TEST(ProcessRandom, FloatTakesLow23Bits) {
  // Seed 12345: the draws and the low 23 bits of each.
  Randomize32(12345);
  const int32_t Mantissas[] = {3742788, 3963603, 803350, 594557};
  for (int32_t M : Mantissas) EXPECT_EQ(RandomFloat(), float(M) / 8388608.0f);

  // All-ones mantissa is the largest value and stays below 1; zero gives 0.
  Randomize32(uint32_t((0x007FFFFFu - 1013904223u) * 0xFEE058C5u));  // inverse step
  float F = RandomFloat();
  EXPECT_LT(F, 1.0f);
  EXPECT_EQ(F, 1.0f - 1.0f / 8388608.0f);
}

TEST(LinearCongruentialRandom, SameSequenceAndDecimalState) {
  auto G = MakeRef<TLinearCongruentialRandom>();
  G->SetSeed(0);
  EXPECT_EQ(G->Random32(), 0x3C6EF35Fu);
  EXPECT_EQ(G->GetStateStr(), u"1013904223");
  EXPECT_EQ(G->Random(0), 0);
  EXPECT_EQ(G->Random(-3), 0);
  EXPECT_EQ(G->Random(1000), int32_t(0x47502932u % 1000));

  G->SetStateStr(u"4294967295");
  EXPECT_EQ(G->Random32(), uint32_t(0xFFFFFFFFu * 1664525u + 1013904223u));
}

TEST(HashRandom, SequenceAndStateText) {
  auto G = MakeRef<THashRandom>();
  EXPECT_EQ(G->GetStateStr(), u"");
  G->SetSeed(1);
  EXPECT_EQ(G->GetStateStr(), u"01");
  const uint32_t Want[] = {0xF673775Eu, 0x5FEE33D1u, 0xA7C9BA93u, 0x58BF6089u};
  EXPECT_EQ(G->Random32(), Want[0]);
  EXPECT_EQ(G->GetStateStr(), u"0100000001");
  for (int I = 1; I < 4; ++I) EXPECT_EQ(G->Random32(), Want[I]);

  // A restored state repeats the sequence from there; lower-case digits read too.
  G->SetStateStr(u"efbeadde0001");
  EXPECT_EQ(G->GetStateStr(), u"EFBEADDE0001");
  const uint32_t After[] = {0xDBE8DF7Du, 0xB44798D7u, 0x1F2F2750u};
  for (uint32_t W : After) EXPECT_EQ(G->Random32(), W);

  // A missing low digit counts as 0: "1" is the byte 10 hex.
  G->SetStateStr(u"1");
  EXPECT_EQ(G->GetStateStr(), u"10");
}

TEST(HashRandom, FloatAndRangeDeriveFromRandom32) {
  auto A = MakeRef<THashRandom>();
  A->SetSeed(1);
  float F = A->RandomFloat();
  EXPECT_EQ(F, float(0xF673775Eu & 0x7FFFFF) / 8388608.0f);
  EXPECT_EQ(A->Random(7), int32_t(0x5FEE33D1u % 7));
}

namespace {
class THalfRandom : public TRandomGenerator {
public:
  float Value = 0.5f;
  float RandomFloat() override { return Value; }
  void SetSeed(uint32_t) override {}
  TByteString GetState() override { return {}; }
  void SetState(const TByteString&) override {}
};
}  // namespace

TEST(RandomGenerator, BaseRandom32ScalesTheFloat) {
  auto G = MakeRef<THalfRandom>();
  EXPECT_EQ(G->Random32(), 0x80000000u);
  EXPECT_EQ(G->Random(3), int32_t(0x80000000u % 3));

  // Halves of 2^-32 fall exactly between two whole numbers: ties go to even.
  const struct {
    float Value;
    uint32_t Expected;
  } Ties[] = {{0x1p-33f, 0}, {0x3p-33f, 2}, {0x5p-33f, 2}, {0x7p-33f, 4}, {0x1p-34f, 0}, {0x3p-34f, 1}};
  for (const auto& T : Ties) {
    G->Value = T.Value;
    EXPECT_EQ(G->Random32(), T.Expected) << T.Value;
  }
}

TEST(RandomGenerator, FactoryAndRandomize) {
  TRef<TRandomGenerator> Plain = TRef<TRandomGenerator>::Adopt(AllocRandomGenerator(false));
  ASSERT_TRUE(dynamic_cast<THashRandom*>(Plain.Get()));
  EXPECT_EQ(Plain->GetStateStr(), u"");

  TRef<TRandomGenerator> Seeded = TRef<TRandomGenerator>::Adopt(AllocRandomGenerator(true));
  String State = Seeded->GetStateStr();
  EXPECT_LE(State.size(), 8u);  // a seed, counter still 0
  uint32_t First = Seeded->Random32();
  Plain->SetStateStr(State);
  EXPECT_EQ(Plain->Random32(), First);
}
