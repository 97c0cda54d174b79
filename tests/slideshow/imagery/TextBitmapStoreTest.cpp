// The text bitmap store: vector text read from a show's files or built from
// the identifier, glyph caches loaded on demand, show names kept opaque, and
// level 0 rendered through an installed text producer.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/StringList.h"
#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/RectList.h"
#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/VectorTextDraw.h"
#include "ini/IniText.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/TextBitmapStore.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

// Show files by name; every name asked for is recorded.
class TTbsFakeSource : public TFileSource {
public:
  // A name missing here gives a null stream, while an entry without bytes gives an empty stream.
  std::map<String, TByteArray> Files;
  // Also records names that are not found, in order, so tests can check which lookups happen and
  // which must not.
  std::vector<String> Asked;

protected:
  TStream* GetStreamInt(const String& Name) override {
    Asked.push_back(Name);
    auto It = Files.find(Name);
    if (It == Files.end()) return nullptr;
    auto* S = new TMemoryStream();
    if (!It->second.empty()) S->WriteBuffer(It->second.data(), int32_t(It->second.size()));
    // Writing leaves the position at the end; the reader has to start at 0.
    S->SetPosition(0);
    return S;
  }
};

// One glyph per code unit in the font "Fake": a 40 x 50 box, advance 50.
class TTbsFakeElement : public TTextElementEx {
public:
  // Only the glyph count and GetGlyphsInfo carry real data; the other overrides return empty
  // values.
  TTbsFakeElement(const TFontParams& F, const String& T) : TTextElementEx(F, rdoNone), Text(T) {}
  String Text;
  TFontSize GetFontSize() override { return {}; }
  TCaretPos GetCaretPos(int32_t) override { return {}; }
  bool GetLigature(int32_t) override { return false; }
  int32_t GetUnderlineWidth() override { return 0; }
  int32_t GetUnderlinePos() override { return 0; }
  int32_t GetWidthEx(int32_t, int32_t) override { return 0; }
  TTextSize GetTextSize() override { return {}; }
  TTextElement* Copy(int32_t, int32_t) override { return nullptr; }
  int32_t GetGlyphCount() override { return int32_t(Text.size()); }
  void GetGlyphsInfo(int32_t Index, TGlyphInfo& Info) override {
    Info = {};
    // The font is always "Fake", whatever was asked for, so a test can tell glyphs made here from
    // those read out of a show.
    Info.ID = {u"Fake", Text[size_t(Index)], Font.Size};
    Info.X = Index * 50;
    Info.TextSize = {0, 40, 10, 50};
    Info.FontSize = {50, 0, 50};
  }
};

class TTbsFakeVectorizer : public TVectorizer {
public:
  TTextElementEx* AllocText(const TFontParams& F, const String& T, int32_t, int32_t) override {
    return new TTbsFakeElement(F, T);
  }
  bool GetGlyph(const TGlyphID&, TPath& Path) override {
    // Every glyph gets the same box, standing on the baseline and reaching 50 above it, as Y grows
    // downwards.
    AddRect(Path, 0, -50, 40, 50);
    return true;
  }
  // The same ascent and descent as in TbsTextStream, so a line is 75 high whether the text is read
  // or built.
  TFontMetrics GetFontMetrics(const TFontParams&) override { return {60, 15}; }
  bool TrueTypeCheck(const TFontParams&) override { return true; }
};

TVectorizer* AllocTbsFakeVectorizer() { return new TTbsFakeVectorizer(); }

// Draws the block with the vector rasterizer; one small picture per line.
class TTbsFakeProducer : public TTextProducer {
public:
  TVectorText* Text = nullptr;
  // Takes no reference, so the text has to outlive the drawing calls.
  void SetText(TVectorText* AText, bool) override { Text = AText; }
  TImage* GetBitmapEx(const TFColorA& TextColor, const TFColorA&, bool, bool, const String& Name, double Scale,
                      const TFloatPoint&) override {
    TDirectBitmap* B = DrawVectorText(Text, Scale, LineSpacing, TextColor);
    // One rectangle over the whole bitmap. The rendering test finds it again as the single entry
    // of the store's TRectListWrapper tag.
    AddRect(Rects, TRect{0, 0, B->Width, B->Height});
    return AllocImageWrapper(B, true, Name);
  }
  void GetBitmapList(const TFColorA&, const TFColorA&, bool, bool, TTxtBmpList& List, double,
                     const TFloatPoint&) override {
    for (int32_t I = 0; I < Text->GetLineCount(); ++I) {
      auto* Item = new TTbsItem();
      Item->Image = AllocImageWrapper(new TDirectBitmap(4 + I, 4, PF_BGRA8), true, u"");
      List.Items.push_back(Item);
    }
  }
  class TTbsItem : public TTxtBmpItem {};
};

