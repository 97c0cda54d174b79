// The list box around a frame list: content sizing, keeping the active item
// in view, the wheel, Page Up and Page Down, Ctrl+A; the framed container;
// the popup menus' list box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ControlTestHost.h"
#include "RecordingSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/ListBoxFrame.h"

namespace {

using toolkittest::TControlTestHost;
using toolkittest::TDrawOp;

// A list box at (0, 0) of the host's root holding N items "item <i>".
struct TListBoxRig {
  TControlTestHost H;
  TFrameListBox* B;
  TFrameList* L;
  int32_t ItemH = 0;
  TListBoxRig(int32_t N, int32_t W, int32_t HPx) {
    B = AllocFrameListBox(H.Root->AddFrame(), u"box");
    L = B->List;
    B->SetBoundsRect({0, 0, W, HPx});
    L->Lock();
    for (int32_t I = 0; I < N; ++I) {
      const std::string S = "item " + std::to_string(I);
      L->AddString(String(S.begin(), S.end()));
    }
    L->Unlock();
    ItemH = N > 0 ? L->GetItem(0)->Height : 0;
  }
  bool Key(uint16_t K, TShiftState S = {}) {
    auto D = MakeRef<TKeyboardData>();
    D->Key = K;
    D->Shift = S;
    D->Action = kDown;
    H.Root->HandleKey(D.Get());
    return D->Handled;
  }
  void Wheel(int32_t X, int32_t Y, int32_t Notches) {
    H.Mouse(X, Y);
    TWheelParams P;
    P.WheelDelta = Notches;
    H.Device->PerformWheel(H.RootFrame, {}, P);
  }
  int32_t Top() const { return B->GetViewTop(); }
};

TEST(FrameListBoxSize, ContentFollowsTheList) {
  TListBoxRig R(3, 200, 150);
  EXPECT_EQ(R.L->GetName(), u"list");
  // Narrower than the view: content as wide as the view, the list at its
  // required size.
  EXPECT_EQ(R.B->ContentPanel->Width, R.B->ViewPanel->Width);
  EXPECT_EQ(R.B->ContentPanel->Height, 3 * R.ItemH);
  EXPECT_EQ(R.L->Width, R.L->GetRequiredWidth());
  EXPECT_EQ(R.L->Height, 3 * R.ItemH);
  R.B->ListFillsContent = true;
  R.B->UpdateSize();
  EXPECT_EQ(R.L->Width, R.B->ContentPanel->Width);
  // A new item grows the content.
  R.L->AddString(u"four");
  EXPECT_EQ(R.B->ContentPanel->Height, 4 * R.ItemH);
  // A short list is never scrolled, and the wheel does nothing.
  R.Wheel(50, 10, -3);
  EXPECT_EQ(R.Top(), 0);
  EXPECT_EQ(R.B->GetRequiredWidth(), R.L->GetRequiredWidth() + R.B->Width - R.B->ViewPanel->Width);
}

TEST(FrameListBoxSize, WideListsAndLineSteps) {
  TListBoxRig R(0, 60, 100);
  R.L->AddString(u"a rather long item text that does not fit");
  const int32_t Req = R.L->GetRequiredWidth();
  ASSERT_GT(Req, 60);
  EXPECT_EQ(R.B->ContentPanel->Width, Req);
  R.B->FitContentWidth = true;
  R.B->UpdateSize();
  EXPECT_EQ(R.B->ContentPanel->Width, R.B->ViewPanel->Width);
  EXPECT_EQ(R.B->ContentPanel->GetOrigin().X, 0);
  R.B->FitContentWidth = false;
  R.B->ClipContentWidth = true;
  R.B->UpdateSize();
  EXPECT_EQ(R.B->ContentPanel->Width, R.B->ViewPanel->Width);
  EXPECT_EQ(R.L->Width, Req);
  R.B->Options = lboItemLineStep;
  R.L->AddString(u"b");
  EXPECT_EQ(R.B->VParams.SmallChange, R.B->ContentPanel->Height / 2);
  EXPECT_EQ(R.B->VParams.LargeChange, R.B->ViewPanel->Height);
}

// Counts the size changes of the controls it listens to.
class TListBoxResizeSpy : public TEventHandler {
public:
  int Resizes = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override { Resizes += EventID == CTRL_EVENT_AFTER_SIZE; }
};

// Whatever the box's width rules, a filled list ends at the box's width for
// it with its items stacked at that width; each item is sized once by the
// fill (not at the list's old width first). The view keeps its width: no
// vertical scroll bar comes.
TEST(FrameListBoxSize, AFillLaysTheItemsOutOnceAtTheWidthTheBoxGives) {
  struct TCase {
    bool FillsContent, FitWidth;
    const char16_t* Text;
  };
  const TCase Cases[] = {
      {false, false, u"short"},
      {false, false, u"a rather long item text that does not fit in the view"},
      {true, false, u"short"},
      {false, true, u"a rather long item text that does not fit in the view"},
      {true, true, u"short"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.FillsContent << C.FitWidth << " " << String(C.Text).size());
    TListBoxRig R(0, 120, 400);  // tall enough for no vertical scroll bar
    R.B->ListFillsContent = C.FillsContent;
    R.B->FitContentWidth = C.FitWidth;
    R.B->UpdateSize();
    TListBoxResizeSpy Spy;
    R.L->Lock();
    for (int32_t I = 0; I < 5; ++I) R.L->AddString(C.Text)->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, &Spy);
    R.L->Unlock();
    EXPECT_EQ(Spy.Resizes, 5);
    // The box's own fit keeps what the fill laid out.
    const int32_t Width = R.L->Width;
    R.B->UpdateSize();
    EXPECT_EQ(R.L->Width, Width);
    EXPECT_EQ(Spy.Resizes, 5);
    int32_t Y = 0;
    for (int32_t I = 0; I < R.L->GetCount(); ++I) {
      const TRect B = R.L->GetItem(I)->GetBounds();
      EXPECT_EQ(B.Left, 0);
      EXPECT_EQ(B.Right, R.L->Width);
      EXPECT_EQ(B.Top, Y);
      Y = B.Bottom;
    }
    EXPECT_EQ(R.L->Height, Y);
    for (int32_t I = 0; I < R.L->GetCount(); ++I) R.L->GetItem(I)->GetEvents()->RemoveAll(&Spy);
  }
}

