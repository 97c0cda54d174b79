/*
 * Keeps the state of top-level windows and carries changes between callers, native controllers and
 * listeners. Setters such as SetCaption ask the controller first; if it answers that it did not
 * apply the change, a record goes through UpdateForm, where ApplyUpdate stores the value and
 * Notify tells the listeners. Input events are copied into records that the form owns and reuses,
 * then handed to Events, and a changed key or a wheel claim is read back afterwards. Forms share
 * one linked list, which they join at the end of construction and leave at the start of disposal.
 */
#include "platform/forms/QzForm.h"

#include <vector>

#include "platform/forms/FormDrop.h"

namespace {

// The list is threaded through the forms' own Next fields and holds no references, so a form has
// to unlink itself before it goes away.
TQzForm* FormListHead = nullptr;
int32_t FormCount = 0;

// The record of a notification kind with the value of one field.
TFormUpdate MakeUpdate(TFormNotifyEvent Kind) {
  TFormUpdate U;
  U.Kind = Kind;
  return U;
}

}  // namespace

int32_t GetFormsCount() { return FormCount; }
TQzForm* GetFirstForm() { return FormListHead; }
TQzForm* GetNextForm(TQzForm* F) { return F ? F->Next : nullptr; }

TQzForm* FindFormByHandle(uint64_t H) {
  // A form may have no controller, since the constructor accepts an allocator that links none;
  // such forms are passed over.
  for (TQzForm* F = FormListHead; F; F = F->Next)
    if (F->Controller && F->Controller->GetHandle() == H) return F;
  return nullptr;
}

TQzForm::TQzForm(TAllocFormControllerProc Alloc) {
  Attachments = new TList;
  Events = new TEvents(this, 32);
  if (!Alloc) Alloc = GetFormControllerAllocator();
  if (!Alloc) {
    // A constructor that throws gets no destructor call for its own object, so what was made so
    // far is freed by hand.
    TRefObject::Free(std::exchange(Events, nullptr));
    TRefObject::Free(std::exchange(Attachments, nullptr));
    throw Exception(u"No form controller allocator is installed");
  }
  // The controller links itself into the form; the result is not needed.
  try {
    Alloc(this);
  } catch (...) {
    // The controller may have linked itself before the allocator failed, so it is freed here as
    // well.
    TRefObject::Free(std::exchange(Controller, nullptr));
    TRefObject::Free(std::exchange(Events, nullptr));
    TRefObject::Free(std::exchange(Attachments, nullptr));
    throw;
  }
  if (Controller) {
    BoundsRect = Controller->GetDefaultBoundsRect();
    BkColor = Controller->GetDefBkColor();
  } else {
    BkColor = CLA_WHITE;
  }
  AdjustBoundsData = new TAdjustBoundsData;
  // Linking comes last, so a form whose construction failed is never in the list or the count.
  Next = FormListHead;
  FormListHead = this;
  ++FormCount;
}

void TQzForm::Dispose() {
  // P points at the link that leads to the form, so the head and a later place are unlinked in the
  // same way. A form that is not in the list leaves the count alone.
  for (TQzForm** P = &FormListHead; *P; P = &(*P)->Next) {
    if (*P == this) {
      *P = Next;
      --FormCount;
      break;
    }
  }
  Next = nullptr;
  // Listeners hear of the end while the controller and the attachments still exist, but the form
  // can no longer be found in the list.
  if (Events) Events->Perform(FORM_EVENT_DESTROY, nullptr);
  SetFormDropReceiver(this, nullptr);
  if (Attachments) {
    Attachments->FreeItems();
    TRefObject::Free(std::exchange(Attachments, nullptr));
  }
  if (Controller) {
    // The back link is cut first, so that the controller cannot reach the half-disposed form
    // through it while being freed.
    Controller->Form = nullptr;
    TRefObject::Free(std::exchange(Controller, nullptr));
  }
  TRefObject::Free(std::exchange(Events, nullptr));
  TRefObject::Free(std::exchange(KeyboardData, nullptr));
  TRefObject::Free(std::exchange(MouseData, nullptr));
  TRefObject::Free(std::exchange(WheelData, nullptr));
  TRefObject::Free(std::exchange(AdjustBoundsData, nullptr));
  TRefObject::Dispose();
}

