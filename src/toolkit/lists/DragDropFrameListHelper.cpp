/*
 * Lets the user drag the checked items of a frame list to another place in it, with a floating
 * control following the pointer. Mouse events from the items drive a three-step state: dsNone
 * waits for a press, dsStart for enough movement, and dsMove tracks the drag until a release,
 * another mouse action or Escape ends it. Moving the floating control or scrolling the content
 * raises an origin event, which recomputes DropIndex and glides the other items apart.
 * DoDraggingEnd is the common way out: it commits or restores the order, then drops the drag's
 * temporary objects. Positions passed between these steps are in window coordinates.
 */
#include "toolkit/lists/DragDropFrameListHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/ItemAnimationHelper.h"
#include "toolkit/lists/OriginMoveHelper.h"
#include "toolkit/services/DragDropManager.h"

namespace {

constexpr uint16_t DRAG_CANCEL_KEY = 27;  // Escape

// Takes a copy because the record is kept after the event that delivered it; a null source gives a
// default record. The caller owns the result.
TMouseDataEx* CopyDragMouseRecord(TMouseData* M) {
  auto* C = new TMouseDataEx;
  if (M) {
    C->Assign(*M);
    C->Pos = M->Pos;
  }
  return C;
}

// The vertical centre of a control in window coordinates.
int32_t DragItemCentreY(TFrameControl* C) { return C->ClientToAbsolute(0, C->Height / 2).Y; }

void ShowItemFrame(TFrameListItem* It) {
  if (It && It->Frame) It->Frame->SetVisible(true);
}

}  // namespace

// ---- Auto-scroll --------------------------------------------------------------------

void ScrollListBox_Start(const TPoint& Point, TFrameListBox* ListBox) {
  // Point is in window coordinates and is converted to the list box's own before it is compared
  // with the view panel's bounds.
  if (!ListBox || !ListBox->ViewPanel || !ListBox->ContentPanel) return;
  TOriginMoveHelper* H = GetOriginMoveHelper(ListBox);
  TFrameControl* Content = ListBox->ContentPanel;
  const TRect VP = ListBox->ViewPanel->GetBounds();
  const int32_t ViewH = VP.Bottom - VP.Top;
  // Content that fits in the view has nowhere to scroll, so a scroll still running is stopped.
  if (ViewH >= Content->Height) {
    H->StopAnimation();
    return;
  }
  const TPoint P = AbsoluteToClient(ListBox, Point);
  const TRect Inner = Rect(VP.Left, VP.Top + CLISTSCROLLBAND, VP.Right, VP.Bottom - CLISTSCROLLBAND);
  if (P.X >= Inner.Left && P.X < Inner.Right && P.Y >= Inner.Top && P.Y < Inner.Bottom) {
    H->StopAnimation();
    return;
  }
  int32_t TargetY, Speed;
  if (P.Y <= Inner.Top) {
    TargetY = 0;
    // Three speeds by depth: triple outside the view, normal when more than 10 pixels into the
    // edge band, and a third just inside it.
    Speed = P.Y < VP.Top ? 3 * CLISTSCROLLSPEED : P.Y < Inner.Top - 10 ? CLISTSCROLLSPEED : CLISTSCROLLSPEED / 3;
  } else {
    // The origin at which the content's bottom meets the view's bottom: content 1000 high in a
    // view of 300 gives -700.
    TargetY = -(Content->Height - ViewH);
    Speed =
        P.Y > VP.Bottom ? 3 * CLISTSCROLLSPEED : P.Y > Inner.Bottom + 10 ? CLISTSCROLLSPEED : CLISTSCROLLSPEED / 3;
  }
  const double Distance = std::abs(double(TargetY) - double(Content->GetOrigin().Y));
  // Speed is the distance covered per 100 units of Time, so 300 pixels at speed 30 take 1000.
  // Measuring from the current origin keeps the pace steady when each mouse move restarts the
  // scroll.
  const auto Time = uint32_t(std::lround(Distance / Speed * 100.0));
  H->InitControl(Content, false);
  H->StopAnimation();
  H->StartAnimation(0, TargetY, Time);
}

void ScrollListBox_Stop(TFrameListBox* ListBox) {
  // Looks up an existing helper instead of creating one, since without a helper no scroll can be
  // running.
  if (TOriginMoveHelper* H = FindOriginMoveHelper(ListBox)) H->StopAnimation();
}

