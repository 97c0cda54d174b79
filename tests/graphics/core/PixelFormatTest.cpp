/*
 * Tests pixel formats and converters against a second, independent reading of the layout strings.
 * RefChannels turns a layout into channel positions, RefConvert moves one pixel between two
 * layouts, and SpecialConvert covers the pairs whose arithmetic differs; the test over every pair
 * of built-ins asks SpecialConvert first and falls back to RefConvert. Other tests pin down the
 * layout grammar, the converter cache, the refusal of runs that don't fit, and fixed edge values.
 * The last one repeats the lookups from eight threads and expects the same pointers in each.
 */
#include "graphics/core/PixelFormat.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/Random.h"
#include "graphics/core/SysPixelFormat.h"

namespace {

// ---- An independent reading of layout strings, for reference conversions ----

struct TRefChannel {
  int Kind;  // 0 filler, 1 red, 2 green, 3 blue, 4 alpha or grey
  int Bits;
  int Shift;
};

// A layout names its most significant channel first, so the parts are walked backwards to assign
// shifts from bit 0 upward. "B5G6R5" gives red shift 0, green shift 5 and blue shift 11.
std::vector<TRefChannel> RefChannels(const std::string& S) {
  // Only well-formed strings of letter-digits pairs are used here.
  std::vector<std::pair<char, int>> Parts;
  for (size_t I = 0; I < S.size();) {
    const char L = S[I++];
    int W = 0;
    while (I < S.size() && isdigit(uint8_t(S[I]))) W = W * 10 + (S[I++] - '0');
    Parts.push_back({L, W});
  }
  std::vector<TRefChannel> R;
  int Shift = 0;
  for (auto It = Parts.rbegin(); It != Parts.rend(); ++It) {
    const char L = char(toupper(It->first));
    // Alpha and grey share kind 4, so either one feeds the other; upper-casing makes premultiplied
    // r, g, b match their plain forms.
    const int Kind = L == 'R' ? 1 : L == 'G' ? 2 : L == 'B' ? 3 : (L == 'A' || L == 'Y') ? 4 : 0;
    R.push_back({Kind, It->second, Shift});
    Shift += It->second;
  }
  return R;
}

// Builds the value from the highest byte down, so byte 0 ends up lowest: 1, 2, 3 reads as
// 0x030201. At most eight bytes fit.
uint64_t ReadPixel(const uint8_t* P, int Bytes) {
  uint64_t V = 0;
  for (int I = Bytes - 1; I >= 0; --I) V = V << 8 | P[I];
  return V;
}

// The generic rule: channels matched by kind, widened by repeating the
// value's bits, narrowed by dropping low bits; missing alpha is all ones.
uint64_t RefConvert(const std::string& DstL, const std::string& SrcL, uint64_t In) {
  const auto D = RefChannels(DstL), S = RefChannels(SrcL);
  uint64_t Out = 0;
  for (const auto& DC : D) {
    if (DC.Kind == 0) continue;
    const TRefChannel* SC = nullptr;
    for (const auto& C : S)
      if (C.Kind == DC.Kind) SC = &C;
    uint64_t V;
    if (!SC) {
      V = DC.Kind == 4 ? (uint64_t(1) << DC.Bits) - 1 : 0;
    } else {
      V = (In >> SC->Shift) & ((uint64_t(1) << SC->Bits) - 1);
      const int Delta = DC.Bits - SC->Bits;
      if (Delta > 0) {
        // The value's bits, repeated from the top until the width is full.
        uint64_t W = 0;
        for (int Bit = DC.Bits - 1; Bit >= 0; --Bit) {
          // Walks the source bits from the top and starts over after the last one. For 5 bits to 8
          // the positions are 4, 3, 2, 1, 0, 4, 3, 2, so 00001 becomes 00001000 = 8 and 31 becomes
          // 255.
          const int From = SC->Bits - 1 - (DC.Bits - 1 - Bit) % SC->Bits;
          W |= ((V >> From) & 1) << Bit;
        }
        V = W;
      }
      if (Delta < 0) V >>= -Delta;
    }
    Out |= V << DC.Shift;
  }
  return Out;
}

// Global holds the address of the format variable, not its value, so the table can be built before
// the variable is set; the tests read through it when they run.
struct TBuiltIn {
  const char* Layout;
  TPixelFormat** Global;
};

// The pair test's arithmetic relies on exactly 13 entries here, so a new row needs that number
// changed there too.
const TBuiltIn BuiltIns[] = {
    {"Y8", &PF_GRAY8},           {"A8", &PF_ALPHA8},         {"Y16", &PF_GRAY16},
    {"R8G8B8", &PF_BGR8},        {"A8R8G8B8", &PF_BGRA8},    {"A16R16G16B16", &PF_BGRA16},
    {"B8G8R8", &PF_RGB8},        {"A8B8G8R8", &PF_RGBA8},    {"B5G6R5", &PF_RGB565},
    {"B5G5R5X1", &PF_RGB555},    {"X8B8G8R8", &PF_BGRX8},    {"A8r8g8b8", &PF_PREMULBGRA8},
    {"A8b8g8r8", &PF_PREMULRGBA8},
};

int BytesOf(const std::string& L) {
  int Bits = 0;
  for (const auto& C : RefChannels(L)) Bits += C.Bits;
  return (Bits + 7) / 8;
}

// The pairs with converters of their own, and what they do per pixel.
bool SpecialConvert(const std::string& D, const std::string& S, const uint8_t* In, uint8_t* Out) {
  const bool RGB3 = D == "R8G8B8" || D == "B8G8R8";
  if (RGB3 && (S == "A8" || S == "Y8")) {
    Out[0] = Out[1] = Out[2] = In[0];
    return true;
  }
  // Only pairs with the same channel order are listed; a swapped order, such as A8R8G8B8 to
  // A8b8g8r8, goes by the generic rule and isn't multiplied.
  const bool Premul = (D == "A8r8g8b8" && S == "A8R8G8B8") || (D == "A8b8g8r8" && S == "A8B8G8R8");
  if (Premul) {
    const int A = In[3];
    // Alpha 255 copies the channel, since 255 * 255 >> 8 would darken it to 254.
    for (int I = 0; I < 3; ++I) Out[I] = A == 0 ? 0 : A == 255 ? In[I] : uint8_t(In[I] * A >> 8);
    Out[3] = uint8_t(A);
    return true;
  }
  const bool Depremul = (S == "A8r8g8b8" && D == "A8R8G8B8") || (S == "A8b8g8r8" && D == "A8B8G8R8");
  if (Depremul) {
    const int A = In[3];
    for (int I = 0; I < 3; ++I) {
      // 65280 / A is 255 * 256 / A, truncated: channel 100 at alpha 128 gives 100 * 510 >> 8 =
      // 199. A channel larger than its alpha can pass 255, as 200 at alpha 100 gives 509, hence
      // the clamp.
      int V = (A == 0 || A == 255) ? In[I] : (In[I] * (65280 / A)) >> 8;
      Out[I] = uint8_t(V > 255 ? 255 : V);
    }
    Out[3] = uint8_t(A);
    return true;
  }
  return false;
}

}  // namespace

