/*
 * Keeps a row of child controls on a parent and lays them out from the left, the right or the
 * centre, or as status-bar columns. An ordered list gives the display order and a hash from id to
 * controls serves exact look-ups, so inserting and removing have to touch both. Events of the
 * parent and the items arrive in EventProc, which forgets destroyed controls, repeats the layout
 * after a size change and hands other events to the owner. During an update only destruction is
 * handled, and the last EndUpdate runs the layout. The status bar adds dividers and widths that
 * share the item indexes.
 */
#include "toolkit/toolbars/ToolBarHelper.h"

#include <algorithm>
#include <cmath>

#include "base/List.h"
#include "base/Localization.h"
#include "base/SysString.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/toolbars/FrameDivControl.h"
#include "toolkit/toolbars/FramePublishButton.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

// Falls back to 1.0 for a null control or one without styles, so callers can scale without a check
// of their own.
double StylesScale(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

// Cuts the fraction off instead of rounding: 7 at scale 1.25 is 8.75 and gives 8.
int32_t TruncScaled(double V, double S) { return int32_t(std::trunc(V * S)); }

// Picks out the item kinds that DoReAlign widens until they are at least square.
bool IsPushOrSpeedButton(TFrameControl* C) {
  return dynamic_cast<TFrameButton*>(C) || dynamic_cast<TFrameSpeedButton*>(C);
}

}  // namespace

// ---- TToolBarHelper ------------------------------------------------------------------

TToolBarHelper::TToolBarHelper(TFrameControl* AParent, const String& AName, bool AAttached)
    : Parent(AParent), Name(AName), Attached(AAttached) {
  BarEvents = new TEvents(this, 16);
  if (Attached && Parent) Parent->GetTags()->Add(this);
  // Rounding is done in design pixels and the scaled result is then truncated, so a rounded margin
  // of 5 at scale 1.5 becomes 7 on all four sides.
  const int32_t R = int32_t(std::nearbyint(CCTRLSPACE * 0.6));
  const int32_t M = TruncScaled(R, Scale());
  Margins = {M, M, M, M};
  if (Parent) {
    Parent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    Parent->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  }
}

void TToolBarHelper::Dispose() {
  FIdIndex.clear();
  // Parent is cleared before anything is unlinked, so a layout triggered from here on finds no
  // parent and returns at once.
  if (TFrameControl* P = std::exchange(Parent, nullptr)) {
    if (P->Events) P->Events->RemoveAll(this);
    if (Attached) P->RemoveTag(this);
  }
  // The controls outlive the bar, so each must lose its link to it; otherwise their next event
  // would reach a freed handler.
  for (const TToolBarItem& It : Items)
    if (It.Control && It.Control->Events) It.Control->Events->RemoveAll(this);
  Items.clear();
  TRefObject::Free(std::exchange(BarEvents, nullptr));
  TEventHandler::Dispose();
}

double TToolBarHelper::Scale() const { return StylesScale(Parent); }

double TToolBarHelper::RootScale() const { return StylesScale(Parent ? Parent->GetRoot() : nullptr); }

TDrawFrame* TToolBarHelper::AddFrame() { return Parent ? Parent->AddFrame() : nullptr; }

String TToolBarHelper::GetIds(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Items[size_t(Index)].Id : String();
}

TFrameControl* TToolBarHelper::GetItems(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Items[size_t(Index)].Control : nullptr;
}

// A negative Start counts as 0, and a Start past the end finds nothing. To walk through repeated
// ids or controls, pass the last hit plus one.
int32_t TToolBarHelper::IndexOfControl(const TFrameControl* Control, int32_t Start) const {
  for (int32_t I = std::max(Start, 0); I < GetCount(); ++I)
    if (Items[size_t(I)].Control == Control) return I;
  return -1;
}

int32_t TToolBarHelper::IndexOfId(const String& Id, int32_t Start) const {
  for (int32_t I = std::max(Start, 0); I < GetCount(); ++I)
    if (CompareString(Items[size_t(I)].Id, Id, true) == 0) return I;
  return -1;
}

// With several controls under one id this returns the one inserted first, which need not be the
// leftmost: the hash keeps insertion order and ExchangeItems does not touch it. Use FindControlEx
// for display order.
TFrameControl* TToolBarHelper::FindControl(const String& Id) const {
  auto F = FIdIndex.find(Id);
  if (F == FIdIndex.end()) return nullptr;
  for (TFrameControl* C : F->second)
    if (C) return C;
  return nullptr;
}

// An unknown id gives index -1, which GetItems turns into null.
TFrameControl* TToolBarHelper::FindControlEx(const String& Id, int32_t Start) const {
  return GetItems(IndexOfId(Id, Start));
}

