// The tab control theme: its measures (client, bar and arrow rectangles, tab
// heights and widths), the image tags, the pixels of the tab, bar and arrow
// images against the palette tones, the classic drawing routines and the
// cached triangle arrows, and the theme lookup by style item and class.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControlTestBench.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/tabs/SimpleTabControlTheme.h"
#include "toolkit/tabs/ThemedControlUtils.h"

namespace {

using toolkittest::TControlBench;

struct TabThemeFixture : testing::Test {
  TControlBench Bench;
  TSimpleTabControlTheme* Theme = nullptr;

  void SetUp() override {
    Theme = dynamic_cast<TSimpleTabControlTheme*>(GetTheme(Bench.Styles, u"tabctrl", TABCONTROLTHEME));
    ASSERT_NE(Theme, nullptr);
  }
  void TearDown() override { ReleaseScrollArrows(); }

  static TFColorA PixelOf(TImage* I, int32_t X, int32_t Y) {
    auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGRA8);
    B->AssignPixels({0, 0, 1, 1}, I->GetOriginalBitmap(), {X, Y});
    return B->Row32(0)[0];
  }
};

bool TabThemeSameColor(const TFColorA& A, const TFColorA& B) { return A.Value() == B.Value(); }

TEST_F(TabThemeFixture, MeasuresOfTheSimpleTheme) {
  // The page area takes a fixed 22 off the tab side, then 4 and 6.
  EXPECT_EQ(Theme->GetClientRect({300, 200}, tbl_Top), (TRect{6, 26, 294, 194}));
  EXPECT_EQ(Theme->GetClientRect({300, 200}, tbl_Bottom), (TRect{6, 4, 294, 172}));
  // Without a frame a tab is 22 high; the bar 2 more; arrows are squares
  // of the bar height less 2 at the bar's right end.
  EXPECT_EQ(Theme->GetTabHeight(nullptr), 22);
  EXPECT_EQ(Theme->GetTabBarRect(nullptr, {300, 200}, false, tbl_Top), (TRect{0, 0, 300, 24}));
  EXPECT_EQ(Theme->GetTabBarRect(nullptr, {300, 200}, true, tbl_Top), (TRect{0, 0, 256, 24}));
  EXPECT_EQ(Theme->GetTabBarRect(nullptr, {300, 200}, false, tbl_Bottom), (TRect{0, 176, 300, 200}));
  EXPECT_EQ(Theme->GetArrowBounds(nullptr, {300, 200}, tbr_NextArrow, tbl_Top), (TRect{278, 0, 300, 22}));
  EXPECT_EQ(Theme->GetArrowBounds(nullptr, {300, 200}, tbr_PrevArrow, tbl_Top), (TRect{256, 0, 278, 22}));
  // With a frame: the "Wg" line height of the default font plus 4.
  TTextElement* E = Bench.RootFrame->AllocText(u"Wg", 1, 2, Bench.Styles->DefFont, rdoNone);
  ASSERT_NE(E, nullptr);
  const int32_t Line = E->GetFontSize().Height;
  E->Free();
  EXPECT_EQ(Theme->GetTabHeight(Bench.RootFrame), Line + 4);
  EXPECT_EQ(RectHeight(Theme->GetTabBarRect(Bench.RootFrame, {300, 200}, false, tbl_Top)), Line + 6);
  EXPECT_EQ(Theme->GetTabWidth(40), 54);
  EXPECT_EQ(Theme->GetTabClientRect({60, 20}), (TRect{7, 2, 53, 20}));
  int32_t DX = 5, DY = 5;
  Theme->GetTabClientRectOffset(tbs_Selected | tbs_Hot, DX, DY);
  EXPECT_EQ(DX, 0);
  EXPECT_EQ(DY, -2);
  Theme->GetTabClientRectOffset(tbs_Hot, DX, DY);
  EXPECT_EQ(DY, 0);
  EXPECT_EQ(Theme->GetDefaultTabAlign(), tba_Left);
  EXPECT_EQ(Theme->MouseRepeatTime(), 120);
  EXPECT_EQ(Theme->GetSingleTabPosition(tba_Center), tbp_Single);
  EXPECT_TRUE(Theme->IsEdgedTab({0, 2, 40, 24}, {0, 0, 300, 24}, false));
  EXPECT_TRUE(Theme->IsEdgedTab({260, 2, 300, 24}, {0, 0, 300, 24}, false));
  EXPECT_FALSE(Theme->IsEdgedTab({10, 2, 40, 24}, {0, 0, 300, 24}, false));
}

TEST_F(TabThemeFixture, TagsNameLocationSelectionAndHotInOrder) {
  struct TCase {
    TTabPartState State;
    TTabsLocation Location;
    const char* Tag;
  } Cases[] = {{tbs_Selected | tbs_Hot, tbl_Top, "sh"}, {0, tbl_Bottom, "b"},
               {tbs_Selected | tbs_Hot, tbl_Bottom, "bsh"}, {tbs_Focused | tbs_Animated, tbl_Top, ""},
               {tbs_Hot, tbl_Top, "h"}};
  for (const TCase& C : Cases) {
    std::string Tag = "x";
    Theme->GetDrawImageTag(Tag, C.State, C.Location);
    EXPECT_EQ(Tag, C.Tag);
  }
}

