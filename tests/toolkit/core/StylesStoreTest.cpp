// The style sheet and its stores, box images and the control styles.
#include "toolkit/core/StylesStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/List.h"
#include "files/SystemFolders.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "toolkit/core/BoxGenerator.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/StageGenerator.h"

namespace {

// Checks the whole way from sheet text to drawn pixels: colours and states resolved by the store,
// box images rendered from them, and the scaled control styles on top. This function turns a
// colour into red, green, blue and decimal alpha, so that a failed comparison reads like the
// sheet. Initializers in these tests run the other way, blue first: {1, 2, 3, 4} prints as
// "#030201/4". Stores, views and images are reference counted and are released with Free, unless a
// MakeRef holds them.
std::string StyleHex(const TFColorA& C) {
  char B[16];
  std::snprintf(B, sizeof B, "#%02X%02X%02X/%d", C.R, C.G, C.B, C.A);
  return B;
}

// Both stores parse the same sheet and differ just in the colour section they start from. Each
// test gets new ones, so no cached state carries over between tests.
struct StylesStoreFixture : testing::Test {
  TStylesStore* Light = nullptr;
  TStylesStore* Dark = nullptr;
  void SetUp() override {
    Light = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Dark = new TStylesStore(BuiltinStylesText(), u"darkcolors");
  }
  void TearDown() override {
    Light->Free();
    Dark->Free();
  }
  TStylesStore* Of(bool D) { return D ? Dark : Light; }
};

TEST(BuiltinStyleSheetTest, IsPlainAsciiWithCrLfAndItsSectionsInOrder) {
  const TByteString T = BuiltinStylesText();
  ASSERT_GT(T.GetLen(), 3000);
  for (int32_t I = 0; I < T.GetLen(); ++I) {
    ASSERT_LT(T.GetChar(I), 128) << I;
    if (T.GetChar(I) == '\n') {
      ASSERT_EQ(T.GetChar(I - 1), '\r') << I;
    }
  }
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(T);
  const char16_t* Order[] = {u"lightcolors", u"darkcolors", u"icons",   u"default",  u"edit",
                             u"txt",         u"btn",        u"spdbtn",  u"scroll",   u"checkbox",
                             u"radiobtn",    u"light_spdbtn", u"light_btn"};
  // The count is checked first, so an extra section fails here and the loop cannot run past the
  // list.
  ASSERT_EQ(Ini->Sections->GetCount(), 13);
  for (int32_t I = 0; I < 13; ++I) EXPECT_EQ(Ini->Sections->GetItem(I)->GetName(), String(Order[I]));
}

struct ThemeColorCase {
  bool Dark;
  const char16_t* Name;
  const char* Want;
};

// The fixture already derives from testing::Test, so the parameter comes in through the interface
// class instead of TestWithParam.
class ThemeColorTest : public StylesStoreFixture, public testing::WithParamInterface<ThemeColorCase> {};

TEST_P(ThemeColorTest, ResolvesKeysNumbersAndHexColours) {
  const auto& C = GetParam();
  // The fallback colour has four different channels, which makes it unmistakable: "#030201/4" in
  // the table means the name was not resolved.
  EXPECT_EQ(StyleHex(Of(C.Dark)->GetColor(C.Name, TFColorA{1, 2, 3, 4})), C.Want) << std::string(C.Name, C.Name + 3);
}

// A number is a position between "min" and "max", worked out per channel. Light 1.5 gives 240 -
// 224 * 1.5 = -96, clamped to 0; dark -1 gives 56 - 184 = -128, also 0. An alpha may follow a hex
// colour after a comma, in decimal.
INSTANTIATE_TEST_SUITE_P(
    Sheet, ThemeColorTest,
    testing::Values(ThemeColorCase{false, u"min", "#F0F0F0/255"}, ThemeColorCase{false, u"max", "#101010/255"},
                    ThemeColorCase{true, u"min", "#383838/255"}, ThemeColorCase{true, u"max", "#F0F0F0/255"},
                    ThemeColorCase{false, u"selfone", "#1080C0/255"}, ThemeColorCase{true, u"selfone", "#0078D7/255"},
                    // 240 + round(-224 x 0.5) and 56 + round(184 x 0.4) = 56 + 74
                    ThemeColorCase{false, u"0.5", "#808080/255"}, ThemeColorCase{true, u"0.4", "#828282/255"},
                    ThemeColorCase{true, u"3DShadow", "#828282/255"},
                    // beyond "max": clamped per channel
                    ThemeColorCase{false, u"1.5", "#000000/255"}, ThemeColorCase{true, u"-1", "#000000/255"},
                    ThemeColorCase{false, u"-0.05", "#FBFBFB/255"},  // 240 + round(11.2)
                    ThemeColorCase{false, u"#123456", "#123456/255"}, ThemeColorCase{false, u"#123456,128", "#123456/128"},
                    ThemeColorCase{false, u"", "#030201/4"}, ThemeColorCase{false, u"nokey", "#030201/4"}));

TEST_F(StylesStoreFixture, DarkAdaptationMapsWhiteToTheBackgroundAndBlackToTheText) {
  EXPECT_TRUE(Dark->Dark);
  EXPECT_FALSE(Light->Dark);
  // Alpha passes through the mapping unchanged, here 77.
  EXPECT_EQ(StyleHex(AdaptColor({255, 255, 255, 77}, Dark->Palette)), "#383838/77");
  EXPECT_EQ(StyleHex(AdaptColor({0, 0, 0, 255}, Dark->Palette)), "#F0F0F0/255");
  // AdaptImage leaves light images alone and recolours dark ones.
  auto* B = new TDirectBitmap(2, 1, PF_BGRA8);
  B->Row32(0)[0] = {255, 255, 255, 255};
  B->Row32(0)[1] = {0, 0, 0, 100};
  TImage* Img = ALLOCIMAGEFROMBITMAP(B, true, u"adapt");
  // The light store returns the very same image, so Img is still valid for the next call.
  EXPECT_EQ(AdaptImage(Light, Img), Img);
  TImage* D = AdaptImage(Dark, Img);  // releases Img
  ASSERT_NE(D, nullptr);
  TBitmap* Out = D->GetOriginalBitmap();
  std::array<TFColorA, 2> Px{};
  // Reads both pixels of the only row in one call.
  Out->GetPixels32(Px, 0, 0, 0, 2);
  EXPECT_EQ(StyleHex(Px[0]), "#383838/255");
  EXPECT_EQ(StyleHex(Px[1]), "#F0F0F0/100");
  D->Free();
}

TEST_F(StylesStoreFixture, AColourKeyNamingItselfStopsAtTheDepthLimit) {
  auto* S = new TStylesStore(Data2ByteString("[lightcolors]\r\nmin=#F0F0F0\r\nmax=#101010\r\na=b\r\nb=a\r\nself=self\r\n"
                                             "c=selfone\r\n[default]\r\nobject def\r\n  fone=a\r\n  color=c\r\nend\r\n",
                                             107),
                             u"lightcolors");
  // Returned unchanged, alpha included, whenever the chain of names ends in no colour.
  const TFColorA D{9, 9, 9, 9};
  // "a" and "b" name each other and "self" names itself, so the lookup has to give up by itself;
  // without a limit it would not return.
  EXPECT_EQ(S->GetColor(u"a", D), D);
  EXPECT_EQ(S->GetColor(u"self", D), D);
  EXPECT_EQ(S->GetColor(u"c", D), D);  // names a missing key: the default
  // The default state's fill falls back to the theme's "min".
  EXPECT_EQ(StyleHex(S->DefFone), "#F0F0F0/255");
  S->Free();
}

TEST_F(StylesStoreFixture, StatesResolveThroughSectionsAliasesAndDefaults) {
  // Names are matched without case.
  EXPECT_EQ(Light->GetStyle(u"RadioBtn"), Light->GetStyle(u"radiobtn"));
  TStyleState* Hot = Light->GetState(u"radiobtn", u"HOT", 1);
  // Comparing the object pointer shows which sheet entry the state was built from, which equal
  // colours alone would not prove.
  EXPECT_EQ(Hot->Obj, Light->Ini->FindSection(u"radiobtn")->FindObject(u"hot"));
  // The alias "press" shares the state of "hot" at the same scale.
  EXPECT_EQ(Light->GetState(u"radiobtn", u"press", 1), Hot);
  // Light buttons use "light_btn"; dark ones "btn", whose states come from "default".
  EXPECT_EQ(Light->GetStyle(u"btn")->Section, Light->Ini->FindSection(u"light_btn"));
  EXPECT_EQ(Dark->GetStyle(u"btn")->Section, Dark->Ini->FindSection(u"btn"));
  // The state comes from the object in "default", so a section lacking a state does not fail but
  // borrows it.
  EXPECT_EQ(Dark->GetState(u"btn", u"hot", 1)->Obj, Dark->DefaultSection->FindObject(u"hot"));
  EXPECT_EQ(StyleHex(Light->GetState(u"btn", u"def", 1)->Fone), "#E1E1E1/255");
  // "light_spdbtn" aliases the light button's states.
  EXPECT_EQ(Light->GetState(u"light_spdbtn", u"down", 1), Light->GetState(u"light_btn", u"down", 1));
  // A state found nowhere is "def" of "default".
  EXPECT_EQ(Light->GetState(u"scroll", u"pressed", 1)->Obj, Light->DefObject);
  // The frame colour: "framecolor", else "color"; the text colour stays "color".
  TStyleState* Txt = Light->GetState(u"txt", u"def", 1);
  // The range colour 0.8 in the light theme is 240 - 179 = 61 per channel, clearly apart from the
  // text's 16, so the two cannot be mixed up unnoticed.
  EXPECT_EQ(StyleHex(Txt->Color), StyleHex(Light->GetRangeColor(0.8f)));
  EXPECT_EQ(Txt->Font.Colors.Color, (TFColor{16, 16, 16}));
  EXPECT_EQ(Light->GetState(u"default", u"info", 1)->Typ, st_Box);
}

TEST_F(StylesStoreFixture, NinePatchStatesHaveNoViewAndNilStatesReleaseTheirs) {
  const char Sheet[] = "[default]\r\nobject def\r\n  typ=9Patch\r\nend\r\n";
  // The length leaves out the terminating zero of the array. The sheet has no "any" section, so
  // the state asked for next comes from "default".
  auto* S = new TStylesStore(Data2ByteString(Sheet, int32_t(sizeof Sheet - 1)), u"lightcolors");
  TStyleState* P = S->GetState(u"any", u"def", 1);
  EXPECT_EQ(P->Typ, st_NinePatch);
  // Callers must be ready for a null view, even from a state that exists.
  EXPECT_EQ(P->GetView(20, 10), nullptr);
  TStageView* V = Light->GetState(u"btn", u"def", 1)->GetView(20, 10);
  // True reports that the view changed. The old one has been released and V set to null, so the
  // test does not free it.
  EXPECT_TRUE(TStyleState::UpdateView(P, V, 20, 10));  // nothing to draw: the view goes
  EXPECT_EQ(V, nullptr);
  // A new view is needed, since the previous call gave the first one back.
  V = Light->GetState(u"btn", u"def", 1)->GetView(20, 10);
  EXPECT_TRUE(TStyleState::UpdateView(nullptr, V, 20, 10));
  EXPECT_EQ(V, nullptr);
  // With neither a state nor a view there is nothing to change, hence false.
  EXPECT_FALSE(TStyleState::UpdateView(nullptr, V, 20, 10));
  S->Free();
}

// Sizes from a sheet are finite and bounded: a frame of 1e30 or a corner of
// infinity draws a box of the asked size (the widest frame fills it).
TEST_F(StylesStoreFixture, HugeAndInfiniteSheetSizesDrawBoundedBoxes) {
  // The values go through the sheet's own number parsing, so not-a-number and the infinities
  // arrive the way a hand-written sheet would deliver them.
  for (const char* Values : {"frame=1e30\r\n  round=3", "frame=2\r\n  round=inf", "frame=inf\r\n  round=inf",
                             "frame=nan\r\n  round=-inf", "frame=-5\r\n  round=1e300"}) {
    const std::string Sheet = std::string("[default]\r\nobject def\r\n  ") + Values + "\r\n  color=#FF0000\r\n"
                              "  fone=#0000FF\r\nend\r\n";
    auto* S = new TStylesStore(Data2ByteString(Sheet), u"lightcolors");
    // The second scale doubles each size again, so the bound has to hold after scaling too.
    for (float Scale : {1.0f, 2.0f}) {
      TStageView* V = S->GetState(u"any", u"def", Scale)->GetView(13, 7);
      ASSERT_NE(V, nullptr) << Values;
      TImage* I = V->NeedImage();
      ASSERT_NE(I, nullptr) << Values;
      EXPECT_EQ(I->Width(), 13) << Values;
      EXPECT_EQ(I->Height(), 7) << Values;
      // The view is released before the store whose state produced it.
      V->Free();
    }
    S->Free();
  }
}

TEST_F(StylesStoreFixture, StatesAreCachedPerScaleUnderHiddenIndexKeys) {
  // Scale 1 has the bare key; other scales append their percentage, so 1.5 becomes 150, and 0
  // stands for a state asked for without a scale.
  EXPECT_EQ(StateIndexKey(1), u"%idx");
  EXPECT_EQ(StateIndexKey(1.5f), u"%idx150");
  EXPECT_EQ(StateIndexKey(0), u"%idx0");
  // This has to be the first request for the state: an unscaled entry is made just because no
  // scaled one exists yet.
  TStyleState* Zero = Light->GetState(u"scroll", u"hot", 0);
  EXPECT_EQ(Zero->Scale, 0);
  TStyleState* Two = Light->GetState(u"scroll", u"hot", 2.0f);
  // Zero and Two are one object from here on, so its scale has changed under the older pointer as
  // well.
  EXPECT_EQ(Two, Zero);  // adopted by the first scaled request
  EXPECT_EQ(Two->Scale, 2.0f);
  // An unscaled request is content with a state of whatever scale took over the entry.
  EXPECT_EQ(Light->GetState(u"scroll", u"hot", 0), Two);
  TStyleState* OneHalf = Light->GetState(u"scroll", u"hot", 1.5f);
  EXPECT_NE(OneHalf, Two);
  TIniObject* O = Two->Obj;
  // The two fallbacks differ on purpose: if both keys were missing, -1 and -2 would not match and
  // the check would fail.
  EXPECT_EQ(TIniItem::ToInt(O->FindIdent(u"%idx200"), -1), TIniItem::ToInt(O->FindIdent(u"%idx0"), -2));
  EXPECT_NE(O->FindIdent(u"%idx150"), nullptr);
}

TEST_F(StylesStoreFixture, IconsRenderFromTheSheetAndMissingOnesGiveNil) {
  TImage* A = Light->LoadIcon(u"Check", 26, 26, CLA_BLACK, 0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Width(), 26);
  A->Free();
  // An unknown icon name is an ordinary result, not an error, so callers have to test for null.
  EXPECT_EQ(Light->LoadIcon(u"Nothing", 10, 10, CLA_BLACK, 0), nullptr);
}

TEST_F(StylesStoreFixture, ColorizingKeepsGreysAndTintsColours) {
  auto* B = new TDirectBitmap(2, 1, PF_BGRA8);
  // Grey has no colour to turn, so it must come out as 90, which is 5A in hex.
  B->Row32(0)[0] = {90, 90, 90, 255};
  B->Row32(0)[1] = {0, 0, 255, 200};  // pure red, the most saturated
  TImage* Img = ALLOCIMAGEFROMBITMAP(B, true, u"tint");
  // The target is given blue first, so {255, 0, 0} is blue. The result is a separate bitmap: both
  // it and the source image are freed below.
  TDirectBitmap* C = GetColorizedBitmap(Img, {255, 0, 0});  // toward blue
  ASSERT_NE(C, nullptr);
  const TFColorA G = C->Row32(0)[0], P = C->Row32(0)[1];
  EXPECT_EQ(StyleHex(G), "#5A5A5A/255");
  // The fully saturated red takes on the target colour completely, give or take one step of
  // rounding, and keeps its alpha of 200.
  EXPECT_NEAR(P.B, 255, 1);
  EXPECT_NEAR(P.R, 0, 1);
  EXPECT_EQ(P.A, 200);
  C->Free();
  Img->Free();
}

// ---- Box images ----------------------------------------------------------------------

TFColorA BoxPixel(TImage* I, int32_t X, int32_t Y) {
  std::array<TFColorA, 1> P{};
  TBitmap* B = I->GetOriginalBitmap();
  // Opaque boxes may come as 24-bit bitmaps without an alpha channel. Those are read as they are
  // and given alpha 255, so the tests can compare both kinds the same way.
  if (B->PixelFormat == PF_BGR8) {
    std::array<TFColor, 1> Q{};
    B->GetPixels24(Q, 0, X, Y, 1);
    return FColorToFColorA(Q[0], 255);
  }
  B->GetPixels32(P, 0, X, Y, 1);
  return P[0];
}

TEST(BoxGeneratorTest, ViewsAreSharedPerSizeAndRenderedAgainAfterTheLastRelease) {
  auto G = MakeRef<TBoxGenerator>(1.0f, CLA_WHITE, CLA_BLACK, 1.0f, 0.0f);
  TStageView* A = G->GetView(80, 24);
  TStageView* B = G->GetView(80, 24);
  // Both calls return one view holding two references, which is why it is freed twice below.
  EXPECT_EQ(A, B);
  TImage* First = A->NeedImage();
  EXPECT_NE(First, nullptr);
  A->Free();
  B->Free();
  TStageView* C = G->GetView(80, 24);
  // Checks the image and not the address, because a new view may well be allocated where the old
  // one was.
  EXPECT_EQ(C->Image, nullptr);
  EXPECT_NE(C->NeedImage(), nullptr);
  // The width becomes 0, and an empty view has no image and is hit nowhere.
  TStageView* N = G->GetView(-5, 3);  // negative sizes count as 0
  EXPECT_EQ(N->Width, 0);
  EXPECT_EQ(N->NeedImage(), nullptr);
  EXPECT_FALSE(TStageView::HitTest(N, 0, 0));
  N->Free();
  C->Free();
  // The hit test is static and accepts null, so callers need no check of their own.
  EXPECT_FALSE(TStageView::HitTest(nullptr, 0, 0));
}

TEST(BoxGeneratorTest, SquareViewsHitEverywhereRoundedOnesNotInTheirCornersInvisibleOnesNever) {
  // Without rounding the answer comes from the rectangle alone, so the transparent middle counts.
  // The right edge is exclusive: x = 20 is outside a width of 20.
  auto Square = MakeRef<TBoxGenerator>(1.0f, CLA_TRANSPARENT, CLA_BLACK, 1.0f, 0.0f);
  TStageView* S = Square->GetView(20, 20);
  EXPECT_TRUE(TStageView::HitTest(S, 10, 10));  // transparent inside, but opaque by rectangle
  EXPECT_FALSE(TStageView::HitTest(S, 20, 10));
  S->Free();
  // A radius of 8 leaves the corner pixel outside the shape, and that pixel must let the mouse
  // through.
  auto Round = MakeRef<TBoxGenerator>(1.0f, CLA_WHITE, CLA_BLACK, 1.0f, 8.0f);
  TStageView* R = Round->GetView(20, 20);
  EXPECT_FALSE(TStageView::HitTest(R, 0, 0));
  EXPECT_TRUE(TStageView::HitTest(R, 10, 10));
  R->Free();
  // With fill and frame both transparent there is nothing to see, and the rectangle no longer
  // counts either.
  auto None = MakeRef<TBoxGenerator>(1.0f, CLA_TRANSPARENT, CLA_TRANSPARENT, 1.0f, 0.0f);
  TStageView* V = None->GetView(20, 20);
  EXPECT_EQ(V->NeedImage(), nullptr);
  EXPECT_FALSE(TStageView::HitTest(V, 10, 10));
  V->Free();
}

struct BoxScaleCase {
  float Frame, Scale;
  int32_t Want;
};
class BoxFrameScaleTest : public testing::TestWithParam<BoxScaleCase> {};

TEST_P(BoxFrameScaleTest, FrameWidthsRoundHalvesToEven) {
  const auto& C = GetParam();
  EXPECT_EQ(BoxFrameWidth(C.Frame, C.Scale), C.Want);
}

INSTANTIATE_TEST_SUITE_P(Scales, BoxFrameScaleTest,
                         testing::Values(BoxScaleCase{1, 1, 1}, BoxScaleCase{2, 1.25f, 2},  // 2.5: even, not 3
                                         BoxScaleCase{1, 1.5f, 2},                        // 1.5: 2, not truncated 1
                                         BoxScaleCase{3, 1.5f, 4},                        // 4.5: even
                                         BoxScaleCase{1, 2, 2}, BoxScaleCase{3, 1.25f, 4}));

TEST(BoxGeneratorTest, FastPathMatchesTheCpuReference) {
  // Opaque fill, half-transparent frame 2 at scale 1.5 (3 pixels): a plain
  // BGR bitmap with the frame blended over the fill.
  const TFColorA Fill{200, 100, 50, 255}, Frame{0, 0, 255, 128};
  auto G = MakeRef<TBoxGenerator>(1.5f, Fill, Frame, 2.0f, 0.0f);
  // Makes sure the shortcut is what gets tested: square corners and a frame of exactly 2 * 1.5 = 3
  // pixels.
  ASSERT_TRUE(G->IsFastPath());
  TImage* I = G->GetImage(12, 10);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->GetOriginalBitmap()->PixelFormat, PF_BGR8);
  const TFColorA P = PremulColor(Frame);
  // Puts a premultiplied colour over an opaque one; 127 is 255 minus the frame's alpha of 128. For
  // blue, 200 * 127 >> 8 = 99, plus 0 from the frame. The shift rounds down, and the exact
  // comparison below depends on it.
  auto Blend = [&](uint8_t Old, uint8_t Pre) { return uint8_t(Pre + ((Old * 127) >> 8)); };
  const TFColorA Edge{Blend(Fill.B, P.B), Blend(Fill.G, P.G), Blend(Fill.R, P.R), 255};
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 12; ++X) {
      // In a 12 by 10 image a frame of 3 leaves columns 3 to 8 and rows 3 to 6 for the fill.
      const bool OnFrame = X < 3 || Y < 3 || X >= 9 || Y >= 7;
      const TFColorA Want = OnFrame ? Edge : Fill, Got = BoxPixel(I, X, Y);
      ASSERT_EQ(StyleHex(Got), StyleHex(Want)) << X << "," << Y;
    }
  I->Free();
  // A translucent fill gives premultiplied BGRA.
  auto T = MakeRef<TBoxGenerator>(1.0f, TFColorA{0, 0, 200, 100}, CLA_TRANSPARENT, 1.0f, 0.0f);
  TImage* J = T->GetImage(4, 4);
  // A fill that is not opaque needs an alpha channel, so the 24-bit format is out of the question
  // here.
  EXPECT_EQ(J->GetOriginalBitmap()->PixelFormat, PF_PREMULBGRA8);
  EXPECT_EQ(StyleHex(BoxPixel(J, 2, 2)), StyleHex(PremulColor({0, 0, 200, 100})));
  J->Free();
}