// The paint operations that show: those inside their clip.
std::vector<TDrawOp> ShownOps(const std::vector<TDrawOp>& Ops) {
  std::vector<TDrawOp> R;
  for (const TDrawOp& Op : Ops) {
    TRect V;
    if (IntersectRect(V, Op.Rect, Op.Clip)) R.push_back(Op);
  }
  return R;
}

int32_t CountTexts(const std::vector<TDrawOp>& Ops) {
  int32_t N = 0;
  for (const TDrawOp& Op : Ops) N += Op.Kind == "text";
  return N;
}

// A long list lays out and paints only the rows about the view (one to
// spare on each side), also after a scroll, and shows exactly what a walk
// over every row shows: the twin list walks them all, as its hidden last
// row (below the others, so the layouts match) turns the row ranges off.
TEST(FrameListBoxRows, ALongListPaintsOnlyTheRowsAboutTheView) {
  TListBoxRig R(500, 200, 100);
  TListBoxRig Twin(501, 200, 100);
  Twin.L->GetItem(500)->SetVisible(false);
  ASSERT_GT(R.ItemH, 0);
  const int32_t InView = 100 / R.ItemH + 1;
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass);
    const std::vector<TDrawOp> Ops = R.H.PaintAll();
    const std::vector<TDrawOp> Full = Twin.H.PaintAll();
    EXPECT_LE(CountTexts(Ops), InView + 3);
    const std::vector<TDrawOp> A = ShownOps(Ops), B = ShownOps(Full);
    ASSERT_EQ(A.size(), B.size());
    for (size_t I = 0; I < A.size(); ++I) {
      EXPECT_EQ(A[I].Kind, B[I].Kind) << I;
      EXPECT_EQ(A[I].Rect, B[I].Rect) << I;
      EXPECT_EQ(A[I].Clip, B[I].Clip) << I;
      EXPECT_TRUE(IsEqualColorsA(A[I].Color, B[I].Color, true)) << I;
    }
    const int32_t Top = R.B->GetViewTop() / R.ItemH;
    EXPECT_TRUE(R.L->GetItem(Top)->Frame->IsLaidOut());
    EXPECT_FALSE(R.L->GetItem(Top + InView + 5)->Frame->IsLaidOut());
    EXPECT_TRUE(Twin.L->GetItem(Top + InView + 5)->Frame->IsLaidOut());
    if (Pass == 0) {
      EXPECT_FALSE(R.L->GetItem(300)->Frame->IsLaidOut());
      // Scrolled to row 300: the rows left behind lose their place.
      R.L->SetActiveChild(R.L->GetItem(300));
      Twin.L->SetActiveChild(Twin.L->GetItem(300));
      ASSERT_EQ(R.B->GetViewTop(), Twin.B->GetViewTop());
    } else {
      EXPECT_TRUE(R.L->GetItem(300)->Frame->IsLaidOut());
      EXPECT_FALSE(R.L->GetItem(0)->Frame->IsLaidOut());
    }
  }
}

