// Control helpers: anchors across parents and dragging a control; control
// anchors, docking and child auto-sizing.
#include "toolkit/core/FrameAnchor.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "toolkit/core/ChildAutoSizer.h"
#include "toolkit/core/DragHelper.h"
#include "toolkit/core/FrameControlAnchor.h"
#include "toolkit/core/FrameInput.h"

namespace {

// Members are initialised in the order they are declared, so Host has to stay above Root, which is
// read from it.
struct ControlHelpersFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  TFrameControl* Root = Host.Root;

  // R is in the client coordinates of Parent, not of the window. The new control lives in a frame
  // that Parent adds, and the caller gets a plain pointer to it.
  TFrameControl* MakeBox(TFrameControl* Parent, const TRect& R) {
    auto* C = new TGroupControl(Parent->AddFrame());
    C->SetBoundsRect(R);
    return C;
  }
};

TEST_F(ControlHelpersFixture, AClientAnchorCoversItsReferenceAcrossParentsThroughEveryResize) {
  TFrameControl* A = MakeBox(Root, {10, 20, 110, 80});
  TFrameControl* Ref = MakeBox(A, {5, 5, 55, 45});  // absolute (15, 25, 65, 65)
  TFrameControl* B = MakeBox(Root, {200, 100, 230, 120});
  TFrameControl* Anchored = MakeBox(B, {1, 1, 2, 2});
  TFrameAnchor* Anchor = AllocAnchor(Ref, Anchored, ALLSIDES)->SetClient();
  // The anchor works in window coordinates and then subtracts the origin of the anchored control's
  // own parent, B at (200, 100). Negative coordinates such as 15 - 200 = -185 are therefore a
  // valid result.
  EXPECT_EQ(Anchored->GetBounds(), (TRect{15 - 200, 25 - 100, 65 - 200, 65 - 100}));
  // The sizes grow and shrink, and the last rectangle also starts at a negative x and is 204 wide
  // but only 1 high.
  for (const TRect& R : {TRect{0, 0, 90, 30}, TRect{7, 3, 17, 60}, TRect{-4, 2, 200, 3}}) {
    Ref->SetBoundsRect(R);
    // The two controls have different parents, so their origins can be compared only after
    // conversion to window coordinates. For {7, 3, 17, 60} both give (17, 23), as A stands at (10,
    // 20).
    const TPoint O = Ref->ClientToAbsolute(0, 0), P = Anchored->ClientToAbsolute(0, 0);
    EXPECT_EQ(P, O);
    EXPECT_EQ(Anchored->Width, RectWidth(R));
    EXPECT_EQ(Anchored->Height, RectHeight(R));
  }
  // The reference's parent moving moves the reference in window
  // coordinates, but the anchor hears only the reference's own events.
  Anchor->Free();
}

TEST_F(ControlHelpersFixture, ARightAnchorKeepsWidthAndRightDistanceAndAHandMoveBecomesTheNewMargins) {
  TFrameControl* Ref = MakeBox(Root, {0, 0, 200, 100});
  TFrameControl* Anchored = MakeBox(Root, {150, 10, 180, 30});
  TFrameAnchor* Anchor = AllocAnchor(Ref, Anchored, SideBit(sRight));
  // Margins are the distances between matching edges, taken when the anchor is made: left 150 - 0,
  // top 10 - 0, right 200 - 180 = 20, bottom 100 - 30 = 70. They are measured for every side,
  // though only the right one is anchored.
  EXPECT_EQ(Anchor->Margins, (TRect{150, 10, 20, 70}));
  Ref->SetSize(300, 100);
  // The right edge becomes 300 - 20 = 280, and the width of 30 is kept, so the left edge moves to
  // 250.
  EXPECT_EQ(Anchored->GetBounds(), (TRect{250, 10, 280, 30}));
  Anchored->SetOrigin(200, 10);  // by hand: the right distance becomes 70
  EXPECT_EQ(Anchor->Margins.Right, 70);
  Ref->SetSize(250, 100);
  // The new margin is used: 250 - 70 = 180 for the right edge. With the old margin of 20 the
  // control would end at 230.
  EXPECT_EQ(Anchored->GetBounds(), (TRect{150, 10, 180, 30}));
  // Once the reference is gone the anchor does nothing.
  Ref->Free();
  EXPECT_EQ(Anchor->Reference, nullptr);
  // Zero margins would move the control if a reference were still there, so unchanged bounds show
  // that the call has no effect on the layout.
  Anchor->SetMargins(0, 0, 0, 0);
  EXPECT_EQ(Anchored->GetBounds(), (TRect{150, 10, 180, 30}));
  Anchor->Free();
}