TTextProducer* AllocTbsFakeProducer() { return new TTbsFakeProducer(); }

// Builds the bytes of a stored text with one line and one glyph: number 5 of the given font, at X
// 0 and size 72. Number, font and size have to match the entry TbsFontStream writes, or the glyph
// would find no outline.
TByteArray TbsTextStream(const String& Font) {
  TFontMetrics M;
  M.Ascent = 60;
  M.Descent = 15;
  TRef<TCachedVectorText> T = MakeRef<TCachedVectorText>(M, 1);
  T->GetLine(0)->Add(Font, 5, 0, 72);
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteToStream(T.Get(), S.Get());
  return S->ToBytes();
}

// The glyph cache that goes with TbsTextStream: a single glyph with a 40 x 50 box and an advance
// of 50.
TByteArray TbsFontStream(const String& Font) {
  TRef<TGlyphCache> C = MakeRef<TGlyphCache>();
  C->Name = Font;
  TGlyphInfo I;
  I.ID = {Font, 5, 72};
  I.TextSize = {0, 40, 10, 50};
  I.FontSize = {50, 0, 50};
  TPath P;
  AddRect(P, 0, -50, 40, 50);
  int32_t Index;
  C->Add(I, P, Index);
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteCacheToStream(C.Get(), S.Get());
  return S->ToBytes();
}

// The first number, 0.5, is the scale the size checks build on. The angle brackets are markup, so
// the text itself is "Hi".
const char16_t* const TbsShowID = u"Text: ShowFont:0.5:0:0::1:1:0:0:\"<H>i\"";

// The name a show stores this text under. It holds the font and the text but not the scale, so one
// stored text can serve identifiers of different scales.
String TbsShowTextName() { return Text2IniValue(u"VectTxt2: ShowFont::\"<H>i\"").ToString(); }

class TextBitmapStoreTest : public ::testing::Test {
protected:
  // Allocators and glyph storage are global, so they are saved and emptied here and put back in
  // TearDown. The vectorizer returns null by default, which keeps the fonts of the machine out; a
  // test that needs glyphs built installs the fake one.
  void SetUp() override {
    SavedVectorizer = ALLOCVECTORIZER;
    SavedProducer = ALLOCTEXTPRODUCER;
    ALLOCVECTORIZER = [] () -> TVectorizer* { return nullptr; };
    GlyphStorage()->Clear();
    // Starts with the reference of new; the accessor takes its own, and the Free below drops the
    // first. From then on Source is a plain pointer that is good as long as Accessor lives.
    Source = new TTbsFakeSource();
    Accessor = MakeRef<TFileAccessor>(Source);
    Source->Free();  // the accessor holds it
  }
  void TearDown() override {
    ALLOCVECTORIZER = SavedVectorizer;
    ALLOCTEXTPRODUCER = SavedProducer;
    GlyphStorage()->Clear();
  }

  TAllocVectorizerFunc SavedVectorizer = nullptr;
  TAllocTextProducerFunc SavedProducer = nullptr;
  TTbsFakeSource* Source = nullptr;
  TRef<TFileAccessor> Accessor;
};

