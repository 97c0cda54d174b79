// The gesture helper over the item view: which presses start a gesture,
// when a move becomes a drag or a band selection, and how releases, second
// presses, double clicks and Escape end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VirtualListViewTestKit.h"
#include "toolkit/lists/MouseListViewHelper.h"

using namespace toolkittest;

namespace {

class TRecordingGestures : public TMouseListViewHelper {
public:
  using TMouseListViewHelper::TMouseListViewHelper;
  std::vector<std::string> Calls;
  void DoClick() override { Calls.push_back("click"); }
  void DoDragging() override { Calls.push_back("drag"); }
  void DoDragEnd(bool Accept) override {
    Calls.push_back(Accept ? "drag-end" : "drag-cancel");
    MouseState = msNone;
  }
  void DoSelectStart() override { Calls.push_back("select-start"); }
  void DoSelectChange(TMouseData*) override { Calls.push_back("select"); }
  void DoSelectEnd(bool Accept) override {
    Calls.push_back(Accept ? "select-end" : "select-cancel");
    MouseState = msNone;
  }
  std::string Take() {
    std::string S;
    for (const std::string& C : Calls) S += (S.empty() ? "" : " ") + C;
    Calls.clear();
    return S;
  }
};

TMouseData* GestureMouse(TMouseData& M, TMouseAction A, TPoint P, int32_t Button, TShiftState S) {
  M.Action = A;
  M.Pos = P;
  M.Button = Button;
  M.Shift = S;
  return &M;
}

TEST(MouseListViewGestures, ClicksBandsAndCancels) {
  TVirtualViewBench B(7, true);
  B.Update();
  auto* G = new TRecordingGestures(B.View);
  // Through the view's own mouse events: empty space right of item 6.
  const TPoint E = B.FromContent(300, 180);
  B.ClickAt(E);
  EXPECT_EQ(G->Take(), "click");
  B.PressAndDrag(E, {E.X - 30, E.Y - 30}, {}, 2);
  EXPECT_EQ(G->Take(), "select-start select select");
  B.Release({E.X - 30, E.Y - 30});
  EXPECT_EQ(G->Take(), "select-end");
  // Escape ends a band without effect.
  B.PressAndDrag(E, {E.X - 30, E.Y - 30}, {}, 1);
  G->Take();
  EXPECT_FALSE(B.Key(27, kDown));
  EXPECT_EQ(G->Take(), "select-cancel");
  B.Release({E.X - 30, E.Y - 30});
  // A press with a modifier or another button starts nothing.
  B.ClickAt(E, {ssShift});
  B.MouseAt(mDown, E, MOUSE_RIGHT, {ssRight});
  B.MouseAt(mUp, E, MOUSE_RIGHT, {});
  EXPECT_EQ(G->Take(), "");
  G->Free();
}

TEST(MouseListViewGestures, MovesFromAnItemSelectedAtThePressDragPastTheDistance) {
  TVirtualViewBench B(3, true);
  B.Update();
  auto* G = new TRecordingGestures(B.View);
  TMouseData M;
  // Item 1 selected at the view's last press: its centre in view coordinates.
  B.View->StoredSelection = {false, true, false};
  const TPoint C = AbsoluteToClient(B.View, B.ItemCenter(1));
  G->OnMouseEvent(B.View, GestureMouse(M, mDown, C, MOUSE_LEFT, {ssLeft}));
  EXPECT_EQ(G->MouseState, msStart);
  G->OnMouseEvent(B.View, GestureMouse(M, mMove, {C.X + 5, C.Y}, 0, {ssLeft}));
  EXPECT_EQ(G->MouseState, msStart);  // 5 pixels are not more than the distance
  G->OnMouseEvent(B.View, GestureMouse(M, mMove, {C.X + 6, C.Y}, 0, {ssLeft}));
  EXPECT_EQ(G->MouseState, msDrag);
  G->OnMouseEvent(B.View, GestureMouse(M, mMove, {C.X + 20, C.Y}, 0, {ssLeft}));
  EXPECT_EQ(G->Take(), "drag drag");
  G->OnMouseEvent(B.View, GestureMouse(M, mDown, {C.X + 20, C.Y}, MOUSE_RIGHT, {ssLeft, ssRight}));
  EXPECT_EQ(G->Take(), "drag-cancel");
  // From an item that was not selected: a band selection.
  B.View->StoredSelection = {false, false, false};
  G->OnMouseEvent(B.View, GestureMouse(M, mDown, C, MOUSE_LEFT, {ssLeft}));
  G->OnMouseEvent(B.View, GestureMouse(M, mMove, {C.X + 1, C.Y}, 0, {ssLeft}));
  EXPECT_EQ(G->Take(), "select-start select");
  G->OnMouseEvent(B.View, GestureMouse(M, mDblClick, C, MOUSE_LEFT, {ssLeft}));
  EXPECT_EQ(G->Take(), "select-cancel");
  // A second press while only pressed cancels without a click.
  G->OnMouseEvent(B.View, GestureMouse(M, mDown, C, MOUSE_LEFT, {ssLeft}));
  G->OnMouseEvent(B.View, GestureMouse(M, mDown, C, MOUSE_LEFT, {ssLeft}));
  G->OnMouseEvent(B.View, GestureMouse(M, mUp, C, MOUSE_LEFT, {}));
  EXPECT_EQ(G->Take(), "");
  EXPECT_EQ(G->MouseState, msNone);
  G->Free();
}

}  // namespace
