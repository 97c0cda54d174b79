// Splitter bars (the panel splitter and the list splitter) and
// proportional anchoring, driven through the device's mouse dispatch.
#include "toolkit/core/SplitHelper_.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "files/Log.h"
#include "toolkit/core/AnchorHelper.h"
#include "toolkit/core/DragHelper.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/SplitHelper.h"

namespace {

// Moves splitter bars and anchored controls by dragging and by resizing their parent, then
// compares exact bounds. Everything sits in Area, which starts at the window's origin, so window
// and parent coordinates are the same numbers. Host has to be declared before Root, whose
// initializer reads it.
struct SplitHelperFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  TFrameControl* Root = Host.Root;
  TFrameControl* Area = nullptr;

  void SetUp() override { Area = MakeSplitBox(Root, {0, 0, 400, 200}); }
  TFrameControl* MakeSplitBox(TFrameControl* Parent, const TRect& R) {
    auto* C = new TGroupControl(Parent->AddFrame());
    C->SetBoundsRect(R);
    return C;
  }
  // A left drag of the bar from (X0, Y) to (X1, Y) in window coordinates.
  void DragBar(int32_t X0, int32_t Y, int32_t X1, TShiftState Held = {ssLeft}, int32_t Button = 1) {
    // The first move puts the pointer over the bar before the press; the press point then fixes
    // the offset kept during the drag.
    Host.Mouse(X0, Y);
    Host.Mouse(X0, Y, mDown, Button, Held);
    Host.Mouse(X1, Y, mMove, 0, Held);
    Host.Mouse(X1, Y, mUp, Button);
  }
};

TEST_F(SplitHelperFixture, TheBarStaysWithinBothMinimumsAndTheFirstWinsInASmallParent) {
  Area->SetSize(150, 200);
  TFrameControl* Bar = MakeSplitBox(Area, {50, 0, 54, 200});
  TSplitHelper_* H = GetHSplitter(Bar, nullptr, nullptr);
  EXPECT_EQ(GetHSplitter(Bar, nullptr, nullptr), H);
  // With 150 pixels and a bar of 4, the second minimum would allow at most 150 - 100 - 4 = 46,
  // below the first minimum of 100. The range is empty, so the bar stays at 100 wherever it is
  // dragged.
  H->SetMinSize(100, 100);
  for (int32_t To : {0, 60, 140, 400}) {
    DragBar(H->Splitter->GetOrigin().X + 2, 50, To);
    EXPECT_EQ(Bar->GetOrigin().X, 100) << To;
  }
  // A negative minimum is stored as 0.
  H->SetMinSize(-5, 20);
  EXPECT_EQ(H->MinSize1, 0);
  EXPECT_EQ(H->MinSize2, 20);
  // Within a wide range the bar keeps the press point under the pointer.
  Area->SetSize(400, 200);
  // Pressed 2 pixels inside the bar at 100, released at 202: the bar lands on 200, well below the
  // limit of 400 - 20 - 4 = 376.
  DragBar(102, 50, 202);
  EXPECT_EQ(Bar->GetOrigin().X, 200);
  EXPECT_EQ(H->SplitPosition, (TPoint{200, 0}));
  EXPECT_EQ(Host.Device->MouseData->Result, CURSOR_SIZE_WE);
}

TEST_F(SplitHelperFixture, OtherButtonsOnlySetTheCursor) {
  TFrameControl* Bar = MakeSplitBox(Area, {0, 100, 400, 104});
  TSplitHelper_* H = GetVSplitter(Bar, nullptr, nullptr);
  Host.Mouse(50, 101);
  Host.Mouse(50, 101, mDown, 4, {ssRight});
  Host.Mouse(50, 150, mMove, 0, {ssRight});
  EXPECT_FALSE(H->Dragging);
  EXPECT_EQ(Host.Device->MouseData->Result, CURSOR_SIZE_NS);
  Host.Mouse(50, 150, mUp, 4);
  // Left and right held together.
  Host.Mouse(50, 101);
  // Button 1 goes down as in a normal drag, but the right button is held too, and that alone keeps
  // the bar still.
  Host.Mouse(50, 101, mDown, 1, {ssLeft, ssRight});
  Host.Mouse(50, 150, mMove, 0, {ssLeft, ssRight});
  Host.Mouse(50, 150, mUp, 1);
  EXPECT_EQ(Bar->GetOrigin(), (TPoint{0, 100}));
  // A vertical bar moves along y.
  Host.Mouse(50, 101);
  Host.Mouse(50, 101, mDown, 1, {ssLeft});
  // The press was 1 pixel into the bar, so 151 gives 150. The 20 pixels along x are ignored.
  Host.Mouse(70, 151, mMove, 0, {ssLeft});
  Host.Mouse(70, 151, mUp, 1);
  EXPECT_EQ(Bar->GetOrigin(), (TPoint{0, 150}));
}

