// The colour dialog's small parts on a window-less bench: the swatch's
// checkerboard, the recent colours strip, the preset grid with its keyboard
// moves, the old and new samples, and the pipette's mouse handling where the
// screen cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/colors/ColorSamplePanel.h"
#include "toolkit/colors/FrameColorList.h"
#include "toolkit/colors/FrameColorPanel.h"
#include "toolkit/colors/FrameColorPanelReg.h"
#include "toolkit/colors/FrameColorSamplePanel.h"
#include "toolkit/colors/FramePipette.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"

namespace {

using toolkittest::TControlBench;

// Copies the single pixel at X, Y into a 1 by 1 BGRA bitmap and reads it there, so the caller need
// not know how the image stores its pixels.
TFColorA SwatchPixel(TImage* I, int32_t X, int32_t Y) {
  auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGRA8);
  B->AssignPixels({0, 0, 1, 1}, I->GetOriginalBitmap(), {X, Y});
  return B->Row32(0)[0];
}

// Counts event 1 of the controls it watches.
class TColorChangeCounter : public TEventHandler {
public:
  int32_t Changes = 0;
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override {
    if (ID == CTRL_EVENT_CHANGE) ++Changes;
  }
};

struct ColorPartsFixture : testing::Test {
  TControlBench Bench;
  TColorChangeCounter* Counter = new TColorChangeCounter;
  void TearDown() override { Counter->Free(); }
  // A control's point in root coordinates.
  TPoint RootPoint(TFrameControl* C, int32_t X, int32_t Y) {
    // Both points are absolute, so their difference does not depend on where the root itself lies.
    // Bench.Click expects root coordinates.
    const TPoint P = C->ClientToAbsolute(X, Y), R = Bench.Root->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  void ClickAt(TFrameControl* C) {
    const TPoint P = RootPoint(C, C->Width / 2, C->Height / 2);
    Bench.Click(P.X, P.Y);
  }
};

struct CheckerCase {
  // Cell is the expected side of one checkerboard square for a swatch of W by H.
  int32_t W, H, Cell;
};

class SwatchCheckerTest : public testing::TestWithParam<CheckerCase> {};

TEST_P(SwatchCheckerTest, SquaresShrinkBelow24PixelsAndStartWhite) {
  const CheckerCase C = GetParam();
  TControlBench Bench;
  // The register is null here: a swatch must also work without one.
  auto* S = new TFrameColorPanel(Bench.Root->AddFrame(), nullptr);
  S->SetSize(C.W, C.H);
  TImage* I = S->Image->Image;
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), C.W);
  EXPECT_EQ(I->Height(), C.H);
  const TFColorA Dark = Bench.Styles->DefFone;
  // With Cell 4 the probes are (0,0) and (3,3) in the first square, (4,0) and (0,4) in its two
  // neighbours, and (4,4) on the diagonal, which is white again. Together they fix both the size
  // and the phase of the pattern.
  EXPECT_EQ(SwatchPixel(I, 0, 0), CLA_WHITE);
  EXPECT_EQ(SwatchPixel(I, C.Cell - 1, C.Cell - 1), CLA_WHITE);
  EXPECT_EQ(SwatchPixel(I, C.Cell, 0), Dark);
  EXPECT_EQ(SwatchPixel(I, 0, C.Cell), Dark);
  EXPECT_EQ(SwatchPixel(I, C.Cell, C.Cell), CLA_WHITE);
  EXPECT_EQ(S->Panel->Width, C.W);
  S->Free();
}

// One side below 24 is enough for the small squares, as 30 by 20 and 20 by 30 show. Exactly 24
// still gets 8.
INSTANTIATE_TEST_SUITE_P(Sizes, SwatchCheckerTest,
                         testing::Values(CheckerCase{30, 20, 4}, CheckerCase{20, 30, 4}, CheckerCase{30, 30, 8},
                                         CheckerCase{24, 24, 8}));