TFrameListItem* FrameListItemAtMouse(TFrameList* List, const TPoint& Point, bool SkipChecked) {
  if (!List) return nullptr;
  const TPoint P = AbsoluteToClient(List, Point);
  if (P.X < 0 || P.X >= List->Width) return nullptr;
  // Positions are summed from item heights, not read from the items' origins, so an item caught in
  // mid-glide does not affect the hit. Hidden and skipped items take no space. Ranges are
  // half-open: with heights 20 and 30, Y = 20 belongs to the second item.
  int32_t Y = 0;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TFrameListItem* It = List->GetItem(I);
    if (!It->GetVisible()) continue;
    if (SkipChecked && It->Checked) continue;
    if (P.Y >= Y && P.Y < Y + It->Height) return It;
    Y += It->Height;
  }
  return nullptr;
}

// ---- TDragDropFrameListHelper -------------------------------------------------------

TDragDropFrameListHelper* GetFrameListDragDropHelper(TFrameList* List, TFrameListBox* ListBox) {
  if (!List) return nullptr;
  // One helper per list, kept in the list's tags. When it already exists, the ListBox argument is
  // ignored.
  if (auto* H = List->FindTag<TDragDropFrameListHelper>()) return H;
  auto* H = new TDragDropFrameListHelper(List, ListBox);
  List->GetTags()->Add(H);
  return H;
}

TDragDropFrameListHelper::TDragDropFrameListHelper(TFrameList* AList, TFrameListBox* AListBox)
    : List(AList), ListBox(AListBox) {
  // The content panel is watched as well, because auto-scroll shifts the items under a pointer
  // that may be standing still.
  if (ListBox && ListBox->ContentPanel) ListBox->ContentPanel->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  if (List) List->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_KEY, CTRL_EVENT_DESTROY}, this);
  RegAllItem();
  MouseData = CopyDragMouseRecord(nullptr);
}

void TDragDropFrameListHelper::Dispose() {
  TRefObject::Free(std::exchange(PressData, nullptr));
  TRefObject::Free(std::exchange(MouseData, nullptr));
  TEventHandler::Dispose();
}

bool TDragDropFrameListHelper::CanMoveItem(TFrameListItem* Item, int32_t Index) {
  // Without a callback every move is allowed. Index may equal the item count, which stands for a
  // drop after the last item.
  bool Allowed = true;
  if (OnCanMoveItem) OnCanMoveItem(Item, Index, Allowed);
  return Allowed;
}

bool TDragDropFrameListHelper::DoBeforeDragging(TFrameListItem* Item) {
  if (!Item) return false;
  bool Allowed = true;
  if (OnBeforeDragging) OnBeforeDragging(Item, Item->ItemIndex, Allowed);
  return Allowed;
}

void TDragDropFrameListHelper::SetItem(TFrameListItem* Item) {
  // Returning early for the same item keeps the destroy subscription single; otherwise it moves
  // from the old item to the new one.
  if (Item == PressItem) return;
  if (PressItem) PressItem->GetEvents()->Remove(CTRL_EVENT_DESTROY, this);
  PressItem = Item;
  if (PressItem) PressItem->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
}

void TDragDropFrameListHelper::RegAllItem() {
  for (int32_t I = 0; List && I < List->GetCount(); ++I) List->GetItem(I)->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
}

void TDragDropFrameListHelper::UnRegAllItem() {
  // Remove is repeated until it reports nothing left, so the RegAllItem that follows a list change
  // leaves each item with one mouse subscription and no event is handled twice.
  for (int32_t I = 0; List && I < List->GetCount(); ++I)
    while (List->GetItem(I)->GetEvents()->Remove(CTRL_EVENT_MOUSE, this)) {
    }
}

void TDragDropFrameListHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  // Holds a reference for the whole call, since a callback or a control destroyed below could
  // release the last other one.
  TRef<TDragDropFrameListHelper> Self = TRef<TDragDropFrameListHelper>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(Data)) OnItemMouse(dynamic_cast<TFrameControl*>(Sender), M);
      break;
    case CTRL_EVENT_KEY:
      // Escape is consumed only while a press or drag is under way; otherwise the key stays
      // unhandled for others.
      if (auto* K = dynamic_cast<TKeyboardData*>(Data);
          K && Sender == List && State != dsNone && K->Action == kDown && K->Key == DRAG_CANCEL_KEY) {
        DoDraggingEnd(false);
        K->Handled = true;
      }
      break;
    case CTRL_EVENT_CHANGE:
      if (Sender == List) {
        UnRegAllItem();
        RegAllItem();
      }
      break;
    case CTRL_EVENT_DESTROY:
      if (Sender == List) {
        List = nullptr;
        ListBox = nullptr;
      } else if (Sender == PressItem && PressItem) {
        DoDraggingEnd(false);
        SetItem(nullptr);
      } else if (Sender == DragControl) {
        DragControl = nullptr;
      }
      break;
    case CTRL_EVENT_AFTER_ORIGIN:
      // The state test keeps origin changes made while a drag is being set up or wound down from
      // rearranging the items.
      if (State == dsMove && (Sender == DragControl || (ListBox && Sender == ListBox->ContentPanel)))
        DoDragCtrlMove();
      break;
    default:
      break;
  }
}

void TDragDropFrameListHelper::OnItemMouse(TFrameControl* Item, TMouseData* M) {
  if (!Item || !List) return;
  // M->Pos is relative to the sending item, and items move during a drag, so distances are
  // measured in window coordinates.
  const TPoint W = Item->ClientToAbsolute(M->Pos.X, M->Pos.Y);
  switch (State) {
    case dsNone:
      // The shift state must hold the left button alone, so a press with Ctrl or Shift never
      // begins a drag.
      if (M->Action == mDown && M->Button == MOUSE_LEFT && M->GetMShift().Bits == TShiftState{ssLeft}.Bits) {
        SetItem(FrameListItemAtMouse(List, W, false));
        if (PressItem) {
          State = dsStart;
          TRefObject::Free(std::exchange(PressData, CopyDragMouseRecord(M)));
          PressPoint = W;
        }
      }
      break;
    case dsStart:
      if (M->Action == mMove) {
        // Movement must exceed the threshold on at least one axis, which lets a slightly shaky
        // click remain a click.
        if (std::abs(W.X - PressPoint.X) <= CDRAGSTARTDISTANCE && std::abs(W.Y - PressPoint.Y) <= CDRAGSTARTDISTANCE)
          break;
        DoDraggingStart();
        // Harmless after a veto: DoDraggingStart has then reset the state, and DoDraggingMove
        // returns unless it is dsMove.
        DoDraggingMove(M, W);
      } else {
        DoDraggingEnd(false);
      }
      break;
    case dsMove:
      if (M->Action == mMove) {
        if (ListBox) ScrollListBox_Start(W, ListBox);
        DoDraggingMove(M, W);
      } else {
        // Only a release accepts the drop; any other action that is not a move cancels it.
        DoDraggingEnd(M->Action == mUp);
      }
      break;
  }
}

void TDragDropFrameListHelper::DoDraggingStart() {
  if (!DoBeforeDragging(PressItem)) {
    // The state is still dsStart here, so ending restores nothing and does not call OnDraggingEnd.
    DoDraggingEnd(false);
    return;
  }
  // A drag keeps the multi-selection the release would otherwise collapse.
  PressItem->PendingSelect = false;
  PressItem->Frame->SetVisible(false);
  Origins.clear();
  for (int32_t I = 0; I < List->GetCount(); ++I) Origins.push_back(List->GetItem(I)->GetBounds());
  TFrameControl* Host = DragInListBox && ListBox ? static_cast<TFrameControl*>(ListBox->ViewPanel)
                                                 : GetRootControl(List);
  TFramePanel* Floating = AllocFramePanel(Host->AddFrame(), String());
  if (TControlStyles* S = List->GetControlStyles()) Floating->SetColor(S->SelShadeFone);
  Floating->SetMouseMode(cmm_Transparent);
  DragControl = Floating;
  // The pressed item's place in the host's coordinates; DoDraggingMove adds the pointer's travel
  // to it.
  DragOrigin = AbsoluteToClient(Host, PressItem->ClientToAbsolute(0, 0));
  DragControl->SetVisible(false);
  DragControl->SetOrigin(DragOrigin.X, DragOrigin.Y);
  DragControl->SetSize(PressItem->Width, PressItem->Height);
  DragControl->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_AFTER_ORIGIN}, this);
  if (OnDraggingStart) {
    OnDraggingStart(PressItem, DragControl);
  } else if (TFrameCaption* From = PressItem->GetCaptionEx(false)) {
    TFrameCaption* C = AllocFrameCaption(DragControl->AddFrame(), String());
    C->SetText(From->GetText());
    C->SetOriginProp(From->GetOrigin());
    C->Format(From->Width);
  }
  List->Lock();
  // Selected runs parallel to the list: a checked item sits at its own index and the other slots
  // stay null. MoveSelectedTo relies on this to find the block.
  Selected.assign(size_t(List->GetCount()), nullptr);
  for (int32_t I = List->GetCount() - 1; I >= 0; --I) {
    TFrameListItem* It = List->GetItem(I);
    if (It->Checked) {
      Selected[size_t(I)] = It;
      It->Frame->SetVisible(false);
    }
  }
  List->Unlock();
  // Set last, so that events raised by the setup above find no drag in progress.
  State = dsMove;
}

