// The frame tree's update and paint passes, mouse dispatch and the pulse,
// on a recording frame device and surface.
#include "toolkit/core/DrawFrame.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingSurface.h"
#include "toolkit/core/DeferredFree.h"
#include "toolkit/core/FrameHandler.h"
#include "toolkit/core/FrameInput.h"

namespace {

using toolkittest::TRecordingFrameDevice;
using toolkittest::TRecordingSurface;
using TTreeLog = std::vector<std::string>;

// Paints a W x H box, hit where it paints, logs its input.
class TTreeProbe : public TFrameHandler {
public:
  TTreeProbe(std::string AName, TTreeLog* ALog, int32_t AW, int32_t AH) : Name(std::move(AName)), Log(ALog), W(AW), H(AH) {}
  std::string Name;
  TTreeLog* Log;
  int32_t W, H;
  bool RejectWheel = false;
  bool ClaimWheel = false;
  int32_t Cursor = 0;
  bool PulseAgain = false;
  bool ThrowInPulse = false;
  bool FreeSelfOnDown = false;
  bool* Gone = nullptr;
  TTreeLog* Released = nullptr;  // the names of released probes, in order

  void DoRefresh(TPaintRgn& Rgn) override { Rgn.AddRect({0, 0, W, H}); }
  void DoPaint(TDrawSurface* S) override { S->FillRect({0, 0, W, H}, {uint8_t(Name[0]), 0, 0, 255}); }
  int32_t DoMouseHitTest(TMouseData* M) override {
    if (RejectWheel && M->Action == mWheel) return 0;
    return PtInRect({0, 0, W, H}, M->Pos) ? 1 : 0;
  }
  void DoMouse(TMouseData* M) override {
    static const char* Names[] = {"move", "down", "up", "dbl", "wheel"};
    Log->push_back(Name + ":" + Names[M->Action] + " b" + std::to_string(M->Button) + " " + std::to_string(M->Pos.X) +
                   "," + std::to_string(M->Pos.Y));
    if (ClaimWheel && M->Action == mWheel) M->Wheel.CheckTarget(this);
    if (Cursor) M->Result = Cursor;
    if (FreeSelfOnDown && M->Action == mDown) {
      FreeSelfOnDown = false;
      Free();
      // Still valid: the release waits for the end of the dispatch.
      Log->push_back(Name + ":alive " + std::to_string(InGarbage));
    }
  }
  void DoMouseLeave() override { Log->push_back(Name + ":leave"); }
  void PerformAnimate() override {
    Log->push_back(Name + ":pulse");
    if (PulseAgain) PulseAnimate();
    if (ThrowInPulse) throw std::runtime_error("pulse");
  }

protected:
  void Dispose() override {
    if (Gone) *Gone = true;
    if (Released) Released->push_back(Name);
    TFrameHandler::Dispose();
  }
};

struct FrameTreeFixture : testing::Test {
  TRecordingFrameDevice* Device = nullptr;
  TDrawFrame* Root = nullptr;
  TTreeLog Log;
  std::vector<TTreeProbe*> Probes;