TEST_F(ColorPartsFixture, RegisterRepaintsAndLetsGoOfSwatchesThatOutliveIt) {
  auto* Reg = new TFrameColorPanelReg;
  auto* A = new TFrameColorPanel(Bench.Root->AddFrame(), Reg);
  auto* B = new TFrameColorPanel(Bench.Root->AddFrame(), Reg);
  EXPECT_EQ(Reg->GetCount(), 2);
  A->SetColor({10, 20, 30, 128});
  EXPECT_EQ(A->Panel->Color, (TFColorA{10, 20, 30, 128}));
  Reg->UseColorManagement = true;
  Reg->UpdateColors();  // sRGB display: the shown colour stays
  EXPECT_EQ(A->Panel->Color, (TFColorA{10, 20, 30, 128}));
  // A swatch freed before the register signs itself off, so the count falls to 1.
  B->Free();
  EXPECT_EQ(Reg->GetCount(), 1);
  Reg->Free();
  // The register clears the back pointer of a swatch that outlives it. Without that, the SetColor
  // and Free below would reach into a freed register.
  EXPECT_EQ(A->Reg, nullptr);
  A->SetColor(CLA_RED);
  A->Free();
}

TEST_F(ColorPartsFixture, RecentStripKeepsNewestFirstInEqualSlots) {
  auto* L = new TFrameColorList(Bench.Root->AddFrame());
  L->SetName(u"list");
  // 320 for the slots, 4 for the two outer margins and 30 for the fifteen gaps make 354, so the
  // division leaves no remainder.
  L->SetSize(16 * 20 + 2 * 2 + 15 * 2, 30);  // sixteen 20-pixel slots, 2-pixel gaps
  L->SetMaxCount(16);
  L->AddColor(CLA_RED);
  L->AddColor(CLA_GREEN);
  L->AddColor({1, 2, 3, 100});
  ASSERT_EQ(L->Items->GetCount(), 3);
  for (int I = 0; I < 3; ++I) {
    auto* P = static_cast<TFrameColorPanel*>(L->Items->GetItems(I));
    // Slots repeat every 22 pixels, so the first three start at 2, 24 and 46. The height of 30
    // less a margin of 2 at each end gives 2 to 28.
    EXPECT_EQ(P->GetBounds(), (TRect{2 + I * 22, 2, 2 + I * 22 + 20, 28})) << I;
  }
  EXPECT_EQ(L->SelIndex, 0);
  EXPECT_EQ(L->GetSelectedColor(), (TFColorA{1, 2, 3, 100}));
  // A click selects a swatch and reports the change.
  L->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter);
  // Index 2 is the oldest of the three, the red that was added first.
  ClickAt(static_cast<TFrameControl*>(L->Items->GetItems(2)));
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_EQ(L->SelIndex, 2);
  EXPECT_EQ(L->GetSelectedColor(), CLA_RED);
  // Full at 16: one more frees the oldest and selects the new one.
  for (int I = 0; I < 13; ++I) L->AddColor({uint8_t(I), 0, 0, 255});
  // 3 + 13 = 16 fills the strip exactly, so nothing has been dropped yet.
  EXPECT_EQ(L->Items->GetCount(), 16);
  L->AddColor(CLA_WHITE);
  EXPECT_EQ(L->Items->GetCount(), 16);
  EXPECT_EQ(L->GetSelectedColor(), CLA_WHITE);
  // White pushed out red, the oldest. Green was added second and is now last.
  EXPECT_EQ(static_cast<TFrameColorPanel*>(L->Items->GetItems(15))->GetColor(), CLA_GREEN);
  EXPECT_EQ(L->PanelReg->GetCount(), 16);
  // An index past the end is stored without complaint, and reading the selection then gives the
  // transparent colour.
  L->SelIndex = 40;
  EXPECT_EQ(L->GetSelectedColor(), CLA_TRANSPARENT);
  L->Clear();
  EXPECT_EQ(L->Items->GetCount(), 0);
  // Swatches freed by Clear also leave the strip's register.
  EXPECT_EQ(L->PanelReg->GetCount(), 0);
  // Without slots nothing is kept.
  L->SetMaxCount(0);
  L->AddColor(CLA_RED);
  EXPECT_EQ(L->Items->GetCount(), 0);
  L->Free();
}

struct GridFixture : ColorPartsFixture {
  TFrameColorSamplePanel* Grid = nullptr;
  void SetUp() override {
    Grid = new TFrameColorSamplePanel(Bench.Root->AddFrame());
    Grid->SetName(u"grid");
    Grid->SetSize(300, 200);
    for (int I = 0; I < 48; ++I) Grid->SetColors(I % 8, I / 8, {uint8_t(I), uint8_t(I * 2), uint8_t(I * 3)});
    // Bench.Key names no target, so the grid has to be the active child for the key tests.
    Bench.Root->SetActiveChild(Grid);
    Grid->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter);
  }
  void TearDown() override {
    // The grid goes before the base class frees Counter, which is still registered in the grid's
    // events.
    Grid->Free();
    ColorPartsFixture::TearDown();
  }
};