TEST(FrameListBoxScroll, ActiveItemIsKeptInView) {
  TListBoxRig R(30, 200, 100);
  const int32_t VH = R.B->GetViewHeight();
  R.L->SetActiveChild(R.L->GetItem(20));
  EXPECT_EQ(R.Top(), 21 * R.ItemH - VH);
  R.L->SetActiveChild(R.L->GetItem(2));
  EXPECT_EQ(R.Top(), 2 * R.ItemH);
  // Already visible: no move.
  R.L->SetActiveChild(R.L->GetItem(3));
  EXPECT_EQ(R.Top(), 2 * R.ItemH);
  R.B->ToScreen({0, 0, 10, 5});
  EXPECT_EQ(R.Top(), 0);
}

TEST(FrameListBoxScroll, WheelStepsByItemHeightOrLineStep) {
  TListBoxRig R(30, 200, 100);
  const int32_t Step = R.L->Theme->GetDefauleItemHeight(R.B->Frame);
  EXPECT_GT(Step, 0);
  R.Wheel(50, 50, -2);
  EXPECT_EQ(R.Top(), 2 * Step);
  R.Wheel(50, 50, 1);
  EXPECT_EQ(R.Top(), Step);
  R.B->Options = lboWheelLineStep;
  R.B->SetVParams(ScrollParams(7, 50));
  R.Wheel(50, 50, -1);
  EXPECT_EQ(R.Top(), Step + 7);
  // Fine-grained deltas are scaled by the styles.
  TWheelParams P;
  P.HiRes = true;
  P.HiResDelta = {0, -12.6f};
  R.H.Device->PerformWheel(R.H.RootFrame, {}, P);
  EXPECT_EQ(R.Top(), Step + 7 + 13);
}

TEST(FrameListBoxKeys, PageDownAndUpMoveByAView) {
  TListBoxRig R(30, 200, 100);
  const int32_t VH = R.B->GetViewHeight(), IH = R.ItemH;
  const int32_t PerPage = VH / IH;  // fully visible items in a view
  ASSERT_GE(PerPage, 2);
  R.L->SetFocus();
  // Without an active item: the first.
  EXPECT_TRUE(R.Key(34));
  EXPECT_EQ(R.L->GetItemIndex(), 0);
  // To the last fully visible item, then one page further.
  EXPECT_TRUE(R.Key(34));
  EXPECT_EQ(R.L->GetItemIndex(), PerPage - 1);
  EXPECT_TRUE(R.Key(34));
  // From the active item's top, the last item ending within a view.
  EXPECT_EQ(R.L->GetItemIndex(), PerPage - 2 + VH / IH);
  const int32_t AfterTwo = R.L->GetItemIndex();
  // The active item ends at the view's bottom.
  EXPECT_EQ(R.Top(), (AfterTwo + 1) * IH - VH);
  // Page Up goes back to the first item of the view, then a page further.
  EXPECT_TRUE(R.Key(33));
  const int32_t FirstVisible = (R.Top() + IH - 1) / IH;
  EXPECT_EQ(R.L->GetItemIndex(), FirstVisible);
  EXPECT_TRUE(R.Key(33));
  EXPECT_LT(R.L->GetItemIndex(), FirstVisible);
  // Ctrl+Page Down is left to others.
  EXPECT_FALSE(R.Key(34, {ssCtrl}));
  // End and Home keep the item in view.
  R.Key(35);
  EXPECT_EQ(R.Top(), 30 * IH - VH);
  R.Key(36);
  EXPECT_EQ(R.Top(), 0);
}

TEST(FrameListBoxKeys, CtrlASelectsAllOnlyInMultiSelectLists) {
  TListBoxRig R(4, 200, 100);
  R.L->SetFocus();
  EXPECT_FALSE(R.Key(65, {ssCtrl}));
  R.L->MultiSelect = true;
  EXPECT_FALSE(R.Key(65, {ssCtrl, ssShift}));
  for (int32_t I = 0; I < 4; ++I) EXPECT_FALSE(R.L->GetItem(I)->Checked);
  EXPECT_TRUE(R.Key(65, {ssCtrl}));
  for (int32_t I = 0; I < 4; ++I) EXPECT_TRUE(R.L->GetItem(I)->Checked);
}

