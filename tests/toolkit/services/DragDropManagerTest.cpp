// The in-program drag manager over a window-less control tree: targets
// found under the pointer in registration order (hit and accepting), enter,
// move and leave in order, the release finishing the drop at the target and
// telling the source, and the ways a drag is cancelled (no move, a second
// press, Escape, the source destroyed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "base/UTF8.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/services/DragDropManager.h"

namespace {

using DragLog = std::vector<std::string>;

class TDragTestHelper : public TDragDropHelper {
public:
  TDragTestHelper(TDragDropManager* M, TFrameControl* C, const char* AName, DragLog* ALog)
      : TDragDropHelper(M, C), Name(AName), Log(ALog) {}
  std::string Name;
  DragLog* Log;
  bool Accepts = true;
  bool AcceptDragDrop(TDragDropData*, TMouseData*) override { return Accepts; }
  int32_t DragDropMove(TDragDropData*, TMouseData*, TDragDropMoveAction A) override {
    Log->push_back(Name + (A == ddaEnter ? " enter" : A == ddaMove ? " move" : " leave"));
    return A == ddaEnter ? 7 : 3;
  }
  void DragDropEnd(TDragDropData*, TMouseData*, bool Cancel) override {
    Log->push_back(Name + (Cancel ? " end cancel" : " end drop"));
  }
};

struct DragManagerFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  TRef<TDragDropManager> Manager = MakeRef<TDragDropManager>();
  DragLog Log;
  TFramePanel* Source = nullptr;
  TDragTestHelper* A = nullptr;
  TDragTestHelper* B = nullptr;

  void SetUp() override {
    Source = AllocFramePanel(Host.Root->AddFrame(), u"Source");
    Source->SetBoundsRect({0, 0, 100, 100});
    TFramePanel* PA = AllocFramePanel(Host.Root->AddFrame(), u"A");
    PA->SetBoundsRect({150, 0, 250, 100});
    TFramePanel* PB = AllocFramePanel(Host.Root->AddFrame(), u"B");
    PB->SetBoundsRect({200, 0, 300, 100});  // overlaps A from 200 to 250
    A = new TDragTestHelper(Manager.Get(), PA, "A", &Log);
    B = new TDragTestHelper(Manager.Get(), PB, "B", &Log);
  }
  void TearDown() override { Manager->EndDragDrop(nullptr, true); }

  void SourceMouse(TMouseAction Action, int32_t X, int32_t Y) {
    TRef<TMouseData> M = MakeRef<TMouseData>();
    M->Action = Action;
    M->Button = Action == mMove ? 0 : 1;
    M->Pos = M->AbsPos = {X, Y};
    Source->PerformEvent(CTRL_EVENT_MOUSE, M.Get());
  }
  TDragDropDataEx* Start() {
    TRef<TMouseData> M = MakeRef<TMouseData>();
    M->Action = mDown;
    M->Pos = M->AbsPos = {10, 10};
    return Manager->StartDragDropEx(
        Source, Source, M.Get(),
        [this](TFrameControl* T, TDragDropData*, TMouseData*, int32_t R) {
          Log.push_back("move callback " + (T ? WideStringToUTF8(T->GetName()) : std::string("none")) + " " +
                        std::to_string(R));
        },
        [this](TFrameControl* T, TDragDropData*, TMouseData*, bool Cancel) {
          Log.push_back("end callback " + (T ? WideStringToUTF8(T->GetName()) : std::string("none")) +
                        (Cancel ? " cancel" : " drop"));
        });
  }
};

TEST_F(DragManagerFixture, MovingAcrossTargetsLeavesBeforeEnteringAndTheReleaseDrops) {
  TDragDropDataEx* D = Start();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Source, Source);
  EXPECT_TRUE(Manager->Dragging());
  SourceMouse(mMove, 50, 50);    // over the source: no target
  SourceMouse(mMove, 160, 50);   // A
  SourceMouse(mMove, 170, 50);   // still A
  SourceMouse(mMove, 220, 50);   // A and B overlap: A was registered first
  A->Accepts = false;
  SourceMouse(mMove, 230, 50);   // A refuses: B
  SourceMouse(mMove, 280, 50);   // only B
  SourceMouse(mUp, 280, 50);
  EXPECT_EQ(Log, (DragLog{"move callback none 0", "A enter", "move callback A 7", "A move", "move callback A 3",
                          "A move", "move callback A 3", "A leave", "B enter", "move callback B 7", "B move",
                          "move callback B 3", "B end drop", "end callback B drop"}));
  EXPECT_FALSE(Manager->Dragging());
  // After the drag the source's events no longer reach the manager.
  Log.clear();
  SourceMouse(mMove, 160, 50);
  EXPECT_TRUE(Log.empty());
}

TEST_F(DragManagerFixture, ADragIsCancelledWithoutAMoveByAPressByEscapeOrWithItsSource) {
  // A release without any move cancels.
  Start();
  SourceMouse(mUp, 10, 10);
  EXPECT_EQ(Log, (DragLog{"end callback none cancel"}));

  // A second press cancels at the target.
  Log.clear();
  Start();
  SourceMouse(mMove, 160, 50);
  SourceMouse(mDown, 160, 50);
  EXPECT_EQ(Log, (DragLog{"A enter", "move callback A 7", "A end cancel", "end callback A cancel"}));

  // Escape cancels and is taken.
  Log.clear();
  Start();
  SourceMouse(mMove, 280, 50);
  TRef<TKeyboardData> K = MakeRef<TKeyboardData>();
  K->Key = 27;
  K->Action = kDown;
  Source->PerformEvent(CTRL_EVENT_KEY_AFTER, K.Get());
  EXPECT_TRUE(K->Handled);
  EXPECT_EQ(Log, (DragLog{"B enter", "move callback B 7", "B end cancel", "end callback B cancel"}));
  // Without a drag Escape is left alone.
  TRef<TKeyboardData> K2 = MakeRef<TKeyboardData>();
  K2->Key = 27;
  Source->PerformEvent(CTRL_EVENT_KEY_AFTER, K2.Get());
  EXPECT_FALSE(K2->Handled);

  // The source destroyed cancels; a target destroyed meanwhile is dropped.
  Log.clear();
  Start();
  SourceMouse(mMove, 160, 50);
  A->Control->Free();
  Source->Free();
  Source = nullptr;
  EXPECT_EQ(Log, (DragLog{"A enter", "move callback A 7", "end callback none cancel"}));
  EXPECT_FALSE(Manager->Dragging());
  EXPECT_EQ(Manager->Helpers.size(), 1u);
}

}  // namespace