String TToolBarHelper::ControlId(const TFrameControl* Control) const {
  return GetIds(IndexOfControl(Control, 0));
}

void TToolBarHelper::ExchangeItems(int32_t A, int32_t B) {
  if (A < 0 || B < 0 || A >= GetCount() || B >= GetCount() || A == B) return;
  std::swap(Items[size_t(A)], Items[size_t(B)]);
}

// Puts the control in the list, lays out, links the events and adds the id to the hash. Returns
// the index really used, which can differ from Position because of the clamping.
int32_t TToolBarHelper::InsertControl(int32_t Position, const String& Id, TFrameControl* Control, bool Click,
                                      bool Change) {
  if (!Control) return -1;
  // A control may stand in the list only once, so inserting it again moves it. Position then
  // refers to the list without the old entry: moving the first of A, B, C to 2 gives B, C, A.
  if (IndexOfControl(Control, 0) >= 0) RemoveControl(Control);
  Position = std::clamp(Position, 0, GetCount());
  Items.insert(Items.begin() + Position, TToolBarItem{Id, Control});
  DoUpdate();
  TEvents* E = Control->GetEvents();
  if (Click) E->Add(CTRL_EVENT_CLICK, this);
  if (Change) E->Add(CTRL_EVENT_CHANGE, this);
  // Older links of the bar to these two events are removed until none is left, so that one
  // destruction or resize is reported to it once.
  while (E->Remove(CTRL_EVENT_DESTROY, this)) {
  }
  while (E->Remove(CTRL_EVENT_AFTER_SIZE, this)) {
  }
  E->Add(CTRL_EVENT_DESTROY, this);
  E->Add(CTRL_EVENT_AFTER_SIZE, this);
  FIdIndex[Id].push_back(Control);
  return Position;
}

// Makes a child frame, lets the allocator build a control on it and inserts that control. Without
// a parent there is no frame and the result is null.
TFrameControl* TToolBarHelper::InsertItem(int32_t Position, TToolAllocator Allocator, const String& Id,
                                          const String& Data) {
  TDrawFrame* F = AddFrame();
  if (!F) return nullptr;
  TFrameControl* C = Allocator ? Allocator(this, F, Data) : nullptr;
  if (!C) {
    // Nothing was built on the frame: take it out of the parent again.
    if (F->Parent && F->Parent->GetChild(F->Index) == F) F->Parent->Delete(F->Index);
    F->Free();
    return nullptr;
  }
  C->SetName(Id);
  // Click and Change are false because the allocators link the handler to the events their item
  // should report; passing true would link a click twice.
  InsertControl(Position, Id, C, false, false);
  return C;
}

TFrameControl* TToolBarHelper::AddDivControl() { return InsertItem(GetCount(), AllocDivControl, u"separator", {}); }

TFrameControl* TToolBarHelper::AddSpacer() { return InsertItem(GetCount(), AllocSpacer, u"spacer", {}); }

// The hash entry stays, so callers that drop the item for good follow up with RemoveHash. No
// layout runs here; the other items keep their places until the next one.
bool TToolBarHelper::DeleteItem(int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return false;
  TFrameControl* C = Items[size_t(Index)].Control;
  Items.erase(Items.begin() + Index);
  if (C && C->Events) C->Events->RemoveAll(this);
  return true;
}

// With an Object only that control is taken out, and the id goes once its list is empty, so
// repeated ids such as separators survive the removal of one. The result tells whether the id was
// indexed, not whether Object was found under it.
bool TToolBarHelper::RemoveHash(const String& Id, TFrameControl* Object) {
  auto F = FIdIndex.find(Id);
  if (F == FIdIndex.end()) return false;
  if (!Object) {
    FIdIndex.erase(F);
    return true;
  }
  auto& V = F->second;
  auto P = std::find(V.begin(), V.end(), Object);
  if (P != V.end()) V.erase(P);
  if (V.empty()) FIdIndex.erase(F);
  return true;
}

bool TToolBarHelper::RemoveControl(TFrameControl* Control) {
  const int32_t I = IndexOfControl(Control, 0);
  if (I < 0) return false;
  // The id is copied first, since DeleteItem erases the entry that holds it and RemoveHash still
  // needs it.
  const String Id = Items[size_t(I)].Id;
  DeleteItem(I);
  RemoveHash(Id, Control);
  return true;
}