TEST(BoxGeneratorTest, FractionalFramesAreRasterisedWithEdgeCoverage) {
  // Frame 1.5 at scale 1: the outer 1.5 pixels covered; the second pixel
  // half (+-1/255 against the exact coverage).
  auto G = MakeRef<TBoxGenerator>(1.0f, CLA_TRANSPARENT, CLA_BLACK, 1.5f, 0.0f);
  // 1.5 pixels cannot be drawn with whole-pixel rectangles, so this box has to take the slower
  // route.
  ASSERT_FALSE(G->IsFastPath());
  TImage* I = G->GetImage(10, 10);
  ASSERT_NE(I, nullptr);
  // Works the expected alpha out independently of the generator. For pixel (1, 5) half of the 256
  // samples lie left of 1.5, giving 128 * 255 / 256 = 127.5.
  auto Cover = [](int32_t X, int32_t Y) {
    // Fraction of pixel (X, Y) inside the ring between (0, 0, 10, 10) and
    // (1.5, 1.5, 8.5, 8.5), by 16 x 16 samples.
    int32_t N = 0;
    for (int32_t J = 0; J < 16; ++J)
      for (int32_t K = 0; K < 16; ++K) {
        // Samples sit in the middle of their cells, so none falls exactly on the border at 1.5 or
        // 8.5.
        const float PX = X + (K + 0.5f) / 16, PY = Y + (J + 0.5f) / 16;
        N += !(PX > 1.5f && PX < 8.5f && PY > 1.5f && PY < 8.5f);
      }
    return N * 255 / 256.0;
  };
  // The frame is opaque black over nothing, so the alpha of a pixel is its coverage.
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 10; ++X) EXPECT_NEAR(BoxPixel(I, X, Y).A, Cover(X, Y), 1.0) << X << "," << Y;
  I->Free();
}