TEST(PixelFormat, BuiltInsAreInternedWithTheirFlags) {
  for (const auto& B : BuiltIns) {
    SCOPED_TRACE(B.Layout);
    TPixelFormat* F = *B.Global;
    ASSERT_NE(F, nullptr);
    const String Name(B.Layout, B.Layout + strlen(B.Layout));
    EXPECT_EQ(GetPixelFormat(Name), F);
    EXPECT_TRUE(F->IsFormat(Name));
    EXPECT_EQ(F->GetFormatStr(), Name);
    EXPECT_EQ(F->BytesPerPixel, BytesOf(B.Layout));
  }
  EXPECT_TRUE(PF_BGRA8->HasAlpha && PF_BGRA8->HasColor && !PF_BGRA8->HasGray && !PF_BGRA8->Premultiplied);
  EXPECT_TRUE(PF_GRAY8->HasGray && !PF_GRAY8->HasAlpha && !PF_GRAY8->HasColor);
  EXPECT_TRUE(PF_PREMULBGRA8->Premultiplied);
  EXPECT_NE(PF_PREMULBGRA8, PF_BGRA8);
  EXPECT_TRUE(PF_RGB565->HasBitFields && !PF_BGRA16->HasBitFields);
  EXPECT_EQ(PF_RGB555->BitsPerPixel, 16);
  EXPECT_EQ(PF_BGRA16->BytesPerPixel, 8);
  EXPECT_TRUE(TPixelFormat::IsFormat(nullptr, u""));
  EXPECT_FALSE(TPixelFormat::IsFormat(nullptr, u"Y8"));
  EXPECT_EQ(TPixelFormat::GetFormatStr(nullptr), u"");
  EXPECT_FALSE(PF_BGRA8->IsFormat(u"a8R8G8B8"));
}

