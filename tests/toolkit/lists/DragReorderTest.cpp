// Drag gestures of list boxes on a recording device with a fake toolkit
// clock: the origin move helper, the auto-scroll speeds by band, reordering
// a frame list by dragging (start distance, drop index, block moves,
// Escape, the items' glides) and the list-box mouse helper (rubber band
// with its modifier rules, restore on Escape, item drags).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "ItemViewTestKit.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/DragDropFrameListHelper.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/ItemAnimationHelper.h"
#include "toolkit/lists/MouseListBoxHelper.h"
#include "toolkit/lists/OriginMoveHelper.h"
#include "toolkit/lists/VirtualSelection.h"
#include "toolkit/services/DragDropManager.h"

namespace {

using toolkittest::TControlTestHost;
using toolkittest::TItemViewClockScope;

// A list box of Count items at (0, 0), W x H, on the host's root.
struct TDragBoxRig {
  // Declared before the host, so the clock scope is set up first and torn down last; the host and
  // its controls live wholly inside it.
  TItemViewClockScope Clock;
  TControlTestHost H;
  TFrameListBox* B;
  TFrameList* L;
  // Row height in pixels, taken from item 0 and used for the row positions the tests work out.
  // This assumes rows of equal height; it stays 0 for an empty box.
  int32_t ItemH = 0;
  TDragBoxRig(int32_t Count, int32_t W = 200, int32_t HPx = 200) {
    B = AllocFrameListBox(H.Root->AddFrame(), u"box");
    L = B->List;
    L->MultiSelect = true;
    B->SetBoundsRect({0, 0, W, HPx});
    L->Lock();
    for (int32_t I = 0; I < Count; ++I) {
      // The first 26 captions are single letters, then a number follows: item 26 is "a1" and item
      // 39 is "n1". The tests that compare Order() use at most 10 items, so there one letter
      // stands for one row.
      const std::string S = std::string(1, char('a' + I % 26)) + (I >= 26 ? std::to_string(I / 26) : "");
      L->AddString(String(S.begin(), S.end()));
    }
    L->Unlock();
    ItemH = Count > 0 ? L->GetItem(0)->Height : 0;
    H.Update();
  }
  std::string Order() {
    std::string S;
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      const String T = L->GetItem(I)->GetCaption()->GetText();
      S += std::string(T.begin(), T.end());
    }
    return S;
  }
  // One character per row, 'x' for checked and '.' for not, so a whole pattern compares as a
  // string: checks on 1 and 4 of six rows read ".x..x.".
  std::string Checks() {
    std::string S;
    for (int32_t I = 0; I < L->GetCount(); ++I) S += L->GetItem(I)->Checked ? 'x' : '.';
    return S;
  }
  void Check(std::initializer_list<int32_t> Items) {
    for (int32_t I : Items) L->GetItem(I)->SetChecked(true);
  }
  // The centre of item I in root coordinates (the content not scrolled).
  TPoint At(int32_t I) { return {L->Width / 2, I * ItemH + ItemH / 2}; }
  bool Held = false;
  // Held carries the left button from one call to the next, so moves between press and release
  // report ssLeft. It is set before the shift state is built and cleared after it, so the press
  // and the release carry ssLeft too. A gesture left without mUp keeps the button down for later
  // calls.
  void Mouse(const TPoint& P, TMouseAction A, TShiftState Keys = {}) {
    if (A == mDown) Held = true;
    TShiftState S = Keys;
    if (Held) S.Include(ssLeft);
    if (A == mUp) Held = false;
    H.Mouse(P.X, P.Y, A, A == mDown || A == mUp ? MOUSE_LEFT : 0, S);
  }
  // Sends the key to the root and returns whether something handled it, which lets a test tell a
  // cancelled gesture from an idle helper.
  bool Escape() {
    auto D = MakeRef<TKeyboardData>();
    D->Key = 27;
    D->Action = kDown;
    H.Root->HandleKey(D.Get());
    return D->Handled;
  }
  // The clock moves first and the animation tick follows, so the tick works with the new time.
  void Pulse(uint32_t Ms) {
    Clock.Advance(Ms);
    H.Device->PerformAnimate();
  }
  int32_t ContentY() { return B->ContentPanel->GetOrigin().Y; }
};