void TQzForm::DoRefresh(const TRect&) {}

void TQzForm::Notify(TFormNotifyEvent E) {
  // The shift by one keeps id 0 free for the destroy event. Resize runs after the listeners, so
  // they see a new size first.
  Events->Perform(int32_t(E) + 1, nullptr);
  if (E == fneSizeChanged) Resize();
}

void TQzForm::AdjustBoundsRect(TRect& R) {
  // The form has a single such record and refills it at each call; a listener that needs the
  // values later must copy them.
  AdjustBoundsData->Rect = R;
  Events->Perform(FORM_EVENT_ADJUSTBOUNDS, AdjustBoundsData);
  R = AdjustBoundsData->Rect;
}

void TQzForm::CloseQuery(TQzCloseAction& Action) { Action = caHide; }

void TQzForm::KeyPress(TShiftState Shift, uint16_t& Key, TKeyAction Action) {
  // The record is made at the first key event and reused for later ones.
  if (!KeyboardData) KeyboardData = new TKeybordData;
  KeyboardData->Shift = Shift;
  KeyboardData->Key = Key;
  KeyboardData->Action = Action;
  Events->Perform(FORM_EVENT_KEY, KeyboardData);
  Key = KeyboardData->Key;
}

bool TQzForm::Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action) {
  if (!MouseData) MouseData = new TFormMouseData;
  MouseData->Shift = Shift;
  MouseData->X = X;
  MouseData->Y = Y;
  MouseData->Button = Button;
  MouseData->Action = Action;
  return Events->Perform(FORM_EVENT_MOUSE, MouseData);
}

bool TQzForm::WheelEx(TShiftState Shift, int32_t X, int32_t Y, TWheelParams& Params) {
  if (!WheelData) WheelData = new TMouseWheelData;
  WheelData->Shift = Shift;
  WheelData->X = X;
  WheelData->Y = Y;
  WheelData->Params = Params;
  Events->Perform(FORM_EVENT_WHEEL, WheelData);
  // If a listener claimed the copy, the caller's unclaimed Params take over that target and the
  // result is true. If nobody claimed it, CheckTarget gets nil and also answers true, so true
  // alone does not prove that the wheel was used; Params.Target tells.
  return Params.CheckTarget(WheelData->Params.Target);
}

bool TQzForm::Wheel(TShiftState Shift, int32_t X, int32_t Y, int32_t Delta) {
  TWheelParams P = WheelParams(Delta, 0, nullptr);
  return WheelEx(Shift, X, Y, P);
}

void TQzForm::ShowModal(TQzForm* Owner) {
  if (Visible) return;
  IsPopup = false;
  Controller->ShowModal(Owner ? Owner->Controller : nullptr);
}

void TQzForm::ShowPopup(TQzForm* Owner) {
  if (Visible) return;
  Controller->ShowPopup(Owner ? Owner->Controller : nullptr);
  // Set after the controller call because SetVisible clears the flag: a controller that shows the
  // form through SetVisible would otherwise wipe it out.
  IsPopup = true;
}

void TQzForm::UpdateUnlessApplied(bool Applied, const TFormUpdate& U) {
  if (!Applied) UpdateForm(&U, 1);
}

void TQzForm::SetCaption(const String& S) {
  // Caption is not assigned here. ApplyUpdate compares the record with the old value, so assigning
  // the field early would make the change look like none and suppress the notification.
  TFormUpdate U = MakeUpdate(fneCaptionChanged);
  U.Caption = S;
  UpdateUnlessApplied(Controller->SetCaption(S), U);
}

void TQzForm::SetCursor(int32_t C) {
  TFormUpdate U = MakeUpdate(fneCursorChanged);
  U.Cursor = C;
  UpdateUnlessApplied(Controller->SetCursor(C), U);
}

