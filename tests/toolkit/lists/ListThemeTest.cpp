// The list themes: one theme per style store, the dark theme's fonts and
// edges by item state and neighbours, the light theme's gradient boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingSurface.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/lists/MyListTheme.h"

namespace {

using toolkittest::TDrawOp;
using toolkittest::TRecordingSurface;

// A style store of one theme with control styles at scale 1.
struct TThemeStoreFixture {
  // Declared before Styles because members are initialised in declaration order and the Styles
  // initialiser reads Store.
  TStylesStore* Store;
  TControlStyles* Styles;
  explicit TThemeStoreFixture(bool Dark)
      : Store(new TStylesStore(BuiltinStylesText(), Dark ? u"darkcolors" : u"lightcolors")),
        Styles(new TControlStyles(Store, 1.0, 1.0)) {}
  // The reverse of construction: Styles was made on Store, so it goes first.
  ~TThemeStoreFixture() {
    Styles->Free();
    Store->Free();
  }
  // A copy would hold the same two pointers and free them a second time.
  TThemeStoreFixture(const TThemeStoreFixture&) = delete;
  TThemeStoreFixture& operator=(const TThemeStoreFixture&) = delete;
};

// Returns the rectangles of plain fills in exactly colour C, in drawing order. Brush operations
// and fills in other colours are dropped, so a caller can pick out edge lines as long as their
// colour differs from the background's.
std::vector<TRect> FillRectsOf(const std::vector<TDrawOp>& Ops, const TFColorA& C) {
  std::vector<TRect> R;
  for (const TDrawOp& Op : Ops)
    if (Op.Kind == "fill" && Op.Color == C) R.push_back(Op.Rect);
  return R;
}

// Looks for an identical rectangle; one that merely covers or overlaps R does not count.
bool HasRect(const std::vector<TRect>& Rs, const TRect& R) {
  for (const TRect& X : Rs)
    if (X == R) return true;
  return false;
}

TEST(ListThemeStore, OneThemePerStoreChosenByTheme) {
  // Both stores live at once, so the light and dark themes have to be kept apart per store.
  TThemeStoreFixture Light(false), Dark(true);
  TListTheme* L = GetListTheme(Light.Styles);
  ASSERT_NE(L, nullptr);
  EXPECT_NE(dynamic_cast<TMyListTheme*>(L), nullptr);
  // Another styles object of the same store (another scale) shares it.
  auto* Other = new TControlStyles(Light.Store, 2.0, 2.0);
  EXPECT_EQ(GetListTheme(Other), L);
  Other->Free();
  TListTheme* D = GetListTheme(Dark.Styles);
  ASSERT_NE(D, nullptr);
  // A null cast tells the dark theme from the light one, which is a TMyListTheme.
  EXPECT_EQ(dynamic_cast<TMyListTheme*>(D), nullptr);
  EXPECT_EQ(GetListTheme(Dark.Styles), D);
  EXPECT_EQ(GetListTheme(nullptr), nullptr);
  // The margins are design pixels; the frame colour is "txt"/"def"'s.
  EXPECT_EQ(D->Margins.Left, 6);
  EXPECT_EQ(D->Margins.Top, 3);
  EXPECT_EQ(D->Margins.Right, 6);
  EXPECT_EQ(D->Margins.Bottom, 3);
  EXPECT_EQ(D->FrameColor, Dark.Styles->TxtColor);
}

// First is freed before the theme is used, so GetItemParams must not reach back into the styles
// object it was created through. Store stays alive until the question is answered, and the test
// never frees the theme itself.
TEST(ListThemeStore, ThemeOutlivesTheStylesItWasMadeFor) {
  auto* Store = new TStylesStore(BuiltinStylesText(), u"darkcolors");
  auto* First = new TControlStyles(Store, 1.0, 1.0);
  TListTheme* T = GetListTheme(First);
  First->Free();  // the window that made the theme is gone
  TFontParams F;
  TFColorA Edge;
  EXPECT_TRUE(T->GetItemParams(true, true, LIF_SELECTED, F, Edge));
  Store->Free();
}

// Dark theme: the font and edge colour by state.
TEST(DarkListTheme, ItemParamsByState) {
  TThemeStoreFixture Dark(true);
  TControlStyles* S = Dark.Styles;
  TListTheme* T = GetListTheme(S);
  TFontParams F;
  TFColorA Edge;

  // With no flags the result is false, yet F is still filled with the plain text font.
  EXPECT_FALSE(T->GetItemParams(true, true, 0, F, Edge));
  EXPECT_EQ(F.Colors.BkColor, S->TxtFont.Colors.BkColor);

  // The second argument is the enabled state. A disabled selected item gets the Light3D text
  // colour and an edge equal to its own background, so its frame does not show.
  ASSERT_TRUE(T->GetItemParams(true, false, LIF_SELECTED, F, Edge));
  EXPECT_EQ(F.Colors.Color, S->Light3D.Color());
  EXPECT_EQ(Edge, FColorToFColorA(F.Colors.BkColor, 255));

  // Active item of a focused list: the selection font.
  ASSERT_TRUE(T->GetItemParams(true, true, LIF_SELECTED | LIF_CHECKED, F, Edge));
  EXPECT_EQ(F.Colors.BkColor, S->SelFont.Colors.BkColor);
  EXPECT_EQ(Edge, FColorToFColorA(MixFColorsEx(F.Colors.BkColor, F.Colors.Color, 64), 255));

  // Unfocused: the plain background half way to the 3-D shadow.
  const TFColor Unfocused = MixFColors(S->TxtFont.Colors.BkColor, S->Shadow3D.Color());
  ASSERT_TRUE(T->GetItemParams(false, true, LIF_SELECTED, F, Edge));
  EXPECT_EQ(F.Colors.BkColor, Unfocused);

  // Checked but not active: mixed once more with the "txt"/"def" fill.
  ASSERT_TRUE(T->GetItemParams(false, true, LIF_CHECKED, F, Edge));
  // Two mixes in a row. If each goes half way, channel values of 40 for the text background and 80
  // for the shadow give 60, and a fill of 20 then brings that to 40.
  EXPECT_EQ(F.Colors.BkColor, MixFColors(Unfocused, S->TxtFone.Color()));
  // In a focused list the same mix starts from the selection background instead of the unfocused
  // one.
  ASSERT_TRUE(T->GetItemParams(true, true, LIF_CHECKED, F, Edge));
  EXPECT_EQ(F.Colors.BkColor, MixFColors(S->SelFont.Colors.BkColor, S->TxtFone.Color()));

  // The theme's GetFont is the same decision.
  TFontParams G;
  EXPECT_TRUE(T->GetFont(true, true, LIF_SELECTED, G));
  EXPECT_EQ(G.Colors.BkColor, S->SelFont.Colors.BkColor);
}

TEST(DarkListTheme, EdgesJoinUnderAHighlightedNeighbour) {
  TThemeStoreFixture Dark(true);
  TListTheme* T = GetListTheme(Dark.Styles);
  TFontParams F;
  TFColorA Edge;
  ASSERT_TRUE(T->GetItemParams(true, true, LIF_SELECTED, F, Edge));
  const TFColorA Bk = FColorToFColorA(F.Colors.BkColor, 255);
  // Edge lines are picked out by colour below, so the counts mean something only if the edge
  // differs from the fill.
  ASSERT_FALSE(IsEqualColors(Edge, Bk));

  TRecordingSurface Alone;
  // After the focused and enabled states come the item's own flags, then those of the item above
  // and the item below.
  T->DrawBkground(true, true, LIF_SELECTED, 0, 0, &Alone, {10, 20, 110, 40});
  ASSERT_FALSE(Alone.Ops.empty());
  // The whole rectangle is filled first; the edges are drawn over it.
  EXPECT_EQ(Alone.Ops[0].Rect, (TRect{10, 20, 110, 40}));
  EXPECT_EQ(Alone.Ops[0].Color, Bk);
  const auto E1 = FillRectsOf(Alone.Ops, Edge);
  EXPECT_EQ(E1.size(), 4u);
  // Right and bottom are exclusive, so 20 to 21 is one row. The top and bottom lines take the full
  // width and the sides run from 21 to 39, so no corner is painted twice.
  EXPECT_TRUE(HasRect(E1, {10, 20, 110, 21}));   // top
  EXPECT_TRUE(HasRect(E1, {10, 21, 11, 39}));    // left
  EXPECT_TRUE(HasRect(E1, {109, 21, 110, 39}));  // right
  EXPECT_TRUE(HasRect(E1, {10, 39, 110, 40}));   // bottom

  TRecordingSurface Below;
  // With a highlighted item above, the top line goes and the sides start at 20 to close the gap.
  // The bottom line stays even with a highlighted item below, which leaves one line between two
  // joined rows.
  T->DrawBkground(true, true, LIF_SELECTED, LIF_CHECKED, LIF_CHECKED, &Below, {10, 20, 110, 40});
  const auto E2 = FillRectsOf(Below.Ops, Edge);
  EXPECT_EQ(E2.size(), 3u);
  EXPECT_FALSE(HasRect(E2, {10, 20, 110, 21}));
  EXPECT_TRUE(HasRect(E2, {10, 20, 11, 39}));
  EXPECT_TRUE(HasRect(E2, {109, 20, 110, 39}));
  EXPECT_TRUE(HasRect(E2, {10, 39, 110, 40}));

  // A plain item paints nothing.
  TRecordingSurface Plain;
  T->DrawBkground(true, true, 0, 0, 0, &Plain, {0, 0, 50, 20});
  EXPECT_TRUE(Plain.Ops.empty());
}

TEST(DarkListTheme, DefaultItemHeightIsLineHeightPlusMargins) {
  TThemeStoreFixture Dark(true);
  TListTheme* T = GetListTheme(Dark.Styles);
  toolkittest::TRecordingFrameDevice* Dev = new toolkittest::TRecordingFrameDevice;
  TDrawFrame* Root = Dev->AllocRootFrame();
  TFontParams F = Dark.Styles->TxtFont;
  // The 6 is the top and bottom margins, 3 + 3. Without a frame there is nothing to measure with,
  // and the height is 0.
  EXPECT_EQ(T->GetDefauleItemHeight(Root), Root->GetFontSize(F).Height + 6);
  EXPECT_EQ(T->GetDefauleItemHeight(nullptr), 0);
  Root->Free();
  Dev->Free();
}

// A device whose lines are Factor times the font size high.
class TScaledFontDevice : public toolkittest::TRecordingFrameDevice {
public:
  explicit TScaledFontDevice(int32_t AFactor) : Factor(AFactor) {}
  int32_t Factor;
  int32_t Asked = 0;
  // Heights follow from the font size alone, so expected values can be computed: size 12 with
  // Factor 2 gives 24. Asked counts the measurements and so reveals whether a kept height was
  // used.
  TFontSize GetFontSize(const TFontParams& F) override {
    ++Asked;
    TFontSize S;
    S.Height = int32_t(F.Size) * Factor;
    return S;
  }
};

// The line height is kept between questions; a new text font or another
// device is measured again.
TEST(DarkListTheme, DefaultItemHeightFollowsTheFontAndTheDevice) {
  TThemeStoreFixture Dark(true);
  TListTheme* T = GetListTheme(Dark.Styles);
  auto* DevA = new TScaledFontDevice(1);
  auto* DevB = new TScaledFontDevice(2);
  TDrawFrame* RootA = DevA->AllocRootFrame();
  TDrawFrame* RootB = DevB->AllocRootFrame();
  const TFontParams Saved = Dark.Styles->TxtFont;
  const int32_t Size = int32_t(Saved.Size);
  EXPECT_EQ(T->GetDefauleItemHeight(RootA), Size + 6);
  EXPECT_EQ(T->GetDefauleItemHeight(RootA), Size + 6);
  // Two questions, one measurement: the second answer came from the kept height.
  EXPECT_EQ(DevA->Asked, 1);
  // Same font, other device: the height kept for DevA must not be returned here.
  EXPECT_EQ(T->GetDefauleItemHeight(RootB), 2 * Size + 6);
  // The font is changed in place and nothing tells the theme, so it has to notice the difference
  // at the next question. With a size of 12, DevB then gives 2 * 22 + 6 = 50 and DevA 22 + 6 = 28.
  Dark.Styles->TxtFont.Size = Saved.Size + 10;
  EXPECT_EQ(T->GetDefauleItemHeight(RootB), 2 * (Size + 10) + 6);
  EXPECT_EQ(T->GetDefauleItemHeight(RootA), Size + 10 + 6);
  Dark.Styles->TxtFont = Saved;
  EXPECT_EQ(T->GetDefauleItemHeight(RootA), Size + 6);
  // Frames are freed before the devices that allocated them.
  RootA->Free();
  RootB->Free();
  DevA->Free();
  DevB->Free();
}

// Light theme colours: focused in colour, unfocused grey at half the alpha;
// the active item opaque, a checked one half transparent.
TEST(LightListTheme, ItemColoursFollowFocusAndActivity) {
  TThemeStoreFixture Light(false);
  auto* T = dynamic_cast<TMyListTheme*>(GetListTheme(Light.Styles));
  ASSERT_NE(T, nullptr);
  const TFColorA* P = Light.Store->Palette;
  EXPECT_EQ(T->ItemColor(true, LIF_SELECTED, 125, 162, 206), AdaptColor(FColorA(125, 162, 206, 255), P));
  EXPECT_EQ(T->ItemColor(true, LIF_CHECKED, 125, 162, 206), AdaptColor(FColorA(125, 162, 206, 128), P));
  // Unfocused, the colour passed in gives way to grey 164 and the alpha is halved in integers: 255
  // becomes 127, and 128 becomes 64 for the checked item below.
  EXPECT_EQ(T->ItemColor(false, LIF_SELECTED, 125, 162, 206), AdaptColor(FColorA(164, 164, 164, 127), P));
  EXPECT_EQ(T->ItemColor(false, LIF_CHECKED, 125, 162, 206), AdaptColor(FColorA(164, 164, 164, 64), P));

  // Enabled items keep their font; disabled ones get the 3-D shadow text.
  TFontParams F = Light.Styles->DefFont;
  // False means the caller's font stands, so F must come back untouched.
  EXPECT_FALSE(T->GetFont(true, true, LIF_SELECTED, F));
  EXPECT_EQ(F.Colors.Color, Light.Styles->DefFont.Colors.Color);
  EXPECT_TRUE(T->GetFont(true, false, 0, F));
  EXPECT_EQ(F.Colors.Color, Light.Styles->Shadow3D.Color());
}

TEST(LightListTheme, GradientImagePerStateRebuiltOnHeightChange) {
  TThemeStoreFixture Light(false);
  auto* T = dynamic_cast<TMyListTheme*>(GetListTheme(Light.Styles));
  ASSERT_NE(T, nullptr);
  // The first argument is the active state, the second focus, the third the row height the image
  // is built for.
  TImage* A = T->GetGradient(true, true, 20);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Width(), 64);
  EXPECT_EQ(A->Height(), 20);
  EXPECT_EQ(T->GetGradient(true, true, 20), A);
  // Another state has its own image, so asking for it does not displace the first.
  TImage* B = T->GetGradient(false, true, 20);
  EXPECT_NE(B, A);
  // A new height replaces the image held for that state. A is not used after this call, and the
  // slot is checked against C instead.
  TImage* C = T->GetGradient(true, true, 24);
  EXPECT_EQ(C->Height(), 24);
  EXPECT_EQ(T->Images[1][1], C);
}