TEST(BoxGeneratorTest, ARound100BoxIsAPillLimitedByItsHeight) {
  EXPECT_FLOAT_EQ(BoxCornerRadius(100, 1.2f, 1, 24), 11.4f);  // (24 - 1.2) / 2
  // A radius that fits is simply scaled, 3 * 1.5 = 4.5, while the value of 100 above is cut down
  // to what the height allows.
  EXPECT_FLOAT_EQ(BoxCornerRadius(3, 2, 1.5f, 24), 4.5f);      // small radii scale
  auto G = MakeRef<TBoxGenerator>(1.0f, CLA_WHITE, CLA_BLACK, 1.2f, 100.0f);
  // At 60 by 24 the height is the shorter side, so it limits the radius and the middle stays
  // straight.
  TImage* I = G->GetImage(60, 24);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(BoxPixel(I, 0, 0).A, 0);      // the rounded end
  EXPECT_EQ(BoxPixel(I, 0, 12).A > 0, true);  // the middle of the left end
  EXPECT_EQ(BoxPixel(I, 30, 12).A, 255);
  I->Free();
}

// ---- Control styles ------------------------------------------------------------------

TEST_F(StylesStoreFixture, ControlStylesScaleByTheDevicesPixelsPerInch) {
  auto S = MakeRef<TControlStyles>(Light, 1.5, 1.5);
  EXPECT_DOUBLE_EQ(S->ScaleX, 1.5);
  TStyleState* Hot = S->GetState(u"default", u"hot");
  // An exact comparison is fine here, as 1.5 has an exact floating-point form.
  EXPECT_EQ(Hot->Scale, 1.5f);
  TStageView* V = Hot->GetView(40, 20);
  ASSERT_NE(V, nullptr);
  // The cast relies on this state being drawn as a box; changing its type in the sheet would make
  // it invalid.
  EXPECT_EQ(static_cast<TBoxGenerator*>(V->Generator)->Scale, 1.5f);
  V->Free();
  EXPECT_EQ(StyleHex(S->DefFone), "#F0F0F0/255");
  EXPECT_EQ(StyleHex(S->DefColor), "#101010/255");
  EXPECT_EQ(StyleHex(S->SelFone), "#1080C0/255");
  EXPECT_EQ(StyleHex(S->InfoFone), "#FFFFE0/255");
  EXPECT_EQ(StyleHex(S->TxtColor), StyleHex(Light->GetRangeColor(0.8f)));
  // In the light theme 0.2 is 240 - 45 = 195 per channel, slightly darker than the background.
  EXPECT_EQ(StyleHex(S->ShadeFone), StyleHex(Light->GetRangeColor(0.2f)));
  TImage* F = S->FocusBrush();
  // The second call returns the same image. The test does not free it, as it stays with the
  // styles.
  EXPECT_EQ(S->FocusBrush(), F);
  // The brush is a checkerboard: pixels (0, 0) and (1, 1) are drawn and (1, 0) is empty, which
  // gives a dotted line when it is repeated.
  EXPECT_EQ(StyleHex(BoxPixel(F, 0, 0)), "#101010/255");
  EXPECT_EQ(BoxPixel(F, 1, 0).A, 0);
  EXPECT_EQ(BoxPixel(F, 1, 1).A, 255);
  auto D = MakeRef<TControlStyles>(Dark, 1.0, 1.0);
  EXPECT_TRUE(D->GetDark());
  // The position 0.2 used for light would be 56 + 37 = 93 here, brighter than the background, so
  // the dark theme needs a rule of its own.
  EXPECT_LT(D->ShadeFone.R, D->DefFone.R);  // darker than the background
}

}  // namespace