void TQzForm::SetVisible(bool V) {
  // Any direct showing or hiding ends the popup role, even when the visibility stays the same.
  IsPopup = false;
  TFormUpdate U = MakeUpdate(fneVisibleChanged);
  U.Visible = V;
  UpdateUnlessApplied(Controller->SetVisible(V), U);
}

void TQzForm::SetTaskBarVisible(bool V) {
  TFormUpdate U = MakeUpdate(fneTaskBarVisibleChanged);
  U.TaskBarVisible = V;
  UpdateUnlessApplied(Controller->SetTaskBarVisible(V), U);
}

void TQzForm::SetStayOnTop(bool V) {
  TFormUpdate U = MakeUpdate(fneStayOntopChanged);
  U.StayOnTop = V;
  UpdateUnlessApplied(Controller->SetStayOnTop(V), U);
}

void TQzForm::SetFormState(TQzFormState S) {
  TFormUpdate U = MakeUpdate(fneStateChanged);
  U.State = S;
  UpdateUnlessApplied(Controller->SetFormState(S), U);
}

void TQzForm::SetFormStyle(TQzFormStyle S) {
  TFormUpdate U = MakeUpdate(fneStyleChanged);
  U.Style = S;
  UpdateUnlessApplied(Controller->SetFormStyle(S), U);
}

void TQzForm::SetBorderIcons(TQzBorderIcons B) {
  TFormUpdate U = MakeUpdate(fneBorderIconsChanged);
  U.BorderIcons = B;
  UpdateUnlessApplied(Controller->SetBorderIcons(B), U);
}

void TQzForm::SetBoundsRect(const TRect& R) {
  if (Controller->SetBoundsRect(R)) return;
  // Only this path lets listeners constrain the bounds here; when the controller returns true,
  // nothing more is done with R.
  TRect A = R;
  AdjustBoundsRect(A);
  // UpdateForm applies the last record first and notifies in array order. Going from (0, 0, 100,
  // 50) to (10, 20, 210, 120), the position gives (10, 20, 110, 70), then the size 200 by 100
  // gives the final rectangle; listeners hear of the size first, with both already stored.
  TFormUpdate U[2] = {MakeUpdate(fneSizeChanged), MakeUpdate(fnePosChanged)};
  U[0].Size = RectSize(A);
  U[1].Pos = A.TopLeft();
  UpdateForm(U, 2);
}

void TQzForm::SetClientSize(const TSize& S) {
  const TSize C = GetClientSize();
  TRect R = BoundsRect;
  // The outer bounds grow by the client difference, which takes the frame to stay as thick as it
  // is. With a client width of 800, asking for 1000 moves Right by 200; Left and Top stay.
  R.Right += S.cx - C.cx;
  R.Bottom += S.cy - C.cy;
  SetBoundsRect(R);
}

// These calls go straight to the controller, which must exist, and store nothing in the form
// themselves. GetActive therefore asks the controller, while the Active field holds what was last
// applied through UpdateForm.
TRect TQzForm::GetClientRect() { return Controller->GetClientRect(); }
TSize TQzForm::GetClientSize() { return RectSize(GetClientRect()); }
TPoint TQzForm::GetClientOffs() { return Controller->GetClientOffs(); }
bool TQzForm::GetCaptured() { return Controller->GetCaptured(); }
bool TQzForm::GetActive() { return Controller->GetActive(); }
bool TQzForm::GetFullScreen() { return Controller->GetFullScreen(); }
void TQzForm::SetFullScreen(bool V) { Controller->SetFullScreen(V); }
void TQzForm::Activate() { Controller->Activate(); }
TPoint TQzForm::ClientToScreen(const TPoint& P) { return Controller->ClientToScreen(P); }
TPoint TQzForm::ScreenToClient(const TPoint& P) { return Controller->ScreenToClient(P); }
void TQzForm::Capture() { Controller->Capture(); }
void TQzForm::ReleaseCapture() { Controller->ReleaseCapture(); }
void TQzForm::Invalidate() { Controller->Invalidate(); }
void TQzForm::InvalidateRect(const TRect& R) { Controller->InvalidateRect(R); }
bool TQzForm::ClientHitTest(int32_t X, int32_t Y) { return Controller->ClientHitTest({X, Y}); }

