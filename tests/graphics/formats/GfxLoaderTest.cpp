// The own image container: header fields, the deflated picture, failures and
// the store it loads into.
#include "graphics/formats/GfxLoader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "base/UTF8.h"
#include "files/StreamAdapters.h"
#include "graphics/formats/BmpSaver.h"
#include "graphics/images/ImageLoaders.h"
#include "ImageTestTools.h"

namespace {

// Builds image containers in memory and checks what the loader makes of them. Container writes the
// magic, the text fields and a payload, which for a good picture is a BMP from Bmp32 packed by
// RawDeflate. LoadAs turns such bytes into a store, or null when loading fails. The tests vary one
// field, the payload or the file name, then look at the store, its decoded level 0 and the stream
// position. Stores and bitmaps are released by hand.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& In) {
  z_stream Z{};
  // Negative window bits make zlib write bare deflate data, with no zlib header or checksum around
  // it.
  deflateInit2(&Z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound needs the initialised stream; a buffer of that size lets the single Z_FINISH call
  // complete.
  std::vector<uint8_t> Out(deflateBound(&Z, uLong(In.size())));
  Z.next_in = const_cast<uint8_t*>(In.data());
  Z.avail_in = uInt(In.size());
  Z.next_out = Out.data();
  Z.avail_out = uInt(Out.size());
  deflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

// "QZGF", the fields in order, then the payload.
std::vector<uint8_t> Container(const std::vector<std::pair<std::string, std::string>>& Fields,
                               const std::vector<uint8_t>& Payload) {
  // The count and each string length take two bytes, low byte first. Four fields give 4, 0, and
  // the key "File" is written as 4, 0, F, i, l, e.
  std::vector<uint8_t> B = {'Q', 'Z', 'G', 'F', uint8_t(Fields.size()), uint8_t(Fields.size() >> 8)};
  auto Str = [&](const std::string& S) {
    B.push_back(uint8_t(S.size())), B.push_back(uint8_t(S.size() >> 8));
    B.insert(B.end(), S.begin(), S.end());
  };
  for (auto& [K, V] : Fields) Str(K), Str(V);
  B.insert(B.end(), Payload.begin(), Payload.end());
  return B;
}

// A W x H 32-bit BMP whose alpha bytes are all Alpha.
std::vector<uint8_t> Bmp32(int32_t W, int32_t H, uint8_t Alpha) {
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  // One colour throughout, so a test can probe any pixel and expect {10, 20, 30, Alpha}.
  B->FillRect(Rect(0, 0, W, H), TFColorA{10, 20, 30, Alpha});
  auto* S = new TMemoryStream();
  EXPECT_TRUE(WriteBmpToStream(B, S));
  std::vector<uint8_t> R = S->ToBytes();
  TRefObject::Free(S);
  TRefObject::Free(B);
  return R;
}

// With changes these by index: 1 is the width, 2 the height. Reordering the list would quietly
// change what the header cases test.
const std::vector<std::pair<std::string, std::string>> Std = {
    {"File", "pic.jpg"}, {"Width", "4"}, {"Height", "3"}, {"OriginalSize", "1234"}};

std::vector<std::pair<std::string, std::string>> With3(const char* W, const char* H) {
  return {{"File", "pic.jpg"}, {"Width", W}, {"Height", H}, {"OriginalSize", "1234"}};
}

// Null stands for both an exception and a null result. The position is read before the stream is
// released, and callers decode after that release, so the store must not rely on this function's
// hold on the stream.
TBitmapStore* LoadAs(const std::vector<uint8_t>& Bytes, const String& FN, int64_t* Pos = nullptr) {
  TMemoryStream* S = StreamOf(Bytes);
  TBitmapStore* St = nullptr;
  try {
    St = LoadGfxStore(S, FN, false, nullptr);
  } catch (const Exception&) {
  }
  if (Pos) *Pos = S->GetPosition();
  TRefObject::Free(S);
  return St;
}

TEST(Gfx, LoadsTheDeflatedPictureAtLevelZero) {
  TBitmapStore* St = LoadAs(Container(Std, RawDeflate(Bmp32(4, 3, 255))), u"c.qzgfx");
  ASSERT_NE(St, nullptr);
  EXPECT_EQ(St->Params.Size, (TSize{4, 3}));
  EXPECT_EQ(St->Params.PixelFormat, PF_BGRA8);
  ASSERT_NE(St->ColorProfile, nullptr);
  EXPECT_EQ(St->ColorProfile->ProfileName, u"c.qzgfx");
  EXPECT_TRUE(St->ColorProfile->ProfileData.empty());
  auto* G = static_cast<TGfxBitmapStore*>(St);
  EXPECT_EQ(G->Image->File, u"pic.jpg");
  EXPECT_EQ(G->Image->OriginalSize, 1234);
  auto* L0 = dynamic_cast<TDirectBitmap*>(St->GetBitmap(0, nullptr, nullptr));
  ASSERT_NE(L0, nullptr);
  // Column 3 of row 2 is the last pixel of a 4 x 3 picture, so the decode must have reached the
  // end.
  EXPECT_EQ(L0->Row32(2)[3], (TFColorA{10, 20, 30, 255}));
  EXPECT_EQ(G->Image->Data, nullptr);  // decoded once, compressed bytes gone
  EXPECT_EQ(St->GetBitmap(1, nullptr, nullptr)->Width, 2);
  TRefObject::Free(St);
}

TEST(Gfx, PngNamesKeepAZeroAlphaChannel) {
  const auto Bytes = Container(Std, RawDeflate(Bmp32(4, 3, 0)));
  // The same bytes load under each name. Only a png extension, in either case, keeps alpha 0;
  // under the other name the pixels come out opaque.
  for (auto [FN, Alpha] : std::vector<std::pair<String, int>>{{u"a.PNG", 0}, {u"a.png", 0}, {u"a.qzgfx", 255}}) {
    TBitmapStore* St = LoadAs(Bytes, FN);
    ASSERT_NE(St, nullptr);
    auto* L0 = static_cast<TDirectBitmap*>(St->GetBitmap(0, nullptr, nullptr));
    EXPECT_EQ(L0->Row32(0)[0].A, Alpha);
    TRefObject::Free(St);
  }
}

TEST(Gfx, BrokenPicturesBecomeGreen) {
  std::vector<uint8_t> Garbage(40, 0x5A);
  // Inflating past the declared size is refused as well: a 4 x 3 picture
  // cannot need a 10 MB BMP.
  std::vector<uint8_t> Bomb = RawDeflate(std::vector<uint8_t>(10 << 20, 0));
  // Data that inflates but is no BMP: the reader refuses it without raising.
  std::vector<uint8_t> NotBmp = RawDeflate(std::vector<uint8_t>(100, 'x'));
  // Loading succeeds for all four, because the declared 4 x 3 is small. The bad payload shows only
  // at level 0, as a green picture of the declared size.
  for (const auto& Payload : {Garbage, Bomb, std::vector<uint8_t>{}, NotBmp}) {
    TBitmapStore* St = LoadAs(Container(Std, Payload), u"g.qzgfx");
    ASSERT_NE(St, nullptr);
    auto* L0 = dynamic_cast<TDirectBitmap*>(St->GetBitmap(0, nullptr, nullptr));
    ASSERT_NE(L0, nullptr);
    EXPECT_EQ(L0->GetSize(), (TSize{4, 3}));
    EXPECT_EQ(L0->Row32(1)[1], (TFColorA{0, 255, 0, 255}));
    TRefObject::Free(St);
  }
}

// Picture data too short for the smallest BMP of the declared size (one bit
// a pixel) is refused when loaded, with the reason, before anything of that
// size is made: 75 bytes declaring 16384 x 16384 made a 1 GB green picture.
TEST(Gfx, DataTooShortForTheDeclaredSizeIsRefused) {
  const std::vector<uint8_t> Garbage(40, 0x5A);
  // Deflate expands at most about 1032 to 1. So 40 bytes can yield some 41 KB, enough for 400 x
  // 400 at one bit a pixel (52-byte rows, 20800 bytes), and that case loads although its data is
  // garbage. 16384 x 16384 needs 32 MB, which 33 KB can reach and 40 bytes cannot.
  struct {
    const char* W;
    const char* H;
    std::vector<uint8_t> Payload;
    bool Loads;
  } const Cases[] = {
      {"16384", "16384", Garbage, false},
      {"16384", "16384", {}, false},
      {"65535", "4096", RawDeflate(Bmp32(4, 3, 255)), false},
      // 16384 x 16384 at one bit a pixel is 32 MB: 32 KB of data could hold it.
      {"16384", "16384", std::vector<uint8_t>(33 << 10, 0x5A), true},
      {"4", "3", Garbage, true},
      {"400", "400", Garbage, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.W) + " x " + C.H + " in " + std::to_string(C.Payload.size()) + " bytes");
    // Calls the loader directly, since LoadAs would swallow the exception whose message is checked
    // below.
    TMemoryStream* S = StreamOf(Container(With3(C.W, C.H), C.Payload));
    TBitmapStore* St = nullptr;
    String Why;
    try {
      St = LoadGfxStore(S, u"big.qzgfx", false, nullptr);
    } catch (const Exception& E) {
      Why = E.Message();
    }
    EXPECT_EQ(St != nullptr, C.Loads);
    if (!C.Loads) {
      // A refused stream is back at its start, so a caller can still offer it to another reader.
      EXPECT_EQ(S->GetPosition(), 0);
      EXPECT_NE(Why.find(u"cannot hold the declared " + UTF8ToWideString(C.W) + u" x " + UTF8ToWideString(C.H)),
                String::npos)
          << WideStringToUTF8(Why);
    }
    TRefObject::Free(St);
    TRefObject::Free(S);
  }
}

struct THeaderCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Name;
  std::vector<uint8_t> Bytes;
  bool Loads;
};