namespace {

// Binary mode keeps the line ends exactly as given. A failed ASSERT leaves just this helper; the
// calling test goes on.
void WriteSheetFile(const std::string& Path, const char* Text) {
  FILE* F = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(F, nullptr) << Path;
  std::fputs(Text, F);
  std::fclose(F);
}

TEST(StyleSheetFileTest, OnlyTheResourcesFolderMayReplaceTheBuiltInSheet) {
  const String Res = GetBundleResourcesDir();
  ASSERT_FALSE(Res.empty());
  const std::string Dir = std::string(Res.begin(), Res.end());
  // A sheet in the start folder is never read.
  char Cwd[4096];
  // Remembered before the change of folder, because the working folder belongs to the whole
  // process and later tests use it too.
  ASSERT_NE(getcwd(Cwd, sizeof Cwd), nullptr);
  const std::string Temp = testing::TempDir() + "sheet_start_folder";
  mkdir(Temp.c_str(), 0700);
  WriteSheetFile(Temp + "/styles.txt", "[lightcolors]\r\nmin=#FF0000\r\n");
  ASSERT_EQ(chdir(Temp.c_str()), 0);
  const TByteString FromStart = LoadStylesText();
  // Goes back before the result is compared, so a wrong sheet cannot leave the process in the
  // temporary folder.
  ASSERT_EQ(chdir(Cwd), 0);
  EXPECT_EQ(FromStart.View(), BuiltinStylesText().View());
  // One in the program's resources folder replaces it.
  mkdir(Dir.c_str(), 0700);
  const std::string Own = Dir + "/styles.txt";
  WriteSheetFile(Own, "[lightcolors]\r\nmin=#00FF00\r\nmax=#000000\r\n");
  // The second call in the same process must see the new file, so the sheet may not be kept from
  // the first one.
  const TByteString FromRes = LoadStylesText();
  // Removed as soon as it is read and before the checks, so that a failure does not leave other
  // tests with this sheet.
  std::remove(Own.c_str());
  auto* S = new TStylesStore(FromRes, u"lightcolors");
  EXPECT_EQ(StyleHex(S->MinColor), "#00FF00/255");
  S->Free();
}

}  // namespace