TFrameControl* TToolBarHelper::RemoveId(const String& Id) {
  const int32_t I = IndexOfId(Id, 0);
  if (I < 0) return nullptr;
  // The index keys the control by the id it was inserted under, which may
  // differ from Id in case.
  const TToolBarItem It = Items[size_t(I)];
  DeleteItem(I);
  RemoveHash(It.Id, It.Control);
  return It.Control;
}

void TToolBarHelper::ForgetControl(TFrameControl* Control) {
  // Runs from the end so that erasing an entry does not shift those still to be checked.
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (Items[size_t(I)].Control == Control) {
      const String Id = Items[size_t(I)].Id;
      DeleteItem(I);
      RemoveHash(Id, Control);
    }
  // A control removed from the list earlier may still be indexed.
  for (auto P = FIdIndex.begin(); P != FIdIndex.end();) {
    std::erase(P->second, Control);
    P = P->second.empty() ? FIdIndex.erase(P) : std::next(P);
  }
}

void TToolBarHelper::SetMargins(const TRect& R) {
  Margins = R;
  DoReAlign();
}

void TToolBarHelper::SetCtrlSpace(int32_t Value) {
  if (Value == CtrlSpace) return;
  CtrlSpace = Value;
  DoReAlign();
}

void TToolBarHelper::SetAlignRight(TToolbarHAlign Value) {
  if (Value == Alignment) return;
  Alignment = Value;
  DoUpdate();
}

// Nested updates lay out only when the outermost one ends. The count does not go below zero, and a
// call without a matching BeginUpdate still runs a layout.
void TToolBarHelper::EndUpdate() {
  if (UpdateCount > 0) --UpdateCount;
  if (UpdateCount == 0) DoUpdate();
}

void TToolBarHelper::DoUpdate() {
  if (!IsUpdating()) DoReAlign();
}

// Works in two passes: the first sizes the items and adds up their widths, the second places them.
// The total must be known before a right or centred row can get its start.
void TToolBarHelper::DoReAlign() {
  if (Items.empty() || !Parent) return;
  const int32_t W = Parent->Width, H = Parent->Height;
  const TRect& M = Margins;
  const int32_t V = M.Top + M.Bottom;
  const int32_t P = TruncScaled(1.0, Scale());
  int32_t T = 0;
  for (const TToolBarItem& It : Items) {
    TFrameControl* C = It.Control;
    if (!C) continue;
    if (dynamic_cast<TFramePublishButton*>(C)) {
      // A publish button keeps its width and ignores the margins: it fills the parent's height
      // less one scaled design pixel.
      C->SetSize(C->Width, H - P);
    } else {
      // Items grow to the width they need but are not shrunk here. With a parent height of 40 and
      // margins of 5, a push button 20 wide becomes at least 30, as wide as it is high.
      int32_t NW = std::max(C->GetRequiredWidth(), C->Width);
      if (IsPushOrSpeedButton(C) && C->Width < H - V) NW = std::max(NW, H - V);
      C->SetSize(NW, H - V);
    }
    // T counts a gap after the last item too, and the right and centre cases below include it.
    T += C->Width + CtrlSpace;
  }
  auto IsPublish = [&](size_t I) { return dynamic_cast<TFramePublishButton*>(Items[I].Control) != nullptr; };
  int32_t X = 0;
  switch (Alignment) {
    case tbaLeft: X = IsPublish(0) ? P : M.Left; break;
    // With W 400, a right margin of 5, a gap of 4 and items of 100 and 50, T is 158 and X is 237,
    // so the last item ends at 391. If the last item is a publish button, the margin is swapped
    // for the one-pixel P.
    case tbaRight: X = W - M.Right - T + (IsPublish(Items.size() - 1) ? M.Right - P : 0); break;
    // The same row with a left margin of 5 has 232 pixels to spare and starts at 5 + 116 = 121.
    case tbaCenter: X = M.Left + (W - M.Left - M.Right - T) / 2; break;
  }
  for (const TToolBarItem& It : Items) {
    TFrameControl* C = It.Control;
    if (!C) continue;
    // The height is read back because a control may not have taken the size it was given. One that
    // is too tall starts at the top margin instead of above it.
    const int32_t Y = dynamic_cast<TFramePublishButton*>(C) ? 0 : std::max(M.Top, M.Top + (H - C->Height - V) / 2);
    C->SetOrigin(X, Y);
    X += C->Width + CtrlSpace;
  }
}

String TToolBarHelper::DoGetLocalValue(const String& Key, const String& Default) {
  if (OnGetLocalValue) {
    String R;
    OnGetLocalValue(Key, Default, R);
    return R;
  }
  return Lang(u"MainForm", Key, Default);
}