TEST_F(GridFixture, CellsAreCentredWithHalfASpacingAround) {
  // Cell plus spacing gives a pitch of 33 by 31, the step used in the bounds below.
  EXPECT_EQ(Grid->CellSize, (TSize{22, 20}));
  EXPECT_EQ(Grid->Spacing, 11);
  // x0 = (300 - 33 * 8) div 2 + 5, y0 = (200 - 31 * 6) div 2 + 5.
  auto* Cell = static_cast<TFrameControl*>(Grid->Items->GetItems(9));
  // Cell 9 is column 1 of row 1, one pitch from the origin on both axes. The origin is 36 div 2 +
  // 5 = 23 across and 14 div 2 + 5 = 12 down.
  EXPECT_EQ(Cell->GetBounds(), (TRect{23 + 33, 12 + 31, 23 + 33 + 22, 12 + 31 + 20}));
  EXPECT_EQ(Grid->GetColors(1, 1), (TFColor{9, 18, 27}));
  // Column 8 of row 6 is index 6 * 8 + 8 = 56, beyond the last cell 47. Reads outside the grid
  // give black.
  EXPECT_EQ(Grid->GetColors(8, 6), (TFColor{0, 0, 0}));
  EXPECT_EQ(Grid->GetColors(-1, 0), (TFColor{0, 0, 0}));
  // Only the linear index counts: column 8 of row 0 is the first of row 1.
  Grid->SetColors(8, 0, {200, 201, 202});
  EXPECT_EQ(Grid->GetColors(0, 1), (TFColor{200, 201, 202}));
  // Index 48 is one past the end: the write is ignored and no cell is added.
  Grid->SetColors(0, 6, {1, 1, 1});
  EXPECT_EQ(Grid->Items->GetCount(), 48);
}

struct GridKeyCase {
  const char* Name;
  int32_t Start;  // -1: no cell selected
  // A virtual key code: 37 to 40 are left, up, right and down, 35 is End and 36 is Home.
  uint16_t Key;
  int32_t Expected;
};

// Uses WithParamInterface because GridFixture already derives from testing::Test, and
// TestWithParam would bring in a second copy of that base.
class GridKeyTest : public GridFixture, public testing::WithParamInterface<GridKeyCase> {};

TEST_P(GridKeyTest, MovesAlongTheLinearIndexWithoutChange) {
  const GridKeyCase& C = GetParam();
  // A start of -1 is left alone, since a new grid has no selection. The assertion after it
  // confirms that.
  if (C.Start >= 0) Grid->SetItemIndex(C.Start);
  ASSERT_EQ(Grid->GetItemIndex(), C.Start);
  EXPECT_TRUE(Bench.Key(C.Key, kDown));
  EXPECT_EQ(Grid->GetItemIndex(), C.Expected);
  // Arrow keys only move the selection. The change event is kept for the space key and clicks.
  EXPECT_EQ(Counter->Changes, 0);
  ASSERT_NE(Grid->Caret, nullptr);
  EXPECT_EQ(Grid->Caret->GetBounds(), static_cast<TFrameControl*>(Grid->Items->GetItems(C.Expected))->GetBounds());
}

// The arrows add 1 or 8 to the index, or subtract it, and clamp the result to 0 to 47. Up from 3
// gives -5 and so 0, down from 43 gives 51 and so 47. No selection counts as -1, which is why down
// lands on 7 and right on 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeyTest,
    testing::Values(GridKeyCase{"NoneRight", -1, 39, 0}, GridKeyCase{"NoneDown", -1, 40, 7},
                    GridKeyCase{"NoneUp", -1, 38, 0}, GridKeyCase{"NoneLeft", -1, 37, 0},
                    GridKeyCase{"NoneEnd", -1, 35, 47}, GridKeyCase{"UpFromFirstRow", 3, 38, 0},
                    GridKeyCase{"DownFromLastRow", 43, 40, 47}, GridKeyCase{"LeftWrapsToPreviousRow", 8, 37, 7},
                    GridKeyCase{"LeftOnFirst", 0, 37, 0}, GridKeyCase{"RightOnLast", 47, 39, 47},
                    GridKeyCase{"Down", 10, 40, 18}, GridKeyCase{"Home", 30, 36, 0}),
    [](const testing::TestParamInfo<GridKeyCase>& I) { return std::string(I.param.Name); });