TEST(OriginMoveHelper, GlidesLinearlyAndIsNotRedirected) {
  TDragBoxRig T(3);
  TFrameListItem* It = T.L->GetItem(0);
  // 40 pixels in 100 ms are 0.4 pixels per ms, so 25 ms give 10 and 50 ms give 20. The start
  // itself moves nothing; the first step comes with the first tick.
  TOriginMoveHelper* M = StartOriginMove(T.L, It, {40, 0}, 100);
  EXPECT_EQ(FindOriginMoveHelper(T.L), M);
  EXPECT_EQ(M->Target, It);
  EXPECT_TRUE(M->Animating);
  EXPECT_EQ(It->GetOrigin().X, 0);
  T.Pulse(25);
  EXPECT_EQ(It->GetOrigin().X, 10);
  // A running move is not redirected.
  M->StartAnimation(90, 0, 10);
  EXPECT_EQ(M->ToPos.X, 40);
  T.Pulse(25);
  // 20 at 50 ms shows that the ignored call changed neither the goal nor the 100 ms duration.
  EXPECT_EQ(It->GetOrigin().X, 20);
  // Back in as long as the way out has run (50 ms).
  M->RestoreBack(0xFFFFFFFFu);
  EXPECT_EQ(M->Duration, 50u);
  EXPECT_EQ(M->FromPos.X, 20);
  // The way back covers 20 pixels in 50 ms, the same speed as the way out, so half of that time
  // leaves 10.
  T.Pulse(25);
  EXPECT_EQ(It->GetOrigin().X, 10);
  T.Pulse(25);
  EXPECT_EQ(It->GetOrigin().X, 0);
  EXPECT_FALSE(M->Animating);
  // A freed target stops the helper.
  M->InitControl(T.L->GetItem(1), false);
  M->StartAnimation(0, 500, 100);
  // The item goes away while its move to y 500 is running, so the helper has to forget the pointer
  // as well as stop; a later tick must not reach a freed item.
  T.L->GetItem(1)->Free();
  EXPECT_EQ(M->Target, nullptr);
  EXPECT_FALSE(M->Animating);
}

// One pointer position and the scroll it must cause. Up is not read when Speed is 0, since the
// test returns before it looks at the direction.
struct TAutoScrollCase {
  const char* Where;
  TPoint P;       // in the list box (at the root's origin)
  int32_t Speed;  // pixels per 100 ms; 0: stopped
  bool Up;
};
class ListBoxAutoScroll : public testing::TestWithParam<TAutoScrollCase> {};

