/*
 * Stands in for a native window by routing requests straight back to the form. Refreshes and
 * activation reach the form within the call, and coordinates derive from the form's own bounds.
 */
#include "platform/forms/HeadlessFormController.h"

#include <utility>

#include "platform/forms/DumbWindow.h"
#include "platform/forms/QzForm.h"

THeadlessFormController::THeadlessFormController(TQzForm* AForm)
    : TFormController(AForm), FWindow(new TDumbWindow) {}

void THeadlessFormController::Dispose() {
  // Our window goes before the base part; GetHandle answers 0 from then on.
  TRefObject::Free(std::exchange(FWindow, nullptr));
  TFormController::Dispose();
}

TPoint THeadlessFormController::ClientToScreen(const TPoint& P) {
  // The client area starts at the outer corner: with bounds at (100, 50), client point (5, 5) is
  // screen point (105, 55).
  const TPoint O = Form ? Form->BoundsRect.TopLeft() : TPoint{};
  return {P.X + O.X, P.Y + O.Y};
}

TPoint THeadlessFormController::ScreenToClient(const TPoint& P) {
  const TPoint O = Form ? Form->BoundsRect.TopLeft() : TPoint{};
  return {P.X - O.X, P.Y - O.Y};
}

void THeadlessFormController::Activate() {
  TFormUpdate U;
  U.Kind = fneActivate;
  UpdateForm(&U, 1);
}

void THeadlessFormController::Close() {
  if (!Form) return;
  const TQzCloseAction A = GetCloseAction();
  if (A == caNone) return;
  if (A == caMinimize) {
    Form->ShowMinimize();
    return;
  }
  Form->Hide();
  // Must stay last, because freeing the form can take this controller with it.
  if (A == caFree) Form->Free();
}

void THeadlessFormController::Invalidate() { PerformRefresh(GetClientRect()); }

void THeadlessFormController::InvalidateRect(const TRect& R) { PerformRefresh(R); }

TRect THeadlessFormController::GetClientRect() {
  return Form ? SizeToRect(RectSize(Form->BoundsRect)) : NullRect;
}

uint64_t THeadlessFormController::GetHandle() { return FWindow ? FWindow->GetHandle() : 0; }

TFormController* AllocHeadlessFormController(TQzForm* Form) { return new THeadlessFormController(Form); }
