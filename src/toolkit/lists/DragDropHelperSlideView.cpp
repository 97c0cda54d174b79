/*
 * Opens a gap at the drop position while data is dragged over an item view, and closes it again
 * afterwards. Each move turns the pointer into an item index, sets the caret there and gives the
 * items of that row new targets through their move helpers. Leaving the view or ending the drag
 * sends the items back and frees the caret. Positions are worked out from the helpers' stored
 * origins, so repeated moves during a running slide do not add up.
 */
#include "toolkit/lists/DragDropHelperSlideView.h"

#include <algorithm>
#include <utility>

#include "toolkit/lists/DragDropFrameListHelper.h"
#include "toolkit/lists/FrameDragDropCaret.h"
#include "toolkit/lists/ItemAnimationHelper.h"
#include "toolkit/lists/VirtualListView.h"

namespace {

TFrameViewListItem* SlideItemAt(TVirtualListView* V, int32_t I) { return GetFrameListItem(V->GetItemSelection(I)); }

// Where the item stands when nothing is slid aside.
TPoint SlideStoredOrigin(TFrameControl* L) {
  // In mid-slide the current origin lies between two places, so a helper's stored origin wins;
  // without a helper the item is taken to be at its place.
  TItemMoveHelper* H = FindItemMoveAnimationHelper(L);
  return H ? H->StoredOrigin : L->GetOrigin();
}

void SlideBack(TFrameControl* L, bool FreeWhenDone, uint32_t Time) {
  if (TItemMoveHelper* H = FindItemMoveAnimationHelper(L)) H->RestoreBack(FreeWhenDone, Time);
}

// The view's move time of a batch, else the glide of list drags.
uint32_t SlideViewMoveTime(TVirtualListView* V) { return V->MoveTime ? V->MoveTime : CDRAGITEMGLIDE; }

// Compares two origins only; sizes play no part.
bool SlideSameRect(const TPoint& A, const TPoint& B) { return A.X == B.X && A.Y == B.Y; }

}  // namespace

TDragDropHelper_SlideView::TDragDropHelper_SlideView(TDragDropManager* AManager, TVirtualListView* AView)
    : TDragDropHelper(AManager, AView), ShiftDistance(CBINDDISTANCE) {}

void TDragDropHelper_SlideView::Dispose() {
  FreeCaret();
  TDragDropHelper::Dispose();
}

TVirtualListView* TDragDropHelper_SlideView::GetView() const { return dynamic_cast<TVirtualListView*>(Control); }

bool TDragDropHelper_SlideView::AcceptDragDrop(TDragDropData* AData, TMouseData* AMouse) {
  // The answer starts as false, so without a handler, or with one that leaves the flag alone, the
  // data is refused.
  bool R = false;
  if (OnAccept) OnAccept(AData, AMouse, R);
  return R;
}

void TDragDropHelper_SlideView::FreeCaret() {
  // The member is cleared before the caret is freed, so a second call finds nothing to free.
  if (TFrameDragDropCaret* C = std::exchange(Caret, nullptr)) C->Free();
}

void TDragDropHelper_SlideView::PlaceCaret(TVirtualListView* V, int32_t I) {
  const int32_t N = V->GetCount();
  TFrameViewListItem* L = SlideItemAt(V, std::min(I, N - 1));
  if (!L) return;
  const TPoint O = SlideStoredOrigin(L);
  int32_t X = O.X - 1;
  if (I == N) X = O.X + L->Width;
  else if (I == 0) X = O.X;
  if (!Caret) {
    // In the content, so that it scrolls and clips with the items.
    Caret = new TFrameDragDropCaret(V->Content->AddFrame());
    Caret->SetName(u"DropCaret");
  }
  Caret->SetSize(1, L->Height);
  Caret->SetControl(nullptr, nullptr, {X, O.Y});
}

void TDragDropHelper_SlideView::SlideRow(TVirtualListView* V, int32_t I) {
  const int32_t N = V->GetCount();
  TFrameViewListItem* Ref = SlideItemAt(V, std::min(I, N - 1));
  if (!Ref) return;
  const int32_t Top = SlideStoredOrigin(Ref).Y;
  int32_t First = 0, Last = N - 1;
  // A row is the run of neighbours with the same stored top as the reference item. With four items
  // per row and I = 5, First is 4 and Last is 7; a single-line view counts as one row.
  if (V->MultiLine) {
    First = std::min(I, N - 1);
    while (First > 0 && SlideStoredOrigin(SlideItemAt(V, First - 1)).Y == Top) --First;
    Last = std::min(I, N - 1);
    while (Last + 1 < N && SlideStoredOrigin(SlideItemAt(V, Last + 1)).Y == Top) ++Last;
  }
  for (int32_t J = 0; J < N; ++J) {
    TFrameViewListItem* L = SlideItemAt(V, J);
    if (!L) continue;
    if (J < First || J > Last) {
      // An earlier move may have slid another row, so the items outside this one are sent back on
      // each call.
      SlideBack(L, true, 0xFFFFFFFFu);
      continue;
    }
    const TPoint S = SlideStoredOrigin(L);
    if (J < I) {
      if (USEDRAGANIMATIONRIGHT) SlideBack(L, true, 0xFFFFFFFFu);
      else GetItemMoveAnimationHelper(L)->StartAnimation(SlideViewMoveTime(V), false, {S.X - ShiftDistance, S.Y});
    } else {
      GetItemMoveAnimationHelper(L)->StartAnimation(SlideViewMoveTime(V), false, {S.X + ShiftDistance, S.Y});
    }
  }
}

