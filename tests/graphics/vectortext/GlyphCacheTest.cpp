// The glyph storage, cached vector text and both stream formats.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/StrUtils.h"
#include "files/MemoryStream.h"
#include "graphics/vectortext/GlyphCache.h"

namespace {

// The tests share one glyph storage, the object GlyphStorage() hands out on each call. It is
// cleared before a test as well as after it, so a font added by one test can't answer a lookup in
// another, even if the storage was filled before this fixture ran.
class GlyphCacheTest : public ::testing::Test {
protected:
  void SetUp() override { GlyphStorage()->Clear(); }
  void TearDown() override { GlyphStorage()->Clear(); }
};

TByteArray GcBytes(TMemoryStream* S) { return S->ToBytes(); }

// Builds a stream holding exactly the bytes given. Writing leaves the position at the end, so it
// is set back to 0 for readers that start at the current position. An empty array writes nothing
// and gives an empty stream.
TRef<TMemoryStream> GcStreamOf(const TByteArray& B) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  if (!B.empty()) S->WriteBuffer(B.data(), int32_t(B.size()));
  S->SetPosition(0);
  return S;
}

// Appends the value low byte first, as both stream formats store it. The cast to unsigned makes
// the shift of a negative value plain: -1 gives FF FF FF FF, and 0x7FFFFFFF gives FF FF FF 7F.
void GcPutI32(TByteArray& B, int32_t V) {
  for (int I = 0; I < 4; ++I) B.push_back(uint8_t(uint32_t(V) >> (8 * I)));
}

// A cached text of two lines: "Ab" glyph 0x0102 at 5 and 72 pt, then one
// reference to another font; the second line is empty.
TRef<TCachedVectorText> GcSampleText() {
  TFontMetrics M;
  M.Ascent = 66;
  M.Descent = 15;
  M.UnderlinePos = -7.5f;
  M.UnderlineThickness = 3.25f;
  TRef<TCachedVectorText> T = MakeRef<TCachedVectorText>(M, 3);
  T->GetLine(0)->Add(u"Ab", 0x0102, 5, 72);
  T->GetLine(0)->Add(u"DejaVuSans", 7, 40, 12.5f);
  T->GetLine(2)->Add(u"Ab", 3, -4, 72);
  return T;
}

TEST_F(GlyphCacheTest, VectorTextStreamHasThePinnedLayout) {
  TFontMetrics M;
  M.Ascent = 1;
  M.Descent = 2;
  TRef<TCachedVectorText> T = MakeRef<TCachedVectorText>(M, 1);
  T->GetLine(0)->Add(u"Ab", 0x0102, 5, 72);
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteToStream(T.Get(), S.Get());
  // Seven 32-bit words come first: the line count 1, ascent 1, descent 2 and four zero words. Then
  // come the glyph count of the line, X = 5, the size as a float (72 is 0x42900000, low byte
  // first), the glyph number 0x0102 in two bytes, the name length in characters and the name at
  // two bytes a character. That makes 28 + 4 + 4 + 4 + 2 + 4 + 4 = 50 bytes.
  const TByteArray Expected = {1, 0, 0, 0,  1, 0, 0, 0,  2, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,
                               0, 0, 0, 0,  0, 0, 0, 0,  1, 0, 0, 0,  5, 0, 0, 0,  0, 0, 0x90, 0x42,
                               2, 1,        2, 0, 0, 0,  'A', 0, 'b', 0};
  EXPECT_EQ(GcBytes(S.Get()), Expected);
}