struct TLightFrameCase {
  const char* Name;
  // Flags belong to the painted item, Prev to the one above and Next to the one below.
  TListItemFlagSet Flags, Prev, Next;
  bool Brush, Top, Bottom;
};

class LightListThemeFrame : public testing::TestWithParam<TLightFrameCase> {};

// Paints one 100 x 20 item and checks the gradient brush, the two horizontal lines and the sides.
// Lines are recognised by the outer frame colour, whose alpha depends on the item's flags, so it
// is computed for each case.
TEST_P(LightListThemeFrame, TopAndBottomLinesByNeighbours) {
  const TLightFrameCase& K = GetParam();
  TThemeStoreFixture Light(false);
  auto* T = dynamic_cast<TMyListTheme*>(GetListTheme(Light.Styles));
  TRecordingSurface S;
  const TRect R{0, 0, 100, 20};
  T->DrawBkground(true, true, K.Flags, K.Prev, K.Next, &S, R);
  bool Brush = false;
  for (const TDrawOp& Op : S.Ops)
    if (Op.Kind == "brush") {
      Brush = true;
      // The gradient leaves one column free at each side for the frame but takes the full height.
      EXPECT_EQ(Op.Rect, (TRect{1, 0, 99, 20}));
    }
  EXPECT_EQ(Brush, K.Brush);
  const TFColorA Outer = T->ItemColor(true, K.Flags, 125, 162, 206);
  const auto Lines = FillRectsOf(S.Ops, Outer);
  EXPECT_EQ(HasRect(Lines, {1, 0, 99, 1}), K.Top);
  EXPECT_EQ(HasRect(Lines, {1, 19, 99, 20}), K.Bottom);
  // The sides cover what the top and bottom lines leave.
  const int32_t Y0 = K.Top ? 1 : 0, Y1 = K.Bottom ? 19 : 20;
  EXPECT_TRUE(HasRect(Lines, {0, Y0, 1, Y1}));
  EXPECT_TRUE(HasRect(Lines, {99, Y0, 100, Y1}));
}

