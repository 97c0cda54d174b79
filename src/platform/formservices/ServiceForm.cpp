#include "platform/formservices/ServiceForm.h"

#include "base/Application.h"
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

// Whether a popup shown over S (at any depth) is the active window.
bool PopupActive(TDrawFormServices* S) {
  for (int32_t I = 0; I < S->GetPopupsCount(); ++I) {
    auto* P = static_cast<TDrawFormServices*>(S->Popups->GetItems(I));
    if ((P->Form && P->Form->Active) || PopupActive(P)) return true;
  }
  return false;
}

// The check after a window with popups lost the focus, one pass of the main
// loop later, once the focus has settled: the popups close unless one of
// them has it (a window manager, or none, may give a popup the focus as it
// is shown).
struct TPopupFocusCheck {
  uint32_t EventID = NoEventID;
  uint32_t AppInstance = 0;
  void Run(TRefObject*, uint32_t, TRefObject* Data) {
    auto* F = dynamic_cast<TServiceForm*>(Data);
    if (F && F->Services && !PopupActive(F->Services)) F->ClosePopups();
  }
  void Post(TServiceForm* F) {
    if (!App) return;
    if (EventID == NoEventID || AppInstance != App->InstanceNo()) {
      EventID = App->RegisterNewEvent(MakeMethod<&TPopupFocusCheck::Run>(this));
      AppInstance = App->InstanceNo();
    }
    // The post holds a reference on the form until it is delivered.
    F->_AddRef();
    App->Post(EventID, F);
  }
};
TPopupFocusCheck PopupFocusCheck;

uint32_t PressCount = 0;
uint32_t ClosingPress = 0;

// Closes the form's popups as press number PressCount does.
void ClosePopupsOnPress(TServiceForm* F) {
  ClosingPress = PressCount;
  F->ClosePopups();
  ClosingPress = 0;
}

}  // namespace

uint32_t MousePressCount() { return PressCount; }
uint32_t PopupClosingPress() { return ClosingPress; }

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
    // The chain closes from the innermost window out.
    P->Form->ClosePopups();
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

bool TServiceForm::PressKeepsPopups(int32_t X, int32_t Y) {
  if (!Services || !Services->OnPopupsPress || GetPopupsCount() == 0) return false;
  TRef<TDrawFormServices> Hold = TRef<TDrawFormServices>::Share(Services);
  const TPoint O = Device && Root ? Device->GetAbsolutePos(Root) : NullPoint;
  bool Keep = false;
  Services->OnPopupsPress(Services, TPoint{X + O.X, Y + O.Y}, &Keep);
  return Keep;
}

bool TServiceForm::Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action) {
  if (Action == mDown) ++PressCount;
  if (DISABLEMOUSEONPOPUP && GetPopupsCount() > 0) {
    if (Action == mDown) ClosePopupsOnPress(this);
    return false;
  }
  if (Action == mDown && !PressKeepsPopups(X, Y)) ClosePopupsOnPress(this);
  return TDrawFrameForm::Mouse(Shift, X, Y, Button, Action);
}

void TServiceForm::Notify(TFormNotifyEvent E) {
  TServiceFormEntry Entry(this);
  switch (E) {
    case fneNCClick: ClosePopups(); break;
    // Only a window that lost the focus checks its popups: the focus comes
    // to a window after the click that opened a popup over it (a press on a
    // window without the focus), and that popup stays.
    case fneDeactivate:
      if (GetPopupsCount() > 0) PopupFocusCheck.Post(this);
      break;
    case fneVisibleChanged:
      if (!Visible) {
        TRefObject::Free(std::exchange(Shadow, nullptr));
        ClosePopups();
        if (Services && Services->PopupOwner) {
          if (Services->PopupOwner->Popups) Services->PopupOwner->Popups->Remove(Services);
          // A hidden popup keeps no link to an owner that may go before it.
          Services->PopupOwner = nullptr;
        }
      } else if (Services) {
        Services->PerormUpdateIfNeeded();
      }
      break;
    default: break;
  }
  TDrawFrameForm::Notify(E);
}