// A 200 x 200 box of 40 items scrolled to 300 pixels down.
TEST_P(ListBoxAutoScroll, SpeedFollowsTheBands) {
  const TAutoScrollCase C = GetParam();
  TDragBoxRig T(40);
  // Scrolled by 300 with a view of 200, the content must reach past 500, or nothing would be left
  // to scroll down to.
  ASSERT_GT(T.B->ContentPanel->Height, 500);
  T.B->ContentPanel->SetOrigin(0, -300);
  // The origin at which the content's end meets the view's bottom. Content 900 high in a view of
  // 200 would give -700.
  const int32_t Bottom = -(T.B->ContentPanel->Height - T.B->ViewPanel->Height);
  ScrollListBox_Start(C.P, T.B);
  TOriginMoveHelper* M = FindOriginMoveHelper(T.B);
  // The helper exists after the start even where no scrolling is due, so the stopped cases check
  // Animating and not a null pointer.
  ASSERT_NE(M, nullptr);
  if (C.Speed == 0) {
    EXPECT_FALSE(M->Animating) << C.Where;
    return;
  }
  ASSERT_TRUE(M->Animating) << C.Where;
  EXPECT_EQ(M->Target, T.B->ContentPanel);
  EXPECT_EQ(M->ToPos.Y, C.Up ? 0 : Bottom) << C.Where;
  // Pixels left to the end in the chosen direction. Up from -300 that is 300; down, with a Bottom
  // of -700, it is (300 - 700) * -1 = 400.
  const double Distance = C.Up ? 300.0 : double(300 + Bottom) * -1.0;
  // The speed is fixed and the duration follows from the distance: 300 pixels at 90 per 100 ms
  // take 333 ms, at 270 they take 111 ms.
  EXPECT_EQ(M->Duration, uint32_t(std::lround(std::abs(Distance) / C.Speed * 100.0))) << C.Where;
  // 100 ms later the content has moved by the speed.
  T.Pulse(100);
  // Up raises the origin and down lowers it: -300 becomes -210 at 90 up and -330 at 30 down.
  EXPECT_EQ(T.ContentY(), -300 + (C.Up ? C.Speed : -C.Speed)) << C.Where;
  ScrollListBox_Stop(T.B);
  EXPECT_FALSE(M->Animating);
}

// The view runs from y 0 to 200. Above or below it the speed is 270, close to an edge 90, a little
// further in 30. The two edges differ by a pixel: 21 below the top stops, while 21 above the
// bottom (y 179) still scrolls. A pointer beside the box, x 260 against a width of 200, scrolls
// down slowly even at mid height.
INSTANTIATE_TEST_SUITE_P(
    Bands, ListBoxAutoScroll,
    testing::Values(TAutoScrollCase{"5 inside the top", {100, 5}, 90, true},
                    TAutoScrollCase{"15 inside the top", {100, 15}, 30, true},
                    TAutoScrollCase{"above the view", {100, -4}, 270, true},
                    TAutoScrollCase{"21 below the top", {100, 21}, 0, false},
                    TAutoScrollCase{"mid height", {100, 100}, 0, false},
                    TAutoScrollCase{"22 above the bottom", {100, 178}, 0, false},
                    TAutoScrollCase{"21 above the bottom", {100, 179}, 30, false},
                    TAutoScrollCase{"5 above the bottom", {100, 195}, 90, false},
                    TAutoScrollCase{"below the view", {100, 205}, 270, false},
                    TAutoScrollCase{"beside at mid height", {260, 100}, 30, false}));

TEST(ListBoxAutoScrollFit, AListThatFitsNeverScrolls) {
  TDragBoxRig T(3);
  // 20 pixels above the view would scroll a long list at full speed; here there is nowhere to
  // scroll to.
  ScrollListBox_Start({100, -20}, T.B);
  EXPECT_FALSE(FindOriginMoveHelper(T.B)->Animating);
  EXPECT_EQ(T.ContentY(), 0);
}

class TDragEndLog : public TRefObject {
public:
  std::vector<std::string> Log;
  void Ended(TFrameListItem* Item, bool Canceled) {
    const String S = Item ? Item->GetCaption()->GetText() : String(u"-");
    Log.push_back(std::string(S.begin(), S.end()) + (Canceled ? " canceled" : " dropped"));
  }
};

struct TReorderRig : TDragBoxRig {
  TDragDropFrameListHelper* D;
  TRef<TDragEndLog> Ends = MakeRef<TDragEndLog>();
  explicit TReorderRig(int32_t Count) : TDragBoxRig(Count, 200, 400) {
    // The base constructor has already laid out the rows, so the changed width setting needs a new
    // size pass and update before the helper is attached and positions are taken.
    B->FitContentWidth = true;
    B->UpdateSize();
    H.Update();
    D = GetFrameListDragDropHelper(L, B);
    D->OnDraggingEnd = MakeMethod<&TDragEndLog::Ended>(Ends.Get());
  }
};

