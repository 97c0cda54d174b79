/*
 * Implements a tree of controls laid over a tree of drawing frames: a control finds its parent by
 * climbing the frames above its own, and the parent's child list, the child's Parent pointer and
 * its Index must agree. Changes of size, focus, activity or enabled state go through virtual Do...
 * methods, whose base versions mostly raise an event on the control's event list. Since a handler
 * may drop the last reference to the control, code that touches the control after a notification
 * first takes a hold on it. Focus runs along the chain of ActiveChild pointers: SetFocus climbs to
 * the root setting that chain, and the focus change then travels back down it. Keys go to the end
 * of the same chain and bubble up until handled, with the root turning leftover Tab and arrow keys
 * into focus moves.
 */
#include "toolkit/core/FrameControl.h"

#include <cmath>

#include "base/CaseFolding.h"
#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

namespace {

using TSelf = TRef<TFrameControl>;
// A control being disposed (no references left) is not held again.
TSelf HoldSelf(TFrameControl* C) { return C->RefCount() > 0 ? TSelf::Share(C) : TSelf(); }

// Keeps each control's Index equal to its position in L. From is the first position that changed;
// entries before it must already be right.
void RenumberControls(std::vector<TFrameControl*>& L, size_t From) {
  for (size_t I = From; I < L.size(); ++I) L[I]->Index = int32_t(I);
}

// Answers nil for a frame without a handler and for one whose handler is not a control, so callers
// can climb through such frames.
TFrameControl* ControlOf(TDrawFrame* F) { return F ? dynamic_cast<TFrameControl*>(F->Handler) : nullptr; }

}  // namespace

TMargins Margins(int32_t L, int32_t T, int32_t R, int32_t B) { return {L, T, R, B}; }