TEST_F(GlyphCacheTest, VectorTextStreamReadsBackByteForByte) {
  TRef<TCachedVectorText> T = GcSampleText();
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteToStream(T.Get(), S.Get());
  // The reader starts at 0 whatever the position on entry.
  S->SetPosition(11);
  std::vector<String> Asked;
  TVectorText* Read = nullptr;
  // The callback is asked for each glyph reference in stream order, not once per font, hence "Ab"
  // twice in the expected list. Answering null is allowed: the reference keeps its font name,
  // which the second write below depends on.
  ReadFromStream(Read, S.Get(), [&](const String& Font) -> TGlyphCache* {
    Asked.push_back(Font);
    return nullptr;
  });
  // The holder takes over the raw pointer before the ASSERT, which returns from the test when it
  // fails.
  TRef<TVectorText> Holder = TRef<TVectorText>::Adopt(Read);
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Asked, (std::vector<String>{u"Ab", u"DejaVuSans", u"Ab"}));
  EXPECT_EQ(Read->GetLineCount(), 3);
  EXPECT_EQ(Read->GetMetrics().Ascent, 66);
  EXPECT_EQ(Read->GetMetrics().UnderlineThickness, 3.25f);
  EXPECT_EQ(Read->GetGlyphsCount(0), 2);
  EXPECT_EQ(Read->GetGlyphsCount(1), 0);
  // Writing the read text again and comparing bytes covers the fields not checked one by one
  // above, such as the underline position, glyph numbers, X values and sizes.
  TRef<TMemoryStream> Again = MakeRef<TMemoryStream>();
  WriteToStream(Read, Again.Get());
  EXPECT_EQ(GcBytes(Again.Get()), GcBytes(S.Get()));
}

// Makes a font of two glyphs: number 36 with an outline of four points at 12 pt, and number 3 with
// two points on the baseline and no area. The same TGlyphInfo is changed and passed again, so Add
// has to keep its own copy; the stream test finds advance 8 for glyph 36 and 4 for glyph 3.
// FontSize and the size 12 carry over to the second glyph.
TRef<TGlyphCache> GcSampleCache() {
  TRef<TGlyphCache> C = MakeRef<TGlyphCache>();
  C->Name = u"DejaVuSans-Bold";
  TGlyphInfo I;
  I.ID.Glyph = 36;
  I.ID.Size = 12;
  I.TextSize = {1, 6, 1, 8};
  I.FontSize = {9, 2, 11};
  TPath P;
  AddPathItem(P, 1, -9, pk_Move);
  AddPathItem(P, 4, -3, pk_Quad);
  AddPathItem(P, 7, 2, pk_Line);
  AddPathItem(P, 7, 2, pk_Close);
  int32_t Index;
  C->Add(I, P, Index);
  I.ID.Glyph = 3;
  I.TextSize = {0, 12, -8, 4};
  TPath Space;
  AddPathItem(Space, 0, 0, pk_Move);
  AddPathItem(Space, 12, 0, pk_Close);
  C->Add(I, Space, Index);
  // The second glyph gets index 1, the next free place. EXPECT is used since ASSERT can't be used
  // in a function that returns a value.
  EXPECT_EQ(Index, 1);
  return C;
}

TEST_F(GlyphCacheTest, GlyphCacheStreamReadsBackFromTheCurrentPosition) {
  TRef<TGlyphCache> C = GcSampleCache();
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  S->WriteInteger(0x55AA55AA);  // something before the cache
  WriteCacheToStream(C.Get(), S.Get());
  // Skips the four bytes of the integer. Unlike the vector text reader, this one starts at the
  // current position, so a cache can stand in the middle of a larger stream.
  S->SetPosition(4);
  TRef<TFontCache> Fonts = MakeRef<TFontCache>();
  TGlyphCache* Read = ReadFontCacheItemFromStream(Fonts.Get(), S.Get());
  ASSERT_NE(Read, nullptr);
  // The reader must stop right behind its own record, or whatever followed it in a larger stream
  // would be read from the wrong place.
  EXPECT_EQ(S->GetPosition(), S->GetSize());
  // The cache that is returned is the one now registered in Fonts under its name. Fonts owns it,
  // so the test keeps only a plain pointer.
  EXPECT_EQ(Fonts->FindFont(u"DejaVuSans-Bold"), Read);
  ASSERT_EQ(Read->GetCount(), 2);
  const TGlyphData* G = Read->FindGlyph(36);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->Info.TextSize.Advance, 8);
  EXPECT_EQ(G->Info.FontSize.Height, 11);
  EXPECT_EQ(G->Info.ID.Size, 12);
  EXPECT_EQ(G->Path.Count, 4);
  EXPECT_EQ(G->Path.Items[1].Kind, pk_Quad);
  EXPECT_EQ(Read->FindGlyph(3)->Info.TextSize.Advance, 4);

  TRef<TMemoryStream> Again = MakeRef<TMemoryStream>();
  // The same leading integer is written again so that the two streams can be compared whole.
  Again->WriteInteger(0x55AA55AA);
  WriteCacheToStream(Read, Again.Get());
  EXPECT_EQ(GcBytes(Again.Get()), GcBytes(S.Get()));
}