TEST(PixelFormat, LayoutGrammar) {
  // A string that breaks the grammar still yields a format object, but one with no channels and 0
  // bits. BytesPerPixel is 1 there, not 0.
  for (const char16_t* Bad : {u"", u"A0", u"8A", u"Q8", u"a8", u"x8", u"R8 G8", u"R8-", u"A99999999999"}) {
    TPixelFormat* F = GetPixelFormat(Bad);
    ASSERT_NE(F, nullptr);
    auto* C = dynamic_cast<TCommonPixelFormat*>(F);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->Channels.Count(), 0);
    EXPECT_EQ(F->BitsPerPixel, 0);
    EXPECT_EQ(F->BytesPerPixel, 1);
  }
  // A letter without a width is dropped in favour of the next one, so "AR8" is red alone; a
  // trailing letter, as in "R8G" below, is dropped too.
  auto* AR = dynamic_cast<TCommonPixelFormat*>(GetPixelFormat(u"AR8"));
  ASSERT_EQ(AR->Channels.Count(), 1);
  EXPECT_EQ(AR->Channels.Channels[0].Kind, ck_Red);
  EXPECT_FALSE(AR->HasAlpha);
  auto* Trail = dynamic_cast<TCommonPixelFormat*>(GetPixelFormat(u"R8G"));
  EXPECT_EQ(Trail->Channels.Count(), 1);
  EXPECT_EQ(Trail->BitsPerPixel, 8);
  auto* Y = dynamic_cast<TCommonPixelFormat*>(GetPixelFormat(u"A8y8"));
  EXPECT_TRUE(Y->Premultiplied && Y->HasGray && Y->HasAlpha);
  EXPECT_EQ(Y->Channels.Channels[0].Letter, 'y');  // least significant first
  auto* Odd = GetPixelFormat(u"R5G6B4");
  EXPECT_EQ(Odd->BitsPerPixel, 15);
  EXPECT_EQ(Odd->BytesPerPixel, 2);
}