TEST_F(ControlHelpersFixture, TheDragHelperFollowsTheLeftButtonOnlyAndLetsTheHandlerChangeThePlace) {
  TFrameControl* C = MakeBox(Root, {50, 50, 90, 70});
  auto* Drag = new TDragHelper(C);
  struct TClampY {
    // The coordinates come by reference and the helper takes back what the handler writes. X is
    // left alone, so the horizontal drag goes on while Y is held at 50.
    void Move(TRefObject*, int32_t&, int32_t& Y) { Y = 50; }
  } Clamp;
  // Right and middle presses start nothing.
  Host.Mouse(60, 55);
  Host.Mouse(60, 55, mDown, 4, {ssRight});
  Host.Mouse(100, 100, mMove, 0, {ssRight});
  Host.Mouse(100, 100, mUp, 4);
  EXPECT_EQ(C->GetOrigin(), (TPoint{50, 50}));
  EXPECT_FALSE(Drag->Dragging);
  Host.Mouse(60, 55);
  Host.Mouse(60, 55, mDown, 1, {ssLeft});
  EXPECT_TRUE(Drag->Dragging);
  // The offset is the control's origin minus the point of the press: 50 - 60 and 50 - 55. Adding
  // it to each later mouse position keeps the grabbed point under the cursor, so (80, 75) gives
  // (70, 70).
  EXPECT_EQ(Drag->DragOffset, (TPoint{-10, -5}));
  Host.Mouse(80, 75, mMove, 0, {ssLeft});
  EXPECT_EQ(C->GetOrigin(), (TPoint{70, 70}));
  Drag->OnDragMove = MakeMethod<&TClampY::Move>(&Clamp);
  Host.Mouse(90, 95, mMove, 0, {ssLeft});
  // Without the handler the place would be (90 - 10, 95 - 5) = (80, 90); the handler replaces the
  // 90 by 50.
  EXPECT_EQ(C->GetOrigin(), (TPoint{80, 50}));
  // A release of another button does not end the drag.
  TRef<TMouseData> OtherUp = MakeRef<TMouseData>();
  OtherUp->Action = mUp;
  OtherUp->Button = 4;
  // The event goes straight to the helper, not through the host, so this checks the helper's own
  // test of the button.
  Drag->ProcessMouse(OtherUp.Get());
  EXPECT_TRUE(Drag->Dragging);
  Host.Mouse(90, 95, mUp, 1);
  EXPECT_FALSE(Drag->Dragging);
  // The control now covers (80, 50) to (120, 70), so this point is over it and the cursor asked
  // for is that of the hovered control.
  Host.Mouse(85, 55);
  EXPECT_EQ(Host.Device->MouseData->Result, CURSOR_SIZE_WE);
  // The tags own the helper; freeing it first unhooks it from the control.
  Drag->Free();
  EXPECT_EQ(C->FindTag<TDragHelper>(), nullptr);
}

TEST_F(ControlHelpersFixture, ControlAnchorsFollowTheParentOnTheChosenSides) {
  TFrameControl* P = MakeBox(Root, {0, 0, 200, 100});
  struct TCase {
    TControlAnchors Anchors;
    TRect Want;  // after the parent grows to 260 x 130
  };
  // The parent grows by 60 and 30. A side that is anchored together with its opposite stretches
  // the control (right 50 + 60, bottom 60 + 30), while the right or bottom alone shifts it at its
  // old size of 40 x 40. No anchors leave it in place, just like left and top.
  const TCase Cases[] = {
      {ALLANCHORS, {10, 20, 110, 90}},
      {AnchorBit(akRight), {70, 20, 110, 60}},
      {AnchorBit(akLeft) | AnchorBit(akTop), {10, 20, 50, 60}},
      {AnchorBit(akBottom), {10, 50, 50, 90}},
      {0, {10, 20, 50, 60}},
  };
  for (const TCase& K : Cases) {
    // The child has to be placed and anchored while the parent has its start size, because the
    // distances to the right and bottom edges are those of that moment.
    P->SetSize(200, 100);
    TFrameControl* C = MakeBox(P, {10, 20, 50, 60});
    SetControlAnchorsAlign(C, K.Anchors, alNone);
    P->SetSize(260, 130);
    EXPECT_EQ(C->GetBounds(), K.Want) << int(K.Anchors);
    // Shrinking back restores the first place.
    P->SetSize(200, 100);
    EXPECT_EQ(C->GetBounds(), (TRect{10, 20, 50, 60})) << int(K.Anchors);
    C->Free();
  }
}