TEST(FrameListReorder, StartsBeyondThreePixels) {
  TReorderRig T(8);
  EXPECT_EQ(GetFrameListDragDropHelper(T.L, T.B), T.D);
  const TPoint P = T.At(2);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  EXPECT_EQ(T.D->State, dsStart);
  EXPECT_EQ(T.D->PressItem, T.L->GetItem(2));
  // The distance is taken per axis: 3 across and 3 up stay a press although the straight line is
  // about 4.2 pixels. 4 on one axis starts the drag.
  T.Mouse({P.X + 3, P.Y - 3}, mMove);
  EXPECT_EQ(T.D->State, dsStart);
  T.Mouse({P.X, P.Y + 4}, mMove);
  EXPECT_EQ(T.D->State, dsMove);
  ASSERT_NE(T.D->DragControl, nullptr);
  EXPECT_TRUE(T.D->DragControl->GetVisible());
  EXPECT_FALSE(T.L->GetItem(2)->Frame->GetVisible()) << "the pressed (checked) item is lifted out";
  // The floating copy follows vertically only.
  T.Mouse({P.X + 30, P.Y + 10}, mMove);
  // The pointer has moved by (30, 10) since the press. The copy keeps x 0 and sits 10 below its
  // row's old top, 2 * ItemH, so the grabbed point stays level with the pointer.
  EXPECT_EQ(T.D->DragControl->GetOrigin(), (TPoint{0, 2 * T.ItemH + 10}));
  T.Mouse({P.X + 30, P.Y + 10}, mUp);
  EXPECT_EQ(T.D->State, dsNone);
  EXPECT_EQ(T.D->DragControl, nullptr);
  EXPECT_EQ(T.Order(), "abcdefgh");
  // A drop in the old place is still reported as a drop, although the order has not changed.
  EXPECT_EQ(T.Ends->Log, (std::vector<std::string>{"c dropped"}));
}

TEST(FrameListReorder, APressAndReleaseIsNoDrag) {
  TReorderRig T(8);
  const TPoint P = T.At(4);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  T.Mouse(P, mUp);
  EXPECT_EQ(T.D->State, dsNone);
  EXPECT_TRUE(T.Ends->Log.empty());
  EXPECT_EQ(T.L->GetActiveItem(), T.L->GetItem(4));
}

TEST(FrameListReorder, ABlockDropsWhereTheItemsThatStayLeaveRoom) {
  TReorderRig T(10);
  T.Check({1, 3, 7});
  // An unfocused list keeps its checks on a press of a checked item.
  const TPoint P = T.At(3);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  EXPECT_EQ(T.Checks(), ".x.x...x..");
  // Down to just above item 5's centre: the block lands before item 5.
  T.Mouse({P.X, P.Y + 8}, mMove);
  const int32_t Y5 = T.L->GetItem(5)->ClientToAbsolute(0, T.ItemH / 2).Y;
  T.Mouse({P.X, P.Y + (Y5 - 2 - P.Y)}, mMove);
  // The index counts the rows as they were before the drag, lifted ones included. Items b, d and h
  // are lifted; b and d lie above index 5, so the block starts at 5 - 2 = 3, behind a, c and e.
  EXPECT_EQ(T.D->DropIndex, 5);
  T.Mouse({P.X, P.Y + (Y5 - 2 - P.Y)}, mUp);
  // Two of the three were above index 5: the block starts at 3, in order.
  EXPECT_EQ(T.Order(), "acebdhfgij");
  EXPECT_EQ(T.Checks(), "...xxx....");
  // The pressed item d stays active and is now the second of the block, at index 4.
  EXPECT_EQ(T.L->GetActiveItem(), T.L->GetItem(4));
  // No Pulse runs after the drop, so the rows must already be in place, with their glides ended
  // rather than left to finish.
  for (int32_t I = 0; I < 10; ++I) {
    EXPECT_TRUE(T.L->GetItem(I)->Frame->GetVisible());
    EXPECT_EQ(T.L->GetItem(I)->GetOrigin().Y, I * T.ItemH);
    EXPECT_EQ(FindItemMoveAnimationHelper(T.L->GetItem(I)), nullptr);
  }
}

