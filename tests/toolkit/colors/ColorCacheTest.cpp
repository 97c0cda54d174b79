// The recent colours cache: the keys and values it writes into its settings
// section, most recent first without duplicates, the cap of 16 (also for a
// stored list that claims more), and the loading of damaged sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ini/IniFile.h"
#include "toolkit/colors/ColorCache.h"

namespace {

// Looks a key up and returns its stored text. An absent key comes back as "<missing>", so a failed
// expectation prints that word instead of dereferencing a null item.
std::string CacheKeyText(TIniList* Sec, const String& Key) {
  TIniItem* I = Sec->FindIdent(Key);
  const String V = I ? I->GetValue() : String(u"<missing>");
  return std::string(V.begin(), V.end());
}

// Builds the numbered key of one list entry, for example Color0 or Color15, so loops can walk the
// keys the cache writes.
String CacheColorKey(int I) {
  const std::string S = "Color" + std::to_string(I);
  return String(S.begin(), S.end());
}

struct ColorCacheFixture : testing::Test {
  TIniList* Sec = new TIniList;
  TColorCache* Cache = new TColorCache;
  // The cache goes first, because it may still be bound to the section when the test ends.
  void TearDown() override {
    Cache->Free();
    Sec->Free();
  }
  static TFColorA Grey(uint8_t V, uint8_t A = 255) { return {V, V, V, A}; }
};

TEST_F(ColorCacheFixture, WritesDecimalWordsNewestFirst) {
  Cache->SetIniSec(Sec);
  EXPECT_TRUE(Cache->AddColor(CLA_RED, 16));
  EXPECT_EQ(CacheKeyText(Sec, u"Count"), "1");
  // 4294901760 is 0xFFFF0000: alpha 255 in the top byte, then red 255, green 0 and blue 0.
  EXPECT_EQ(CacheKeyText(Sec, u"Color0"), "4294901760");
  EXPECT_TRUE(Cache->AddColor({0x30, 0x20, 0x10, 0x80}, 16));  // B, G, R, A
  EXPECT_EQ(CacheKeyText(Sec, u"Count"), "2");
  // The bytes 0x30, 0x20, 0x10, 0x80 form the word 0x80102030, with blue lowest and alpha highest.
  // The text in the section is the decimal form of that word.
  EXPECT_EQ(CacheKeyText(Sec, u"Color0"), std::to_string(0x80102030u));
  EXPECT_EQ(CacheKeyText(Sec, u"Color1"), "4294901760");
  // Accepting a colour already listed moves it to the front without growing.
  EXPECT_FALSE(Cache->AddColor(CLA_RED, 16));
  EXPECT_EQ(CacheKeyText(Sec, u"Count"), "2");
  EXPECT_EQ(CacheKeyText(Sec, u"Color0"), "4294901760");
  EXPECT_EQ(Cache->GetColor(1), (TFColorA{0x30, 0x20, 0x10, 0x80}));
  // Two entries make 0 and 1 the valid indexes. The index just past the end and a negative one
  // both answer with the transparent colour.
  EXPECT_EQ(Cache->GetColor(2), CLA_TRANSPARENT);
  EXPECT_EQ(Cache->GetColor(-1), CLA_TRANSPARENT);
}

TEST_F(ColorCacheFixture, ColoursDifferingInAlphaAreTwoEntries) {
  EXPECT_TRUE(Cache->AddColor(Grey(100, 255), 16));
  EXPECT_TRUE(Cache->AddColor(Grey(100, 128), 16));
  EXPECT_TRUE(Cache->AddColor(CLA_TRANSPARENT, 16));
  // Alpha is 0 here as in the entry before, yet the count still grows, so the colour bytes are
  // compared even when nothing would be visible.
  EXPECT_TRUE(Cache->AddColor({1, 2, 3, 0}, 16));
  EXPECT_EQ(Cache->Count, 4);
}

TEST_F(ColorCacheFixture, SeventeenthColourDropsTheOldest) {
  Cache->SetIniSec(Sec);
  // Adds greys 0 to 16. The last one pushes out grey 0, which leaves 16 down to 1.
  for (int I = 0; I < 17; ++I) Cache->AddColor(Grey(uint8_t(I)), 16);
  EXPECT_EQ(Cache->Count, 16);
  EXPECT_EQ(CacheKeyText(Sec, u"Count"), "16");
  // Newest first: Color0 holds the 17th colour, Color15 the second.
  for (int I = 0; I < 16; ++I)
    EXPECT_EQ(CacheKeyText(Sec, CacheColorKey(I)), std::to_string(Grey(uint8_t(16 - I)).Value())) << I;
  EXPECT_EQ(Sec->FindIdent(u"Color16"), nullptr);
  // A cache bound to the same section later reads the same list.
  auto* Again = new TColorCache;
  // Binding is what loads the list: nothing was added to this cache itself.
  Again->SetIniSec(Sec);
  EXPECT_EQ(Again->Count, 16);
  EXPECT_EQ(Again->GetColor(0), Grey(16));
  EXPECT_EQ(Again->GetColor(15), Grey(1));
  Again->SetIniSec(nullptr);
  Again->Free();
}

struct DamagedCacheCase {
  const char* Name;
  const char* Text;  // the section's lines
  // The number of entries expected after loading, which can differ from the Count key in the text.
  int32_t Count;
  uint32_t First;
};

class DamagedCacheTest : public testing::TestWithParam<DamagedCacheCase> {};

TEST_P(DamagedCacheTest, LoadsAtMostSixteenAndShrinksOnTheNextAdd) {
  const DamagedCacheCase& C = GetParam();
  auto* Sec = new TIniList;
  std::string Lines = C.Text;
  size_t Pos = 0;
  while (Pos < Lines.size()) {
    const size_t End = Lines.find('\n', Pos);
    // On the last line End is npos, so the length is huge and substr cuts it to what remains. An
    // empty text never enters the loop.
    const std::string L = Lines.substr(Pos, End - Pos);
    const size_t Eq = L.find('=');
    const std::string K = L.substr(0, Eq), V = L.substr(Eq + 1);
    Sec->SetString(String(K.begin(), K.end()), String(V.begin(), V.end()));
    Pos = End == std::string::npos ? Lines.size() : End + 1;
  }
  auto* Cache = new TColorCache;
  Cache->SetIniSec(Sec);
  EXPECT_EQ(Cache->Count, C.Count);
  // Checked apart from Count, so that a claimed two billion entries cannot inflate the storage
  // either.
  EXPECT_LE(Cache->Colors.size(), 16u);
  EXPECT_EQ(Cache->GetColor(0).Value(), C.First);
  Cache->AddColor(CLA_RED, 16);
  EXPECT_EQ(Cache->GetColor(0), CLA_RED);
  // Red is new to the shorter lists, so 3 becomes 4. Huge already starts with red and stays at 16,
  // and LongerList is held there by the cap.
  const int32_t After = std::min(C.Count + 1, 16);
  EXPECT_EQ(Cache->Count, After);
  EXPECT_EQ(CacheKeyText(Sec, u"Count"), std::to_string(After));
  // Keys beyond the list must be gone after the write, such as Color16 and Color19 of LongerList.
  for (int I = After; I < 40; ++I) EXPECT_EQ(Sec->FindIdent(CacheColorKey(I)), nullptr) << I;
  Cache->Free();
  Sec->Free();
}

// A negative or non-numeric Count loads as an empty list even though Color0 exists. A missing
// colour key inside the count reads as 0 and still takes its place.
INSTANTIATE_TEST_SUITE_P(
    Sections, DamagedCacheTest,
    testing::Values(DamagedCacheCase{"Empty", "", 0, 0},
                    DamagedCacheCase{"Negative", "Count=-5\nColor0=7", 0, 0},
                    DamagedCacheCase{"MissingKeysReadZero", "Count=3\nColor1=9", 3, 0},
                    DamagedCacheCase{"Huge", "Count=2000000000\nColor0=4294901760", 16, 4294901760u},
                    DamagedCacheCase{"LongerList",
                                     "Count=20\nColor0=1\nColor1=2\nColor15=16\nColor16=17\nColor19=20", 16, 1},
                    DamagedCacheCase{"NotANumber", "Count=many\nColor0=5", 0, 0}),
    [](const testing::TestParamInfo<DamagedCacheCase>& I) { return std::string(I.param.Name); });

TEST(ColorCacheProcessWide, MadeOnFirstCallAndReplaced) {
  TColorCache* A = ColorCache();
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(ColorCache(), A);
  A->AddColor(CLA_WHITE, 16);
  auto* B = new TColorCache;
  SetColorCache(B);
  EXPECT_EQ(ColorCache(), B);
  // The white added to A is not carried over to its replacement.
  EXPECT_EQ(B->Count, 0);
  // Takes B out of the process-wide slot, so this test's cache is not left there for other tests
  // in the same process.
  SetColorCache(nullptr);
}

}  // namespace
