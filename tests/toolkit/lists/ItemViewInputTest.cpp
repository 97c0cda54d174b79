// Item view selection, gestures and keys, fed through the device's mouse
// dispatch and the root's key entry: clicks with the toggle and range
// modifiers, the deferred press on a selected item, the rubber band, the
// drag threshold, right clicks, the wheel, edge auto-scroll and keyboard
// navigation.
#include <gtest/gtest.h>

#include <vector>

#include "ItemViewTestKit.h"
#include "toolkit/core/FrameScrollBar.h"

using namespace toolkittest;

namespace {

// Records the drag starts the view asks for.
int InputDragStarts = 0;
TRefObject* InputDragStart(TFrameListView*, TMouseData*) {
  ++InputDragStarts;
  return nullptr;
}

class ItemViewInput : public testing::Test {
protected:
  TItemViewClockScope Clock;
  TItemViewBench B{7, true};
  void SetUp() override {
    InputDragStarts = 0;
    LISTVIEWDRAGSTART = &InputDragStart;
    B.Paint(FSurface);
  }
  void TearDown() override { LISTVIEWDRAGSTART = nullptr; }
  void Click(int32_t I, TShiftState K = {}) { B.ClickWith(B.CellCenter(I), K); }
  TRecordingSurface FSurface;
};

TEST_F(ItemViewInput, ClicksWithModifiersSelectToggleAndExtend) {
  Click(2);
  EXPECT_EQ(B.Selected(), "0010000");
  EXPECT_EQ(B.View->GetItemIndex(), 2);
  Click(4, {ssCtrl});
  EXPECT_EQ(B.Selected(), "0010100");
  EXPECT_EQ(B.View->RangeAnchor, 4);
  Click(6, {ssShift});  // range from the anchor
  EXPECT_EQ(B.Selected(), "0000111");
  Click(5, {ssCtrl});  // a selected item toggles off on release
  EXPECT_EQ(B.Selected(), "0000101");
  Click(5, {ssCtrl});
  EXPECT_EQ(B.Selected(), "0000111");
  // Shift+Command: the range from the anchor (5) takes the focused item's state.
  Click(1, {ssShift, ssCtrl});
  EXPECT_EQ(B.Selected(), "0111111");
  // Clicking empty space clears a plain selection and keeps it with Shift.
  B.ClickWith({B.CellCenter(6).X + 130, B.CellCenter(6).Y}, {ssShift});
  EXPECT_EQ(B.Selected(), "0111111");
  B.ClickWith({B.CellCenter(6).X + 130, B.CellCenter(6).Y}, {});
  EXPECT_EQ(B.Selected(), "0000000");
}

TEST_F(ItemViewInput, PressOnASelectedItemIsDeferredToTheReleaseOrTheDrag) {
  B.View->SelectAll();
  const TPoint P = B.CellCenter(3);
  B.MouseWith(mMove, P.X, P.Y, 0, {});
  B.MouseWith(mDown, P.X, P.Y, MOUSE_LEFT, {ssLeft});
  EXPECT_EQ(B.Selected(), "1111111");  // nothing changes on the press
  B.MouseWith(mUp, P.X, P.Y, MOUSE_LEFT, {});
  EXPECT_EQ(B.Selected(), "0001000");
  // Dragging a selected item keeps the whole selection and starts a drag
  // once the pointer moved 5 pixels, not before.
  B.View->SelectAll();
  B.MouseWith(mDown, P.X, P.Y, MOUSE_LEFT, {ssLeft});
  B.MouseWith(mMove, P.X + 4, P.Y + 4, 0, {ssLeft});
  EXPECT_EQ(B.View->Action, lvaCaptured);
  EXPECT_EQ(InputDragStarts, 0);
  B.MouseWith(mMove, P.X + 5, P.Y, 0, {ssLeft});
  EXPECT_EQ(B.View->Action, lvaDragDrop);
  EXPECT_EQ(InputDragStarts, 1);
  EXPECT_EQ(B.Selected(), "1111111");
  B.MouseWith(mUp, P.X + 5, P.Y, MOUSE_LEFT, {});
  EXPECT_EQ(B.View->Action, lvaNone);
}

TEST_F(ItemViewInput, RubberBandSelectsAndTogglesAgainstThePressSnapshot) {
  Click(2);
  // From the empty part of the unselected cell 6 (outside its content) up to cell 1.
  const TRect R6 = B.View->GetItemRect(6);
  const TPoint From{R6.Left + 3, R6.Bottom - 3};
  const TPoint To = B.CellCenter(1);
  B.MouseWith(mMove, From.X, From.Y, 0, {});
  B.MouseWith(mDown, From.X, From.Y, MOUSE_LEFT, {ssLeft});
  EXPECT_EQ(B.View->Action, lvaCaptured);
  B.MouseWith(mMove, To.X, To.Y, 0, {ssLeft});
  EXPECT_EQ(B.View->Action, lvaSelection);
  ASSERT_NE(B.View->RubberBand, nullptr);
  EXPECT_EQ(B.Selected(), "1101101");
  B.MouseWith(mUp, To.X, To.Y, MOUSE_LEFT, {});
  EXPECT_EQ(B.View->RubberBand, nullptr);
  EXPECT_EQ(B.Selected(), "1101101");
  // With Command, from the empty space below the rows to cell 4, the band
  // toggles cells 3, 4 and 6 against the selection of the press.
  const TPoint Below{R6.Left + 3, R6.Bottom + 20};
  const TPoint To4 = B.CellCenter(4);
  B.MouseWith(mMove, Below.X, Below.Y, 0, {ssCtrl});
  B.MouseWith(mDown, Below.X, Below.Y, MOUSE_LEFT, {ssLeft, ssCtrl});
  B.MouseWith(mMove, To4.X, To4.Y, 0, {ssLeft, ssCtrl});
  EXPECT_EQ(B.Selected(), "1100000");
  // Escape ends the band and restores the snapshot.
  EXPECT_TRUE(B.Key(27, kDown, {ssCtrl}));
  EXPECT_EQ(B.Selected(), "1101101");
  EXPECT_EQ(B.View->Action, lvaNone);
  EXPECT_EQ(B.View->RubberBand, nullptr);
  B.MouseWith(mUp, To4.X, To4.Y, MOUSE_LEFT, {});
  // A modifier pressed during a band drops the gesture; the selection stays as computed.
  B.MouseWith(mMove, Below.X, Below.Y, 0, {});
  B.MouseWith(mDown, Below.X, Below.Y, MOUSE_LEFT, {ssLeft});
  B.MouseWith(mMove, To4.X, To4.Y, 0, {ssLeft});
  EXPECT_EQ(B.Selected(), "0001101");
  B.MouseWith(mMove, To4.X + 10, To4.Y, 0, {ssLeft, ssShift});
  EXPECT_EQ(B.View->Action, lvaNone);
  EXPECT_EQ(B.Selected(), "0001101");
  B.MouseWith(mUp, To4.X + 10, To4.Y, MOUSE_LEFT, {});
}

TEST_F(ItemViewInput, RightClickSelectsAnUnselectedItemAloneAndKeepsASelection) {
  Click(1);
  Click(2, {ssCtrl});
  const auto Right = [&](int32_t I) {
    const TPoint P = B.CellCenter(I);
    B.MouseWith(mDown, P.X, P.Y, MOUSE_RIGHT, {ssRight});
    B.MouseWith(mUp, P.X, P.Y, MOUSE_RIGHT, {});
  };
  Right(2);
  EXPECT_EQ(B.Selected(), "0110000");
  Right(5);
  EXPECT_EQ(B.Selected(), "0000010");
  EXPECT_EQ(B.View->GetItemIndex(), 5);
}

TEST_F(ItemViewInput, SingleSelectionModeSelectsOnlyTheClickedItem) {
  B.View->SetMultiselect(false);
  Click(1);
  Click(4, {ssShift});
  EXPECT_EQ(B.Selected(), "0000100");
  Click(4, {ssCtrl});
  EXPECT_EQ(B.Selected(), "0000000");
}

struct TItemViewKeyCase {
  const char* Name;
  int32_t Start;
  uint16_t Key;
  TShiftState Shift;
  int32_t Focus;
  const char* Selected;
};

class ItemViewKeys : public testing::TestWithParam<TItemViewKeyCase> {};

TEST_P(ItemViewKeys, NavigationMovesFocusAndSelection) {
  const TItemViewKeyCase& C = GetParam();
  TItemViewBench B(7, true);
  B.View->SetFocus();
  B.View->SetItemIndex(C.Start);
  B.View->SetSelected(C.Start, true);
  if (C.Shift.Has(ssShift)) B.Key(16, kDown, {ssShift});
  EXPECT_TRUE(B.Key(C.Key, kDown, C.Shift));
  EXPECT_EQ(B.View->GetItemIndex(), C.Focus);
  EXPECT_EQ(B.Selected(), C.Selected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ItemViewKeys,
    testing::Values(TItemViewKeyCase{"Right", 1, 39, {}, 2, "0010000"},
                    TItemViewKeyCase{"LeftAtStart", 0, 37, {}, 0, "1000000"},
                    TItemViewKeyCase{"Down", 1, 40, {}, 4, "0000100"},
                    TItemViewKeyCase{"DownFromLastRow", 6, 40, {}, 6, "0000001"},
                    TItemViewKeyCase{"Up", 4, 38, {}, 1, "0100000"},
                    TItemViewKeyCase{"End", 0, 35, {}, 6, "0000001"},
                    TItemViewKeyCase{"Home", 5, 36, {}, 0, "1000000"},
                    TItemViewKeyCase{"ShiftRight", 1, 39, {ssShift}, 2, "0110000"},
                    TItemViewKeyCase{"ShiftDown", 1, 40, {ssShift}, 4, "0111100"},
                    TItemViewKeyCase{"CommandRightMovesFocusOnly", 1, 39, {ssCtrl}, 2, "0100000"},
                    TItemViewKeyCase{"CommandSpaceToggles", 1, 32, {ssCtrl}, 1, "0000000"},
                    TItemViewKeyCase{"PageDown", 0, 34, {}, 6, "0000001"}),
    [](const testing::TestParamInfo<TItemViewKeyCase>& I) { return std::string(I.param.Name); });

TEST_F(ItemViewInput, WheelScrollsByTheLineStepUnlessAModifierIsHeld) {
  TItemViewBench Tall(30, true);
  TFrameScrollBar* Bar = Tall.View->VBar;
  ASSERT_TRUE(Bar && Bar->GetEnabled());
  const TPoint P = Tall.CellCenter(0);
  Tall.MouseWith(mMove, P.X, P.Y, 0, {});
  TWheelParams Down = WheelParams(-1, 0, nullptr);
  Tall.Device->PerformWheel(Tall.RootFrame, {}, Down);
  EXPECT_NEAR(Bar->Pos, Bar->SmallChange, 1e-5);
  EXPECT_LT(Tall.View->Container->GetOrigin().Y, 0);
  TWheelParams Modified = WheelParams(-1, 0, nullptr);
  Tall.Device->PerformWheel(Tall.RootFrame, {ssCtrl}, Modified);
  EXPECT_NEAR(Bar->Pos, Bar->SmallChange, 1e-5);
}

TEST_F(ItemViewInput, BandNearTheBottomEdgeAutoScrollsOverTime) {
  TItemViewBench Tall(30, true);
  TRecordingSurface S;
  Tall.Paint(S);
  TFrameScrollBar* Bar = Tall.View->VBar;
  const TRect V = Tall.View->ViewportRect();
  const TRect R0 = Tall.View->GetItemRect(0);
  Tall.MouseWith(mMove, R0.Right - 3, R0.Top + 3, 0, {});
  Tall.MouseWith(mDown, R0.Right - 3, R0.Top + 3, MOUSE_LEFT, {ssLeft});
  // In the outermost 10 pixels: one page per 300 ms.
  Tall.MouseWith(mMove, V.Left + 100, V.Bottom - 2, 0, {ssLeft});
  ASSERT_EQ(Tall.View->Action, lvaSelection);
  ASSERT_NE(Tall.View->ScrollAnimation, nullptr);
  Clock.Advance(150);
  Tall.Pulse();
  EXPECT_NEAR(Bar->Pos, Bar->PageSize / 2, 0.01);
  // Back inside: auto-scroll stops where it was.
  Tall.MouseWith(mMove, V.Left + 100, V.Top + 100, 0, {ssLeft});
  EXPECT_EQ(Tall.View->ScrollAnimation, nullptr);
  const float Kept = Bar->Pos;
  Clock.Advance(150);
  Tall.Pulse();
  EXPECT_EQ(Bar->Pos, Kept);
  Tall.MouseWith(mUp, V.Left + 100, V.Top + 100, MOUSE_LEFT, {});
}

TEST_F(ItemViewInput, ScrollToAnItemAnimatesOrJumps) {
  TItemViewBench Tall(30, true);
  TRecordingSurface S;
  Tall.Paint(S);
  Tall.View->SetItemIndex(29);
  ASSERT_NE(Tall.View->ScrollAnimation, nullptr);
  Clock.Advance(1000);
  Tall.Pulse();
  EXPECT_NEAR(Tall.View->VBar->Pos, 1.0, 1e-5);
  // Without SmoothScroll the move is immediate.
  Tall.View->SmoothScroll = false;
  Tall.View->SetItemIndex(0);
  EXPECT_EQ(Tall.View->ScrollAnimation, nullptr);
  EXPECT_NEAR(Tall.View->VBar->Pos, 0.0, 1e-5);
}

}  // namespace