TEST(FrameListReorder, DropIndexNearTheEndAndAfterAnItemAbove) {
  TReorderRig T(6);
  const TPoint P = T.At(1);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  T.Mouse({P.X, P.Y + 5}, mMove);
  // The floating copy's centre below the last item's centre, nearer its
  // bottom edge: the end of the list.
  const int32_t LastC = T.L->GetItem(5)->ClientToAbsolute(0, T.ItemH / 2).Y;
  const int32_t Dy = LastC + T.ItemH / 2 - 1 - P.Y;
  T.Mouse({P.X, P.Y + Dy}, mMove);
  // Pressed at its row's centre, the copy has its centre level with the pointer. GetListItem gives
  // 6 for that point, the item count, which stands for the place after the last item.
  EXPECT_EQ(T.D->GetListItem(T.D->DragControl->ClientToAbsolute(0, T.ItemH / 2), false), 6);
  EXPECT_EQ(T.D->DropIndex, 6);
  T.Mouse({P.X, P.Y + Dy}, mUp);
  EXPECT_EQ(T.Order(), "acdefb");
}

TEST(FrameListReorder, ItemsGlideApartOnTheToolkitClock) {
  TReorderRig T(6);
  const TPoint P = T.At(4);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  T.Mouse({P.X, P.Y - 4}, mMove);
  // Up by two rows: the gap opens before item 2, which glides down.
  const int32_t Y2 = T.L->GetItem(2)->ClientToAbsolute(0, T.ItemH / 2).Y;
  T.Mouse({P.X, Y2 - 2}, mMove);
  // Lifting row 4 and opening a gap at 2 pushes items 2 and 3 down by one row each; item 5 ends
  // where it began.
  EXPECT_EQ(T.D->DropIndex, 2);
  TFrameListItem* C = T.L->GetItem(2);
  ASSERT_NE(FindItemMoveAnimationHelper(C), nullptr);
  // The glide is set up but the clock has not moved, so the item is still in its old row.
  EXPECT_EQ(C->GetOrigin().Y, 2 * T.ItemH);
  T.Pulse(CDRAGITEMGLIDE / 2);
  // Half the glide time gives half a row; the tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(C->GetOrigin().Y, 2 * T.ItemH + T.ItemH / 2, 1);
  T.Pulse(CDRAGITEMGLIDE / 2);
  EXPECT_EQ(C->GetOrigin().Y, 3 * T.ItemH);
  EXPECT_EQ(T.L->GetItem(3)->GetOrigin().Y, 4 * T.ItemH);
  EXPECT_EQ(T.L->GetItem(5)->GetOrigin().Y, 5 * T.ItemH) << "after the lifted item: back in its row";
  EXPECT_EQ(FindItemMoveAnimationHelper(C), nullptr) << "a finished glide frees its helper";
  // Escape puts everything back at once and reports a cancel.
  EXPECT_TRUE(T.Escape());
  EXPECT_EQ(T.D->State, dsNone);
  for (int32_t I = 0; I < 6; ++I) EXPECT_EQ(T.L->GetItem(I)->GetOrigin().Y, I * T.ItemH);
  EXPECT_TRUE(T.L->GetItem(4)->Frame->GetVisible());
  EXPECT_EQ(T.Order(), "abcdef");
  EXPECT_EQ(T.Ends->Log, (std::vector<std::string>{"e canceled"}));
  // The release after the cancel starts nothing.
  T.Mouse({P.X, Y2 - 2}, mUp);
  EXPECT_EQ(T.Ends->Log.size(), 1u);
}