  void SetUp() override {
    Device = new TRecordingFrameDevice;
    Root = Device->AllocRootFrame();
  }
  void TearDown() override {
    for (TTreeProbe* P : Probes) P->Free();
    Root->Free();
    Device->Free();
  }
  // A probe on a new child frame of Parent at (X, Y).
  TTreeProbe* Add(TDrawFrame* Parent, const std::string& Name, int32_t X, int32_t Y, int32_t W, int32_t H) {
    auto* P = new TTreeProbe(Name, &Log, W, H);
    TDrawFrame* F = Parent->InsertAfter(nullptr);
    F->SetOrigin(X, Y);
    P->SetFrame(F);
    Probes.push_back(P);
    return P;
  }
  void Layout() { Device->Update(Root, {0, 0}, {0, 0, 400, 300}); }
  std::vector<std::string> Painted(TRecordingSurface& S) {
    std::vector<std::string> L;
    for (auto& Op : S.Ops)
      L.push_back(std::string(1, char(Op.Color.B)) + " " + std::to_string(Op.Rect.Left) + "," +
                  std::to_string(Op.Rect.Top) + "," + std::to_string(Op.Rect.Right) + "," +
                  std::to_string(Op.Rect.Bottom) + " clip " + std::to_string(Op.Clip.Left) + "," +
                  std::to_string(Op.Clip.Top) + "," + std::to_string(Op.Clip.Right) + "," +
                  std::to_string(Op.Clip.Bottom));
    return L;
  }
  void Mouse(TMouseAction A, int32_t X, int32_t Y, int32_t Button, TShiftState Shift) {
    Device->PerformMouse(Root, {X, Y}, {X + 1000, Y + 1000}, Shift, A, Button, true);
  }
  TTreeLog Take() { return std::exchange(Log, {}); }
};

TEST_F(FrameTreeFixture, InsertDeleteAndNeighboursKeepIndicesInOrder) {
  TDrawFrame* A = Root->Insert(0);
  TDrawFrame* C = Root->InsertAfter(A);
  TDrawFrame* B = Root->InsertBefore(C);
  TDrawFrame* Z = Root->InsertBefore(nullptr);
  EXPECT_EQ(Root->Insert(9), nullptr);
  EXPECT_EQ(Root->Insert(-1), nullptr);
  ASSERT_EQ(Root->ChildCount(), 4);
  EXPECT_EQ(Root->FirstChild(), Z);
  EXPECT_EQ(Z->Next(), A);
  EXPECT_EQ(A->Next(), B);
  EXPECT_EQ(B->Next(), C);
  EXPECT_EQ(C->Next(), nullptr);
  EXPECT_EQ(Z->Prev(), nullptr);
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(Root->GetChild(I)->Index, I);
  EXPECT_TRUE(B->GetVisible());
  EXPECT_EQ(B->Handler, nullptr);
  EXPECT_EQ(Root->Delete(1), A);
  EXPECT_EQ(Root->Delete(7), nullptr);
  EXPECT_EQ(B->Index, 1);
  EXPECT_EQ(A->Parent, nullptr);
  A->Free();
  Root->Clear();
  EXPECT_EQ(Root->ChildCount(), 0);
}

TEST_F(FrameTreeFixture, LaterChildrenPaintOverEarlierOnesAndHiddenOrClippedFramesAreSkipped) {
  Add(Root, "a", 10, 10, 50, 40);
  TTreeProbe* B = Add(Root, "b", 30, 20, 50, 40);
  TDrawFrame* Panel = Root->InsertAfter(nullptr);
  Panel->SetOrigin(100, 100);
  Panel->SetClip({0, 0, 20, 20}, true);
  Add(Panel, "c", 5, 5, 50, 50);
  TTreeProbe* D = Add(Root, "d", 0, 200, 10, 10);
  Layout();
  TRecordingSurface S;
  Device->Paint(&S, Root, {0, 0}, {0, 0, 400, 300});
  EXPECT_EQ(Painted(S), (std::vector<std::string>{"a 10,10,60,50 clip 0,0,400,300", "b 30,20,80,60 clip 0,0,400,300",
                                                  "c 105,105,155,155 clip 100,100,120,120",
                                                  "d 0,200,10,210 clip 0,0,400,300"}));
  EXPECT_EQ(S.Origin, (TPoint{0, 0}));  // the pass leaves the surface as it found it
  // Hidden frames and frames outside the repainted area are not painted.
  B->Frame->SetVisible(false);
  Layout();
  TRecordingSurface S2;
  Device->Paint(&S2, Root, {0, 0}, {0, 0, 90, 90});
  EXPECT_EQ(Painted(S2), (std::vector<std::string>{"a 10,10,60,50 clip 0,0,90,90"}));
  (void)D;
}

TEST_F(FrameTreeFixture, UpdatePassInvalidatesOnlyWhatChangedAndEqualClipsChangeNothing) {
  TTreeProbe* A = Add(Root, "a", 10, 10, 50, 40);
  Add(Root, "b", 100, 10, 20, 20);
  Layout();
  EXPECT_EQ(Device->TakeInvalidated(), Rect(10, 10, 120, 50));
  // A move invalidates the old and the new place.
  A->Frame->SetOrigin(20, 10);
  Layout();
  EXPECT_EQ(Device->Invalidated, (std::vector<TRect>{Rect(10, 10, 60, 50), Rect(20, 10, 70, 50)}));
  Device->Invalidated.clear();
  // Nothing marked: nothing invalidated.
  Layout();
  EXPECT_TRUE(Device->Invalidated.empty());
  // A clip equal to the stored one on a clipping frame marks nothing.
  A->Frame->SetClip({0, 0, 30, 30}, true);
  Layout();
  Device->Invalidated.clear();
  const int32_t Before = Device->UpdateRequests;
  A->Frame->SetClip({0, 0, 30, 30}, true);
  EXPECT_FALSE(A->Frame->Flags.Has(dff_Changed));
  EXPECT_EQ(Device->UpdateRequests, Before);
  // A frame partly clipped away invalidates only its visible part.
  A->Refresh();
  Layout();
  EXPECT_EQ(Device->TakeInvalidated(), Rect(20, 10, 50, 40));
  EXPECT_TRUE(A->Frame->Flags.Has(dff_RgnOut));
}

TEST_F(FrameTreeFixture, OverlappingChildrenAreHitLastFirstAndCaptureHoldsTheMouse) {
  Add(Root, "a", 0, 0, 100, 100);
  Add(Root, "b", 50, 50, 100, 100);
  const TShiftState L{ssLeft};
  Mouse(mMove, 60, 60, 0, {});
  Mouse(mMove, 10, 10, 0, {});
  EXPECT_EQ(Take(), (TTreeLog{"b:move b0 10,10", "b:leave", "a:move b0 10,10"}));
  // Press on a, drag over b and out of everything, release: a gets all.
  Mouse(mDown, 20, 20, 1, L);
  Mouse(mMove, 120, 120, 0, L);
  Mouse(mMove, 500, 500, 0, L);
  Mouse(mUp, 500, 500, 1, {});
  EXPECT_EQ(Take(), (TTreeLog{"a:down b1 20,20", "a:move b0 120,120", "a:move b0 500,500", "a:up b1 500,500",
                              "a:leave"}));
  // A release that arrives as a move is delivered as the up.
  Mouse(mDown, 20, 20, 1, L);
  Mouse(mMove, 70, 70, 0, {});
  EXPECT_EQ(Take(), (TTreeLog{"a:down b1 20,20", "a:up b1 70,70", "a:leave", "b:move b0 20,20"}));
  // Button 2 captures nothing.
  Mouse(mDown, 10, 10, 2, {});
  Mouse(mMove, 60, 60, 0, {});
  EXPECT_EQ(Take(), (TTreeLog{"b:leave", "a:down b2 10,10", "a:leave", "b:move b0 10,10"}));
}

// A window with a drawn menu bar moves its root down by the bar's height:
// the captured frame sees a press, a move and the release where the hit test
// sees them, the root's origin taken off as every other (a frame nested in a
// panel here).
TEST_F(FrameTreeFixture, ACapturedFrameSeesTheMouseWhereTheHitTestDoesUnderAMovedRoot) {
  Root->SetOrigin(0, 23);
  TTreeProbe* Panel = Add(Root, "p", 10, 40, 200, 100);
  TTreeProbe* Box = Add(Panel->Frame, "c", 5, 7, 13, 13);
  (void)Box;
  const TShiftState L{ssLeft};
  Mouse(mMove, 20, 76, 0, {});
  Mouse(mDown, 20, 76, 1, L);
  Mouse(mMove, 21, 76, 0, L);
  Mouse(mUp, 21, 77, 1, {});
  EXPECT_EQ(Take(), (TTreeLog{"c:move b0 5,6", "c:down b1 5,6", "c:move b0 6,6", "c:up b1 6,7"}));
  // Dragged off the box: the frame sees where the pointer is, so a control
  // that tells hits by position knows it left.
  Mouse(mDown, 20, 76, 1, L);
  Mouse(mMove, 60, 100, 0, L);
  Mouse(mUp, 60, 100, 1, {});
  EXPECT_EQ(Take(), (TTreeLog{"c:down b1 5,6", "c:move b0 45,30", "c:up b1 45,30", "c:leave", "p:move b1 50,37"}));
}

TEST_F(FrameTreeFixture, ADoubleClickIsOneOnlyOnTheFrameThatTookTheFirstPress) {
  Add(Root, "a", 0, 0, 100, 20);
  Add(Root, "b", 0, 20, 100, 50);
  const TShiftState L{ssLeft};
  // The system's second press within its time and distance, on the frame
  // of the first press: a double click.
  Mouse(mDown, 10, 10, 1, L);
  Mouse(mUp, 10, 10, 1, {});
  Mouse(mDblClick, 12, 10, 1, L);
  Mouse(mUp, 12, 10, 1, {});
  EXPECT_EQ(Take(), (TTreeLog{"a:down b1 10,10", "a:up b1 10,10", "a:dbl b1 12,10", "a:up b1 12,10"}));
  // The first press on a, the second just below on b (a link, then the
  // item it showed): b gets a press of its own.
  Mouse(mDown, 10, 10, 1, L);
  Mouse(mUp, 10, 10, 1, {});
  Mouse(mDblClick, 10, 28, 1, L);
  Mouse(mUp, 10, 28, 1, {});
  EXPECT_EQ(Take(), (TTreeLog{"a:down b1 10,10", "a:up b1 10,10", "a:leave", "b:down b1 10,8", "b:up b1 10,8"}));
  // Nor when the frame of the first press went before the second (the
  // first click rebuilt a list): the frame there now gets a press.
  TTreeProbe* C = Add(Root, "c", 0, 80, 100, 20);
  Mouse(mDown, 10, 90, 1, L);
  Mouse(mUp, 10, 90, 1, {});
  C->Frame->Free();  // the handler is only unbound
  EXPECT_EQ(Device->Pressed, nullptr);
  Add(Root, "d", 0, 80, 100, 20);
  Mouse(mDblClick, 10, 90, 1, L);
  Mouse(mUp, 10, 90, 1, {});
  EXPECT_EQ(Take(), (TTreeLog{"b:leave", "c:down b1 10,10", "c:up b1 10,10", "d:down b1 10,10", "d:up b1 10,10"}));
}

TEST_F(FrameTreeFixture, APressOnEmptySpaceCapturesNothingUntilItsRelease) {
  Add(Root, "a", 100, 100, 50, 50);
  const TShiftState L{ssLeft};
  Mouse(mDown, 10, 10, 1, L);
  Mouse(mMove, 110, 110, 0, L);
  EXPECT_TRUE(Take().empty());
  // The release ends the empty capture; the frame under it learns of the
  // mouse from that event, delivered as a move.
  Mouse(mUp, 110, 110, 1, {});
  Mouse(mMove, 111, 110, 0, {});
  EXPECT_EQ(Take(), (TTreeLog{"a:move b1 10,10", "a:move b0 11,10"}));
}

TEST_F(FrameTreeFixture, TheWheelGoesBehindAControlThatRejectsItAndTheClaimIsReported) {
  TTreeProbe* Back = Add(Root, "a", 0, 0, 100, 100);
  TTreeProbe* Front = Add(Root, "b", 0, 0, 100, 100);
  Front->RejectWheel = true;
  Back->ClaimWheel = true;
  Mouse(mMove, 5, 5, 0, {});
  Take();
  TWheelParams W = WheelParams(1, 0, nullptr);
  Device->PerformWheel(Root, {ssShift}, W);
  EXPECT_EQ(W.Target, Back);
  EXPECT_EQ(Take(), (TTreeLog{"b:leave", "a:wheel b0 5,5"}));
}

TEST_F(FrameTreeFixture, CursorsComeFromTheHandlersAndSyntheticMovesKeepTheCapture) {
  TTreeProbe* A = Add(Root, "a", 0, 0, 50, 50);
  A->Cursor = 7;
  Mouse(mMove, 5, 5, 0, {});
  EXPECT_EQ(Device->UpdateMouse(Root), 7);
  Mouse(mDown, 5, 5, 1, {ssLeft});
  EXPECT_TRUE(Device->MouseData->Captured);
  Take();
  Device->UpdateMouse(Root);
  EXPECT_TRUE(Device->MouseData->Captured);
  EXPECT_EQ(Device->MouseData->CaptureButton, 1);
  EXPECT_EQ(Take(), (TTreeLog{"a:move b0 5,5"}));
  EXPECT_TRUE(Device->UpdateMouseShift(ssShift, true));
  EXPECT_FALSE(Device->UpdateMouseShift(ssShift, true));
}

TEST_F(FrameTreeFixture, DestroyingTheHoveredFrameClearsHoverWithoutALeave) {
  TDrawFrame* Panel = Root->InsertAfter(nullptr);
  auto* A = new TTreeProbe("a", &Log, 50, 50);
  A->SetFrame(Panel->InsertAfter(nullptr));
  Mouse(mMove, 5, 5, 0, {});
  EXPECT_EQ(Device->Hover, A->Frame);
  Panel->Free();  // the subtree goes, the handler is only unbound
  EXPECT_EQ(Device->Hover, nullptr);
  EXPECT_EQ(A->Frame, nullptr);
  Mouse(mMove, 6, 6, 0, {});
  EXPECT_EQ(Take(), (TTreeLog{"a:move b0 5,5"}));
  A->Free();
}

TEST_F(FrameTreeFixture, AHandlerFreedInItsOwnEventLivesUntilTheOutermostUnlock) {
  TTreeProbe* A = Add(Root, "a", 0, 0, 50, 50);
  Probes.clear();
  bool Gone = false;
  A->Gone = &Gone;
  A->FreeSelfOnDown = true;
  LockGarbage();
  LockGarbage();
  Mouse(mDown, 5, 5, 1, {ssLeft});
  EXPECT_EQ(Take(), (TTreeLog{"a:down b1 5,5", "a:alive 1"}));
  EXPECT_FALSE(Gone);
  EXPECT_EQ(GarbageCount(), 1);
  UnlockGarbage();
  EXPECT_FALSE(Gone);
  UnlockGarbage();
  EXPECT_TRUE(Gone);
  EXPECT_EQ(Root->ChildCount(), 0);
  EXPECT_EQ(Device->Hover, nullptr);
  // Outside any dispatch a release frees at once.
  TTreeProbe* B = Add(Root, "b", 0, 0, 5, 5);
  Probes.clear();
  bool BGone = false;
  B->Gone = &BGone;
  B->Free();
  EXPECT_TRUE(BGone);
}

TEST_F(FrameTreeFixture, AQueuedHandlerIsReleasedOnlyByTheQueue) {
  // Freed in an event, then freed again by an owner that still held it, and
  // a reference taken and dropped meanwhile: the queue's reference answers
  // every later release, and the queue disposes the handler once, at the
  // outermost unlock.
  TTreeLog Released;
  TTreeProbe* A = Add(Root, "a", 0, 0, 5, 5);
  TTreeProbe* B = Add(Root, "b", 10, 0, 5, 5);
  A->Released = &Released;
  B->Released = &Released;
  Probes.clear();
  LockGarbage();
  A->Free();
  B->Free();
  A->Free();
  A->_AddRef();
  A->Free();
  A->Free();
  EXPECT_TRUE(A->InGarbage);
  EXPECT_EQ(A->RefCount(), 1);
  EXPECT_EQ(GarbageCount(), 2);
  EXPECT_TRUE(Released.empty());
  UnlockGarbage();
  EXPECT_EQ(Released, (TTreeLog{"a", "b"}));
  EXPECT_EQ(GarbageCount(), 0);
  EXPECT_EQ(Root->ChildCount(), 0);
}

TEST_F(FrameTreeFixture, ManyHandlersFreedInOneEventGoInTheOrderTheyWereFreed) {
  // A long list's items all go in one event: every one is held until the
  // outermost unlock, then released first freed first.
  constexpr int32_t Count = 3000;
  TTreeLog Released, Want;
  std::vector<TTreeProbe*> Items;
  for (int32_t I = 0; I < Count; ++I) {
    Items.push_back(Add(Root, "p" + std::to_string(I), 0, 0, 5, 5));
    Items.back()->Released = &Released;
  }
  Probes.clear();
  LockGarbage();
  for (int32_t I = Count - 1; I >= 0; --I) {
    Items[size_t(I)]->Free();
    Want.push_back("p" + std::to_string(I));
  }
  EXPECT_EQ(GarbageCount(), Count);
  EXPECT_TRUE(Released.empty());
  UnlockGarbage();
  EXPECT_EQ(Released, Want);
  EXPECT_EQ(GarbageCount(), 0);
  EXPECT_EQ(Root->ChildCount(), 0);
}

TEST_F(FrameTreeFixture, FreesBeforeAModalLoopWaitForTheEntryThatOpenedIt) {
  TTreeProbe* A = Add(Root, "a", 0, 0, 5, 5);
  TTreeProbe* B = Add(Root, "b", 10, 0, 5, 5);
  Probes.clear();
  bool AGone = false, BGone = false;
  A->Gone = &AGone;
  B->Gone = &BGone;
  LockGarbage();  // the click that opens a dialog
  A->Free();      // frees its own panel first
  const TGarbageLevel L = BeginGarbageLevel();
  UnlockGarbage();  // the owner's entries are settled for the loop
  EnterGarbageLoop();
  LockGarbage();  // an event inside the modal loop
  B->Free();
  UnlockGarbage();
  EXPECT_TRUE(BGone);
  EXPECT_FALSE(AGone);  // A's handler is still on the stack below the loop
  LockGarbage();        // the owner's entry is restored...
  EndGarbageLevel(L);
  EXPECT_FALSE(AGone);
  UnlockGarbage();  // ...and A goes when it ends
  EXPECT_TRUE(AGone);
}

TEST_F(FrameTreeFixture, PulsesAreOneShotAndStopWhenNobodyRegisters) {
  TTreeProbe* A = Add(Root, "a", 0, 0, 5, 5);
  TTreeProbe* B = Add(Root, "b", 0, 0, 5, 5);
  EXPECT_TRUE(A->PulseAnimate());
  EXPECT_TRUE(A->PulseAnimate());  // twice before the pulse: pulsed once
  EXPECT_TRUE(B->PulseAnimate());
  EXPECT_EQ(Device->AnimateCalls, (std::vector<bool>{true}));
  B->ThrowInPulse = true;  // skips only itself
  A->PulseAgain = true;
  Device->PerformAnimate();
  EXPECT_EQ(Take(), (TTreeLog{"a:pulse", "b:pulse"}));
  EXPECT_TRUE(Device->Animating);
  A->PulseAgain = false;
  Device->PerformAnimate();
  EXPECT_EQ(Take(), (TTreeLog{"a:pulse"}));
  EXPECT_FALSE(Device->Animating);
  EXPECT_EQ(Device->AnimateCalls, (std::vector<bool>{true, false}));
  Device->PerformAnimate();
  EXPECT_TRUE(Take().empty());
  // A removed registration and a handler whose frame goes are not pulsed.
  A->PulseAnimate();
  B->PulseAnimate();
  EXPECT_TRUE(Device->RemoveAnimateHandler(A));
  EXPECT_FALSE(Device->RemoveAnimateHandler(A));
  B->SetFrame(nullptr);
  Device->PerformAnimate();
  EXPECT_TRUE(Take().empty());
}

TEST(PaintRegionTest, RegionsAndClipReferences) {
  TPaintRgn R;
  R.AddRect({5, 5, 5, 9});
  EXPECT_TRUE(IsPaintRgnEmpty(R));
  R.AddRect({0, 0, 10, 10});
  R.AddRect({20, 5, 30, 6});
  EXPECT_EQ(R.Rect, Rect(0, 0, 30, 10));
  EXPECT_TRUE(IsPaintRngIntersectRect(R, {29, 9, 40, 40}));
  EXPECT_EQ(ShiftRgnRect(R, {1, 2}), Rect(1, 2, 31, 12));
  TPaintRgn Q = R;
  EXPECT_FALSE(PaintRngIntersectRect(Q, {40, 40, 50, 50}));
  EXPECT_EQ(Q.Rect, EmptyRect);
  TClipRef* A = nullptr;
  InitClipRef(A, {0, 0, 0, 5});
  EXPECT_EQ(A, nullptr);
  InitClipRef(A, {0, 0, 4, 5});
  TClipRef* B = nullptr;
  SetClipRef(B, A);
  EXPECT_EQ(A->Count, 2);
  EXPECT_TRUE(TClipRef::IsEqualRect(A, {0, 0, 4, 5}));
  EXPECT_FALSE(TClipRef::IsEqualRect(nullptr, {0, 0, 4, 5}));
  SetClipRef(B, nullptr);
  EXPECT_EQ(A->Count, 1);
  InitClipRef(A, {});
}

}  // namespace