TEST(PixelFormat, ConverterCacheAndRegistrations) {
  EXPECT_EQ(GetConverter(nullptr, PF_BGRA8), nullptr);
  EXPECT_EQ(GetConverter(PF_BGRA8, nullptr), nullptr);
  TPixelConverter* C = GetConverter(PF_BGR8, PF_BGRA8);
  EXPECT_EQ(GetConverter(PF_BGR8, PF_BGRA8), C);
  EXPECT_NE(dynamic_cast<TRGBAToRGB*>(C), nullptr);
  EXPECT_NE(dynamic_cast<TDirectConvertor*>(GetConverter(PF_BGRA8, PF_BGRA8)), nullptr);
  EXPECT_NE(dynamic_cast<TByteConvertor*>(GetConverter(PF_RGBA8, PF_BGRA8)), nullptr);
  EXPECT_NE(dynamic_cast<TBitConvertor*>(GetConverter(PF_BGR8, PF_RGB565)), nullptr);
  EXPECT_NE(dynamic_cast<TR5G6B5ToBGR8*>(GetConverter(PF_BGR8, PF_BMP565)), nullptr);
  EXPECT_NE(dynamic_cast<TAYtoRGBConvertor*>(GetConverter(PF_RGB8, PF_GRAY8)), nullptr);
  // A newer registration wins.
  TPixelFormat* F1 = GetPixelFormat(u"G8R8");
  TPixelFormat* F2 = GetPixelFormat(u"R8G8");
  // Fetching a converter first puts one in the cache, so the registration that follows has to
  // replace an entry already handed out.
  GetConverter(F1, F2);
  SetConvertOperator(F1, F2, new TDirectConvertor(2));
  EXPECT_NE(dynamic_cast<TDirectConvertor*>(GetConverter(F1, F2)), nullptr);
}

TEST(PixelFormat, ConvertersRefuseRunsWithoutRoom) {
  TPixelConverter* C = GetConverter(PF_BGRA8, PF_BGR8);
  // Room for exactly three pixels on each side: 9 bytes of BGR and 12 of BGRA. Offsets count
  // bytes, so a destination offset of 4 needs 16 and a source offset of 1 needs 10. A refused run
  // must leave the destination untouched.
  std::vector<uint8_t> Src(9, 7), Dst(12, 0);
  EXPECT_TRUE(C->Convert(Dst, Src, 0, 0, 3));
  EXPECT_EQ(Dst[3], 255);
  std::vector<uint8_t> Before = Dst;
  EXPECT_FALSE(C->Convert(Dst, Src, 4, 0, 3));   // destination too short
  EXPECT_FALSE(C->Convert(Dst, Src, 0, 1, 3));   // source too short
  EXPECT_FALSE(C->Convert(Dst, Src, -1, 0, 1));  // negative offset
  EXPECT_FALSE(C->Convert(Dst, Src, 0, 0, -1));
  EXPECT_EQ(Dst, Before);
  std::vector<TFColorA> Px(2);
  EXPECT_FALSE(C->ConvertToFColorA(Px, Src, 0, 0, 3));
  // Here the destination offset counts whole colours, while the source offset still counts bytes:
  // 3 is the second BGR pixel.
  EXPECT_TRUE(C->ConvertToFColorA(Px, Src, 1, 3, 1));
  EXPECT_EQ(Px[1], FColorA(7, 7, 7, 255));
  // Wide pixels are only copied as they are.
  EXPECT_FALSE(GetConverter(GetPixelFormat(u"A32R32G32B32"), PF_BGRA8)->Convert(Dst, Src, 0, 0, 1));
}