TEST(FrameListReorder, AFreedPressedItemCancels) {
  TReorderRig T(5);
  const TPoint P = T.At(1);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  T.Mouse({P.X, P.Y + 6}, mMove);
  ASSERT_EQ(T.D->State, dsMove);
  // Freeing the item ends the drag within the Free call, and the end report can still read the
  // caption: the log says "b canceled". PressItem has to be null afterwards, since the item is
  // gone.
  T.L->GetItem(1)->Free();
  EXPECT_EQ(T.D->State, dsNone);
  EXPECT_EQ(T.D->PressItem, nullptr);
  EXPECT_EQ(T.Ends->Log, (std::vector<std::string>{"b canceled"}));
  EXPECT_EQ(T.Order(), "acde");
}

TEST(FrameListReorder, VetoesKeepTheOrder) {
  class TVeto : public TRefObject {
  public:
    void NoDrag(TFrameListItem*, int32_t, bool& Allowed) { Allowed = false; }
  };
  TReorderRig T(5);
  auto V = MakeRef<TVeto>();
  T.D->OnBeforeDragging = MakeMethod<&TVeto::NoDrag>(V.Get());
  const TPoint P = T.At(1);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  // 30 pixels are well past the start distance, so it is the veto that stops the drag. The gesture
  // ends in dsNone and no floating copy is left.
  T.Mouse({P.X, P.Y + 30}, mMove);
  EXPECT_EQ(T.D->State, dsNone);
  EXPECT_EQ(T.D->DragControl, nullptr);
  T.Mouse({P.X, P.Y + 30}, mUp);
  EXPECT_EQ(T.Order(), "abcde");
}

// ---- The list-box mouse helper ------------------------------------------------------

class TListBoxDragLog : public TRefObject {
public:
  std::vector<std::string> Log;
  void Started(TDragDropDataEx*, TMouseData*) { Log.push_back("start"); }
  void Dragging(TFrameListBox*, int32_t& R) {
    // The result must arrive as 0 on each call, so a value carried over from an earlier move would
    // show up here.
    EXPECT_EQ(R, 0);
    Log.push_back("drag");
  }
  void Ended(TFrameListBox*, bool Canceled) { Log.push_back(Canceled ? "canceled" : "dropped"); }
};

// 6 items in a box of 200 x 400: the rows below them are the box's empty area.
struct TMouseBoxRig : TDragBoxRig {
  TMouseListBoxHelper* M;
  TRef<TListBoxDragLog> Drags = MakeRef<TListBoxDragLog>();
  // The three callbacks write to one log, so a test can compare their order as well as their
  // number.
  explicit TMouseBoxRig(int32_t Count = 6, int32_t HPx = 400) : TDragBoxRig(Count, 200, HPx) {
    M = GetMouseListBoxHelper(B);
    M->OnDragStart = MakeMethod<&TListBoxDragLog::Started>(Drags.Get());
    M->OnDragging = MakeMethod<&TListBoxDragLog::Dragging>(Drags.Get());
    M->OnDragEnd = MakeMethod<&TListBoxDragLog::Ended>(Drags.Get());
  }
  // A band from the empty area right of the (narrow) rows at row Hi's
  // middle to the rows' middle at row Lo's.
  void Band(int32_t Lo, int32_t Hi, TShiftState Keys, bool Release = true) {
    const TPoint From{150, Hi * ItemH + ItemH / 2};
    const TPoint To{L->Width / 2, Lo * ItemH + ItemH / 2};
    Mouse(From, mMove, Keys);
    Mouse(From, mDown, Keys);
    // The gesture gets two moves, a short one of 5 pixels to start it and a long one to stretch
    // the band to the other row.
    Mouse({From.X - 5, From.Y}, mMove, Keys);
    Mouse(To, mMove, Keys);
    // With Release false the gesture stays open and Held stays true; the caller has to send the
    // mUp before it begins another one.
    if (Release) Mouse(To, mUp, Keys);
  }
};