TEST_F(GlyphCacheTest, EmptyGlyphCacheStreamKeepsItsName) {
  TRef<TGlyphCache> C = MakeRef<TGlyphCache>();
  C->Name = u"Empty";
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteCacheToStream(C.Get(), S.Get());
  S->SetPosition(0);
  TRef<TFontCache> Fonts = MakeRef<TFontCache>();
  TGlyphCache* Read = ReadFontCacheItemFromStream(Fonts.Get(), S.Get());
  EXPECT_EQ(Read->Name, u"Empty");
  EXPECT_EQ(Read->GetCount(), 0);
}

// Cuts both formats at every length from 0 to one byte short of the whole, so each field is broken
// off at each of its bytes.
TEST_F(GlyphCacheTest, EveryTruncatedStreamIsRefusedWithoutLeavingHalfReadData) {
  TRef<TMemoryStream> VT = MakeRef<TMemoryStream>();
  WriteToStream(GcSampleText().Get(), VT.Get());
  const TByteArray VB = GcBytes(VT.Get());
  for (size_t N = 0; N < VB.size(); ++N) {
    TRef<TMemoryStream> S = GcStreamOf(TByteArray(VB.begin(), VB.begin() + std::ptrdiff_t(N)));
    // A non-null value that points to no object: the check for null below passes only if the
    // reader itself resets the output when it fails.
    TVectorText* Read = reinterpret_cast<TVectorText*>(1);
    EXPECT_THROW(ReadFromStream(Read, S.Get(), nullptr), EStreamReadError) << N;
    EXPECT_EQ(Read, nullptr) << N;
  }

  TRef<TMemoryStream> GC = MakeRef<TMemoryStream>();
  WriteCacheToStream(GcSampleCache().Get(), GC.Get());
  const TByteArray GB = GcBytes(GC.Get());
  // One font cache serves all lengths, so a partly read font registered by any failed read would
  // show up in the count at once.
  TRef<TFontCache> Fonts = MakeRef<TFontCache>();
  for (size_t N = 0; N < GB.size(); ++N) {
    TRef<TMemoryStream> S = GcStreamOf(TByteArray(GB.begin(), GB.begin() + std::ptrdiff_t(N)));
    EXPECT_THROW(ReadFontCacheItemFromStream(Fonts.Get(), S.Get()), EStreamReadError) << N;
    EXPECT_EQ(Fonts->GetCount(), 0) << N;
  }
}

// One stream whose header promises more than its bytes can hold; Name identifies the case in
// failure messages.
struct TGcOversized {
  const char* Name;
  bool VectorText;  // else a glyph-cache stream
  TByteArray Bytes;
};