void TDragDropFrameListHelper::DoDraggingMove(TMouseData* M, const TPoint& Window) {
  if (State != dsMove) return;
  TRefObject::Free(std::exchange(MouseData, CopyDragMouseRecord(M)));
  // Must be stored before SetOrigin below, whose origin event leads to DoDragCtrlMove, which reads
  // MousePoint.
  MousePoint = Window;
  if (!DragControl) return;
  DragControl->SetVisible(true);
  // Only Y follows the pointer: origin 100, press at 110 and pointer at 140 give 130.
  DragControl->SetOrigin(DragOrigin.X, DragOrigin.Y + Window.Y - PressPoint.Y);
}

int32_t TDragDropFrameListHelper::GetListItem(const TPoint& Point, bool IncludeChecked) {
  if (!DragControl || !List) return -1;
  // Picks the allowed item whose centre is vertically nearest; on a tie the earlier one wins. With
  // centres 20 and 50, a point at 33 is 13 and 17 away, so index 0 is returned.
  int32_t Best = -1, BestDist = 0;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TFrameListItem* It = List->GetItem(I);
    if (!It || !It->GetVisible() || (It->Checked && !IncludeChecked) || !CanMoveItem(PressItem, I)) continue;
    const int32_t D = std::abs(DragItemCentreY(It) - Point.Y);
    if (Best < 0 || D < BestDist) {
      Best = I;
      BestDist = D;
    }
  }
  // Past the last item there is no further centre to compare, so its bottom edge competes instead.
  // With centre 50, bottom 65 and a point at 60, the distances are 10 and 5, and the item count is
  // returned to mean the end.
  if (Best >= 0 && Best == List->GetCount() - 1 && CanMoveItem(PressItem, List->GetCount())) {
    TFrameListItem* Last = List->GetItem(Best);
    const int32_t Bottom = Last->ClientToAbsolute(0, Last->Height).Y;
    if (std::abs(Bottom - Point.Y) < BestDist) return List->GetCount();
  }
  return Best;
}

void TDragDropFrameListHelper::DoDragCtrlMove() {
  if (!List || !PressItem) return;
  const TPoint P = DragControl ? DragControl->ClientToAbsolute(DragControl->Width / 2, DragControl->Height / 2)
                               : MousePoint;
  int32_t I = GetListItem(P, false);
  // The nearest item only gives the neighbourhood; a centre above the pointer means the drop goes
  // after that item.
  if (TFrameListItem* It = List->GetItem(I); It && DragItemCentreY(It) < MousePoint.Y) ++I;
  if (I < 0) I = PressItem->ItemIndex;
  DropIndex = I;
  int32_t Y = 0;
  // Lays the items out as if the checked ones were gone, with a gap of the pressed item's height
  // at DropIndex. With four items of height 20, the first one dragged and DropIndex 2, the others
  // go to 0, 40 and 60.
  for (int32_t J = 0; J < List->GetCount(); ++J) {
    TFrameListItem* It = List->GetItem(J);
    if (J == DropIndex) Y += PressItem->Height;
    if (!It->GetVisible()) continue;
    const TPoint Target{0, Y};
    const TPoint O = It->GetOrigin();
    if (O.X == Target.X && O.Y == Target.Y) {
      // An item already in place loses its running glide, which could still carry it elsewhere.
      if (TItemMoveHelper* H = FindItemMoveAnimationHelper(It)) H->Free();
    } else {
      GetItemMoveAnimationHelper(It)->StartAnimation(CDRAGITEMGLIDE, true, Target);
    }
    if (!It->Checked) Y += It->Height;
  }
}

