// The input side of the item view over caller controls, fed through the
// device's mouse dispatch and the root's key entry: clicks with the toggle
// and range modifiers and the anchor, the deferred press on a selected
// item, the drag threshold, the rubber band with Shift, Command and Escape,
// right clicks, key moves, the wheel and edge auto-scroll on the fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VirtualListViewTestKit.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/services/DragDropManager.h"

using namespace toolkittest;

namespace {

class TVirtualInputEnvironment : public testing::Environment {
  void SetUp() override { MakeDragManagerForProcess(); }
};
testing::Environment* const VirtualInputEnvironment = testing::AddGlobalTestEnvironment(new TVirtualInputEnvironment);

class VirtualListInput : public testing::Test {
protected:
  TItemViewClockScope Clock;
  TVirtualViewBench B{7, true};
  void SetUp() override { B.Update(); }
  void TearDown() override { DragManager()->EndDragDrop(nullptr, true); }
  void Click(int32_t I, TShiftState K = {}) { B.ClickAt(B.ItemCenter(I), K); }
  // Empty space right of the last row's only item.
  TPoint EmptySpot() { return B.FromContent(300, 180); }
};

TEST_F(VirtualListInput, ClicksWithModifiersSelectToggleAndExtendFromTheAnchor) {
  Click(2);
  EXPECT_EQ(B.Selected(), "0010000");
  EXPECT_EQ(B.View->GetItemIndex(), 2);
  Click(4, {ssCtrl});
  EXPECT_EQ(B.Selected(), "0010100");
  EXPECT_EQ(B.View->AnchorIndex, 4);
  Click(6, {ssShift});  // the range from the anchor, which stays
  EXPECT_EQ(B.Selected(), "0000111");
  EXPECT_EQ(B.View->GetItemIndex(), 6);
  EXPECT_EQ(B.View->AnchorIndex, 4);
  Click(5, {ssShift});  // also on an item already selected
  EXPECT_EQ(B.Selected(), "0000110");
  EXPECT_EQ(B.View->AnchorIndex, 4);
  Click(5, {ssCtrl});  // a selected item toggles off on release
  EXPECT_EQ(B.Selected(), "0000100");
  Click(5, {ssCtrl});
  EXPECT_EQ(B.Selected(), "0000110");
  // Command + Shift: the range from the anchor (5) takes the current item's state.
  Click(1, {ssShift, ssCtrl});
  EXPECT_EQ(B.Selected(), "0111110");
  // Empty space: Shift keeps the selection, a plain press clears it.
  B.ClickAt(EmptySpot(), {ssShift});
  EXPECT_EQ(B.Selected(), "0111110");
  B.ClickAt(EmptySpot());
  EXPECT_EQ(B.Selected(), "0000000");
}

TEST_F(VirtualListInput, PressOnASelectedItemWaitsForTheReleaseAndADragKeepsTheSelection) {
  B.SetSelection("0111000");
  Click(2, {ssCtrl});  // current item 2
  B.SetSelection("0111000");
  // A 4-pixel move is still a click: only the pressed item stays selected.
  const TPoint P = B.ItemCenter(2);
  B.PressAndDrag(P, {P.X + 4, P.Y + 4});
  EXPECT_EQ(B.Selected(), "0111000");
  EXPECT_EQ(B.View->MouseAction, lvaCaptured);
  B.Release({P.X + 4, P.Y + 4});
  EXPECT_EQ(B.Selected(), "0010000");
  // 5 pixels on a selected item start a drag from the view: the selection stays.
  B.SetSelection("0111000");
  B.PressAndDrag(P, {P.X + 5, P.Y});
  EXPECT_EQ(B.View->MouseAction, lvaDragDrop);
  EXPECT_TRUE(DragManager()->Dragging());
  ASSERT_NE(DragManager()->Data, nullptr);
  EXPECT_EQ(DragManager()->Data->Source, B.View);
  EXPECT_EQ(B.Selected(), "0111000");
  B.Release({P.X + 5, P.Y});
  EXPECT_EQ(B.View->MouseAction, lvaNone);
  EXPECT_FALSE(DragManager()->Dragging());
  // Escape ends a drag from the view (the key stays unhandled).
  B.PressAndDrag(P, {P.X + 8, P.Y});
  ASSERT_TRUE(DragManager()->Dragging());
  EXPECT_FALSE(B.Key(27, kDown));
  EXPECT_FALSE(DragManager()->Dragging());
  EXPECT_EQ(B.View->MouseAction, lvaNone);
  B.Release({P.X + 8, P.Y});
  // A press on an unselected item selects it at once.
  B.MouseAt(mDown, B.ItemCenter(5), MOUSE_LEFT, {ssLeft});
  EXPECT_EQ(B.Selected(), "0000010");
  EXPECT_EQ(B.View->GetItemIndex(), 5);
  B.MouseAt(mUp, B.ItemCenter(5), MOUSE_LEFT, {});
}

TEST_F(VirtualListInput, RubberBandSelectsAddsTogglesAndRestoresOnEscape) {
  const TPoint From = EmptySpot(), To = B.FromContent(120, 100);
  B.SetSelection("1000010");
  B.PressAndDrag(From, To);
  ASSERT_EQ(B.View->MouseAction, lvaSelection);
  ASSERT_NE(B.View->RubberBand, nullptr);
  // From the smaller to the larger corner plus one pixel.
  EXPECT_EQ(B.View->RubberBand->GetOrigin().X, 120);
  EXPECT_EQ(B.View->RubberBand->GetOrigin().Y, 100);
  EXPECT_EQ(B.View->RubberBand->Width, 181);
  EXPECT_EQ(B.View->RubberBand->Height, 81);
  EXPECT_EQ(B.View->RubberBand->GetName(), u"MouseSelection");
  EXPECT_EQ(B.Selected(), "0000110");
  B.Release(To);
  EXPECT_EQ(B.View->RubberBand, nullptr);
  EXPECT_EQ(B.Selected(), "0000110");
  // Shift adds to the selection saved at the press.
  B.SetSelection("1000010");
  B.PressAndDrag(From, To, {ssShift});
  EXPECT_EQ(B.Selected(), "1000110");
  B.Release(To, {ssShift});
  // Command toggles against it.
  B.SetSelection("1000010");
  B.PressAndDrag(From, To, {ssCtrl});
  EXPECT_EQ(B.Selected(), "1000100");
  B.Release(To, {ssCtrl});
  // Escape puts the saved selection back; the key stays unhandled.
  B.SetSelection("1000010");
  B.PressAndDrag(From, To);
  EXPECT_EQ(B.Selected(), "0000110");
  EXPECT_FALSE(B.Key(27, kDown));
  EXPECT_EQ(B.Selected(), "1000010");
  EXPECT_EQ(B.View->RubberBand, nullptr);
  EXPECT_EQ(B.View->MouseAction, lvaNone);
  B.Release(To);
  // A band of one point still covers the pixel of the press.
  B.View->MouseAction = lvaSelection;
  B.View->PressData->Pos = From;
  B.View->DoSelectionResize(From);
  EXPECT_EQ(B.View->RubberBand->Width, 1);
  EXPECT_EQ(B.View->RubberBand->Height, 1);
  B.View->DoEndSelection(nullptr, true);
}

TEST_F(VirtualListInput, RightClickSelectsAnUnselectedItemAloneAndKeepsASelection) {
  B.SetSelection("0110000");
  const TPoint P = B.ItemCenter(2);
  B.MouseAt(mDown, P, MOUSE_RIGHT, {ssRight});
  B.MouseAt(mUp, P, MOUSE_RIGHT, {});
  EXPECT_EQ(B.Selected(), "0110000");
  const TPoint Q = B.ItemCenter(5);
  B.MouseAt(mDown, Q, MOUSE_RIGHT, {ssRight});
  B.MouseAt(mUp, Q, MOUSE_RIGHT, {});
  EXPECT_EQ(B.Selected(), "0000010");
  EXPECT_EQ(B.View->GetItemIndex(), 5);
}

TEST_F(VirtualListInput, SingleSelectionKeepsOneItem) {
  B.View->SetMultiSelect(false);
  Click(3);
  EXPECT_EQ(B.Selected(), "0001000");
  Click(5, {ssShift});
  EXPECT_EQ(B.Selected(), "0000010");
  Click(5, {ssCtrl});
  EXPECT_EQ(B.Selected(), "0000000");
  B.View->SetMultiSelect(true);
  B.View->SelectAll();
  EXPECT_EQ(B.Selected(), "1111111");
  B.View->SetMultiSelect(false);  // the current item keeps its state
  EXPECT_EQ(B.Selected(), "0000010");
  B.View->DeSelectAll();
  EXPECT_EQ(B.Selected(), "0000000");
}

struct TVirtualKeyCase {
  const char* Name;
  bool MultiLine;
  int32_t Start;
  uint16_t Key;
  TShiftState Shift;
  int32_t Current;
  const char* Selection;
  bool Handled;
};

class VirtualListKeys : public testing::TestWithParam<TVirtualKeyCase> {};

TEST_P(VirtualListKeys, MoveTheCurrentItemAndTheSelection) {
  const TVirtualKeyCase& C = GetParam();
  TItemViewClockScope Clock;
  TVirtualViewBench B(7, C.MultiLine);
  B.Update();
  B.ClickAt(B.ItemCenter(C.Start));
  EXPECT_EQ(B.View->GetItemIndex(), C.Start);
  EXPECT_EQ(B.Key(C.Key, kDown, C.Shift), C.Handled);
  EXPECT_EQ(B.View->GetItemIndex(), C.Current);
  EXPECT_EQ(B.Selected(), C.Selection);
}

// Wrapped rows of three (items 0-2, 3-5, 6); one row of seven.
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualListKeys,
    testing::Values(TVirtualKeyCase{"Left", true, 4, 37, {}, 3, "0001000", true},
                    TVirtualKeyCase{"Right", true, 4, 39, {}, 5, "0000010", true},
                    TVirtualKeyCase{"LeftAtTheStart", true, 0, 37, {}, 0, "1000000", true},
                    TVirtualKeyCase{"Home", true, 4, 36, {}, 0, "1000000", true},
                    TVirtualKeyCase{"End", true, 1, 35, {}, 6, "0000001", true},
                    TVirtualKeyCase{"Up", true, 4, 38, {}, 1, "0100000", true},
                    TVirtualKeyCase{"DownWithNothingBelow", true, 4, 40, {}, 6, "0000001", true},
                    TVirtualKeyCase{"Down", true, 0, 40, {}, 3, "0001000", true},
                    TVirtualKeyCase{"PageUp", true, 4, 33, {}, 0, "1000000", true},
                    TVirtualKeyCase{"PageDown", true, 1, 34, {}, 6, "0000001", true},
                    TVirtualKeyCase{"ShiftRightExtends", true, 4, 39, {ssShift}, 5, "0000110", true},
                    TVirtualKeyCase{"CommandRightMovesOnly", true, 4, 39, {ssCtrl}, 5, "0000100", true},
                    TVirtualKeyCase{"CommandSpaceToggles", true, 4, 32, {ssCtrl}, 4, "0000000", true},
                    TVirtualKeyCase{"SpaceAlone", true, 4, 32, {}, 4, "0000100", false},
                    TVirtualKeyCase{"EscapeNeverHandled", true, 4, 27, {}, 4, "0000100", false},
                    TVirtualKeyCase{"OtherKey", true, 4, 65, {}, 4, "0000100", false},
                    // One row: Up and Down page by the client width (400 = 3.8 items).
                    TVirtualKeyCase{"UpPagesInOneRow", false, 3, 38, {}, 0, "1000000", true},
                    TVirtualKeyCase{"DownPagesInOneRow", false, 0, 40, {}, 3, "0001000", true}),
    [](const testing::TestParamInfo<TVirtualKeyCase>& I) { return std::string(I.param.Name); });

