#include "base/UnicodeData.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeSourceTables, HaveTheExpectedSizes) {
  EXPECT_EQ(UpperCaseInfo.size(), 170u);
  EXPECT_EQ(Mapping.size(), 1269u);
  EXPECT_EQ(TitleInfo.size(), 31u);
  EXPECT_EQ(UnpairedInfo.size(), 14u);
  EXPECT_EQ(MarkInfo.size(), 178u);
  EXPECT_EQ(CategoryLL.size(), 256u);
  EXPECT_EQ(CategoryLU.size(), 14u);
  EXPECT_EQ(CategoryM.size(), 100u);
  EXPECT_EQ(CategoryN.size(), 38u);
  EXPECT_EQ(CategoryZ.size(), 7u);
  EXPECT_EQ(CategoryC.size(), 15u);
  EXPECT_EQ(CategoryP.size(), 75u);
  EXPECT_EQ(CategoryS.size(), 126u);
  // Our member set is four smaller than the reference encoding (see the
  // generator); the expanded table is the same.
  EXPECT_EQ(UpperDeltasInfo.size(), 41u);
  EXPECT_EQ(LowerCaseInfo.size(), 86u);

  int32_t Members = 0;
  for (const TUpperRec& R : UpperCaseInfo) Members += R.Flags & 0x7F;
  int32_t Covered = 0;
  for (const TLowerRec& R : LowerCaseInfo) {
    EXPECT_GE(R.DeltaIndex, 1);
    EXPECT_LE(R.DeltaIndex, UpperDeltasInfo.size());
    Covered += R.Count;
  }
  EXPECT_EQ(Members, 914);
  EXPECT_EQ(Covered, Members);
  int32_t Marks = 0;
  for (const TMarkRec& R : MarkInfo) Marks += R.Count;
  EXPECT_EQ(Marks, 575);
}

TEST(WideCharsInfo, TotalsMatchTheCharacterDatabase) {
  int32_t Defined = 0, Decompositions = 0, Composing = 0, Marks = 0, Compositions = 0;
  for (uint32_t C = 0; C < 0x10000; ++C) {
    const TWideCharInfo& E = WideCharsInfo[C];
    Defined += E.IsDefined;
    Decompositions += E.Decomposition.size() == 2;
    EXPECT_TRUE(E.Decomposition.empty() || E.Decomposition.size() == 2) << std::hex << C;
    Composing += E.IsComposing;
    Marks += E.IsDefined && E.Category == UC_Mark;
    Compositions += int32_t(E.Compositions.size());
    EXPECT_EQ(E.IsDefined, E.Category != UC_Undefined) << std::hex << C;
    if (E.IsUpper || E.IsCasePair) {
      EXPECT_EQ(E.Category, UC_Letter) << std::hex << C;
    }
  }
  EXPECT_EQ(Defined, 10617);
  EXPECT_EQ(Decompositions, 988);
  EXPECT_EQ(Composing, 69);
  EXPECT_EQ(Marks, 575);
  EXPECT_EQ(Compositions, Decompositions);
}

TEST(WideCharsInfo, CaseForms) {
  struct {
    uint16_t C, Upper, Lower;
    bool IsUpper, IsCasePair;
  } const Cases[] = {
      {0x41, 0x41, 0x61, true, true},        {0x61, 0x41, 0x61, false, true},
      {0xDF, 0xDF, 0xDF, false, false},      {0x149, 0x149, 0x149, false, false},
      {0x130, 0x130, 0x69, true, false},     {0x131, 0x49, 0x131, false, false},
      {0xB5, 0x39C, 0xB5, false, false},     {0x2126, 0x2126, 0x3C9, true, false},
      {0x212A, 0x212A, 0x6B, true, false},   {0x212B, 0x212B, 0xE5, true, false},
      {0x1F80, 0x1F88, 0x1F80, false, true}, {0x3A3, 0x3A3, 0x3C3, true, true},
      {0x3C2, 0x3A3, 0x3C2, false, false},   {0x2160, 0x2160, 0x2170, false, false},  // a number, not a letter
      {0x0220, 0x0220, 0x0220, false, false}, {0x03F4, 0x03F4, 0x03F4, false, false},
  };
  for (const auto& T : Cases) {
    const TWideCharInfo& E = WideCharsInfo[T.C];
    EXPECT_EQ(E.UpperCase, T.Upper) << std::hex << T.C;
    EXPECT_EQ(E.LowerCase, T.Lower) << std::hex << T.C;
    EXPECT_EQ(E.IsUpper, T.IsUpper) << std::hex << T.C;
    EXPECT_EQ(E.IsCasePair, T.IsCasePair) << std::hex << T.C;
  }
  EXPECT_EQ(WideCharsInfo[0x2170].UpperCase, 0x2160);
  EXPECT_EQ(WideCharsInfo[0x2160].Category, UC_Number);
}