TEST_F(ControlHelpersFixture, DocksStackByTheirPlaceAndTheClientTakesTheRest) {
  TFrameControl* P = MakeBox(Root, {0, 0, 200, 100});
  // Top2 is made and docked before Top1 but lies lower. The expected order below has Top1 first,
  // so the position decides and not the order of the calls.
  TFrameControl* Top2 = MakeBox(P, {0, 30, 10, 45});
  TFrameControl* Top1 = MakeBox(P, {0, 0, 10, 20});
  TFrameControl* Bottom = MakeBox(P, {0, 90, 10, 100});
  TFrameControl* Left = MakeBox(P, {0, 50, 25, 60});
  TFrameControl* Right = MakeBox(P, {150, 50, 180, 60});
  TFrameControl* Client = MakeBox(P, {40, 50, 50, 60});
  TFrameControl* Free = MakeBox(P, {60, 60, 70, 70});
  SetControlAlign(Top2, alTop);
  SetControlAlign(Top1, alTop);
  SetControlAlign(Bottom, alBottom);
  SetControlAlign(Left, alLeft);
  SetControlAlign(Right, alRight);
  SetControlAlign(Client, alClient);
  P->SetSize(300, 200);
  // Docking keeps a control's thickness and stretches it along the edge: Top1 stays 20 high, Top2
  // 15 and Bottom 10, each over the whole width of 300.
  EXPECT_EQ(Top1->GetBounds(), (TRect{0, 0, 300, 20}));
  EXPECT_EQ(Top2->GetBounds(), (TRect{0, 20, 300, 35}));
  EXPECT_EQ(Bottom->GetBounds(), (TRect{0, 190, 300, 200}));
  // Left and right docks get the height that the top and bottom docks leave, 35 to 190, and keep
  // their widths of 25 and 30.
  EXPECT_EQ(Left->GetBounds(), (TRect{0, 35, 25, 190}));
  EXPECT_EQ(Right->GetBounds(), (TRect{270, 35, 300, 190}));
  EXPECT_EQ(Client->GetBounds(), (TRect{25, 35, 270, 190}));
  EXPECT_EQ(Free->GetBounds(), (TRect{60, 60, 70, 70}));  // alNone is not docked
  // The same anchor set with a new alignment keeps the old alignment.
  SetControlAnchorsAlign(Client, ALLANCHORS, alTop);
  EXPECT_EQ(GetFrameControlAnchor(Client, false)->Align, alClient);
  // The aligned size is the thickness across the docked edge: the height for a top dock, the width
  // for a left one.
  EXPECT_EQ(GetFrameControlAnchor(Top1, false)->GetAlignedSize(), 20);
  EXPECT_EQ(GetFrameControlAnchor(Left, false)->GetAlignedSize(), 25);
  EXPECT_EQ(GetFrameControlAnchor(nullptr, true), nullptr);
}

TEST_F(ControlHelpersFixture, AutoSizingFollowsChildrenAddedLaterAndMeasuresEarlierOnes) {
  TFrameControl* Owner = MakeBox(Root, {0, 0, 10, 10});
  TFrameControl* Early = MakeBox(Owner, {5, 5, 40, 30});
  SetAutoSizeToChildren(Owner, true);
  // The owner's size is the furthest right and bottom edge of its children, here 40 and 30, and it
  // is set as soon as auto-sizing is switched on.
  EXPECT_EQ(Owner->Width, 40);
  EXPECT_EQ(Owner->Height, 30);
  TFrameControl* Late = MakeBox(Owner, {0, 0, 20, 20});
  Late->SetOrigin(100, 2);  // a watched child moved further right
  // 100 + 20 = 120. The height stays 30, as Late ends at 2 + 20 = 22, above the bottom of Early.
  EXPECT_EQ(Owner->Width, 120);
  EXPECT_EQ(Owner->Height, 30);
  Late->SetSize(20, 50);
  EXPECT_EQ(Owner->Height, 52);
  // Early would now end at 5 + 300 = 305. It was there before the sizer, which measured it once
  // but does not listen to it.
  Early->SetSize(300, 30);  // not watched
  EXPECT_EQ(Owner->Width, 120);
  SetAutoSizeToChildren(Owner, true);  // one sizer only
  // Switching on is not counted: one call with false removes the sizer even after two with true.
  SetAutoSizeToChildren(Owner, false);
  EXPECT_EQ(Owner->FindTag<TChildAutoSizer>(), nullptr);
  Late->SetOrigin(500, 0);
  EXPECT_EQ(Owner->Width, 120);
}

}  // namespace