// Each case is well formed up to one count that is negative or far larger than the bytes left. The
// filler words are there to bring the reader to that count: six after the line count finish the
// 28-byte header of a vector text.
std::vector<TGcOversized> GcOversizedCases() {
  std::vector<TGcOversized> R;
  TByteArray B;
  GcPutI32(B, 0x7FFFFFFF);  // lines
  for (int I = 0; I < 6; ++I) GcPutI32(B, 0);
  R.push_back({"line count", true, B});
  B.clear();
  GcPutI32(B, -1);
  for (int I = 0; I < 6; ++I) GcPutI32(B, 0);
  R.push_back({"negative line count", true, B});
  B.clear();
  GcPutI32(B, 1);
  for (int I = 0; I < 6; ++I) GcPutI32(B, 0);
  GcPutI32(B, 100000000);  // glyphs of the line
  R.push_back({"glyph count", true, B});
  B.clear();
  GcPutI32(B, 1);
  for (int I = 0; I < 6; ++I) GcPutI32(B, 0);
  GcPutI32(B, 1);
  GcPutI32(B, 0);
  GcPutI32(B, 0);
  B.push_back(0);
  B.push_back(0);
  // At two bytes a character this length means 0x80000000 bytes, one more than a signed 32-bit
  // number holds, so a size check done in 32 bits would wrap to a negative value.
  GcPutI32(B, 0x40000000);  // name length
  R.push_back({"name length", true, B});
  B.clear();
  // In a glyph cache the glyph count comes first, then the name length and name, then the glyph
  // records. The name is empty here, so the stream ends where 268,435,456 records should start.
  GcPutI32(B, 0x10000000);  // glyphs
  GcPutI32(B, 0);
  R.push_back({"glyph records", false, B});
  B.clear();
  GcPutI32(B, 0);
  GcPutI32(B, -3);  // name length
  R.push_back({"negative name length", false, B});
  B.clear();
  GcPutI32(B, 1);
  GcPutI32(B, 0);
  B.push_back(1);
  B.push_back(0);
  for (int I = 0; I < 6; ++I) GcPutI32(B, 0);
  // The item count follows the two bytes and six words of the glyph record. Over 536 million items
  // are promised and no byte is left.
  GcPutI32(B, 0x20000000);  // path items
  R.push_back({"item count", false, B});
  return R;
}

TEST_F(GlyphCacheTest, CountsBeyondTheStreamAreNotLoadable) {
  for (const TGcOversized& C : GcOversizedCases()) {
    TRef<TMemoryStream> S = GcStreamOf(C.Bytes);
    // The count has to be refused with EGlyphStreamError and its own message. An exception of an
    // unrelated type, such as one from a failed huge allocation, is not caught here and fails the
    // test.
    try {
      if (C.VectorText) {
        TVectorText* Read = nullptr;
        ReadFromStream(Read, S.Get(), nullptr);
        ADD_FAILURE() << C.Name << ": read";
        TRefObject::Free(Read);
      } else {
        TRef<TFontCache> Fonts = MakeRef<TFontCache>();
        (void)ReadFontCacheItemFromStream(Fonts.Get(), S.Get());
        ADD_FAILURE() << C.Name << ": read";
      }
    } catch (const EGlyphStreamError& E) {
      EXPECT_NE(E.Message().find(u"not loadable"), String::npos) << C.Name;
    }
  }
}