TEST_F(GridFixture, SpaceAndClicksReportAndKeyUpsAreSwallowed) {
  TFColor C;
  // Without a selection the call returns false and the colour reads as black, so callers must
  // check the result to tell this from a black cell.
  EXPECT_FALSE(Grid->GetSelectedColor(C));
  EXPECT_EQ(C, (TFColor{0, 0, 0}));
  ClickAt(static_cast<TFrameControl*>(Grid->Items->GetItems(12)));
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_EQ(Grid->GetItemIndex(), 12);
  ASSERT_TRUE(Grid->GetSelectedColor(C));
  EXPECT_EQ(C, (TFColor{12, 24, 36}));
  // Space reports the current cell again: the count goes from 1 to 2 while the index stays.
  Bench.Key(32, kDown);
  EXPECT_EQ(Counter->Changes, 2);
  EXPECT_EQ(Grid->GetItemIndex(), 12);
  // The release counts as handled although it moves nothing. Otherwise one keystroke could step
  // twice.
  EXPECT_TRUE(Bench.Key(39, kUp));
  EXPECT_EQ(Grid->GetItemIndex(), 12);
  // An index out of range is refused and the old selection stays, unlike the arrow keys, which
  // clamp.
  Grid->SetItemIndex(100);
  EXPECT_EQ(Grid->GetItemIndex(), 12);
}

TEST_F(ColorPartsFixture, OldSampleBringsTheOldColourBack) {
  auto* S = new TColorSamplePanel(Bench.Root->AddFrame(), CLA_RED, nullptr);
  S->SetSize(200, S->GetRequiredHeight(200));
  // 56 + 8 + 20 = 84, with 28 for each of the two samples.
  EXPECT_EQ(S->Height, 2 * 28 + 4 * 2 + 2 * 10);
  // Set before the counter is attached, so the count below comes from clicks alone.
  S->SetColor(CLA_BLUE);
  S->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter);
  // The new sample lets clicks through: nothing happens.
  ClickAt(S->NewSample);
  EXPECT_EQ(Counter->Changes, 0);
  EXPECT_EQ(S->NewSample->GetColor(), CLA_BLUE);
  ClickAt(S->OldSample);
  EXPECT_EQ(Counter->Changes, 1);
  // The click copies the old colour into the new sample, and GetColor follows the new sample.
  EXPECT_EQ(S->NewSample->GetColor(), CLA_RED);
  EXPECT_EQ(S->GetColor(), CLA_RED);
  // The samples sit one above the other inside the bevel, captions on the left.
  EXPECT_EQ(S->OldSample->GetOrigin().Y, S->NewSample->GetBounds().Bottom);
  EXPECT_EQ(S->NewSample->Width, 80 + 8);
  EXPECT_LT(S->NewCaption->GetBounds().Right, S->NewSample->GetOrigin().X);
  S->Free();
}

TEST_F(ColorPartsFixture, NarrowSamplesKeepHalfTheirWidth) {
  auto* S = new TColorSamplePanel(Bench.Root->AddFrame(), CLA_RED, nullptr);
  S->SetSize(60, 100);
  // At a width of 60 the sample shrinks to 40 + 8 = 48 instead of the full 88.
  EXPECT_EQ(S->NewSample->Width, 80 / 2 + 4 * 2);
  EXPECT_EQ(S->OldSample->Width, 80 / 2 + 4 * 2);
  // 60 - 48 - 20 is -8, so the limit becomes 0 and no room is left for the caption.
  EXPECT_LE(S->NewCaption->Width, std::max(0, 60 - 48 - 20));
  S->Free();
}

TEST_F(ColorPartsFixture, PipetteWithoutAScreenKeepsItsColour) {
  auto* P = new TFramePipette(Bench.Root->AddFrame());
  P->SetName(u"pipette");
  P->SetBoundsRect({10, 10, 40, 40});
  ASSERT_NE(P->Image, nullptr);
  EXPECT_EQ(P->Image->Width(), 20);
  auto* Caret = AllocFramePanel(Bench.Root->AddFrame(), u"caret");
  P->AddCaret(Caret);
  // Adding the same caret twice must leave one entry in the list.
  P->AddCaret(Caret);
  EXPECT_EQ(P->Carets->GetCount(), 1);
  P->Color = {1, 2, 3};
  P->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter);
  // A right press does nothing.
  Bench.Mouse(mDown, 20, 20, MOUSE_RIGHT);
  EXPECT_TRUE(Caret->GetVisible());
  Bench.Mouse(mUp, 20, 20, MOUSE_RIGHT);
  // A left press hides the carets; no screen here, so no colour and no change.
  Bench.Mouse(mDown, 20, 20, MOUSE_LEFT);
  EXPECT_FALSE(Caret->GetVisible());
  // This point is far outside the pipette's bounds of 10 to 40. The release there still brings the
  // carets back, so the pipette keeps following the mouse after the press.
  Bench.Mouse(mMove, 300, 300);
  EXPECT_EQ(Counter->Changes, 0);
  EXPECT_EQ(P->Color, (TFColor{1, 2, 3}));
  Bench.Mouse(mUp, 300, 300, MOUSE_LEFT);
  EXPECT_TRUE(Caret->GetVisible());
  // A caret that goes leaves the list.
  Caret->Free();
  // The list drops a caret freed elsewhere, so the pipette is not left with a pointer to it.
  EXPECT_EQ(P->Carets->GetCount(), 0);
  P->Free();
}

