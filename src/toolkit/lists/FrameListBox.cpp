/*
 * Hosts one list inside a scroll box and keeps the list's required size, the content panel and the
 * view in step. A change reported by the list reaches EventProc and runs UpdateSize, as does a
 * resize of the box. Scrolling moves the content panel's origin, whose negated Y is the top of the
 * view in content coordinates. Paging and keeping the active item in view build on that, using
 * item bounds as content coordinates.
 */
#include "toolkit/lists/FrameListBox.h"

#include <cmath>

#include "platform/forms/InputTypes.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameList.h"

TFrameListBox* AllocFrameListBox(TDrawFrame* Frame, const String& Name) {
  auto* B = new TFrameListBox(Frame);
  B->SetName(Name);
  return B;
}

TFrameListBox::TFrameListBox(TDrawFrame* AFrame) : TFrameScrollBox(AFrame) { InitList(); }

TFrameListBox::TFrameListBox(TDrawFrame* AFrame, TDeferList) : TFrameScrollBox(AFrame) {}

TFrameList* TFrameListBox::AllocList(TDrawFrame* Frame) { return new TFrameList(Frame); }

// Does nothing once a list exists. The deferring constructor leaves this call to the descendant
// because a virtual AllocList called from a base constructor would not reach the descendant's
// override.
void TFrameListBox::InitList() {
  if (List) return;
  if (TControlStyles* S = GetControlStyles()) ViewPanel->SetColor(S->TxtFone);
  List = AllocList(AddFrame());
  List->SetName(u"list");
  List->LayoutHost = this;
  ListFillsContent = false;
  List->SetBkColor(CLA_TRANSPARENT);
  List->GetEvents()->AddEx(
      {CTRL_EVENT_CHANGE, CTRL_EVENT_MOUSE, CTRL_EVENT_KEY_AFTER, CTRL_EVENT_AFTER_ACTIVE_CHILD}, this);
  UpdateSize();
}

void TFrameListBox::Dispose() {
  // The list's changes while its items go hear of no half-freed host.
  if (List && List->LayoutHost == this) List->LayoutHost = nullptr;
  TFrameScrollBox::Dispose();
}

int32_t TFrameListBox::GetViewHeight() const { return ViewPanel ? ViewPanel->Height : 0; }

int32_t TFrameListBox::GetViewTop() const { return ContentPanel ? -ContentPanel->GetOrigin().Y : 0; }

// Predicts the width without resizing, so its rules must change together with those of UpdateSize.
// With a view of 200, a required width of 300 gives 300, or 200 under FitContentWidth; a required
// width of 120 gives 120, or 200 under ListFillsContent.
int32_t TFrameListBox::GetListWidthToFit() {
  if (!List || !ContentPanel || !ViewPanel || FUpdating) return List ? List->Width : 0;
  // UpdateSize's widths, on the content panel as it sizes to W.
  const int32_t W = List->GetRequiredWidth(), VW = ViewPanel->Width;
  const bool Fit = W < VW || (FitContentWidth && W > VW);
  const int32_t ContentW = Fit ? VW : W;
  if (ListFillsContent) return ContentW;
  return Fit && W > VW ? ContentW : W;
}

void TFrameListBox::UpdateSize() {
  if (!List || !ContentPanel || !ViewPanel || FUpdating) return;
  FUpdating = true;
  struct TResetUpdating {
    bool& F;
    ~TResetUpdating() { F = false; }
  } Reset{FUpdating};
  TRef<TFrameControl> Hold = HoldControl(this);
  int32_t W = List->GetRequiredWidth();
  int32_t H = List->GetRequiredHeight(W);
  ContentPanel->SetSize(W, H);
  const int32_t VW = ViewPanel->Width;
  // Content narrower than the view is widened to it, and wider content is narrowed under
  // FitContentWidth. Only the second case changes W, so a narrow list keeps its own width inside
  // the wider panel unless ListFillsContent is set.
  if (ContentPanel->Width < VW || (FitContentWidth && ContentPanel->Width > VW)) {
    const bool Wider = ContentPanel->Width > VW;
    ContentPanel->SetSize(VW, H);
    ContentPanel->SetOrigin(0, ContentPanel->GetOrigin().Y);
    if (Wider) W = ContentPanel->Width;
    H = ContentPanel->Height;
  }
  // Content that fits goes back to the top; otherwise a list that shrank while scrolled down would
  // stay shifted up.
  if (ContentPanel->Height <= ViewPanel->Height) ContentPanel->SetOrigin(ContentPanel->GetOrigin().X, 0);
  if (ListFillsContent)
    List->SetSize(ContentPanel->Width, ContentPanel->Height);
  else
    List->SetSize(W, H);
  if (ClipContentWidth && ViewPanel->Width < W) ContentPanel->SetSize(ViewPanel->Width, H);
  // A content height of 1000 with 50 items gives a line step of 20. The count test also guards the
  // division.
  if ((Options & lboItemLineStep) && List->GetCount() > 0)
    SetVParams(ScrollParams(ContentPanel->Height / List->GetCount(), ViewPanel->Height));
}

