// The slide-view drop helper over an item view of caller controls, driven
// through the drag manager on the fake clock: where the gap opens and the
// caret stands for drops from outside and from the view itself, the items'
// positions while they slide aside and back, leaving, and the drop call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VirtualListViewTestKit.h"
#include "toolkit/lists/DragDropHelperSlideView.h"
#include "toolkit/lists/FrameDragDropCaret.h"

using namespace toolkittest;

namespace {

class TSlideDropLog {
public:
  bool Accept = true;
  int Drops = 0;
  void OnAccept(TDragDropData*, TMouseData*, bool& R) { R = Accept; }
  void OnDrop(TDragDropData*, TMouseData*) { ++Drops; }
};

class SlideViewDrag : public testing::Test {
protected:
  TItemViewClockScope Clock;
  // One row of five items at x 0, 104, 208, 312, 416 in an 800-wide view.
  TVirtualViewBench B{5, false, 800, 200};
  TSlideDropLog Log;
  TDragDropHelper_SlideView* Helper = nullptr;
  TVirtualTestItem* Outside = nullptr;

  void SetUp() override {
    B.Update();
    Helper = dynamic_cast<TDragDropHelper_SlideView*>(
        GetDragDropHelper_SlideView(B.View, DragManager(), MakeMethod<&TSlideDropLog::OnAccept>(&Log),
                                    MakeMethod<&TSlideDropLog::OnDrop>(&Log)));
    Outside = new TVirtualTestItem(B.Root->AddFrame());
    Outside->SetName(u"outside");
    Outside->SetOrigin(10, 400);
    Outside->SetSize(50, 50);
  }
  void TearDown() override { DragManager()->EndDragDrop(nullptr, true); }
  // A drag from Source (the view or the outside control) starts.
  void Start(TRefObject* Source) {
    TMouseData M;
    M.AbsPos = M.Pos = {20, 410};
    DragManager()->StartDragDropEx(Source, Outside, &M, nullptr, nullptr);
  }
  // The drag moves to a point of the view's content.
  void MoveTo(int32_t X, int32_t Y) {
    TMouseData M;
    M.Action = mMove;
    M.AbsPos = M.Pos = B.FromContent(X, Y);
    DragManager()->MoveDragDrop(Outside, &M);
  }
  void MoveAway() {
    TMouseData M;
    M.Action = mMove;
    M.AbsPos = M.Pos = {20, 410};
    DragManager()->MoveDragDrop(Outside, &M);
  }
  std::string Xs() {
    std::string S;
    for (int32_t I = 0; I < B.View->GetCount(); ++I) {
      if (I) S += ",";
      S += std::to_string(GetFrameListItem(B.View->GetItemSelection(I))->GetOrigin().X);
    }
    return S;
  }
  void Run(uint32_t Ms) {
    Clock.Advance(Ms);
    B.Pulse();
  }
};

TEST_F(SlideViewDrag, AGapOpensAtTheDropPositionAndFollowsThePointer) {
  Start(Outside);
  // Nearest item 1, right of its middle: the gap between items 1 and 2.
  MoveTo(200, 30);
  ASSERT_NE(Helper->Caret, nullptr);
  EXPECT_EQ(Helper->Caret->GetOrigin().X, 207);
  EXPECT_EQ(Helper->Caret->GetOrigin().Y, 0);
  EXPECT_EQ(Helper->Caret->Width, 1);
  EXPECT_EQ(Helper->Caret->Height, 60);
  EXPECT_EQ(Xs(), "0,104,208,312,416");
  Run(75);  // half of the 150 ms glide
  EXPECT_EQ(Xs(), "0,104,210,314,418");
  Run(75);
  EXPECT_EQ(Xs(), "0,104,212,316,420");
  // Before the first item: all slide, the caret at its left edge.
  MoveTo(10, 30);
  EXPECT_EQ(Helper->Caret->GetOrigin().X, 0);
  Run(150);
  EXPECT_EQ(Xs(), "4,108,212,316,420");
  // Past the last item: the caret at its right edge, every item back.
  MoveTo(500, 30);
  EXPECT_EQ(Helper->Caret->GetOrigin().X, 516);
  Run(200);
  EXPECT_EQ(Xs(), "0,104,208,312,416");
  // Leaving the view: no caret, items home.
  MoveTo(200, 30);
  Run(150);
  MoveAway();
  EXPECT_EQ(Helper->Caret, nullptr);
  Run(150);
  Run(1);
  EXPECT_EQ(Xs(), "0,104,208,312,416");
  EXPECT_EQ(Log.Drops, 0);
}

TEST_F(SlideViewDrag, ARunDraggedOverItsOwnPlaceOpensNoGap) {
  B.SetSelection("01100");
  Start(B.View);
  MoveTo(200, 30);  // drop index 2, inside the run 1..3
  EXPECT_EQ(Helper->Caret, nullptr);
  Run(150);
  EXPECT_EQ(Xs(), "0,104,208,312,416");
  MoveTo(400, 30);  // index 4: away from the run
  ASSERT_NE(Helper->Caret, nullptr);
  Run(150);
  EXPECT_EQ(Xs(), "0,104,208,312,420");
  MoveTo(120, 30);  // back over the run: the gap closes, the caret goes
  EXPECT_EQ(Helper->Caret, nullptr);
  Run(150);
  Run(1);
  EXPECT_EQ(Xs(), "0,104,208,312,416");
  // A scattered selection always opens the gap.
  B.SetSelection("01010");
  MoveTo(200, 30);
  EXPECT_NE(Helper->Caret, nullptr);
}

TEST_F(SlideViewDrag, DropCallsBackOnlyWhenNotCancelledAndARefusalOpensNothing) {
  Start(Outside);
  MoveTo(200, 30);
  Run(150);
  // Released over the view: the items go back and the drop is reported.
  TMouseData Up;
  Up.Action = mUp;
  Up.AbsPos = Up.Pos = B.FromContent(200, 30);
  DragManager()->LastMouse->AbsPos = Up.AbsPos;
  DragManager()->EndDragDrop(Outside, false);
  EXPECT_EQ(Log.Drops, 1);
  EXPECT_EQ(Helper->Caret, nullptr);
  Start(Outside);
  MoveTo(200, 30);
  DragManager()->EndDragDrop(Outside, true);
  EXPECT_EQ(Log.Drops, 1);
  // The view refuses: no target, no gap.
  Log.Accept = false;
  Start(Outside);
  MoveTo(200, 30);
  EXPECT_EQ(DragManager()->Target, nullptr);
  EXPECT_EQ(Helper->Caret, nullptr);
  // One helper per view: asking again gives the same one with new callbacks.
  EXPECT_EQ(GetDragDropHelper_SlideView(B.View, DragManager(), {}, {}), Helper);
  EXPECT_FALSE(Helper->AcceptDragDrop(nullptr, nullptr));
}

TEST(SlideViewDragRows, OnlyTheRowOfTheGapSlides) {
  TItemViewClockScope Clock;
  // Rows of three: 0-2 at y 0, 3-5 at y 64, 6 at y 128.
  TVirtualViewBench B(7, true);
  B.Update();
  auto* H = dynamic_cast<TDragDropHelper_SlideView*>(GetDragDropHelper_SlideView(B.View, DragManager(), {}, {}));
  ASSERT_NE(H, nullptr);
  auto D = MakeRef<TDragDropData>();
  TMouseData M;
  M.AbsPos = B.FromContent(140, 90);  // nearest item 4, left of its middle
  EXPECT_EQ(H->DragDropMove(D.Get(), &M, ddaEnter), 1);
  ASSERT_NE(H->Caret, nullptr);
  EXPECT_EQ(H->Caret->GetOrigin().X, 128);
  EXPECT_EQ(H->Caret->GetOrigin().Y, 64);
  Clock.Advance(150);
  B.Pulse();
  std::string Pos;
  for (int32_t I = 0; I < 7; ++I) {
    const TPoint O = GetFrameListItem(B.View->GetItemSelection(I))->GetOrigin();
    Pos += std::to_string(O.X) + ":" + std::to_string(O.Y) + " ";
  }
  EXPECT_EQ(Pos, "0:0 129:0 258:0 0:64 133:64 262:64 0:128 ");
  H->DragDropEnd(D.Get(), &M, true);
  EXPECT_EQ(H->Caret, nullptr);
}

}  // namespace