TEST(WideCharsInfo, TitleCaseLetters) {
  const TWideCharInfo& Dz = WideCharsInfo[0x1C5];
  EXPECT_TRUE(Dz.IsTitle);
  EXPECT_FALSE(Dz.IsUpper);
  EXPECT_EQ(Dz.UpperCase, 0x1C4);
  EXPECT_EQ(Dz.LowerCase, 0x1C6);
  EXPECT_TRUE(Dz.TitleCase.empty());
  for (uint16_t C : {0x1C4, 0x1C6}) EXPECT_EQ(WideCharsInfo[C].TitleCase, TWordDynArray{0x1C5}) << std::hex << C;

  int32_t WithTitle = 0;
  for (uint32_t C = 0; C < 0x10000; ++C) WithTitle += !WideCharsInfo[C].TitleCase.empty();
  EXPECT_EQ(WithTitle, 8);

  const TWideCharInfo& Alpha = WideCharsInfo[0x1F80];
  EXPECT_EQ(Alpha.Decomposition, (TWordDynArray{0x1F00, 0x345}));
  EXPECT_TRUE(Alpha.TitleCase.empty());
  const TWideCharInfo& AlphaTitle = WideCharsInfo[0x1F88];
  EXPECT_TRUE(AlphaTitle.IsTitle);
  EXPECT_EQ(AlphaTitle.UpperCase, 0x1F88);
  EXPECT_EQ(AlphaTitle.LowerCase, 0x1F80);
  EXPECT_EQ(AlphaTitle.Decomposition, (TWordDynArray{0x1F08, 0x345}));
}

TEST(WideCharsInfo, DecompositionsKeepTheCaseOfTheirBase) {
  EXPECT_EQ(WideCharsInfo[0x130].Decomposition, (TWordDynArray{0x49, 0x307}));
  EXPECT_EQ(WideCharsInfo[0xC0].Decomposition, (TWordDynArray{0x41, 0x300}));
  EXPECT_EQ(WideCharsInfo[0xE0].Decomposition, (TWordDynArray{0x61, 0x300}));
  EXPECT_EQ(WideCharsInfo[0x1D6].Decomposition, (TWordDynArray{0xFC, 0x304}));
  EXPECT_EQ(WideCharsInfo[0x304C].Decomposition, (TWordDynArray{0x304B, 0x3099}));  // caseless letter
  EXPECT_TRUE(WideCharsInfo[0x212B].Decomposition.empty());  // single-character decomposition
  EXPECT_TRUE(WideCharsInfo[0xAC00].Decomposition.empty());  // Hangul: not in the data
}

TEST(WideCharsInfo, MarksAndCompositions) {
  const TWideCharInfo& Ypo = WideCharsInfo[0x345];
  EXPECT_EQ(Ypo.Category, UC_Mark);
  EXPECT_TRUE(Ypo.IsComposing);
  EXPECT_EQ(Ypo.CombiningClass, 240);
  EXPECT_EQ(Ypo.UpperCase, 0x345);
  EXPECT_EQ(Ypo.LowerCase, 0x345);

  const TWideCharInfo& Grave = WideCharsInfo[0x300];
  EXPECT_TRUE(Grave.IsComposing);
  EXPECT_EQ(Grave.CombiningClass, 230);
  ASSERT_EQ(Grave.Compositions.size(), 84u);
  EXPECT_EQ(Grave.Compositions[0].Base, 0x41);
  EXPECT_EQ(Grave.Compositions[0].Composed, 0xC0);
  for (size_t I = 1; I < Grave.Compositions.size(); ++I)
    EXPECT_LT(Grave.Compositions[I - 1].Composed, Grave.Compositions[I].Composed);

  EXPECT_EQ(WideCharsInfo[0x20DD].CombiningClass, 255);  // enclosing mark
  EXPECT_EQ(WideCharsInfo[0x41].CombiningClass, 0);
}

TEST(WideCharsInfo, CategoriesAndDefinedRanges) {
  struct {
    uint16_t C;
    uint8_t Category;
  } const Cases[] = {
      {0x4E00, UC_Letter},     {0x9FA5, UC_Letter},  {0x4E01, UC_Undefined}, {0x3400, UC_Letter},
      {0xAC00, UC_Letter},     {0xAC01, UC_Undefined}, {0xD800, UC_Other},   {0xD801, UC_Undefined},
      {0xE000, UC_Other},      {0xF8FF, UC_Other},   {0xE001, UC_Undefined}, {0xFFFD, UC_Other},
      {0xFFFC, UC_Symbol},     {0x20, UC_Separator}, {0x30, UC_Number},      {0x21, UC_Punctuation},
      {0x2B, UC_Symbol},       {0x0, UC_Other},      {0x0220, UC_Undefined}, {0x03F4, UC_Undefined},
      {0x2102, UC_Letter},     {0xFFFF, UC_Undefined},
  };
  for (const auto& T : Cases) EXPECT_EQ(WideCharsInfo[T.C].Category, T.Category) << std::hex << T.C;
  EXPECT_TRUE(WideCharsInfo[0x2102].IsUpper);  // upper case without a lower-case form
}

TEST(GetBaseWideChar, FollowsDecompositionsToTheBase) {
  EXPECT_EQ(GetBaseWideChar(0x1D5), 0x55);
  EXPECT_EQ(GetBaseWideChar(0x1E9B), 0x17F);
  EXPECT_EQ(GetBaseWideChar(0xE0), 0x61);
  EXPECT_EQ(GetBaseWideChar(0x41), 0x41);
  EXPECT_EQ(GetBaseWideChar(0xAC00), 0xAC00);
}

}  // namespace