TEST_F(TabThemeFixture, TabImagesStandOutWhenSelected) {
  struct TCase {
    const char* Tag;
    TTabPosition Position;
    TSize Image;
    TPoint Offset;
  } Cases[] = {{"s", tbp_Middle, {64, 24}, {-2, -2}}, {"sh", tbp_LeftEdge, {60, 24}, {0, -2}},
               {"", tbp_Middle, {60, 20}, {0, 0}}, {"h", tbp_LeftEdge, {60, 20}, {0, 0}}};
  for (const TCase& C : Cases) {
    TPoint Offset{9, 9};
    TImage* I = Theme->GetDrawTabImage(C.Tag, C.Position, 0, {60, 20}, Offset);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Width(), C.Image.cx) << C.Tag;
    EXPECT_EQ(I->Height(), C.Image.cy) << C.Tag;
    EXPECT_EQ(Offset, C.Offset) << C.Tag;
    I->Free();
  }
  TPoint Offset;
  EXPECT_EQ(Theme->GetDrawTabImage("", tbp_Middle, 0, {0, 20}, Offset), nullptr);
}

TEST_F(TabThemeFixture, TabImagePixelsFollowThePalette) {
  const TControlStyles* S = Bench.Styles;
  TPoint Offset;
  TImage* Plain = Theme->GetDrawTabImage("", tbp_Middle, 0, {30, 20}, Offset);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(PixelOf(Plain, 0, 0).A, 0) << "the rounded corner stays clear";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Plain, 0, 10), S->HiLight3D)) << "left edge";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Plain, 1, 1), S->HiLight3D)) << "left corner";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Plain, 1, 10), S->DefFone)) << "inner left column";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Plain, 29, 10), S->DefColor)) << "right edge";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Plain, 28, 10), S->DkShadow3D)) << "inner right column";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Plain, 15, 0), S->HiLight3D)) << "top line";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Plain, 15, 10), S->DefFone)) << "face";
  Plain->Free();
  // Cut at both ends: no side edges, only the top line and the face.
  TImage* Cut = Theme->GetDrawTabImage("", tbp_Middle, tbc_CutPrev | tbc_CutNext, {30, 20}, Offset);
  ASSERT_NE(Cut, nullptr);
  for (int32_t X : {0, 1, 28, 29}) {
    EXPECT_TRUE(TabThemeSameColor(PixelOf(Cut, X, 0), S->HiLight3D)) << X;
    EXPECT_TRUE(TabThemeSameColor(PixelOf(Cut, X, 10), S->DefFone)) << X;
  }
  Cut->Free();
}

TEST_F(TabThemeFixture, BarAndArrowImages) {
  const TControlStyles* S = Bench.Styles;
  TPoint Offset{3, 4};
  TImage* Bar = Theme->GetDrawImage("", 24, {100, 60}, Offset);
  ASSERT_NE(Bar, nullptr);
  EXPECT_EQ(Offset, (TPoint{3, 4})) << "the background leaves the offset alone";
  EXPECT_EQ(PixelOf(Bar, 50, 10).A, 0) << "the bar itself is clear";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Bar, 50, 24), S->HiLight3D)) << "outer top";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Bar, 50, 25), S->Light3D)) << "inner top";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Bar, 99, 40), S->DefColor)) << "outer right";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Bar, 98, 40), S->Shadow3D)) << "inner right";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Bar, 50, 40), S->DefFone)) << "page area";
  Bar->Free();

  TImage* Up = Theme->GetArrowImage("", tbr_NextArrow, {22, 22}, Offset);
  TImage* Down = Theme->GetArrowImage("s", tbr_NextArrow, {22, 22}, Offset);
  ASSERT_TRUE(Up && Down);
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Up, 21, 5), S->DkShadow3D));
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Up, 1, 5), S->HiLight3D));
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Down, 0, 5), S->Shadow3D));
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Down, 21, 5), S->HiLight3D));
  // The black triangle of H div 2 = 11 rows starts at X = 22 div 2 - 22 div 8
  // = 9, Y = 22 div 4 = 5 (one further right and down when pressed).
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Up, 9, 5), CLA_BLACK));
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Up, 9 + 4, 5 + 5), CLA_BLACK)) << "tip";
  EXPECT_TRUE(TabThemeSameColor(PixelOf(Down, 10, 6), CLA_BLACK));
  EXPECT_FALSE(TabThemeSameColor(PixelOf(Down, 9, 5), CLA_BLACK));
  Up->Free();
  Down->Free();
}