TEST_F(TextBitmapStoreTest, TextAndGlyphsComeFromTheShow) {
  Source->Files[TbsShowTextName()] = TbsTextStream(u"ShowFont");
  Source->Files[u"VectTextCache: ShowFont"] = TbsFontStream(u"ShowFont");
  TVectorText* Text = nullptr;
  TTextParams P;
  TTextTransformParams T;
  const TSize S = GetSizeForTextBitmapStore(TbsShowID, Accessor.Get(), Text, P, T);
  // The text comes back through the out parameter as a reference the caller owns, so it is adopted
  // before any check can leave the test.
  TRef<TVectorText> Holder = TRef<TVectorText>::Adopt(Text);
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(P.Scale, 0.5);
  // Advance 50 and ascent 60 + descent 15 at half size: 25 + 2 by 37.5
  // (rounded to even) + 2.
  EXPECT_EQ(S.cx, 27);
  EXPECT_EQ(S.cy, 40);
  // The order matters: the stored text is read first, because only it tells which fonts, and so
  // which glyph caches, are needed.
  EXPECT_EQ(Source->Asked, (std::vector<String>{TbsShowTextName(), u"VectTextCache: ShowFont"}));
  EXPECT_NE(GlyphStorage()->FindFont(u"ShowFont"), nullptr);
  // The glyph has its outline from the cache; without one the count would be 0, as in
  // NamesWithPathsNeverReachTheShow.
  EXPECT_EQ(Text->GetGlyphData(0, 0).Count, 5);
}

TEST_F(TextBitmapStoreTest, MissingShowFileIsBuiltFromTheIdentifier) {
  ALLOCVECTORIZER = AllocTbsFakeVectorizer;
  TVectorText* Text = nullptr;
  TTextParams P;
  TTextTransformParams T;
  const TSize S = GetSizeForTextBitmapStore(TbsShowID, Accessor.Get(), Text, P, T);
  TRef<TVectorText> Holder = TRef<TVectorText>::Adopt(Text);
  ASSERT_NE(Text, nullptr);
  // Built from the un-marked lines: "Hi", two glyphs of the installed font.
  EXPECT_EQ(Text->GetGlyphsCount(0), 2);
  // Two advances of 50 at the scale 0.5, plus 2.
  EXPECT_EQ(S.cx, 50 + 2);
  // The text is looked for once, but no glyph cache is: the glyphs come from the vectorizer and
  // are stored under its font name.
  EXPECT_EQ(Source->Asked, (std::vector<String>{TbsShowTextName()}));
  EXPECT_NE(GlyphStorage()->FindFont(u"Fake"), nullptr);
  // Without a show at all the same holds.
  TVectorText* Again = nullptr;
  (void)GetSizeForTextBitmapStore(TbsShowID, nullptr, Again, P, T);
  TRef<TVectorText> Holder2 = TRef<TVectorText>::Adopt(Again);
  EXPECT_EQ(Again->GetGlyphsCount(0), 2);
}

TEST_F(TextBitmapStoreTest, NamesWithPathsNeverReachTheShow) {
  ALLOCVECTORIZER = AllocTbsFakeVectorizer;
  // A text whose short identifier holds "..": built, never looked up.
  TVectorText* Text = nullptr;
  TTextParams P;
  TTextTransformParams T;
  (void)GetSizeForTextBitmapStore(u"Text: Sans:1:0:0::1:1:0:0:\"../x\"", Accessor.Get(), Text, P, T);
  // No check leaves the test before this point, so the text is freed by hand.
  TRefObject::Free(Text);
  EXPECT_TRUE(Source->Asked.empty());
  // A stored text naming fonts with separators: their caches are not asked for.
  for (const char16_t* Font : {u"a/b", u"..", u"c\\d"}) {
    // Asked still holds the names of the round before, and the check below compares the whole
    // list.
    Source->Asked.clear();
    Source->Files[TbsShowTextName()] = TbsTextStream(Font);
    Text = nullptr;
    (void)GetSizeForTextBitmapStore(TbsShowID, Accessor.Get(), Text, P, T);
    TRef<TVectorText> Holder = TRef<TVectorText>::Adopt(Text);
    // The stored text itself may be read, as its own name has no path in it; only the lookup of
    // the font's cache is left out.
    EXPECT_EQ(Source->Asked, (std::vector<String>{TbsShowTextName()}));
    // The glyph stays without an outline even though the fake vectorizer is installed, and no
    // exception is raised.
    EXPECT_EQ(Text->GetGlyphData(0, 0).Count, 0);
  }
  // The same rule checked directly on the names: a plain font name passes, one with a path does
  // not.
  EXPECT_TRUE(IsShowKeyName(u"VectTextCache: DejaVuSans-Bold"));
  EXPECT_FALSE(IsShowKeyName(u"VectTextCache: ../DejaVuSans"));
}