bool IsEqualMargins(const TMargins& A, const TMargins& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

TList* TEventsWithTags::GetTags() {
  if (!Tags) Tags = new TList;
  return Tags;
}

// Frees the tags before the list that holds them. The exchange clears Tags first, so nothing run
// by the release finds the old pointer.
void TEventsWithTags::Dispose() {
  if (Tags) {
    Tags->FreeItems();
    TRefObject::Free(std::exchange(Tags, nullptr));
  }
  TEvents::Dispose();
}

// Uses the child's own Index instead of a search, and checks that this slot really holds C. A
// control of another parent gives -1.
int32_t TFrameControlsList::IndexOf(const TFrameControl* C) const {
  if (!C || !C->Parent || &C->Parent->Children != this) return -1;
  return GetControl(C->Index) == C ? C->Index : -1;
}

// ---- Life -----------------------------------------------------------------------------

TFrameControl::TFrameControl(TDrawFrame* AFrame) {
  TFrameControl* P = nullptr;
  // The parent is the control on the nearest ancestor frame that has one; frames without a control
  // are skipped.
  for (TDrawFrame* F = AFrame ? AFrame->Parent : nullptr; F && !P; F = F->Parent) P = ControlOf(F);
  if (P) {
    // Appends by default. When the new frame lies directly in the parent's frame, child order
    // follows frame order instead: with controls on sibling frames 0 and 2 and the new one on
    // frame 1, the scan from frame 2 finds the second control, and the new one is inserted before
    // it.
    int32_t At = P->Children.Count();
    if (AFrame->Parent == P->Frame) {
      for (int32_t I = AFrame->Index + 1; I < AFrame->Parent->ChildCount(); ++I) {
        TFrameControl* C = ControlOf(AFrame->Parent->Children[size_t(I)]);
        if (C && C->Parent == P) {
          At = C->Index;
          break;
        }
      }
    }
    P->Children.Items.insert(P->Children.Items.begin() + At, this);
    RenumberControls(P->Children.Items, size_t(At));
    Parent = P;
  }
  SetFrame(AFrame);
  // Comes last, when list, Parent and frame are set. A derived class's constructor has not run
  // yet, so the parent can rely only on the TFrameControl part of the child.
  if (P) P->DoAddChildNotify(this);
}

// Takes the control out of its parent's list and notifies the parent afterwards, when Parent is
// already nil and Index is -1. ActiveChild is cleared directly, so no deactivation events run,
// unlike in Delete.
void TFrameControl::LeaveParent() {
  TFrameControl* P = Parent;
  if (!P) return;
  if (P->ActiveChild == this) P->ActiveChild = nullptr;
  auto& L = P->Children.Items;
  if (Index >= 0 && size_t(Index) < L.size() && L[size_t(Index)] == this) {
    L.erase(L.begin() + Index);
    RenumberControls(L, size_t(Index));
  }
  Parent = nullptr;
  Index = -1;
  P->DoRemoveChildNotify(this);
}

// Tears down in order: the destroy event while everything is still in place, then the children,
// the parent link, the frame and the event list. Each step that may run handlers has its own try
// block, so an exception in one does not keep the later ones from running.
void TFrameControl::Dispose() {
  try {
    PerformEvent(CTRL_EVENT_DESTROY, nullptr);
  } catch (...) {
  }
  try {
    Clear();
  } catch (...) {
  }
  try {
    // Clear has already unlinked and announced a child it frees, so leaving the parent again would
    // be a second removal.
    if (!FreedByParent) LeaveParent();
  } catch (...) {
  }
  try {
    if (TDrawFrame* F = Frame) {
      SetFrame(nullptr);
      if (F->Parent) F->Free();  // a root frame stays its maker's
    }
  } catch (...) {
  }
  TRefObject::Free(std::exchange(Events, nullptr));
  TFrameHandler::Dispose();
}

// Frees all children. The active child is deactivated while still linked; then the list is swapped
// into a local, so handlers that look at Children during the loop find it empty. Here the parent
// is notified while the child's Parent is still set, the reverse of LeaveParent.
void TFrameControl::Clear() {
  SetActiveChild(nullptr);
  std::vector<TFrameControl*> Old;
  Old.swap(Children.Items);
  for (TFrameControl* C : Old) {
    C->Index = -1;
    DoRemoveChildNotify(C);
    C->FreedByParent = true;
    C->Parent = nullptr;
    C->Free();
  }
}

// Changes only the list and the indexes: Parent, the frame and notifications are left to the
// caller. AIndex may equal the count, which appends.
bool TFrameControl::Insert(int32_t AIndex, TFrameControl* Control) {
  if (!Control || AIndex < 0 || AIndex > Children.Count()) return false;
  Children.Items.insert(Children.Items.begin() + AIndex, Control);
  RenumberControls(Children.Items, size_t(AIndex));
  return true;
}

// Unlinks the child without freeing it or calling DoRemoveChildNotify; the caller gets the
// control, which keeps its frame.
TFrameControl* TFrameControl::Delete(int32_t AIndex) {
  TFrameControl* C = Children.GetControl(AIndex);
  if (!C) return nullptr;
  if (ActiveChild == C) SetActiveChild(nullptr);
  Children.Items.erase(Children.Items.begin() + AIndex);
  RenumberControls(Children.Items, size_t(AIndex));
  C->Parent = nullptr;
  C->Index = -1;
  return C;
}

// NewIndex is the final position, counted after the control has been taken out: moving A to 2 in A
// B C D gives B C A D. Only the child list changes, not the order of the frames.
void TFrameControl::SetIndex(int32_t NewIndex) {
  if (!Parent || NewIndex < 0 || NewIndex >= Parent->Children.Count() || NewIndex == Index) return;
  auto& L = Parent->Children.Items;
  L.erase(L.begin() + Index);
  L.insert(L.begin() + NewIndex, this);
  RenumberControls(L, 0);
}

TFrameControl* TFrameControl::GetRoot() {
  TFrameControl* C = this;
  while (C->Parent) C = C->Parent;
  return C;
}

void TFrameControl::SetName(const String& S) { Name = StringToByteString(S); }

// ---- Handler slots --------------------------------------------------------------------

void TFrameControl::DoBeforeSetOrigin() { PerformEvent(CTRL_EVENT_BEFORE_ORIGIN, nullptr); }
void TFrameControl::DoAfterSetOrigin() { PerformEvent(CTRL_EVENT_AFTER_ORIGIN, nullptr); }
void TFrameControl::DoRefresh(TPaintRgn& Rgn) { Rgn.AddRect({0, 0, Width, Height}); }

// Answering 0 lets a wheel event pass this control by unless it accepts the wheel; other actions
// use the plain hit test.
int32_t TFrameControl::DoMouseHitTest(TMouseData* M) {
  if (M->Action == mWheel && !AcceptWheel) return 0;
  return HitTest(M->Pos.X, M->Pos.Y);
}

void TFrameControl::DoMouse(TMouseData* M) { PerformEvent(CTRL_EVENT_MOUSE, M); }
void TFrameControl::DoMouseLeave() { PerformEvent(CTRL_EVENT_MOUSE_LEAVE, nullptr); }
void TFrameControl::PerformAnimate() { DoAnimate(); }

int32_t TFrameControl::HitTest(int32_t X, int32_t Y) { return X >= 0 && X < Width && Y >= 0 && Y < Height ? 1 : 0; }

// ---- Notifications --------------------------------------------------------------------

void TFrameControl::DoEnableChange() {
  TSelf Self = HoldSelf(this);
  PerformEvent(CTRL_EVENT_ENABLE, nullptr);
  // A child with its own enable mode does not depend on the parent, so it and its subtree hear
  // nothing. The count is read anew each round because a handler may change the list.
  for (int32_t I = 0; I < Children.Count(); ++I)
    if (TFrameControl* C = Children.GetControl(I); C && C->EnableMode == em_Parent) C->DoEnableChange();
}

void TFrameControl::DoVisibleChange() { PerformEvent(CTRL_EVENT_VISIBLE, nullptr); }

void TFrameControl::DoAdjustSize(int32_t& W, int32_t& H) {
  if (W < 0) W = 0;
  if (H < 0) H = 0;
}

void TFrameControl::DoBeforeSetSize() { PerformEvent(CTRL_EVENT_BEFORE_SIZE, nullptr); }

void TFrameControl::DoAfterSetSize() {
  Refresh();
  PerformEvent(CTRL_EVENT_AFTER_SIZE, nullptr);
}

void TFrameControl::DoFocusChange() { PerformEvent(CTRL_EVENT_FOCUS, nullptr); }
void TFrameControl::DoActiveChange(bool Active) {
  PerformEvent(Active ? CTRL_EVENT_ACTIVE_ON : CTRL_EVENT_ACTIVE_OFF, nullptr);
}
void TFrameControl::DoBeforeActiveChildChange() { PerformEvent(CTRL_EVENT_BEFORE_ACTIVE_CHILD, nullptr); }
void TFrameControl::DoAfterActiveChildChange() { PerformEvent(CTRL_EVENT_AFTER_ACTIVE_CHILD, nullptr); }
void TFrameControl::DoAddChildNotify(TFrameControl* Child) { PerformEvent(CTRL_EVENT_CHILD_ADDED, Child); }
void TFrameControl::DoRemoveChildNotify(TFrameControl* Child) { PerformEvent(CTRL_EVENT_CHILD_REMOVED, Child); }
void TFrameControl::DoAnimate() { PerformEvent(CTRL_EVENT_ANIMATE, nullptr); }
void TFrameControl::DoChange(TRefObject* Sender) { PerformEvent(CTRL_EVENT_CHANGE, Sender); }
void TFrameControl::DoClick() { PerformEvent(CTRL_EVENT_CLICK, nullptr); }
void TFrameControl::DoKeyboard(TKeyboardData* Data) { PerformEvent(CTRL_EVENT_KEY, Data); }

void TFrameControl::DoKeyboardAfter(TKeyboardData* Data) {
  PerformEvent(CTRL_EVENT_KEY_AFTER, Data);
  // Only the root moves the focus, after every control on the active chain has had its chance at
  // the key.
  if (!Parent && !Data->Handled) ProcessKeyboardFocusChange(Data);
}

// Climbs until an ancestor overrides this, as a caption does with its own font, or the root is
// reached; the root uses the default font of its styles, or an empty one without styles.
TFontParams TFrameControl::GetControlFont() {
  if (Parent) return Parent->GetControlFont();
  TControlStyles* S = GetControlStyles();
  return S ? S->DefFont : TFontParams();
}

TControlStyles* TFrameControl::GetControlStyles() { return Parent ? Parent->GetControlStyles() : nullptr; }

TDrawFrame* TFrameControl::AddFrame() { return Frame ? Frame->InsertAfter(nullptr) : nullptr; }

// ---- Properties -----------------------------------------------------------------------

bool TFrameControl::GetVisible() const { return TDrawFrame::GetVisible(Frame); }

void TFrameControl::SetVisible(bool Value) {
  if (!Frame || Frame->GetVisible() == Value) return;
  Frame->SetVisible(Value);
  DoVisibleChange();
}

bool TFrameControl::GetEnabled() const {
  switch (EnableMode) {
    case em_Enable: return true;
    case em_Disable: return false;
    default: return Parent ? Parent->GetEnabled() : true;
  }
}

void TFrameControl::SetEnableMode(TEnableMode M) {
  if (M == EnableMode) return;
  // Compares the effective state, not the mode: going from em_Parent to em_Disable under a
  // disabled parent notifies nobody.
  const bool Was = GetEnabled();
  EnableMode = M;
  if (GetEnabled() != Was) DoEnableChange();
}

void TFrameControl::SetSize(int32_t W, int32_t H) {
  // Adjusting comes before the comparison, so a request that is clamped to the present size, such
  // as -5 for a width of 0, raises no events.
  DoAdjustSize(W, H);
  if (W == Width && H == Height) return;
  TSelf Self = HoldSelf(this);
  DoBeforeSetSize();
  Width = W;
  Height = H;
  DoAfterSetSize();
}

TPoint TFrameControl::GetOrigin() const { return Frame ? Frame->Origin : NullPoint; }

void TFrameControl::SetOrigin(int32_t X, int32_t Y) {
  if (Frame) Frame->SetOrigin(X, Y);
}

TRect TFrameControl::GetBounds() const {
  const TPoint O = GetOrigin();
  return {O.X, O.Y, O.X + Width, O.Y + Height};
}

void TFrameControl::SetBoundsRect(const TRect& R) {
  SetOrigin(R.Left, R.Top);
  SetSize(RectWidth(R), RectHeight(R));
}

// One special value of W asks for the control's own required width; any other is used as given.
// The result is the required height, even when DoAdjustSize settles on another size.
int32_t TFrameControl::Format(int32_t W) {
  if (W == int32_t(0x80000001u)) W = GetRequiredWidth();
  const int32_t H = GetRequiredHeight(W);
  SetSize(W, H);
  return H;
}

TPoint TFrameControl::ClientToAbsolute(int32_t X, int32_t Y) {
  return Frame ? Frame->ClientToAbsolute({X, Y}) : NullPoint;
}

int32_t TFrameControl::IScale(double V) {
  TControlStyles* S = GetControlStyles();
  // With the default rounding mode halves go to the even number: at scale 1.5, 3 becomes 4.5 and
  // then 4, while 5 becomes 7.5 and then 8.
  return int32_t(std::nearbyint(V * (S ? S->ScaleX : 1.0)));
}

int32_t TFrameControl::IScaleY(double V) {
  TControlStyles* S = GetControlStyles();
  return int32_t(std::nearbyint(V * (S ? S->ScaleY : 1.0)));
}

// ---- Events and tags ------------------------------------------------------------------

TEvents* TFrameControl::GetEvents() {
  if (!Events) Events = new TEventsWithTags(this);
  return Events;
}

TList* TFrameControl::GetTags() {
  GetEvents();
  return Events->GetTags();
}

// Answers the first match in list order and, unlike GetTags, creates neither the event list nor
// the tag list.
TRefObject* TFrameControl::FindTagIf(bool (*Match)(TRefObject*)) const {
  if (!Events || !Events->Tags) return nullptr;
  for (int32_t I = 0; I < Events->Tags->GetCount(); ++I)
    if (TRefObject* O = Events->Tags->GetItems(I); O && Match(O)) return O;
  return nullptr;
}

void TFrameControl::RemoveTag(TRefObject* Tag) {
  if (Events && Events->Tags) Events->Tags->Remove(Tag);
}

bool TFrameControl::IsEventAssigned(int32_t ID) const { return Events && Events->IsEventAssigned(ID); }

void TFrameControl::PerformEvent(int32_t ID, TRefObject* Data) {
  if (!Events) return;
  TSelf Self = HoldSelf(this);
  Events->Perform(ID, Data);
}

// ---- Focus ----------------------------------------------------------------------------

void TFrameControl::SetActiveChild(TFrameControl* C) {
  // Only a direct child or nil is accepted.
  if (C == ActiveChild || (C && C->Parent != this)) return;
  TSelf Self = HoldSelf(this);
  DoBeforeActiveChildChange();
  try {
    // The old child is unlinked before it is told, so its handlers already see no active child
    // here. The new one is set before it is activated. On an exception the after-change
    // notification still runs, so it always pairs with the one before.
    if (TFrameControl* Old = ActiveChild) {
      ActiveChild = nullptr;
      Old->PerformActiveChange(false);
    }
    ActiveChild = C;
    if (C) C->PerformActiveChange(true);
  } catch (...) {
    DoAfterActiveChildChange();
    throw;
  }
  DoAfterActiveChildChange();
}

// Focus follows activity: a child activated in a focused parent gains the focus, and a deactivated
// child that had it loses it.
void TFrameControl::PerformActiveChange(bool Active) {
  TSelf Self = HoldSelf(this);
  DoActiveChange(Active);
  if (Active && Parent && Parent->Focused && !Focused)
    PerformFocusChange(true);
  else if (!Active && Focused)
    PerformFocusChange(false);
}

void TFrameControl::PerformFocusChange(bool F) {
  if (Focused == F) return;
  TSelf Self = HoldSelf(this);
  // Set before the notification, so a handler that asks for the same state again returns at once.
  // The change then goes down the active chain.
  Focused = F;
  DoFocusChange();
  if (ActiveChild && ActiveChild->Focused != F) ActiveChild->PerformFocusChange(F);
}

// For an unfocused root > A > B, B makes itself active in A, A makes itself active in the root,
// and the root then focuses root, A and B in turn. If the root already has the focus, activating A
// passes it down and the root's own call returns at once.
void TFrameControl::SetFocus() {
  if (Focused) return;
  TSelf Self = HoldSelf(this);
  if (Parent) {
    if (Parent->ActiveChild != this) Parent->SetActiveChild(this);
    Parent->SetFocus();
  } else {
    PerformFocusChange(true);
  }
}

void TFrameControl::UpdateMouse() {
  if (Frame) Frame->UpdateMouse();
}

// ---- Keys -----------------------------------------------------------------------------

void TFrameControl::PerformKeyboard(TKeyboardData* D) {
  TSelf Self = HoldSelf(this);
  if (ActiveChild)
    ActiveChild->PerformKeyboard(D);
  else
    DoKeyboard(D);
  // Runs as the recursion unwinds, so the deepest active control comes first and its ancestors
  // follow until one sets Handled. DoKeyboard itself runs only at the end of the chain.
  if (!D->Handled) DoKeyboardAfter(D);
}

namespace {

// Collects controls parent first, in child order. A hidden or disabled control cuts off its whole
// subtree, even children enabled in their own right.
void WalkFocusable(TFrameControl* C, std::vector<TFrameControl*>& Out) {
  if (!C->GetVisible() || !C->GetEnabled()) return;
  Out.push_back(C);
  for (int32_t I = 0; I < C->Children.Count(); ++I) WalkFocusable(C->Children.GetControl(I), Out);
}

}  // namespace

void TFrameControl::ProcessKeyboardFocusChange(TKeyboardData* D) {
  TTabStopMode Mode;
  bool Backward;
  const TShiftState KS = GetKeyboardShift(D->Shift);
  // Tab counts only with no modifier other than Shift, which reverses the direction.
  if (D->Action == kPress && D->Key == 9 && (KS.Bits & ~(1u << ssShift)) == 0) {
    Mode = tsm_Tab;
    Backward = KS == TShiftState{ssShift};
  } else if (D->Action == kDown && D->Key >= 37 && D->Key <= 40) {
    Mode = tsm_Arrows;
    Backward = D->Key <= 38;
  } else {
    return;
  }
  // The key counts as used even when no target is found below.
  D->Handled = true;
  TSelf Self = HoldSelf(this);
  TFrameControl* Root = GetRoot();
  TFrameControl* Current = Root;
  while (Current->ActiveChild) Current = Current->ActiveChild;
  std::vector<TFrameControl*> Walk;
  WalkFocusable(Root, Walk);
  // GetTabStopMode is a set of bits indexed by TTabStopMode, so a control can be reached by Tab,
  // by arrows or by both.
  auto Candidate = [&](TFrameControl* C) {
    return C->GetTabStop() && C->GetVisible() && C->GetEnabled() && (C->GetTabStopMode() >> Mode) & 1u;
  };
  // Stays -1 when the current control is not in the walk, for example because it is hidden; the
  // search then starts at the first control going forward, or at the last going backward.
  int32_t At = -1;
  for (size_t I = 0; I < Walk.size(); ++I)
    if (Walk[I] == Current) At = int32_t(I);
  TFrameControl* Target = nullptr;
  if (!Backward) {
    for (size_t I = size_t(At + 1); I < Walk.size() && !Target; ++I)
      if (Candidate(Walk[I])) Target = Walk[I];
    // Wraps around over the whole list. With candidates 1 and 3 of five controls and 3 current,
    // forward tries 4, then 0 and 1, and takes 1. A sole candidate can find itself again.
    for (size_t I = 0; I < Walk.size() && !Target; ++I)
      if (Candidate(Walk[I])) Target = Walk[I];
  } else {
    for (int32_t I = At - 1; I >= 0 && !Target; --I)
      if (Candidate(Walk[size_t(I)])) Target = Walk[size_t(I)];
    for (int32_t I = int32_t(Walk.size()) - 1; I >= 0 && !Target; --I)
      if (Candidate(Walk[size_t(I)])) Target = Walk[size_t(I)];
  }
  if (!Target) return;
  TSelf Hold = HoldSelf(Target);
  // Without this the focus would run on down to a descendant that was active in Target before,
  // instead of resting on Target.
  Target->SetActiveChild(nullptr);
  Target->SetFocus();
}

// ---- Frames and fonts -----------------------------------------------------------------

TDrawFrame* TFrameControl::MoveTo(TDrawFrame* NewFrame) {
  TDrawFrame* Old = Frame;
  const TPoint O = GetOrigin();
  SetFrame(NewFrame);
  if (NewFrame) NewFrame->SetOrigin(O.X, O.Y);
  for (int32_t I = 0; I < Children.Count(); ++I) {
    TFrameControl* C = Children.GetControl(I);
    // Frame is already the new one here, so AddFrame builds the child's frame under it. The
    // child's old frame is freed; with a nil NewFrame the children end up without frames too.
    TRefObject::Free(C->MoveTo(AddFrame()));
  }
  return Old;
}

void TFrameControl::PerformParentFontChange() {
  bool Propagate = true;
  DoParentFontChange(Propagate);
  // An override that has passed the change on itself clears Propagate, so the children are not
  // told twice.
  if (Propagate) PerformControlFontChange();
}

void TFrameControl::PerformControlFontChange() {
  for (int32_t I = 0; I < Children.Count(); ++I) Children.GetControl(I)->PerformParentFontChange();
}

// ---- Free functions ------------------------------------------------------------------

TPoint AbsoluteToClient(TFrameControl* Control, int32_t X, int32_t Y) {
  // The absolute position of the control's own origin is the whole offset, so subtracting it is
  // enough.
  const TPoint O = Control->ClientToAbsolute(0, 0);
  return {X - O.X, Y - O.Y};
}

TPoint AbsoluteToClient(TFrameControl* Control, const TPoint& P) { return AbsoluteToClient(Control, P.X, P.Y); }

void SetAbsolutePos(TFrameControl* Control, int32_t X, int32_t Y) {
  if (!Control) return;
  if (Control->Parent) {
    const TPoint P = AbsoluteToClient(Control->Parent, X, Y);
    Control->SetOrigin(P.X, P.Y);
  } else if (Control->Frame) {
    // A root has no parent to convert against, so the device's position for the root frame is
    // subtracted instead.
    const TPoint O = Control->Frame->Device ? Control->Frame->Device->GetAbsolutePos(Control->Frame->GetRoot())
                                            : NullPoint;
    Control->SetOrigin(X - O.X, Y - O.Y);
  }
}

// Searches depth first with Root included; among equal names the first in child order wins.
TFrameControl* FindCtrlByID(TFrameControl* Root, const String& ID, bool IgnoreCase) {
  if (!Root) return nullptr;
  const String N = Root->GetName();
  if (IgnoreCase ? FoldCase(N) == FoldCase(ID) : N == ID) return Root;
  for (int32_t I = 0; I < Root->Children.Count(); ++I)
    if (TFrameControl* C = FindCtrlByID(Root->Children.GetControl(I), ID, IgnoreCase)) return C;
  return nullptr;
}

TFrameControl* GetRootControl(TFrameControl* Control) { return Control ? Control->GetRoot() : nullptr; }

bool AnimatePulse(TFrameControl* Control) { return Control && Control->PulseAnimate(); }

// Children are asked before the control itself and in index order, so the first child subtree that
// answers wins. P is in the found control's own coordinates: (30, 12) over a child at (20, 10)
// gives (10, 2). A child is tried even where the point lies outside its parent.
TFrameControl* HitTestCtrlSubtree(TFrameControl* Control, int32_t X, int32_t Y, TPoint& P, int32_t& Hit) {
  if (!Control) return nullptr;
  for (int32_t I = 0; I < Control->Children.Count(); ++I) {
    TFrameControl* C = Control->Children.GetControl(I);
    const TPoint O = C->GetOrigin();
    if (TFrameControl* R = HitTestCtrlSubtree(C, X - O.X, Y - O.Y, P, Hit)) return R;
  }
  Hit = Control->HitTest(X, Y);
  if (Hit == 0) return nullptr;
  P = {X, Y};
  return Control;
}

void SimulateKeyboard(TFrameControl* Control, TKeyboardData* Data) { Control->PerformKeyboard(Data); }

// The nearest control at or above the frame decides, even when it has no styles.
TControlStyles* GetFrameStyles(TDrawFrame* Frame) {
  for (TDrawFrame* F = Frame; F; F = F->Parent)
    if (TFrameControl* C = ControlOf(F)) return C->GetControlStyles();
  return nullptr;
}

// Maps each channel on its own: its value, scaled to 0..1, picks a colour from the store's range,
// and only the same channel of that colour is kept. Alpha passes through. Store must not be nil.
TFColorA AdaptColorA(TStylesStore* Store, const TFColorA& C) {
  const TFColorA B = Store->GetRangeColor(float(C.B) / 255.0f);
  const TFColorA G = Store->GetRangeColor(float(C.G) / 255.0f);
  const TFColorA R = Store->GetRangeColor(float(C.R) / 255.0f);
  return {B.B, G.G, R.R, C.A};
}

// Keeps one object for light and one for dark, made on first use, so a theme switch picks the
// other slot. Without a style store the answer is nil and the next call tries again.
TColorStyles* DefColorStyles() {
  static TColorStyles* Styles[2] = {nullptr, nullptr};
  const int32_t I = DARKMODE ? 1 : 0;
  if (!Styles[I])
    if (TStylesStore* S = GetStyles(DARKMODE))
      Styles[I] = static_cast<TColorStyles*>(KeepForProcessLife(new TColorStyles(S, 0)));
  return Styles[I];
}