void TDragDropFrameListHelper::DoDraggingEnd(bool Accept) {
  // Read before the state is cleared; clearing it first keeps events raised by the cleanup from
  // being taken as part of the drag.
  const bool Moved = State == dsMove;
  State = dsNone;
  ScrollListBox_Stop(ListBox);
  // Also a pressed item in its own disposal is named to the end callback.
  TFrameListItem* Pressed = PressItem;
  // Keeps the pressed item alive until OnDraggingEnd has received it.
  TRef<TFrameControl> Hold = HoldControl(PressItem);
  if (Moved && List) {
    if (Accept)
      MoveSelectedTo(DropIndex);
    else
      RestoreSelected();
  }
  // Comes after the move because MoveSelectedTo still needs PressItem.
  SetItem(nullptr);
  // The member is emptied and the events removed before the control is freed, so its destruction
  // does not come back to this helper.
  if (TFrameControl* D = std::exchange(DragControl, nullptr)) {
    D->GetEvents()->RemoveAll(this);
    D->Free();
  }
  Selected.clear();
  // The second argument is true for a cancelled drag.
  if (Moved && OnDraggingEnd) OnDraggingEnd(Pressed, !Accept);
}

void TDragDropFrameListHelper::MoveSelectedTo(int32_t Index) {
  TFrameControl* Content = ListBox ? ListBox->ContentPanel : nullptr;
  // The scroll position is saved here and put back after the realignment, so the view does not
  // jump.
  const TPoint ContentOrigin = Content ? Content->GetOrigin() : TPoint{};
  List->Lock();
  std::vector<TFrameListItem*> Block, Order;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TFrameListItem* It = List->GetItem(I);
    // The slot must exist and still hold the same item; one that was added or changed index during
    // the drag counts as staying.
    TFrameListItem* Sel = size_t(I) < Selected.size() ? Selected[size_t(I)] : nullptr;
    if (Sel == It) {
      Block.push_back(It);
      // The drop index counts among the items that stay.
      if (I < Index) --Index;
    } else {
      Order.push_back(It);
    }
  }
  // Keeps the insertion point inside Order; the block then goes in as one run, in its former list
  // order.
  Index = std::clamp(Index, 0, int32_t(Order.size()));
  Order.insert(Order.begin() + Index, Block.begin(), Block.end());
  // Indexes are assigned in ascending order, so the places before K are already settled. Leftover
  // glides are removed so they cannot override the new layout.
  for (int32_t K = 0; K < int32_t(Order.size()); ++K) {
    TFrameListItem* It = Order[size_t(K)];
    ShowItemFrame(It);
    It->SetIndex(K);
    if (TItemMoveHelper* H = FindItemMoveAnimationHelper(It)) H->Free();
    It->Refresh();
  }
  if (PressItem && PressItem->List == List) {
    // The block stays checked; the pressed item becomes the active one.
    const int32_t Saved = List->SelMode;
    List->SelMode = lsmToggle;
    List->SetActiveChild(PressItem);
    List->SelMode = Saved;
    // Checks the item explicitly, because activating it in toggle mode may have changed its mark.
    PressItem->SetChecked(true);
  }
  List->ReAlign();
  List->Unlock();
  if (Content) Content->SetOriginProp(ContentOrigin);
}

void TDragDropFrameListHelper::RestoreSelected() {
  // The list order was never changed, so stacking the visible items from 0 undoes the gap. Checked
  // items count here, unlike in DoDragCtrlMove.
  int32_t Y = 0;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TFrameListItem* It = List->GetItem(I);
    ShowItemFrame(It);
    if (TItemMoveHelper* H = FindItemMoveAnimationHelper(It)) H->Free();
    if (!It->GetVisible()) continue;
    It->SetOrigin(0, Y);
    Y += It->Height;
  }
}