// Wrapped in an update because new captions can resize items, and one layout at the end is enough.
void TToolBarHelper::Localize() {
  BeginUpdate();
  for (int32_t I = 0; I < GetCount(); ++I) {
    // A copy, so the id and the pointer stay readable even if setting a caption leads to a change
    // of the list.
    const TToolBarItem It = Items[size_t(I)];
    if (It.Id == u"drive") continue;
    if (TFrameCaption* Cap = GetToolItemCaption(It.Control)) SetToolItemCaption(Cap, DoGetLocalValue(It.Id, {}));
  }
  EndUpdate();
}

void TToolBarHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  // Holds a reference for the rest of the call, as an owner's handler run below may let go of the
  // bar.
  TRef<TToolBarHelper> Self = TRef<TToolBarHelper>::Share(this);
  if (EventID == CTRL_EVENT_DESTROY) {
    // Handled also while updating: no look-up may return a destroyed control.
    if (Sender == Parent && Parent) {
      Parent = nullptr;
    } else if (auto* C = dynamic_cast<TFrameControl*>(Sender)) {
      ForgetControl(C);
    }
    return;
  }
  // Events that arrive during an update are dropped, not queued. Size changes are made up for by
  // the layout in EndUpdate; clicks and changes are lost.
  if (IsUpdating()) return;
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  const int32_t Index = C ? IndexOfControl(C, 0) : -1;
  switch (EventID) {
    case CTRL_EVENT_AFTER_SIZE:
      if (Sender == Parent || Index >= 0) DoReAlign();
      return;
    case CTRL_EVENT_CLICK:
      // OnClick takes precedence: when it is set, listeners on BarEvents do not get the click.
      if (OnClick)
        OnClick(this, Index);
      else if (BarEvents)
        BarEvents->PerformEx(Sender, CTRL_EVENT_CLICK, Data);
      return;
    default:
      if (Index >= 0 && BarEvents) BarEvents->PerformEx(Sender, EventID, Data);
      return;
  }
}

// ---- TToolBarHelper_StatusBar --------------------------------------------------------

void TToolBarHelper_StatusBar::Dispose() {
  // The dividers are children of the parent, which frees them.
  Dividers.clear();
  TToolBarHelper::Dispose();
}

// Inserts a width at Col and moves the later ones right; it does not overwrite. From 100, 50, 0, 0
// a call with column 1 and width 80 gives 100, 80, 50, 0.
void TToolBarHelper_StatusBar::SetColWidth(int32_t Col, int32_t Width) {
  // The size starts at 4 and doubles until it covers the item count and Col, so a fifth item makes
  // it 8. The new item is already counted, which leaves an unused zero at the end for pop_back to
  // remove.
  size_t N = ColWidths.empty() ? 4 : ColWidths.size();
  while (N < size_t(std::max(GetCount(), Col + 1))) N *= 2;
  if (ColWidths.size() < N) ColWidths.resize(N, 0);
  ColWidths.insert(ColWidths.begin() + Col, Width);
  ColWidths.pop_back();
}

void TToolBarHelper_StatusBar::RemoveCol(int32_t Col) {
  if (Col < 0 || Col >= int32_t(ColWidths.size())) return;
  ColWidths.erase(ColWidths.begin() + Col);
  // Refills the end with a zero, so the array keeps its length while the later columns move left.
  ColWidths.push_back(0);
}

int32_t TToolBarHelper_StatusBar::InsertControl(int32_t Position, const String& Id, TFrameControl* Control, bool Click,
                                                bool Change) {
  // If the control is already in the bar, the base class removes it through the virtual
  // DeleteItem, which also drops its old divider and width.
  const int32_t R = TToolBarHelper::InsertControl(Position, Id, Control, Click, Change);
  if (R < 0) return R;
  TDrawFrame* F = AddFrame();
  TFrameControl* D = F ? AllocDivControl(this, F, {}) : nullptr;
  const int32_t At = std::clamp(R, 0, int32_t(Dividers.size()));
  // A null divider is stored as well, because item, divider and width are matched by index alone.
  Dividers.insert(Dividers.begin() + At, D);
  SetColWidth(R, Control->Width);
  return R;
}

bool TToolBarHelper_StatusBar::DeleteItem(int32_t Index) {
  if (!TToolBarHelper::DeleteItem(Index)) return false;
  RemoveCol(Index);
  if (Index < int32_t(Dividers.size())) {
    TFrameControl* D = Dividers[size_t(Index)];
    Dividers.erase(Dividers.begin() + Index);
    // While the parent is being destroyed it frees its children itself.
    if (Parent) TRefObject::Free(D);
  }
  return true;
}