TEST(PixelFormat, EdgeValues) {
  // Grey to colour through the special converter; alpha taken as grey by the
  // byte converter (kind shared); a missing alpha fills 255.
  uint8_t A8 = 77, Out3[3] = {}, Out1 = 0;
  ASSERT_TRUE(GetConverter(PF_BGR8, PF_ALPHA8)->Convert(Out3, {&A8, 1}, 0, 0, 1));
  EXPECT_EQ(Out3[0], 77);
  EXPECT_EQ(Out3[2], 77);
  const uint8_t BGRA[4] = {1, 2, 3, 200};
  ASSERT_TRUE(GetConverter(PF_GRAY8, PF_BGRA8)->Convert({&Out1, 1}, BGRA, 0, 0, 1));
  EXPECT_EQ(Out1, 200);
  const uint8_t BGR[3] = {1, 2, 3};
  ASSERT_TRUE(GetConverter(PF_ALPHA8, PF_BGR8)->Convert({&Out1, 1}, BGR, 0, 0, 1));
  EXPECT_EQ(Out1, 255);
  // 5-bit 31 widens to 255 and 1 to 8 (bit replication).
  const uint8_t W565[2] = {0x01 | (31 << 0), 0};  // red field (bits 0-4) = 31
  uint8_t BGR8[3];
  ASSERT_TRUE(GetConverter(PF_BGR8, PF_RGB565)->Convert(BGR8, W565, 0, 0, 1));
  EXPECT_EQ(BGR8[2], 255);
  const uint8_t W1[2] = {1, 0};
  ASSERT_TRUE(GetConverter(PF_BGR8, PF_RGB565)->Convert(BGR8, W1, 0, 0, 1));
  EXPECT_EQ(BGR8[2], 8);
  EXPECT_EQ(BGR8[0], 0);
  // From a format without channels only defaults come out.
  const uint8_t Any[2] = {0xAB, 0xCD};
  uint8_t Px[4] = {9, 9, 9, 9};
  ASSERT_TRUE(GetConverter(PF_BGRA8, GetPixelFormat(u"Q8"))->Convert(Px, Any, 0, 0, 1));
  EXPECT_EQ(TFColorA::FromValue(Px[0] | Px[1] << 8 | Px[2] << 16 | uint32_t(Px[3]) << 24), FColorA(0, 0, 0, 255));
  // Premultiplied to straight leaves alpha 0 and 255 as they are.
  const uint8_t P[8] = {5, 6, 7, 0, 5, 6, 7, 255};
  uint8_t Q[8];
  ASSERT_TRUE(GetConverter(PF_BGRA8, PF_PREMULBGRA8)->Convert(Q, P, 0, 0, 2));
  EXPECT_EQ(0, memcmp(P, Q, 8));
}

TEST(PixelFormat, BmpStyleWordsRoundTripAgainstTheMasks) {
  // BMP masks: 565 red 0xF800, green 0x07E0, blue 0x001F; 555 red 0x7C00,
  // green 0x03E0, blue 0x001F.
  Randomize32(3);
  for (int I = 0; I < 500; ++I) {
    const uint8_t B = uint8_t(Random32()), G = uint8_t(Random32()), R = uint8_t(Random32());
    const uint8_t In[3] = {B, G, R};
    uint8_t W[2], Back[3];
    ASSERT_TRUE(GetConverter(PF_BMP565, PF_BGR8)->Convert(W, In, 0, 0, 1));
    const uint16_t V = uint16_t(W[0] | W[1] << 8);
    ASSERT_EQ((V & 0xF800) >> 11, R >> 3);
    ASSERT_EQ((V & 0x07E0) >> 5, G >> 2);
    ASSERT_EQ(V & 0x001F, B >> 3);
    ASSERT_TRUE(GetConverter(PF_BGR8, PF_BMP565)->Convert(Back, W, 0, 0, 1));
    // Widened back by bit replication: white stays white.
    ASSERT_EQ(Back[2], (R & 248) | R >> 5);
    // Green has six bits in 565, so only its top two are repeated: 200 & 252 = 200, and | 3 gives
    // 203. In 555 it behaves like red and blue, where 200 becomes 200 | 6 = 206.
    ASSERT_EQ(Back[1], (G & 252) | G >> 6);
    ASSERT_EQ(Back[0], (B & 248) | B >> 5);
    ASSERT_TRUE(GetConverter(PF_BMP555, PF_BGR8)->Convert(W, In, 0, 0, 1));
    const uint16_t U = uint16_t(W[0] | W[1] << 8);
    ASSERT_EQ((U & 0x7C00) >> 10, R >> 3);
    ASSERT_EQ((U & 0x03E0) >> 5, G >> 3);
    ASSERT_EQ(U & 0x001F, B >> 3);
    ASSERT_EQ(U & 0x8000, 0);
    ASSERT_TRUE(GetConverter(PF_BGR8, PF_BMP555)->Convert(Back, W, 0, 0, 1));
    ASSERT_EQ(Back[2], (R & 248) | R >> 5);
    ASSERT_EQ(Back[1], (G & 248) | G >> 5);
  }
}