TEST(VirtualListKeysEmpty, OnlyEscapeIsActedOnWithoutItems) {
  TVirtualViewBench B(0, true);
  B.View->SetFocus();
  EXPECT_FALSE(B.Key(36, kDown));
  EXPECT_FALSE(B.Key(35, kDown));
  EXPECT_FALSE(B.Key(27, kDown));
  EXPECT_EQ(B.View->GetItemIndex(), -1);
}

TEST_F(VirtualListInput, WheelMovesByTheSmallChangeUnlessAModifierIsHeld) {
  TVirtualViewBench Tall(30, true);
  Tall.Update();
  TFrameScrollBar* Bar = Tall.View->VScrollBar;
  ASSERT_TRUE(Bar && Bar->GetEnabled());
  // (item size + gap) / range: the item size was never set, so gap / range.
  const double Range = Tall.View->Content->Height - 300;
  EXPECT_NEAR(Bar->SmallChange, 4.0 / Range, 1e-6);
  const TPoint P = Tall.ItemCenter(0);
  Tall.MouseAt(mMove, P, 0, {});
  TWheelParams Down = WheelParams(-1, 0, nullptr);
  Tall.Device->PerformWheel(Tall.RootFrame, {}, Down);
  EXPECT_NEAR(Bar->Pos, Bar->SmallChange, 1e-6);
  TWheelParams Modified = WheelParams(-1, 0, nullptr);
  Tall.Device->PerformWheel(Tall.RootFrame, {ssCtrl}, Modified);
  EXPECT_NEAR(Bar->Pos, Bar->SmallChange, 1e-6);
  TWheelParams Up = WheelParams(1, 0, nullptr);
  Tall.Device->PerformWheel(Tall.RootFrame, {}, Up);
  EXPECT_NEAR(Bar->Pos, 0.0, 1e-6);
}