// Scrolls no further than needed: with a view 100 high whose top is at 50, a rectangle from 140 to
// 170 moves the top to 70, and one from 20 to 40 moves it to 20.
void TFrameListBox::ToScreen(const TRect& R) {
  if (!ContentPanel || !ViewPanel) return;
  const int32_t Top = GetViewTop(), VH = ViewPanel->Height;
  const TPoint O = ContentPanel->GetOrigin();
  if (R.Top < Top)
    ContentPanel->SetOrigin(O.X, -R.Top);
  else if (R.Bottom > Top + VH)
    ContentPanel->SetOrigin(O.X, -(R.Bottom - VH));
}

void TFrameListBox::ItemToScreen(TFrameControl* Item) {
  if (Item) ToScreen(Item->GetBounds());
}

void TFrameListBox::SelectedToScreen() {
  if (List) ItemToScreen(List->GetActiveItem());
}

int32_t TFrameListBox::GetRequiredWidth() {
  return (List ? List->GetRequiredWidth() : 0) + Width - (ViewPanel ? ViewPanel->Width : 0);
}

int32_t TFrameListBox::HitTest(int32_t X, int32_t Y) {
  return MouseActive && X >= 0 && X < Width && Y >= 0 && Y < Height ? 1 : 0;
}

void TFrameListBox::DoMouse(TMouseData* M) {
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameScrollBox::DoMouse(M);
  if (MouseActive && M->Action == mDown && !M->Captured && List && List->GetTabStop()) List->SetFocus();
}

void TFrameListBox::DoAfterSetSize() {
  TFrameScrollBox::DoAfterSetSize();
  UpdateSize();
}

void TFrameListBox::DoWheel(TMouseData* M) {
  if (!ContentPanel || !ViewPanel || ContentPanel->Height <= ViewPanel->Height) return;
  int32_t DY;
  if (M->Wheel.HiRes) {
    TControlStyles* S = GetControlStyles();
    DY = int32_t(std::lround(M->Wheel.HiResDelta.Y * (S ? S->ScaleY : 1.0)));
  } else if (Options & lboWheelLineStep) {
    DY = M->Wheel.WheelDelta * VParams.SmallChange;
  } else {
    DY = M->Wheel.WheelDelta * (List->Theme ? List->Theme->GetDefauleItemHeight(Frame) : 0);
  }
  const TPoint O = ContentPanel->GetOrigin();
  ContentPanel->SetOrigin(O.X, O.Y + DY);
}

bool TFrameListBox::DoPageKey(bool Down) {
  TFrameListItem* A = List->GetActiveItem();
  // The active child may be a control outside the item order, whose List is nil; paging then
  // starts at the first selectable item.
  if (A && A->List != List) A = nullptr;
  TFrameListItem* Target = nullptr;
  if (!A) {
    Target = List->FindNext(nullptr, true);
  } else {
    SelectedToScreen();
    const int32_t Page = GetViewHeight();
    // The farthest selectable item in that direction whose top (bottom)
    // still lies within [Top, Top + Page].
    auto Search = [&](int32_t Top) {
      TFrameListItem* Best = A;
      for (TFrameListItem* It = Down ? List->FindNext(A, true) : List->FindPrev(A, true); It && It != A;
           It = Down ? List->FindNext(It, true) : List->FindPrev(It, true)) {
        const TRect B = It->GetBounds();
        const int32_t Edge = Down ? B.Bottom : B.Top;
        if (Edge < Top || Edge > Top + Page) break;
        Best = It;
      }
      return Best;
    };
    // The first search covers the page in view. If the active item is already the farthest there,
    // the second covers a page starting at its own edge: for Page Down from an item at 80 to 100
    // in a view of 0 to 100, the window becomes 80 to 180.
    Target = Search(GetViewTop());
    if (Target == A) {
      const TRect B = A->GetBounds();
      Target = Search(Down ? B.Top : B.Bottom - Page);
    }
  }
  // The change of active child comes back to EventProc as an event, which scrolls the new item
  // into view.
  List->SetActiveChild(Target);
  return true;
}

void TFrameListBox::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (!List || Sender != List) {
    TFrameScrollBox::EventProc(Sender, EventID, Data);
    return;
  }
  TRef<TFrameControl> Hold = HoldControl(this);
  switch (EventID) {
    case CTRL_EVENT_CHANGE:
      UpdateSize();
      break;
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(Data); M && M->Action == mWheel) DoWheel(M);
      break;
    case CTRL_EVENT_KEY_AFTER: {
      auto* D = dynamic_cast<TKeyboardData*>(Data);
      if (!D || D->Action != kDown || D->Handled) break;
      const bool Ctrl = D->Shift.Has(ssCtrl);
      if ((D->Key == 33 || D->Key == 34) && !Ctrl) {
        D->Handled = DoPageKey(D->Key == 34);
      } else if (D->Key == 65 && GetKeyboardShift(D->Shift) == TShiftState{ssCtrl} && List->MultiSelect) {
        List->SelectAll();
        D->Handled = true;
      }
      break;
    }
    case CTRL_EVENT_AFTER_ACTIVE_CHILD:
      SelectedToScreen();
      break;
    default:
      break;
  }
}
