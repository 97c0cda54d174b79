#pragma once
// A form whose whole client area the system paints itself.
//
// A TDrawForm owns one drawing surface (TDevDrawSurface) over a device
// drawer, attached by the ALLOCFORMDRAWER hook that the GPU layer's install
// function fills. Without the hook a form has no surface and never paints.
// Every refresh request of the platform repaints the whole window; resizes,
// shows and state changes resize the surface and repaint. Disposing the
// last drawn form terminates the application. Main thread only.

#include <cstdint>

#include "platform/forms/DevDrawer.h"
#include "platform/forms/QzForm.h"

class TDevDrawSurface;
class TDrawForm;

// Makes a drawer of Mode for Form's window, wraps it in a new surface and
// attaches it with Form->SetSurface; true when it did.
using TAllocFormDrawer = bool (*)(TDrawForm* Form, TDevDrawMode Mode);
extern TAllocFormDrawer ALLOCFORMDRAWER;

class TDrawForm : public TQzForm {
public:
  // The form with Alloc (nil: the registered allocator), then its drawer.
  explicit TDrawForm(TDevDrawMode Mode, TAllocFormControllerProc Alloc = nullptr);

  TDevDrawSurface* Surface = nullptr;  // owned

  virtual void DoMove() {}
  virtual void DoResize(bool AVisible) { UpdateSurface(AVisible); }
  // Paints the update area of Surface.
  virtual void DoPaint(TDevDrawSurface* ASurface) = 0;

  void DoRefresh(const TRect& R) override;
  void Notify(TFormNotifyEvent E) override;
  // Hides the form and frees it.
  void CloseQuery(TQzCloseAction& Action) override;

  // Gives the surface the window handle and client size; repaints all when
  // AVisible.
  void UpdateSurface(bool AVisible);
  TDevDrawMode GetDrawMode();
  void SetDrawMode(TDevDrawMode M);
  // Detaches the old surface, attaches S (nil detaches) with DoPaint as its
  // paint callback. The form owns S from here on.
  void SetSurface(TDevDrawSurface* S);

protected:
  void Dispose() override;
};