TEST(ListBoxMouseHelper, PressAndReleaseChangeNoChecks) {
  TMouseBoxRig T;
  EXPECT_EQ(GetMouseListBoxHelper(T.B), T.M);
  T.Check({1, 4});
  const TPoint P{100, 7 * T.ItemH};  // below the rows
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  EXPECT_EQ(T.M->State, msStart);
  // No row lies under the point, so the press belongs to the view panel. The 2 pixels of movement
  // that follow do not open a band.
  EXPECT_EQ(T.M->PressControl, T.B->ViewPanel);
  T.Mouse({P.X + 2, P.Y}, mMove);
  T.Mouse({P.X + 2, P.Y}, mUp);
  EXPECT_EQ(T.M->State, msNone);
  EXPECT_EQ(T.M->Selection, nullptr);
  EXPECT_EQ(T.Checks(), ".x..x.");
}

struct TBandCase {
  const char* Name;
  TShiftState Keys;
  const char* After;
};
class ListBoxRubberBand : public testing::TestWithParam<TBandCase> {};

// Checked before: 0, 2 and 5; the band covers rows 2..4.
TEST_P(ListBoxRubberBand, CombinesWithTheChecksOfBefore) {
  const TBandCase C = GetParam();
  TMouseBoxRig T;
  T.Check({0, 2, 5});
  T.Band(2, 4, C.Keys);
  EXPECT_EQ(T.Checks(), C.After) << C.Name;
  EXPECT_EQ(T.M->State, msNone);
  EXPECT_EQ(T.M->Selection, nullptr);
}

// Before the band the checks read "x.x..x". Without keys the band replaces them. Shift adds rows 2
// to 4 to them. Ctrl flips the rows inside, so 2 goes off while 3 and 4 go on. Both keys keep what
// was checked and is also inside, which is row 2 alone. Alt changes nothing about the plain band.
INSTANTIATE_TEST_SUITE_P(Modifiers, ListBoxRubberBand,
                         testing::Values(TBandCase{"none", {}, "..xxx."}, TBandCase{"Shift", {ssShift}, "x.xxxx"},
                                         TBandCase{"Ctrl", {ssCtrl}, "x..xxx"},
                                         TBandCase{"Ctrl+Shift", {ssCtrl, ssShift}, "..x..."},
                                         TBandCase{"Alt", {ssAlt}, "..xxx."}));

TEST(ListBoxMouseHelper, EscapeAndLeavingRestoreTheChecks) {
  TMouseBoxRig T;
  T.L->SetFocus();  // the keys go to the focused list
  T.Check({0});
  T.Band(1, 3, {}, false);
  EXPECT_EQ(T.M->State, msMove);
  ASSERT_NE(T.M->Selection, nullptr);
  // The band has already replaced the check on row 0 while the button is still down, so the cancel
  // has to bring back the state from before the gesture.
  EXPECT_EQ(T.Checks(), ".xxx..");
  EXPECT_TRUE(T.Escape());
  EXPECT_EQ(T.Checks(), "x.....");
  EXPECT_EQ(T.M->Selection, nullptr);
  // The cancel ended the gesture, but the rig still holds the button; this release clears it
  // before the next band.
  T.Mouse({T.L->Width / 2, T.ItemH + 5}, mUp);
  // Leaving the view cancels as well; Escape without a gesture is not taken.
  T.Band(1, 3, {}, false);
  T.B->ViewPanel->DoMouseLeave();
  EXPECT_EQ(T.Checks(), "x.....");
  EXPECT_EQ(T.M->State, msNone);
  T.Mouse({T.L->Width / 2, T.ItemH + 5}, mUp);
  EXPECT_FALSE(T.Escape());
}