class GfxHeaders : public testing::TestWithParam<THeaderCase> {};

TEST_P(GfxHeaders, HeaderRules) {
  // Starts at -1 so that the 0 expected after a refusal can only come from the stream.
  int64_t Pos = -1;
  TBitmapStore* St = LoadAs(GetParam().Bytes, u"h.qzgfx", &Pos);
  EXPECT_EQ(St != nullptr, GetParam().Loads);
  if (!St) {
    EXPECT_EQ(Pos, 0);
  }
  TRefObject::Free(St);
}

// Takes the fields by value, so Std stays intact and calls can be nested to change two fields.
std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<std::string, std::string>> F,
                                                      size_t At, std::string V) {
  F[At].second = std::move(V);
  return F;
}

// Payloads are empty, so the header alone decides. Sides run from 1 to 65535, and 2147483648 is
// one more than an int32_t holds. Extra fields are allowed, and of two with the same name the
// first is used. LengthCut drops the four bytes of "1234" and one byte of its length, which is
// refused, unlike a cut inside a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, GfxHeaders,
    testing::Values(
        THeaderCase{"Standard", Container(Std, {}), true},
        THeaderCase{"NoFields", Container({}, {}), false},
        THeaderCase{"WrongMagic", [] { auto B = Container(Std, {}); B[3] = 'X'; return B; }(), false},
        THeaderCase{"WidthWithLetters", Container(With(Std, 1, "12px"), {}), false},
        THeaderCase{"WidthHex", Container(With(Std, 1, "0x10"), {}), false},
        THeaderCase{"WidthTooLarge", Container(With(Std, 1, "2147483648"), {}), false},
        THeaderCase{"PastThePixelCap", Container(With(With(Std, 1, "100000"), 2, "100000"), {}), false},
        THeaderCase{"NegativeSize", Container(With(Std, 2, "-3"), {}), false},
        // Width 0 with a height of 2^28 passed the area check alone.
        THeaderCase{"ZeroWidthTallHeight", Container(With(With(Std, 1, "0"), 2, "268435456"), {}), false},
        THeaderCase{"ZeroHeight", Container(With(Std, 2, "0"), {}), false},
        THeaderCase{"SideAbove65535", Container(With(With(Std, 1, "65536"), 2, "1"), {}), false},
        THeaderCase{"Side65535", Container(With(With(Std, 1, "65535"), 2, "1"), {}), true},
        THeaderCase{"MissingOriginalSize", Container({Std[0], Std[1], Std[2]}, {}), false},
        THeaderCase{"WidthTwiceFirstCounts",
                    Container({Std[0], {"Width", "4"}, {"Width", "x"}, Std[2], Std[3]}, {}), true},
        THeaderCase{"ExtraFields", Container({{"Extra", "ü"}, Std[0], Std[1], Std[2], Std[3]}, {}), true},
        THeaderCase{"LengthCut", [] { auto B = Container(Std, {}); B.resize(B.size() - 5); return B; }(), false},
        THeaderCase{"OnlyMagic", {'Q', 'Z', 'G', 'F'}, false}),
    [](const testing::TestParamInfo<THeaderCase>& I) { return std::string(I.param.Name); });

