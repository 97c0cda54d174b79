#pragma once
// A control that lives directly on a window (or any parent): it knows the
// window's services from its creation and can follow its parent's size
// within margins. Its parent is the control it was made on (Parent).

#include "toolkit/core/FrameControl.h"

class TFormServices;

class TFormComponent : public TFrameControl {
public:
  // Made on a new frame of AParent; OnCreate runs when CallOnCreate, and the
  // control becomes AParent's active child when MakeActive. A constructor
  // reaches no override: a class that overrides OnCreate passes
  // CallOnCreate false and calls OnCreate at the end of its own constructor.
  TFormComponent(TFrameControl* AParent, bool AParentAlign, bool CallOnCreate, bool MakeActive);

  TFormServices* FormServices = nullptr;  // nil outside a window
  TMargins ParentMargins;
  bool ParentAlign = false;

  virtual void OnCreate() {}

  // On: follows the parent's size (fitted at once); off: keeps its bounds.
  void SetParentAlign(bool V);
  // Stores the margins and fits the control.
  void SetParentMarg(const TMargins& M);
  TFormComponent* SetMargins(int32_t L, int32_t T, int32_t R, int32_t B);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

private:
  void FitToParent();
};