TEST_F(ColorPartsFixture, ColourButtonSwatchShowsTheColourInsideADarkOutline) {
  auto* Button = AllocFramePanel(Bench.Root->AddFrame(), u"button");
  // The button must take clicks itself, because the helper on top lets them through.
  Button->SetMouseMode(cmm_Click);
  Button->SetSize(60, 30);
  TColorDlgHelper* H = GetBtnColorHelper(Button);
  ASSERT_NE(H, nullptr);
  // A second call finds the helper already on the button instead of adding another.
  EXPECT_EQ(GetBtnColorHelper(Button), H);
  // Inside the button by one margin, centred; clicks pass through.
  EXPECT_EQ(H->GetBounds(), (TRect{5, 5, 55, 25}));
  // A hit result of 0 inside the helper's own area is what hands the click to the button.
  EXPECT_EQ(H->HitTest(10, 10), 0);
  Button->SetSize(80, 40);
  // The helper follows the button's size and keeps 5 pixels on each side: 80 - 5 = 75 and 40 - 5 =
  // 35.
  EXPECT_EQ(H->GetBounds(), (TRect{5, 5, 75, 35}));
  const TFColorA Outline{0, 0, 0, 64};
  // Without alpha the colour is opaque, also when a translucent one is set.
  H->SetColorProp({10, 20, 30, 100});
  EXPECT_EQ(H->GetColor(), (TFColorA{10, 20, 30, 255}));
  ASSERT_NE(H->Image, nullptr);
  EXPECT_EQ(SwatchPixel(H->Image, 0, 0), Outline);
  // The swatch is now 70 by 30, so this is its bottom right pixel, while (1, 1) below is the first
  // one inside the outline.
  EXPECT_EQ(SwatchPixel(H->Image, 69, 29), Outline);
  EXPECT_EQ(SwatchPixel(H->Image, 1, 1), (TFColorA{10, 20, 30, 255}));
  // With alpha: a 6-pixel checkerboard of white and light grey under it.
  H->ShowAlpha = true;
  H->SetColorProp({0, 0, 0, 128});
  TFColorA White = CLA_WHITE, Grey{204, 204, 204, 255};
  // The expected values are made by blending the translucent black over each square colour in
  // place, so the test does not repeat the rounding by hand.
  DrawFColorAToFColorA(White, {0, 0, 0, 128});
  DrawFColorAToFColorA(Grey, {0, 0, 0, 128});
  EXPECT_EQ(SwatchPixel(H->Image, 1, 1), White);
  // Moving 6 pixels right changes the square, and moving 6 down as well changes it back to white.
  EXPECT_EQ(SwatchPixel(H->Image, 7, 1), Grey);
  EXPECT_EQ(SwatchPixel(H->Image, 7, 7), White);
  EXPECT_EQ(H->GetColor(), (TFColorA{0, 0, 0, 128}));
  // Undefined: an empty swatch, and the default colour reported.
  H->DefColor = CLA_BLUE;
  H->SetNotDefine(true);
  // The colour set earlier is not reported while the swatch is undefined; DefColor takes its
  // place.
  EXPECT_EQ(H->GetColor(), CLA_BLUE);
  // Fully transparent inside, while the outline is still drawn around it.
  EXPECT_EQ(SwatchPixel(H->Image, 3, 3).A, 0);
  EXPECT_EQ(SwatchPixel(H->Image, 0, 3), Outline);
  // Without a form the click opens nothing and changes nothing.
  ClickAt(Button);
  EXPECT_EQ(H->State, csNone);
  // The undefined state survives the click, so no colour was taken over.
  EXPECT_TRUE(H->NotDefine);
  Button->Free();
}

}  // namespace