TEST_F(VirtualListInput, BandNearTheEdgeScrollsAPageEveryThreeHundredMilliseconds) {
  TVirtualViewBench Tall(30, true);
  Tall.Update();
  TFrameScrollBar* Bar = Tall.View->VScrollBar;
  const TPoint V = Tall.View->ClientToAbsolute(0, 0);
  // Press in the spacing between items 0 and 1, then 2 pixels above the bottom.
  const TPoint From = Tall.FromContent(114, 10);
  Tall.PressAndDrag(From, {V.X + 200, V.Y + 298});
  ASSERT_EQ(Tall.View->MouseAction, lvaSelection);
  ASSERT_TRUE(Tall.View->IsAnimated());
  // To the end: (1 - 0) x 300 / page milliseconds.
  EXPECT_EQ(Tall.View->ScrollHelper->Duration, uint32_t(std::lround(300.0 / Bar->PageSize)));
  Clock.Advance(150);
  Tall.Pulse();
  EXPECT_NEAR(Bar->Pos, Bar->PageSize / 2, 0.01);
  // Resting in the zone (the same point) goes on.
  Tall.MouseAt(mMove, {V.X + 200, V.Y + 298}, 0, {ssLeft});
  EXPECT_TRUE(Tall.View->IsAnimated());
  // 15 pixels from the edge: three times slower.
  Tall.MouseAt(mMove, {V.X + 200, V.Y + 285}, 0, {ssLeft});
  EXPECT_NEAR(double(Tall.View->ScrollHelper->Duration), 900.0 * (1.0 - Bar->Pos) / Bar->PageSize, 1.0);
  // Back inside: the scroll stops where it is.
  Tall.MouseAt(mMove, {V.X + 200, V.Y + 150}, 0, {ssLeft});
  EXPECT_FALSE(Tall.View->IsAnimated());
  const float Kept = Bar->Pos;
  Clock.Advance(150);
  Tall.Pulse();
  EXPECT_EQ(Bar->Pos, Kept);
  Tall.Release({V.X + 200, V.Y + 150});
  EXPECT_EQ(Tall.View->MouseAction, lvaNone);
}

}  // namespace