TEST(Gfx, HeaderOnlyAndCutValues) {
  // Note must come last: the cut then leaves its length saying 6 with three bytes behind it, and
  // the other fields whole.
  auto Bytes = Container({Std[0], Std[1], Std[2], Std[3], {"Note", "abcdef"}}, {});
  Bytes.resize(Bytes.size() - 3);  // cut inside the last value
  TMemoryStream* S = StreamOf(Bytes);
  auto* I = new TGfxImage();
  ASSERT_TRUE(I->LoadFromStream(S, u"x", true));
  String V = u"unset";
  // The cut field still counts as present but reads as empty, not as "abc". The preset text shows
  // that V really was overwritten.
  EXPECT_TRUE(I->ReadString(u"Note", V));
  EXPECT_EQ(V, u"");
  int32_t W = 0;
  EXPECT_TRUE(I->ReadInteger(u"Width", W));
  EXPECT_EQ(W, 4);
  // The field exists, but "pic.jpg" is no number.
  EXPECT_FALSE(I->ReadInteger(u"File", W));
  EXPECT_EQ(I->ReadField(u"none"), nullptr);
  TRefObject::Free(I);
  TRefObject::Free(S);
}

TEST(Gfx, OtherDataUnderPngIsLeftAlone) {
  int64_t Pos = -1;
  // The bytes open like a real PNG, so the name alone must not make this loader claim them.
  EXPECT_EQ(LoadAs({0x89, 'P', 'N', 'G', 1, 2, 3}, u"x.png", &Pos), nullptr);
  EXPECT_EQ(Pos, 0);
}

