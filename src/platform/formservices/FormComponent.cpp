/*
 * Makes a control on a new frame of a parent and, on request, keeps it stretched over that parent
 * inside four margins. SetParentAlign subscribes to the parent's after-size event, EventProc picks
 * that event out, and FitToParent works out the bounds again.
 */
#include "platform/formservices/FormComponent.h"

#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"

TFormComponent::TFormComponent(TFrameControl* AParent, bool AParentAlign, bool CallOnCreate, bool MakeActive)
    : TFrameControl(AParent->AddFrame()) {
  FormServices = FindFormServices(AParent);
  SetParentAlign(AParentAlign);
  if (CallOnCreate) OnCreate();
  if (MakeActive) AParent->SetActiveChild(this);
}

void TFormComponent::SetParentAlign(bool V) {
  if (ParentAlign == V) return;
  ParentAlign = V;
  if (!Parent) return;
  if (V) {
    Parent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    FitToParent();
  } else {
    Parent->GetEvents()->Remove(CTRL_EVENT_AFTER_SIZE, this);
  }
}

void TFormComponent::SetParentMarg(const TMargins& M) {
  ParentMargins = M;
  // Fits even with ParentAlign off, then as a one-time placement.
  FitToParent();
}

TFormComponent* TFormComponent::SetMargins(int32_t L, int32_t T, int32_t R, int32_t B) {
  SetParentMarg(Margins(L, T, R, B));
  return this;
}

void TFormComponent::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Parent) FitToParent();
}

void TFormComponent::FitToParent() {
  if (!Parent) return;
  // With margins of 10 on each side, an 800 x 600 parent gives {10, 10, 790, 590}.
  SetBoundsRect({ParentMargins.Left, ParentMargins.Top, Parent->Width - ParentMargins.Right,
                 Parent->Height - ParentMargins.Bottom});
}
