/*
 * Connects a form to a drawing surface: size, state and visibility changes pass the handle and
 * client area on, and refresh requests start the surface's paint cycle, which calls back through
 * OnPaint. The form works without a surface, in which case refreshes do nothing.
 */
#include "platform/forms/DrawForm.h"

#include "base/Application.h"
#include "platform/forms/DevDrawSurface.h"

TAllocFormDrawer ALLOCFORMDRAWER = nullptr;

TDrawForm::TDrawForm(TDevDrawMode Mode, TAllocFormControllerProc Alloc) : TQzForm(Alloc) {
  if (ALLOCFORMDRAWER) ALLOCFORMDRAWER(this, Mode);
}

void TDrawForm::Dispose() {
  if (Surface) {
    // Unhooked first, so a surface that outlives this release cannot call into the disposed form.
    Surface->OnPaint = {};
    TRefObject::Free(std::exchange(Surface, nullptr));
  }
  TQzForm::Dispose();
  if (GetFormsCount() == 0 && App) App->Terminate();
}

void TDrawForm::CloseQuery(TQzCloseAction& Action) {
  Hide();
  Action = caFree;
}

void TDrawForm::DoRefresh(const TRect&) {
  // Every refresh request repaints the whole window.
  if (Surface) Surface->Refresh({0, 0, GetWidth(), GetHeight()});
}

void TDrawForm::Notify(TFormNotifyEvent E) {
  switch (E) {
    case fnePosChanged: DoMove(); break;
    case fneVisibleChanged:
    case fneSizeChanged:
    case fneStateChanged: DoResize(Visible); break;
    default: break;
  }
  TQzForm::Notify(E);
}

void TDrawForm::UpdateSurface(bool AVisible) {
  if (!Surface) return;
  const TSize C = GetClientSize();
  Surface->SetDevParams(Controller->GetHandle(), {0, 0, C.cx, C.cy});
  if (AVisible) Surface->Refresh(SizeToRect(Surface->Drawer->Size));
}

TDevDrawMode TDrawForm::GetDrawMode() {
  return Surface && Surface->Drawer ? Surface->Drawer->GetDrawMode() : ddm_Software;
}

void TDrawForm::SetDrawMode(TDevDrawMode M) {
  if (!Surface || !Surface->Drawer || Surface->Drawer->GetDrawMode() == M) return;
  TDevDrawSurface* Old = Surface;
  // SetSurface only detaches and does not free, hence the saved pointer.
  SetSurface(nullptr);
  TRefObject::Free(Old);
  if (ALLOCFORMDRAWER) ALLOCFORMDRAWER(this, M);
  // Must follow the exchange, because a new surface has not yet received this window's handle and
  // size from here.
  UpdateSurface(Visible);
}

void TDrawForm::SetSurface(TDevDrawSurface* S) {
  if (Surface) Surface->OnPaint = {};
  Surface = S;
  if (S) S->OnPaint = MakeMethod<&TDrawForm::DoPaint>(this);
}