TEST(Gfx, PartialSourceStreamsStayPartial) {
  auto Bytes = Container(Std, RawDeflate(Bmp32(4, 3, 255)));
  TMemoryStream* M = StreamOf(Bytes);
  auto* P = new TPartialStream(M, 0, M->GetSize(), true);
  TBitmapStore* St = LoadGfxStore(P, u"p.qzgfx", true, nullptr);
  ASSERT_NE(St, nullptr);
  // Has to come before GetBitmap, because decoding level 0 drops Data.
  EXPECT_NE(dynamic_cast<TPartialStream*>(static_cast<TGfxBitmapStore*>(St)->Image->Data), nullptr);
  EXPECT_EQ(St->GetBitmap(0, nullptr, nullptr)->Width, 4);
  TRefObject::Free(St);
}

TEST(ParseDecimal, WholeTextOnly) {
  int32_t V = 0;
  // The magnitude 2147483648 does not fit an int32_t, so parsing the digits first and negating
  // afterwards would fail here.
  EXPECT_TRUE(ParseDecimalInt32(u"-2147483648", V));
  EXPECT_EQ(V, INT32_MIN);
  EXPECT_TRUE(ParseDecimalInt32(u"+7", V));
  EXPECT_EQ(V, 7);
  // Only an optional sign and decimal digits pass; a lone sign, a blank on either side, a prefix
  // or an exponent fails the whole text.
  for (const char16_t* Bad : {u"", u"-", u" 1", u"1 ", u"2147483648", u"$10", u"1e3"})
    EXPECT_FALSE(ParseDecimalInt32(Bad, V)) << std::string(Bad, Bad + std::char_traits<char16_t>::length(Bad));
}

}  // namespace
