// The animation helpers on a fake clock: the item view's move and scroll
// helpers and the drag-and-drop move helper with its way back.
#include <gtest/gtest.h>

#include "ItemViewTestKit.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/AnimationHelper.h"
#include "toolkit/lists/ItemAnimationHelper.h"

using namespace toolkittest;

namespace {

class AnimationHelpers : public testing::Test {
protected:
  TItemViewClockScope Clock;
  TControlBench B;
  TFrameControl* Moved = nullptr;
  TControlBenchLog Listener;
  void SetUp() override {
    Moved = new TGroupControl(B.Root->AddFrame());
    Moved->SetName(u"moved");
    Moved->SetSize(20, 20);
    Moved->SetOrigin(10, 10);
    B.Device->Update(B.RootFrame, {0, 0}, {0, 0, 800, 600});
  }
  void Pulse() { B.Device->PerformAnimate(); }
};

TEST_F(AnimationHelpers, MoveHelperGlidesLinearlyAndSignalsStartAndStop) {
  TMoveHelper* H = GetMoveHelper(Moved);
  EXPECT_EQ(FindMoveHelper(Moved), H);
  EXPECT_EQ(GetMoveHelper(Moved), H);
  H->GetEvents()->Add(CTRL_EVENT_CHANGE, &Listener);
  H->StartMove({110, 60}, 200);
  EXPECT_EQ(Listener.Take().size(), 1u);  // started
  Clock.Advance(50);
  Pulse();
  EXPECT_EQ(Moved->GetOrigin().X, 35);
  EXPECT_EQ(Moved->GetOrigin().Y, 22);  // 10 + round(12.5), halves to even
  Clock.Advance(151);
  Pulse();
  EXPECT_EQ(Moved->GetOrigin().X, 110);
  EXPECT_EQ(Moved->GetOrigin().Y, 60);
  EXPECT_FALSE(H->IsAnimating());
  EXPECT_EQ(Listener.Take().size(), 1u);  // stopped
  // A move to the current origin applies at once and asks for no pulse.
  H->StartMove({110, 60}, 200);
  EXPECT_FALSE(H->IsAnimating());
  EXPECT_EQ(B.Device->AnimCount, 0);
  H->GetEvents()->RemoveAll(&Listener);
  // Freeing the helper takes it out of the control's tags.
  FreeMoveHelper(Moved);
  EXPECT_EQ(FindMoveHelper(Moved), nullptr);
}

TEST_F(AnimationHelpers, ScrollHelperMovesOnlyBarsWithRoomAndZeroTimeJumps) {
  TFrameScrollBar* H = AllocFrameHScrollBar(B.Root->AddFrame(), u"h");
  TFrameScrollBar* V = AllocFrameVScrollBar(B.Root->AddFrame(), u"v");
  H->SetParams(0.0f, 0.5f, false);
  V->SetParams(0.0f, 1.0f, false);  // nothing to scroll
  B.Device->Update(B.RootFrame, {0, 0}, {0, 0, 800, 600});
  TFrameControl* A = StartScrollHelper(B.Root->AddFrame(), false, H, V, 1.0, 1.0, 300);
  Clock.Advance(150);
  Pulse();
  EXPECT_NEAR(H->Pos, 0.5, 1e-5);
  EXPECT_EQ(V->Pos, 0.0f);
  Clock.Advance(300);
  Pulse();
  EXPECT_NEAR(H->Pos, 1.0, 1e-5);
  EXPECT_FALSE(static_cast<TScrollHelper*>(A)->IsAnimating());
  A->Free();
  // Time 0: one step puts the bar at its target.
  TFrameControl* J = StartScrollHelper(B.Root->AddFrame(), false, H, nullptr, 0.25, 0.0, 0);
  EXPECT_NEAR(H->Pos, 0.25, 1e-5);
  // A bar freed under a running scroll is forgotten.
  TFrameControl* K = StartScrollHelper(B.Root->AddFrame(), false, H, nullptr, 1.0, 0.0, 300);
  H->Free();
  Clock.Advance(100);
  Pulse();
  EXPECT_EQ(static_cast<TScrollHelper*>(K)->HBar, nullptr);
  J->Free();
  K->Free();
}

TEST_F(AnimationHelpers, ItemMoveHelperReturnsAsLongAsTheWayOutTook) {
  TItemMoveHelper* H = GetItemMoveAnimationHelper(Moved);
  EXPECT_EQ(FindItemMoveAnimationHelper(Moved), H);
  H->StartAnimation(300, false, {310, 10});
  Clock.Advance(120);
  Pulse();
  EXPECT_EQ(Moved->GetOrigin().X, 130);
  H->RestoreBack(false, 0xFFFFFFFFu);
  EXPECT_EQ(H->Duration, 120u);
  Clock.Advance(120);
  Pulse();
  EXPECT_EQ(Moved->GetOrigin().X, 10);
  // After the whole way out, the way back takes the full duration.
  H->StartAnimation(300, false, {310, 10});
  Clock.Advance(400);
  Pulse();
  H->RestoreBack(false, 0xFFFFFFFFu);
  EXPECT_EQ(H->Duration, 300u);
  // The same target again does nothing, even when the control is elsewhere.
  Clock.Advance(300);
  Pulse();
  Moved->SetOrigin(50, 50);
  H->StartAnimation(100, false, {10, 10});
  Clock.Advance(100);
  Pulse();
  EXPECT_EQ(Moved->GetOrigin().X, 50);
  // Abort puts the control back at the stored origin.
  Moved->SetOrigin(70, 70);
  H->Abort();
  EXPECT_EQ(Moved->GetOrigin().X, 10);
  // A hidden control is not moved; a flagged helper frees itself at the end.
  Moved->SetVisible(false);
  H->StartAnimation(0, true, {200, 10});
  EXPECT_EQ(Moved->GetOrigin().X, 10);
  EXPECT_EQ(FindItemMoveAnimationHelper(Moved), nullptr);
}

}  // namespace