TEST_F(SplitHelperFixture, AShrunkParentPushesTheBarAndGrowingItBringsTheBarBackWithALogLine) {
  TFrameControl* Left = MakeSplitBox(Area, {0, 0, 1, 1});
  TFrameControl* Right = MakeSplitBox(Area, {0, 0, 1, 1});
  TFrameControl* Bar = MakeSplitBox(Area, {200, 0, 204, 200});
  TSplitHelper_* H = GetHSplitter(Bar, Left, Right);
  H->SetMinSize(50, 50);
  EXPECT_EQ(Left->GetBounds(), (TRect{0, 0, 200, 200}));
  EXPECT_EQ(Right->GetBounds(), (TRect{204, 0, 400, 200}));
  std::vector<String> Lines;
  auto* Capture = new TStdLog;
  // The lambda holds Lines by reference, so the log must be detached before Lines goes out of
  // scope.
  Capture->OutProc = [&](const String& L) { Lines.push_back(L); };
  SetLog(Capture);
  // The bar gives way to the second minimum, 150 - 50 - 4 = 96, while SplitPosition keeps the
  // wanted 200. That remembered value is what brings the bar back when the parent grows.
  Area->SetSize(150, 200);
  EXPECT_EQ(Bar->GetOrigin().X, 96);
  EXPECT_EQ(H->SplitPosition, (TPoint{200, 0}));
  EXPECT_EQ(Left->GetBounds(), (TRect{0, 0, 96, 200}));
  EXPECT_EQ(Right->GetBounds(), (TRect{100, 0, 150, 200}));
  EXPECT_TRUE(Lines.empty());
  Area->SetSize(400, 200);
  SetLog(nullptr);
  EXPECT_EQ(Bar->GetOrigin().X, 200);
  EXPECT_EQ(Right->GetBounds(), (TRect{204, 0, 400, 200}));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find(u"200"), String::npos);
  // A panel that dies first is forgotten.
  Right->Free();
  EXPECT_EQ(H->Panel2, nullptr);
  // A resize with one panel gone must still lay out the other.
  Area->SetSize(300, 200);
  EXPECT_EQ(Left->Height, 200);
}

TEST_F(SplitHelperFixture, TheListSplitterGrowsOneSideMovesTheOtherAndKeepsItsMinimums) {
  Area->SetSize(300, 100);
  TFrameControl* L = MakeSplitBox(Area, {0, 0, 100, 100});
  TFrameControl* R = MakeSplitBox(Area, {104, 0, 300, 100});
  TFrameControl* Bar = MakeSplitBox(Area, {100, 0, 104, 100});
  auto* S = new TSplitHelper(Bar);
  // The null entry and the bar itself are left out, so just L is added.
  S->AddLeftTop({L, nullptr, Bar});
  S->AddRightBottom({R});
  EXPECT_EQ(S->LeftTop.size(), 1u);
  S->SetMinSize(30, 40);
  // Pressed 1 pixel inside the bar, so it moves to 120. L grows by 20, while R gives up 20 on its
  // left and keeps its right edge at 300.
  DragBar(101, 50, 121);
  EXPECT_EQ(L->GetBounds(), (TRect{0, 0, 120, 100}));
  EXPECT_EQ(R->GetBounds(), (TRect{124, 0, 300, 100}));
  DragBar(121, 50, 5);
  EXPECT_EQ(Bar->GetOrigin().X, 30);
  DragBar(31, 50, 299);
  EXPECT_EQ(Bar->GetOrigin().X, 300 - 40 - 4);
  // Aligned right and bottom, the bar follows the parent's far edge.
  S->Align = saRightBottom;
  // The parent grows by 50, so the bar goes from 256 to 306.
  Area->SetSize(350, 100);
  EXPECT_EQ(Bar->GetOrigin().X, 306);
  S->Remove({L, R});
  EXPECT_TRUE(S->LeftTop.empty() && S->RightBottom.empty());
}

TEST_F(SplitHelperFixture, TheAnchorHelperScalesTheParentsChangeByItsAnchorsAndRatio) {
  struct TCase {
    TControlAnchors Anchors;
    double Ratio;
    TRect Want;  // the parent grows from 400 x 200 to 460 x 260
  };
  // The parent grows by 60 each way. Anchored right and bottom, the control moves by 60; left and
  // right together widen it by 60. An axis without an anchor moves by half the change times the
  // ratio: 30 at 1.0, 15 at 0.5.
  const TCase Cases[] = {
      {AnchorBit(akRight) | AnchorBit(akBottom), 1.0, {110, 80, 150, 100}},
      {AnchorBit(akLeft) | AnchorBit(akRight), 1.0, {50, 50, 150, 70}},
      {0, 1.0, {80, 50, 120, 70}},
      {0, 0.5, {65, 35, 105, 55}},
      {AnchorBit(akLeft) | AnchorBit(akTop), 1.0, {50, 20, 90, 40}},
  };
  for (const TCase& K : Cases) {
    Area->SetSize(400, 200);
    TFrameControl* C = MakeSplitBox(Area, {50, 20, 90, 40});
    TAnchorHelper* H = GetAnchorHelper(C, K.Anchors, K.Ratio);
    EXPECT_EQ(GetAnchorHelper(C, K.Anchors, K.Ratio), H);
    Area->SetSize(460, 260);
    EXPECT_EQ(C->GetBounds(), K.Want) << int(K.Anchors) << " " << K.Ratio;
    // Freed before the next round shrinks Area again, so an old control does not take part in it.
    C->Free();
  }
  // Limits: the maximum width, and the margins keep the control inside.
  TFrameControl* C = MakeSplitBox(Area, {50, 20, 90, 40});
  TAnchorHelper* H = GetAnchorHelper(C, AnchorBit(akLeft) | AnchorBit(akRight), 1.0);
  H->MaxSize = {60, 100};
  // The parent grows by 100, which would make the control 140 wide; MaxSize stops it at 60.
  Area->SetSize(560, 260);
  EXPECT_EQ(C->Width, 60);
  // A move by hand is the new starting point.
  C->SetOrigin(10, 20);
  Area->SetSize(600, 260);
  EXPECT_EQ(C->GetOrigin().X, 10);
  H->Margins = {20, 0, 0, 0};
  // The left margin of 20 takes effect at this resize and pushes the control from 10 to 20.
  Area->SetSize(610, 260);
  EXPECT_EQ(C->GetOrigin().X, 20);
}

}  // namespace