TEST_F(TextBitmapStoreTest, UnreadableShowStreamsRaise) {
  TByteArray Cut = TbsTextStream(u"ShowFont");
  // Three bytes short, so the reader runs into the end of the stream.
  Cut.resize(Cut.size() - 3);
  Source->Files[TbsShowTextName()] = Cut;
  TVectorText* Text = nullptr;
  TTextParams P;
  TTextTransformParams T;
  EXPECT_THROW(GetSizeForTextBitmapStore(TbsShowID, Accessor.Get(), Text, P, T), EStreamReadError);
  // After the exception the caller holds nothing, so there is no text to free.
  EXPECT_EQ(Text, nullptr);
  // A damaged glyph cache file of a font the text uses is refused as well,
  // and leaves no half-read font behind.
  Source->Files[TbsShowTextName()] = TbsTextStream(u"ShowFont");
  TByteArray Font = TbsFontStream(u"ShowFont");
  Font.resize(Font.size() - 1);
  Source->Files[u"VectTextCache: ShowFont"] = Font;
  EXPECT_THROW(GetSizeForTextBitmapStore(TbsShowID, Accessor.Get(), Text, P, T), EStreamReadError);
  // A font left in the global storage would be taken as loaded by later texts.
  EXPECT_EQ(GlyphStorage()->GetCount(), 0);
}

TEST_F(TextBitmapStoreTest, VectorTextStoreMeasuresAtTheIdentifiersScale) {
  Source->Files[TbsShowTextName()] = TbsTextStream(u"ShowFont");
  Source->Files[u"VectTextCache: ShowFont"] = TbsFontStream(u"ShowFont");
  TVectorTextStore V;
  // A store that has not been set up refuses even the empty identifier.
  EXPECT_FALSE(V.CheckID(u""));
  V.Init(TbsShowID, Accessor.Get());
  EXPECT_TRUE(V.CheckID(TbsShowID));
  EXPECT_FALSE(V.CheckID(u"Text: other"));
  EXPECT_EQ(V.Size.cx, 27);
  EXPECT_EQ(V.GetSize().cy, 40);
  // 0 stands for the identifier's own scale: 50 x 0.5 = 25. With an explicit 2 the same advance
  // gives 100.
  EXPECT_FLOAT_EQ(V.GetBlackBox(0).Right, 25);
  EXPECT_FLOAT_EQ(V.GetBlackBox(2).Right, 100);
  // Ascent 60 plus descent 15 at the scale 0.5, without the rounding and the extra 2 of the size.
  EXPECT_DOUBLE_EQ(V.GetFontHeight(), 37.5);
  V.Free();
  EXPECT_FALSE(V.CheckID(TbsShowID));
}