void TToolBarHelper_StatusBar::DoReAlign() {
  if (Items.empty() || !Parent || Alignment == tbaCenter) return;
  const int32_t W = Parent->Width, H = Parent->Height;
  const TRect& M = Margins;
  const int32_t V = M.Top + M.Bottom;
  const bool Left = Alignment == tbaLeft;
  int32_t X = Left ? M.Left : W - M.Right;
  const int32_t N = GetCount();
  // A divider stands between two shown fields only: hidden fields take
  // theirs with them, and the last shown field has none.
  int32_t LastShown = -1;
  for (int32_t K = 0; K < N; ++K) {
    TFrameControl* C = Items[size_t(Left ? K : N - 1 - K)].Control;
    if (C && C->GetVisible()) LastShown = K;
  }
  for (int32_t K = 0; K < N; ++K) {
    const int32_t I = Left ? K : N - 1 - K;
    TFrameControl* C = Items[size_t(I)].Control;
    if (!C || !C->GetVisible()) {
      if (TFrameControl* D = I < int32_t(Dividers.size()) ? Dividers[size_t(I)] : nullptr) D->SetVisible(false);
      continue;
    }
    C->SetSize(C->Width, H - V);
    const int32_t Y = M.Top + (H - C->Height - V) / 2;
    // The recorded width is a minimum, so a control that shrinks does not move its neighbours,
    // while one that outgrows it pushes them along.
    const int32_t ColW = std::max(C->Width, GetColWidth(I));
    if (Left) {
      C->SetOrigin(X, Y);
      X += ColW;
    } else {
      // Going left, the width is subtracted before placing. With W 400, a right margin of 5,
      // columns of 100 and 60 and a divider of 8, the last item lands at 335, the divider at 327
      // and the first item at 227. Display order is thus the same as for left alignment.
      X -= ColW;
      C->SetOrigin(X, Y);
    }
    TFrameControl* D = I < int32_t(Dividers.size()) ? Dividers[size_t(I)] : nullptr;
    if (!D) continue;
    const bool Shown = K < LastShown;
    D->SetVisible(Shown);
    if (!Shown) continue;
    D->SetSize(D->Width, H - V);
    if (Left) {
      D->SetOrigin(X, Y);
      X += D->Width;
    } else {
      X -= D->Width;
      D->SetOrigin(X, Y);
    }
  }
}

// ---- Creation and the separator items ------------------------------------------------

TToolBarHelper* AllocToolBar(TFrameControl* Parent, const String& Name, bool Attached) {
  return new TToolBarHelper(Parent, Name, Attached);
}

TToolBarHelper* AllocStatusBar(TFrameControl* Parent, const String& Name, bool Attached) {
  return new TToolBarHelper_StatusBar(Parent, Name, Attached);
}

namespace {

// The height comes from the root, not from the bar's parent; both layouts replace it with the
// parent's height less the margins when they run.
TSize SeparatorSize(TFrameControl* C) {
  TFrameControl* Root = C->GetRoot();
  const double S = StylesScale(Root);
  return {TruncScaled(CCTRLSPACE, S), (Root ? Root->Height : 0) - 2 * TruncScaled(CICONSPACE, S)};
}

}  // namespace

TFrameControl* AllocDivControl(TEventHandler*, TDrawFrame* AFrame, const String&) {
  auto* D = new TFrameDivControl(AFrame);
  D->SetSizeProp(SeparatorSize(D));
  D->SetName(u"separator");
  return D;
}

TFrameControl* AllocSpacer(TEventHandler*, TDrawFrame* AFrame, const String&) {
  auto* D = new TGroupControl(AFrame);
  D->SetSizeProp(SeparatorSize(D));
  D->SetName(u"spacer");
  return D;
}

// ---- TFrameDivControl ----------------------------------------------------------------

void TFrameDivControl::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  TControlStyles* S = GetControlStyles();
  if (!S || !S->Store) return;
  const bool Dark = S->GetDark();
  const TFColorA C1 = S->Store->GetRangeColor(Dark ? -0.2f : 0.4f);
  const TFColorA C2 = S->Store->GetRangeColor(Dark ? 0.5f : -0.1f);
  const int32_t T = TruncScaled(CICONSPACE, S->ScaleX);
  // Two touching one-pixel strips form the line: at a width of 8 they cover columns 4 and 5. The
  // shades depend on the dark setting, and T keeps both strips clear of the top and bottom.
  const int32_t X = Width / 2;
  Surface->FillRect({X, T, X + 1, Height - T}, C1);
  Surface->FillRect({X + 1, T, X + 2, Height - T}, C2);
}