int32_t TDragDropHelper_SlideView::DragDropMove(TDragDropData* AData, TMouseData* AMouse, TDragDropMoveAction Action) {
  TVirtualListView* V = GetView();
  if (!V || !AMouse) return 0;
  TRef<TFrameControl> Keep = HoldControl(V);
  const TPoint P = AMouse->AbsPos;
  bool Accepted = false;
  if (Action != ddaLeave) {
    const TPoint Q = AbsoluteToClient(V, P);
    Accepted = V->HitTest(Q.X, Q.Y) != 0;
  }
  if (!Accepted) {
    RestoreAnimation();
    return 0;
  }
  const int32_t I = V->MouseToItem(P);
  if (I < 0) {
    RestoreAnimation();
    return 1;
  }
  const int32_t N = V->GetCount();
  // Only a drag that began in this view can hover over its own selected items.
  const bool SameView = AData && AData->Source == V;
  if (SameView && !USEDRAGANIMATIONINGROUP) {
    int32_t S = 0;
    while (S < N && !V->GetSelected(S)) ++S;
    int32_t E = S;
    while (E < N && V->GetSelected(E)) ++E;
    bool More = false;
    for (int32_t J = E; J < N && !More; ++J) More = V->GetSelected(J);
    // The selected run is S up to, not including, E. With items 2, 3 and 4 selected, S is 2 and E
    // is 5, and a drop at 2 to 5 would leave the order as it is. A second selected run sets More,
    // and then the gap opens as usual.
    if (S < N && !More && I >= S && I <= E) {
      // The run over its own place: nothing to open.
      FreeCaret();
      for (int32_t J = 0; J < N; ++J)
        if (TFrameViewListItem* L = SlideItemAt(V, J)) SlideBack(L, false, 0xFFFFFFFFu);
      return 1;
    }
  }
  PlaceCaret(V, I);
  SlideRow(V, I);
  if (!SameView) {
    // A copy takes the absolute position as its Pos, which leaves the caller's mouse data
    // unchanged.
    TMouseData W;
    W.Assign(*AMouse);
    W.Pos = P;
    DoSlideView_MouseScroll(V, &W);
  }
  return 1;
}

void TDragDropHelper_SlideView::DragDropEnd(TDragDropData* AData, TMouseData* AMouse, bool ACancel) {
  // OnDrop runs foreign code that may release this helper, so a reference is held until the method
  // returns.
  TRef<TDragDropHelper_SlideView> Keep = TRef<TDragDropHelper_SlideView>::Share(this);
  RestoreAnimation();
  if (!ACancel && OnDrop) OnDrop(AData, AMouse);
}

void TDragDropHelper_SlideView::RestoreAnimation() {
  TVirtualListView* V = GetView();
  if (V) {
    const TRect VR = AbsoluteBounds(V);
    for (int32_t J = 0; J < V->GetCount(); ++J) {
      TFrameViewListItem* L = SlideItemAt(V, J);
      TItemMoveHelper* H = L ? FindItemMoveAnimationHelper(L) : nullptr;
      if (!H) continue;
      // A helper whose item already rests at its stored place has nothing to animate and goes at
      // once.
      if (SlideSameRect(H->TargetOrigin, H->StoredOrigin) && SlideSameRect(L->GetOrigin(), H->StoredOrigin)) {
        H->Free();
        continue;
      }
      const TRect R = AbsoluteBounds(L);
      // The overlap must be more than zero on both axes: an item from 400 to 450 below a view
      // ending at 400 counts as outside and gets time 0, as its glide would not be seen.
      const bool Inside = std::min(R.Right, VR.Right) > std::max(R.Left, VR.Left) &&
                          std::min(R.Bottom, VR.Bottom) > std::max(R.Top, VR.Top);
      H->RestoreBack(true, Inside ? (H->Duration ? 0xFFFFFFFFu : SlideViewMoveTime(V)) : 0);
    }
  }
  FreeCaret();
}

TDragDropHelper* GetDragDropHelper_SlideView(TVirtualListView* AView, TDragDropManager* AManager,
                                             TAcceptDragData AOnAccept, TDropDragData AOnDrop) {
  if (!AView) return nullptr;
  TDragDropHelper* H = AView->FindTag<TDragDropHelper>();
  if (!H) H = new TDragDropHelper_SlideView(AManager, AView);
  // A helper of another class already in the view's tags is returned as it is, without the
  // callbacks.
  if (auto* S = dynamic_cast<TDragDropHelper_SlideView*>(H)) {
    S->OnAccept = AOnAccept;
    S->OnDrop = AOnDrop;
  }
  return H;
}
