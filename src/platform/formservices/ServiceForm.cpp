#include "platform/formservices/ServiceForm.h"

#include "base/List.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/RootControl.h"

namespace {

// One guarded entry of a form for a scope.
struct TServiceFormEntry {
  explicit TServiceFormEntry(TDrawFrameForm* F) : Form(F), Hold(TRef<TDrawFrameForm>::Share(F)) {
    Form->EventEnter(1);
  }
  ~TServiceFormEntry() { Form->EventLeave(); }
  TDrawFrameForm* Form;
  TRef<TDrawFrameForm> Hold;
};

}  // namespace

TRect ConstrainBounds(const TRect& R, const TSize& Min, int32_t CurLeft, int32_t CurTop) {
  TRect A = R;
  if (Min.cx > 0 && RectWidth(A) < Min.cx) {
    if (CurLeft >= A.Left)
      A.Right = A.Left + Min.cx;
    else
      A.Left = A.Right - Min.cx;
  }
  if (Min.cy > 0 && RectHeight(A) < Min.cy) {
    if (CurTop >= A.Top)
      A.Bottom = A.Top + Min.cy;
    else
      A.Top = A.Bottom - Min.cy;
  }
  return A;
}

TServiceForm::TServiceForm(TDevDrawMode Mode) : TDrawFrameForm(Mode) {}

void TServiceForm::Dispose() {
  ClosePopups();
  if (RootControl) {
    RootControl->Clear();
    RootControl->SetFrame(nullptr);
    RootControl->ReleaseControlStyles();
  }
  if (TDrawFormServices* S = std::exchange(Services, nullptr)) {
    S->Form = nullptr;
    S->Free();
  }
  TRefObject::Free(std::exchange(RootControl, nullptr));
  TRefObject::Free(std::exchange(Shadow, nullptr));
  TDrawFrameForm::Dispose();
}

int32_t TServiceForm::GetPopupsCount() { return Services ? Services->GetPopupsCount() : 0; }

bool TServiceForm::ClosePopups() {
  if (!Services || !Services->Popups) return false;
  // Services being disposed (no references left) are not held again.
  TRef<TDrawFormServices> Hold =
      TRef<TDrawFormServices>::Share(Services->RefCount() > 0 ? Services : nullptr);
  bool Any = false;
  TList* L = Services->Popups;
  while (L->GetCount() > 0) {
    auto* P = static_cast<TDrawFormServices*>(L->Extract(L->GetCount() - 1));
    Any = true;
    P->PopupOwner = nullptr;
    if (!P->Form) continue;
    TRef<TServiceForm> HoldForm = TRef<TServiceForm>::Share(P->Form);
    TRefObject::Free(std::exchange(P->Form->Shadow, nullptr));
    P->Form->Close();
  }
  return Any;
}

void TServiceForm::AdjustBoundsRect(TRect& R) {
  TDrawFrameForm::AdjustBoundsRect(R);
  if (Services) R = ConstrainBounds(R, Services->Constraints, BoundsRect.Left, BoundsRect.Top);
}

void TServiceForm::CloseQuery(TQzCloseAction& Action) {
  if (Services && Services->OnCloseQuery) {
    bool Allow = true;
    Services->OnCloseQuery(Services, &Allow);
    if (!Allow) {
      Action = caNone;
      return;
    }
  }
  Action = Services && Services->CloseMode == fcm_Free ? caFree : caHide;
}

bool TServiceForm::Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action) {
  if (DISABLEMOUSEONPOPUP && GetPopupsCount() > 0) {
    if (Action == mDown) ClosePopups();
    return false;
  }
  if (Action == mDown) ClosePopups();
  return TDrawFrameForm::Mouse(Shift, X, Y, Button, Action);
}

void TServiceForm::Notify(TFormNotifyEvent E) {
  TServiceFormEntry Entry(this);
  switch (E) {
    case fneActivate:
    case fneDeactivate:
    case fneNCClick: ClosePopups(); break;
    case fneVisibleChanged:
      if (!Visible) {
        TRefObject::Free(std::exchange(Shadow, nullptr));
        ClosePopups();
        if (Services && Services->PopupOwner && Services->PopupOwner->Popups)
          Services->PopupOwner->Popups->Remove(Services);
      } else if (Services) {
        Services->PerormUpdateIfNeeded();
      }
      break;
    default: break;
  }
  TDrawFrameForm::Notify(E);
}