class EveryBuiltInPair : public testing::TestWithParam<int> {};

// Both directions of every pair come out of the converter (whichever class
// the planner picked) as the per-pixel reference derived from the layouts.
TEST_P(EveryBuiltInPair, MatchesTheLayoutReference) {
  // One integer stands for a pair: the quotient by 13 picks the destination and the remainder the
  // source. Parameter 17 is row 1, "A8", from row 4, "A8R8G8B8".
  const TBuiltIn& D = BuiltIns[GetParam() / 13];
  const TBuiltIn& S = BuiltIns[GetParam() % 13];
  const int DB = BytesOf(D.Layout), SB = BytesOf(S.Layout);
  Randomize32(uint32_t(GetParam()) + 11);
  for (int Count : {1, 2, 3, 5, 6, 7, 17}) {
    std::vector<uint8_t> Src(size_t(Count * SB)), Dst(size_t(Count * DB), 0xEE);
    for (auto& B : Src) B = uint8_t(Random32() >> 24);
    // In the four-byte layouts with alpha, byte 3 is the alpha, so this forces the first pixel to
    // 0 and the second to 255, the values with branches of their own in SpecialConvert.
    if (Count == 17 && SB >= 4) Src[3] = 0, Src[SB + 3] = 255;  // alpha edges
    ASSERT_TRUE(GetConverter(*D.Global, *S.Global)->Convert(Dst, Src, 0, 0, Count));
    for (int P = 0; P < Count; ++P) {
      uint8_t Want[8] = {};
      if (!SpecialConvert(D.Layout, S.Layout, &Src[size_t(P * SB)], Want)) {
        uint64_t V = RefConvert(D.Layout, S.Layout, ReadPixel(&Src[size_t(P * SB)], SB));
        // Converting a layout to itself is a plain copy. RefConvert would zero the filler bits,
        // such as the X1 in "B5G5R5X1", so the raw pixel is taken instead.
        if (std::string(D.Layout) == S.Layout) V = ReadPixel(&Src[size_t(P * SB)], SB);
        for (int I = 0; I < DB; ++I, V >>= 8) Want[I] = uint8_t(V);
      }
      for (int I = 0; I < DB; ++I)
        ASSERT_EQ(int(Dst[size_t(P * DB + I)]), int(Want[I]))
            << S.Layout << " -> " << D.Layout << " pixel " << P << " byte " << I;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, EveryBuiltInPair, testing::Range(0, 13 * 13));

TEST(PixelFormat, InterningAndConvertersAcrossThreads) {
  std::vector<std::thread> Threads;
  std::vector<TPixelFormat*> Seen(8 * 40);
  std::vector<TPixelConverter*> Conv(8 * 40);
  for (int T = 0; T < 8; ++T)
    Threads.emplace_back([T, &Seen, &Conv] {
      for (int I = 0; I < 40; ++I) {
        // Builds 40 distinct layouts by varying the filler width: I = 0 gives "X10" and I = 39
        // gives "X44". All threads use the same 40 names, so they compete to create each format.
        const String Name = u"A8R8G8B8X" + String(1, char16_t(u'1' + I % 9)) + String(1, char16_t(u'0' + I / 9));
        // Each thread writes only its own block of 40 slots, so the vectors need no lock.
        Seen[size_t(T * 40 + I)] = GetPixelFormat(Name);
        Conv[size_t(T * 40 + I)] = GetConverter(PF_BGR8, Seen[size_t(T * 40 + I)]);
      }
    });
  for (auto& T : Threads) T.join();
  for (int T = 1; T < 8; ++T)
    for (int I = 0; I < 40; ++I) {
      EXPECT_EQ(Seen[size_t(T * 40 + I)], Seen[size_t(I)]);
      EXPECT_EQ(Conv[size_t(T * 40 + I)], Conv[size_t(I)]);
    }
}