TEST(TabThemeRoutines, HorizontalArrowOfNineRows) {
  auto B = MakeRef<TDirectBitmap>(12, 12, PF_BGRA8);
  DrawHorzArrow(B.Get(), 1, 1, 9, CLA_BLACK, true);
  int32_t Rows = 0, Widest = 0;
  for (int32_t Y = 0; Y < 12; ++Y) {
    int32_t W = 0;
    for (int32_t X = 0; X < 12; ++X) W += B->Row32(Y)[X].A ? 1 : 0;
    Rows += W ? 1 : 0;
    Widest = Max(Widest, W);
  }
  EXPECT_EQ(Rows, 9);
  EXPECT_EQ(Widest, 4);
  // Pointing right: the widest row (the middle) is flush left at X.
  EXPECT_EQ(B->Row32(5)[1].A, 255);
  EXPECT_EQ(B->Row32(5)[4].A, 255);
  EXPECT_EQ(B->Row32(1)[2].A, 0);
  auto L = MakeRef<TDirectBitmap>(12, 12, PF_BGRA8);
  DrawHorzArrow(L.Get(), 1, 1, 9, CLA_BLACK, false);
  EXPECT_EQ(L->Row32(1)[4].A, 255) << "pointing left the tip row sits at the right";
  EXPECT_EQ(L->Row32(1)[1].A, 0);
}

TEST(TabThemeRoutines, VerticalArrowAndFrames) {
  auto B = MakeRef<TDirectBitmap>(10, 10, PF_BGRA8);
  DrawVertArrow(B.Get(), 0, 0, 7, CLA_BLACK, true);
  // Rows 0..3, widths 7, 5, 3, 1.
  for (int32_t Y = 0; Y < 4; ++Y) {
    int32_t W = 0;
    for (int32_t X = 0; X < 10; ++X) W += B->Row32(Y)[X].A ? 1 : 0;
    EXPECT_EQ(W, 7 - 2 * Y) << Y;
  }
  auto F = MakeRef<TDirectBitmap>(6, 6, PF_BGRA8);
  const TFColorA TL{1, 1, 1, 255}, BR{2, 2, 2, 255}, Fill{3, 3, 3, 255};
  FillFrame(F.Get(), {0, 0, 6, 6}, TL, BR, Fill, 2);
  EXPECT_EQ(F->Row32(0)[0].Value(), TL.Value());
  EXPECT_EQ(F->Row32(1)[1].Value(), TL.Value());
  EXPECT_EQ(F->Row32(5)[0].Value(), BR.Value()) << "the bottom row owns its left corner";
  EXPECT_EQ(F->Row32(4)[4].Value(), BR.Value());
  EXPECT_EQ(F->Row32(2)[2].Value(), Fill.Value());
  EXPECT_EQ(F->Row32(3)[3].Value(), Fill.Value());
  StrokeFrame(F.Get(), {0, 0, 6, 6}, TL, BR, 0);
  EXPECT_EQ(F->Row32(2)[2].Value(), Fill.Value()) << "a width below 1 draws nothing";
}

TEST(TabThemeRoutines, ScrollArrowsAreCachedPerDirectionSizeAndColour) {
  const TFColorA Red{0, 0, 255, 255}, Blue{255, 0, 0, 255};
  TImage* A = GetScrollArrow(16, 16, Red, 3);
  TImage* B = GetScrollArrow(16, 16, Red, 3);
  ASSERT_TRUE(A && B);
  EXPECT_EQ(A->Store, B->Store) << "one image, two references";
  TImage* C = GetScrollArrow(16, 16, Blue, 3);
  ASSERT_NE(C, nullptr);
  EXPECT_NE(C->Store, A->Store) << "another colour replaces the entry";
  TImage* D = GetScrollArrow(16, 16, Blue, 3);
  EXPECT_EQ(D->Store, C->Store);
  EXPECT_EQ(GetScrollArrow(16, 16, Blue, 8), nullptr);
  // Direction 3 points right: the tip at W - 4 on the middle row.
  auto Bits = MakeRef<TDirectBitmap>(16, 16, PF_BGRA8);
  Bits->AssignPixels({0, 0, 16, 16}, C->GetOriginalBitmap(), {0, 0});
  EXPECT_GT(Bits->Row32(8)[10].A, 200);
  EXPECT_EQ(Bits->Row32(8)[14].A, 0);
  EXPECT_EQ(Bits->Row32(1)[8].A, 0);
  for (TImage* I : {A, B, C, D}) I->Free();
  ReleaseScrollArrows();
}

TEST(TabThemeLookup, OneThemePerItemAndClass) {
  TControlBench Bench;
  TFrameControlTheme* A = GetTheme(Bench.Styles, u"tabctrl", TABCONTROLTHEME);
  EXPECT_EQ(GetTheme(Bench.Styles, u"tabctrl", TABCONTROLTHEME), A);
  EXPECT_EQ(A->Styles, Bench.Styles);
  EXPECT_EQ(A->Item, Bench.Styles->GetItem(u"tabctrl"));
  // The item's tags own it; another item makes its own.
  EXPECT_GE(Bench.Styles->GetItem(u"tabctrl")->GetTags()->IndexOf(A), 0);
  EXPECT_NE(GetTheme(Bench.Styles, u"othertabs", TABCONTROLTHEME), A);
  EXPECT_EQ(GetTheme(nullptr, u"tabctrl", TABCONTROLTHEME), nullptr);
  EXPECT_EQ(GetTheme(Bench.Styles, u"tabctrl", TThemeClass{}), nullptr);
}

}  // namespace