TEST(FrameListBoxKeys, PageKeysWithoutSelectableItemsActivateNothing) {
  TListBoxRig R(0, 200, 100);
  R.L->InsertDiv(0, -1);
  R.L->SetFocus();
  EXPECT_TRUE(R.Key(34));
  EXPECT_EQ(R.L->GetActiveItem(), nullptr);
}

TEST(FrameListBoxMouse, TheBoxTakesTheMouseOnlyWhenMouseActive) {
  TListBoxRig R(1, 200, 100);
  EXPECT_NE(R.H.HitAt(100, 90), R.B);
  R.B->MouseActive = true;
  EXPECT_EQ(R.H.HitAt(100, 90), R.B);
  R.H.Mouse(100, 90, mDown, 1, {ssLeft});
  R.H.Mouse(100, 90, mUp, 1);
  EXPECT_TRUE(R.L->Focused);
}

TEST(ListBoxFrame, FirstChildInsideTheMarginsAndFramedEdges) {
  TControlTestHost H;
  TListBoxFrame* F = AllocListBoxFrame(H.Root->AddFrame(), u"frame");
  F->SetBoundsRect({10, 10, 110, 60});
  auto* P = AllocFramePanel(F->AddFrame(), u"inner");
  EXPECT_EQ(P->GetBounds(), (TRect{2, 2, 98, 48}));
  F->SetSize(50, 30);
  EXPECT_EQ(P->GetBounds(), (TRect{2, 2, 48, 28}));
  EXPECT_EQ(F->GetColor(), F->Theme->FrameColor);
  F->SetColor(CLA_RED);
  EXPECT_TRUE(F->HasFrameColor);
  int32_t Red = 0, Hi = 0;
  for (const auto& Op : H.PaintAll()) {
    if (Op.Color == CLA_RED && (Op.Rect == (TRect{10, 10, 60, 11}) || Op.Rect == (TRect{10, 11, 11, 38}))) ++Red;
    if (Op.Color == H.Styles->HiLight3D && Op.Rect.Left == 60) ++Hi;
  }
  EXPECT_EQ(Red, 2);
  EXPECT_EQ(Hi, 0);  // an own frame colour has no highlight
}

TEST(FramePopupListBox, ServesThePopupMenuContract) {
  TControlTestHost H;
  auto* P = static_cast<TFramePopupListBox*>(AllocFramePopupListBox(H.Root->AddFrame()));
  P->SetBoundsRect({0, 0, 150, 120});
  EXPECT_EQ(P->List->GetName(), u"MenuList");
  EXPECT_TRUE(P->List->HotTrack);
  TFrameControl* One = P->AddString(u"One");
  P->AddString(u"Two");
  P->AddDiv();
  TFrameControl* Three = P->AddString(u"Three");
  EXPECT_EQ(P->GetItemCount(), 4);
  EXPECT_EQ(P->IndexOfItem(Three), 3);
  EXPECT_EQ(P->IndexOfItem(P->List->GetItem(2)), -1);
  EXPECT_EQ(P->IndexOfItem(P), -1);
  const int32_t IH = P->List->GetItem(0)->Height;
  const TSize S = P->FormatList(140);
  EXPECT_EQ(S.cx, 140);
  EXPECT_EQ(S.cy, 3 * IH + P->List->GetItem(2)->Height);
  P->SetActiveItem(One);
  EXPECT_EQ(P->GetActiveItem(), One);
  P->SetActiveItem(P);
  EXPECT_EQ(P->GetActiveItem(), nullptr);
  // Focusing the control focuses the list.
  P->SetFocus();
  EXPECT_TRUE(P->List->Focused);
  // The pointer selects; the arrow keys do not wrap.
  H.Mouse(20, IH / 2);
  EXPECT_EQ(P->GetActiveItem(), One);
  auto D = MakeRef<TKeyboardData>();
  D->Key = 38;
  H.Root->HandleKey(D.Get());
  EXPECT_EQ(P->GetActiveItem(), One);
  EXPECT_EQ(P->GetViewWidth(), P->Box->ViewPanel->Width);
}

}  // namespace