TEST_F(GlyphCacheTest, ReplayScalesOutlinesToTheReferencedSize) {
  // The glyph met first at 12 pt; a reference at 48 pt scales its outline
  // and its sizes by 4.
  {
    std::lock_guard<TSysLock> G(GlyphLock());
    TRef<TGlyphCache> C = GcSampleCache();
    // Detach gives up the local reference, so the storage becomes the owner. The block ends the
    // lock before the replay below starts.
    GlyphStorage()->AddGlyphCache(C.Detach());
  }
  TRef<TCachedVectorText> T = MakeRef<TCachedVectorText>(TFontMetrics{}, 1);
  T->GetLine(0)->Add(u"DejaVuSans-Bold", 36, 0, 12);
  T->GetLine(0)->Add(u"DejaVuSans-Bold", 36, 30, 48);
  T->GetLine(0)->Add(u"Missing", 36, 60, 48);
  int32_t X = 0;
  const TTextPartSize At12 = T->GetGlyphInfo(0, 0, X);
  EXPECT_EQ(At12.TextSize, (TTextSize{1, 6, 1, 8}));
  EXPECT_EQ(At12.FontSize.Height, 11);
  const TTextPartSize At48 = T->GetGlyphInfo(0, 1, X);
  // 48 / 12 = 4, so {1, 6, 1, 8} becomes {4, 24, 4, 32}, and the font sizes {9, 2, 11} become {36,
  // 8, 44}.
  EXPECT_EQ(At48.TextSize, (TTextSize{4, 24, 4, 32}));
  EXPECT_EQ(At48.FontSize.Ascent, 36);
  EXPECT_EQ(At48.FontSize.Height, 44);
  EXPECT_EQ(X, 30);
  // The three references end at 0 + 8, 30 + 32 and 60 + 0. The furthest end, 62, gives the
  // advance, though the last reference starts at 60.
  EXPECT_EQ(T->GetLineSize(0).TextSize.Advance, 30 + 32);
  const TPath Small = T->GetGlyphData(0, 0);
  const TPath Big = T->GetGlyphData(0, 1);
  ASSERT_EQ(Big.Count, 4);
  EXPECT_EQ(Small.Items[2].Pt.X, 7);
  EXPECT_EQ(Big.Items[2].Pt.X, 28);
  EXPECT_EQ(Big.Items[0].Pt.Y, -36);
  EXPECT_EQ(Big.Items[1].Kind, pk_Quad);
  // A font the storage lacks replays empty with zero sizes.
  EXPECT_EQ(T->GetGlyphData(0, 2).Count, 0);
  EXPECT_EQ(T->GetGlyphInfo(0, 2, X).TextSize.Advance, 0);
  EXPECT_EQ(X, 60);
  // Index 9 is beyond the three references of the line: X is set to 0 and doesn't keep the 60 of
  // the call before.
  T->GetGlyphInfo(0, 9, X);
  EXPECT_EQ(X, 0);
}

TEST_F(GlyphCacheTest, StorageIsKeptForTheSameShowOnly) {
  TFontCache* S = GlyphStorage();
  S->SetGUID(u"{show-a}");
  {
    std::lock_guard<TSysLock> G(GlyphLock());
    auto* C = new TGlyphCache();
    C->Name = u"Sans";
    S->AddGlyphCache(C);
  }
  // Setting the same GUID again keeps the fonts; only a different one, as below, empties the
  // storage.
  S->SetGUID(u"{show-a}");
  EXPECT_NE(S->FindFont(u"Sans"), nullptr);
  EXPECT_EQ(S->FindFont(u"sans"), nullptr);  // names compare exactly
  // Starts at 5 so that the -1 for a font not found must have been written by the call.
  int32_t Index = 5;
  EXPECT_EQ(S->FindFont(u"Other", Index), nullptr);
  EXPECT_EQ(Index, -1);
  S->SetGUID(u"{show-b}");
  EXPECT_EQ(S->GetCount(), 0);
  S->SetGUID(u"");
}

// A vector text that is not a TCachedVectorText and has no glyph references to write, whatever its
// line count.
class TGcPlainVectorText : public TVectorText {
public:
  using TVectorText::TVectorText;
  int32_t GetGlyphsCount(int32_t) override { return 0; }
  TTextPartSize GetGlyphInfo(int32_t, int32_t, int32_t& X) override {
    X = 0;
    return {};
  }
  TPath GetGlyphData(int32_t, int32_t) override { return {}; }
};

TEST_F(GlyphCacheTest, OnlyCachedVectorTextIsWritten) {
  TRef<TGcPlainVectorText> None = MakeRef<TGcPlainVectorText>(TFontMetrics{}, 0);
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteToStream(None.Get(), S.Get());
  // Without lines there is nothing to convert, so only the header of seven 32-bit words is
  // written. One line is enough to make the writer refuse the type.
  EXPECT_EQ(S->GetSize(), 28);
  TRef<TGcPlainVectorText> One = MakeRef<TGcPlainVectorText>(TFontMetrics{}, 1);
  EXPECT_THROW(WriteToStream(One.Get(), S.Get()), EConvertError);
}

}  // namespace