TEST_F(TextBitmapStoreTest, LevelZeroIsRenderedByTheInstalledProducer) {
  Source->Files[TbsShowTextName()] = TbsTextStream(u"ShowFont");
  Source->Files[u"VectTextCache: ShowFont"] = TbsFontStream(u"ShowFont");
  for (bool Animated : {false, true}) {
    TVectorTextStore V;
    V.Init(TbsShowID, Accessor.Get());
    // Set by hand after Init, to switch the store between one picture of the whole block and
    // separate pictures.
    V.Transform.TextTransform = Animated;

    ALLOCTEXTPRODUCER = nullptr;
    TRef<TTextBitmapStore> None = MakeRef<TTextBitmapStore>(V.ID, V.Size, PF_BGRA8, V.Text, nullptr, V.Params,
                                                            V.Transform);
    V.Clear();
    // Without an installed producer there is nothing to draw with, and the store answers null
    // instead of failing.
    EXPECT_EQ(None->GetBitmap(0, nullptr, nullptr), nullptr);

    // V was cleared after its text went to the first store, so it is set up again for the second.
    // The producer is installed before that store is made.
    V.Init(TbsShowID, Accessor.Get());
    V.Transform.TextTransform = Animated;
    ALLOCTEXTPRODUCER = AllocTbsFakeProducer;
    TRef<TTextBitmapStore> S = MakeRef<TTextBitmapStore>(V.ID, V.Size, PF_BGRA8, V.Text, nullptr, V.Params,
                                                         V.Transform);
    V.Clear();
    TBitmap* B = S->GetBitmap(0, nullptr, nullptr);
    ASSERT_NE(B, nullptr);
    if (Animated) {
      // In this mode level 0 is just an 8 x 8 bitmap, and the drawn text is in LineImages, which
      // GetBitmap fills on the way. The tests therefore read LineImages after the call.
      EXPECT_EQ(B->Width, 8);
      EXPECT_EQ(B->Height, 8);
      ASSERT_EQ(S->LineImages.size(), 1u);
      EXPECT_EQ(S->LineImages[0]->Width(), 4);
    } else {
      EXPECT_EQ(B->Width, 27);
      EXPECT_EQ(B->Height, 40);
      ASSERT_NE(S->FindTag<TRectListWrapper>(), nullptr);
      EXPECT_EQ(S->FindTag<TRectListWrapper>()->List.Count, 1);
      // Ink of the glyph box inside the black box.
      auto* D = dynamic_cast<TDirectBitmap*>(S->GetBitmap(0, PF_BGRA8, TDirectBitmap::Class()));
      ASSERT_NE(D, nullptr);
      // At the scale 0.5 the glyph box is 20 x 25, so column 10 lies inside it and column 26, the
      // last of the 27, beyond it.
      EXPECT_EQ(D->Row32(20)[10].A, 255);
      EXPECT_EQ(D->Row32(20)[26].A, 0);
      TBitmap* Half = S->GetBitmap(1, nullptr, nullptr);
      ASSERT_NE(Half, nullptr);
      // Level 1 halves the width 27 to 14, so the odd column is not lost.
      EXPECT_EQ(Half->Width, 14);
    }
  }
}

}  // namespace

namespace {

// The same two modes as above, but with the producer InstallGeneratedImagery sets up instead of
// the fake one. TearDown puts the saved producer back.
TEST_F(TextBitmapStoreTest, InstalledImageryMakesBlockAndGlyphBitmaps) {
  Source->Files[TbsShowTextName()] = TbsTextStream(u"ShowFont");
  Source->Files[u"VectTextCache: ShowFont"] = TbsFontStream(u"ShowFont");
  InstallGeneratedImagery();
  for (bool Animated : {false, true}) {
    TVectorTextStore V;
    V.Init(TbsShowID, Accessor.Get());
    V.Transform.TextTransform = Animated;
    TRef<TTextBitmapStore> S = MakeRef<TTextBitmapStore>(V.ID, V.Size, PF_BGRA8, V.Text, nullptr, V.Params,
                                                         V.Transform);
    V.Clear();
    auto* D = dynamic_cast<TDirectBitmap*>(S->GetBitmap(0, PF_BGRA8, TDirectBitmap::Class()));
    ASSERT_NE(D, nullptr);
    if (Animated) {
      // One glyph: its own picture, the 40 x 50 box at the scale 0.5.
      ASSERT_EQ(S->LineBitmaps.GetCount(), 1);
      // Glyphs get their own pictures here, where the fake producer made one for each line; Line
      // tells which line a glyph belongs to.
      TTxtBmpItem* Item = S->LineBitmaps.GetItem(0);
      EXPECT_EQ(Item->Line, 0);
      ASSERT_EQ(S->LineImages.size(), 1u);
      // 40 x 0.5 = 20 is the least that holds the ink; a margin around it is allowed.
      EXPECT_GE(S->LineImages[0]->Width(), 20);
    } else {
      EXPECT_EQ(D->Width, 27);
      EXPECT_EQ(D->Height, 40);
      // Stricter than the test with the fake producer, which looks at the alpha alone: the ink has
      // to be opaque white.
      EXPECT_EQ(D->Row32(20)[10], CLA_WHITE);
      EXPECT_EQ(D->Row32(20)[26].A, 0);
    }
  }
}

}  // namespace