// The brush appears where LIF_CHECKED is set, so the item that is merely selected gets a frame
// alone. A checked item omits its bottom line when a checked one follows, since that one draws its
// own top, and omits its top line below the active item, which keeps its bottom.
INSTANTIATE_TEST_SUITE_P(
    Cases, LightListThemeFrame,
    testing::Values(
        TLightFrameCase{"ActiveAlone", LIF_SELECTED, 0, 0, false, true, true},
        TLightFrameCase{"ActiveCheckedInRun", LIF_SELECTED | LIF_CHECKED, LIF_CHECKED, LIF_CHECKED, true, true, true},
        TLightFrameCase{"CheckedFirstOfRun", LIF_CHECKED, 0, LIF_CHECKED, true, true, false},
        TLightFrameCase{"CheckedInRun", LIF_CHECKED, LIF_CHECKED, LIF_CHECKED, true, true, false},
        TLightFrameCase{"CheckedBelowActive", LIF_CHECKED, LIF_SELECTED | LIF_CHECKED, 0, true, false, true}),
    [](const testing::TestParamInfo<TLightFrameCase>& I) { return std::string(I.param.Name); });

TEST(LightListTheme, NothingForDisabledOrEmpty) {
  TThemeStoreFixture Light(false);
  TListTheme* T = GetListTheme(Light.Styles);
  TRecordingSurface S;
  // Disabled, zero width and no flags in turn. All three calls record into the same surface, so
  // the one check at the end covers them together.
  T->DrawBkground(true, false, LIF_SELECTED, 0, 0, &S, {0, 0, 100, 20});
  T->DrawBkground(true, true, LIF_SELECTED, 0, 0, &S, {0, 0, 0, 20});
  T->DrawBkground(true, true, 0, 0, 0, &S, {0, 0, 100, 20});
  EXPECT_TRUE(S.Ops.empty());
}

}  // namespace