void TQzForm::ShowMinimize() {
  // Minimizing adds its bit and keeps the others, such as wsMaximized, whereas ShowMaximize and
  // ShowNormal replace the whole state. In each of them the state is set before the form is shown.
  SetFormState(TQzFormState(FormState | wsMinimized));
  if (!Visible) Show();
}

void TQzForm::ShowMaximize() {
  SetFormState(wsMaximized);
  if (!Visible) Show();
}

void TQzForm::ShowNormal() {
  SetFormState(0);
  if (!Visible) Show();
}

void TQzForm::Close() {
  if (Controller->ModalChild) return;
  Controller->Close();
}

void TQzForm::SetBkColor(const TFColorA& C) {
  // The colour is stored directly, without an update record, so listeners get no notification of
  // it.
  BkColor = C;
  Controller->UpdateBkColor(BkColor);
}

bool TQzForm::ApplyUpdate(const TFormUpdate& U) {
  switch (U.Kind) {
    case fneActivate:
      if (Active) return false;
      // A form with a modal child must not become active: the child is activated and flashed
      // instead, and false keeps the form's own flag and its listeners untouched.
      if (Controller && Controller->ModalChild) {
        Controller->ModalChild->Activate();
        Controller->ModalChild->FlashForm();
        return false;
      }
      Active = true;
      return true;
    case fneDeactivate:
      if (!Active) return false;
      Active = false;
      return true;
    case fneCaptionChanged:
      if (Caption == U.Caption) return false;
      Caption = U.Caption;
      return true;
    case fneCursorChanged:
      if (Cursor == U.Cursor) return false;
      Cursor = U.Cursor;
      return true;
    case fneVisibleChanged:
      if (Visible == U.Visible) return false;
      Visible = U.Visible;
      return true;
    case fneTaskBarVisibleChanged:
      if (TaskBarVisible == U.TaskBarVisible) return false;
      TaskBarVisible = U.TaskBarVisible;
      return true;
    case fneStayOntopChanged:
      if (StayOnTop == U.StayOnTop) return false;
      StayOnTop = U.StayOnTop;
      return true;
    case fneStateChanged:
      if (FormState == U.State) return false;
      FormState = U.State;
      return true;
    case fneStyleChanged:
      if (FormStyle == U.Style) return false;
      FormStyle = U.Style;
      return true;
    case fneBorderIconsChanged:
      if (BorderIcons == U.BorderIcons) return false;
      BorderIcons = U.BorderIcons;
      return true;
    case fnePosChanged:
      if (BoundsRect.TopLeft() == U.Pos) return false;
      // A move keeps the size, and the size case below keeps the top left corner, so the two
      // records can be applied independently.
      BoundsRect = Bounds(U.Pos, RectSize(BoundsRect));
      return true;
    case fneSizeChanged:
      if (RectSize(BoundsRect) == U.Size) return false;
      BoundsRect = Bounds(BoundsRect.TopLeft(), U.Size);
      return true;
    case fneCaptureChanged:
    // Neither kind has a field to change, so UpdateForm sends no notification for them.
    case fneNCClick:
      return false;
  }
  return false;
}

void TQzForm::UpdateForm(const TFormUpdate* Updates, int32_t Count) {
  if (Count <= 0) return;
  // A listener may drop the last outside reference to the form; this one keeps it alive until the
  // loops are done.
  TRef<TQzForm> Hold = TRef<TQzForm>::Share(this);
  std::vector<bool> Changed(size_t(Count), false);
  // All records are applied before the first notification, so listeners see the final state and
  // not a mixture. Records that changed nothing are not announced, which also stops a setter
  // called again with the same value from echoing.
  for (int32_t I = Count - 1; I >= 0; --I) Changed[size_t(I)] = ApplyUpdate(Updates[I]);
  for (int32_t I = 0; I < Count; ++I)
    if (Changed[size_t(I)]) Notify(Updates[I].Kind);
}