TEST(ListBoxMouseHelper, ABandAboveTheViewScrollsUpFastAndStaysInside) {
  TMouseBoxRig T(40, 200);
  T.B->ContentPanel->SetOrigin(0, -300);
  T.H.Update();
  const TPoint From{150, 150};
  T.Mouse(From, mMove);
  T.Mouse(From, mDown);
  T.Mouse({140, 150}, mMove);
  T.Mouse({140, -40}, mMove);
  ASSERT_EQ(T.M->State, msMove);
  TOriginMoveHelper* H = FindOriginMoveHelper(T.B);
  ASSERT_NE(H, nullptr);
  EXPECT_TRUE(H->Animating);
  EXPECT_EQ(H->ToPos.Y, 0);
  // 300 pixels at 270 per 100 ms make 111 ms, the speed for a pointer outside the view.
  EXPECT_EQ(H->Duration, uint32_t(std::lround(300.0 / 270 * 100)));
  // The band ends at the view's top edge: content y 300.
  EXPECT_EQ(T.M->Selection->GetOrigin().Y, 300);
  // The band lives in content coordinates: it began at view y 150, which is 450 with 300 scrolled
  // away. The pointer at -40 would give 260, but the band stops at 300.
  EXPECT_EQ(T.M->Selection->GetBounds().Bottom, 450);
  T.Pulse(50);
  // 50 ms at that speed are 135 pixels, which leaves the content at -165.
  EXPECT_EQ(T.ContentY(), -300 + 135);
  T.Mouse({140, -40}, mUp);
  EXPECT_FALSE(H->Animating);
}

TEST(ListBoxMouseHelper, AnItemDragStartsBeyondThreePixelsAndEscapeCancelsIt) {
  TMouseBoxRig T;
  T.L->SetFocus();
  const TPoint P = T.At(2);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  // A press on a row makes the gesture an item drag instead of a band, so the state goes from
  // msStart to msDrag and the drag manager becomes active.
  EXPECT_EQ(T.M->PressControl, T.L->GetItem(2));
  T.Mouse({P.X + 3, P.Y + 3}, mMove);
  EXPECT_EQ(T.M->State, msStart);
  T.Mouse({P.X, P.Y + 4}, mMove);
  EXPECT_EQ(T.M->State, msDrag);
  EXPECT_TRUE(DragManager()->Dragging());
  T.Mouse({P.X, P.Y + 8}, mMove);
  EXPECT_TRUE(T.Escape());
  EXPECT_EQ(T.M->State, msNone);
  EXPECT_FALSE(DragManager()->Dragging());
  // The move that starts the drag logs both "start" and the first "drag"; the next move adds the
  // second one.
  EXPECT_EQ(T.Drags->Log, (std::vector<std::string>{"start", "drag", "drag", "canceled"}));
  T.Mouse({P.X, P.Y + 8}, mUp);
  EXPECT_EQ(T.Drags->Log.size(), 4u);
}

TEST(ListBoxMouseHelper, APressedItemFreedMidGestureEndsIt) {
  TMouseBoxRig T;
  TPoint P = T.At(2);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  ASSERT_EQ(T.M->State, msStart);
  T.L->GetItem(2)->Free();
  // No drag had begun, so this end is silent: the log compared below holds the entries of the
  // second gesture alone.
  EXPECT_EQ(T.M->State, msNone);
  EXPECT_EQ(T.M->PressControl, nullptr);
  // Lets go of the button in the rig, so the next gesture begins with it up.
  T.Mouse(P, mUp);
  // Now during an item drag: the drag ends as cancelled.
  P = T.At(1);
  T.Mouse(P, mMove);
  T.Mouse(P, mDown);
  T.Mouse({P.X, P.Y + 6}, mMove);
  ASSERT_EQ(T.M->State, msDrag);
  T.L->GetItem(1)->Free();
  EXPECT_EQ(T.M->State, msNone);
  EXPECT_FALSE(DragManager()->Dragging());
  EXPECT_EQ(T.Drags->Log, (std::vector<std::string>{"start", "drag", "canceled"}));
}

}  // namespace
