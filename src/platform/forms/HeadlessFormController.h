#pragma once
// A form controller without a native window, for window-less runs and tests.
//
// Its window is a hidden record of the window list (TDumbWindow), so a drawn
// form's GPU drawer renders offscreen into the device's retained back
// buffer. It applies nothing natively: every setter answers false and the
// form records the value itself; the client area is the whole outer bounds.
// Close follows GetCloseAction (hide, or hide and free through the form's
// release).

#include <cstdint>

#include "base/BasicTypes.h"
#include "platform/forms/FormController.h"

class TDumbWindow;

class THeadlessFormController : public TFormController {
public:
  explicit THeadlessFormController(TQzForm* AForm);

  bool Captured = false;
  bool FullScreen = false;

  TRect GetDefaultBoundsRect() override { return {0, 0, 640, 480}; }
  bool GetCaptured() override { return Captured; }
  TPoint ClientToScreen(const TPoint& P) override;
  TPoint ScreenToClient(const TPoint& P) override;
  bool SetBoundsRect(const TRect&) override { return false; }
  bool SetCaption(const String&) override { return false; }
  bool SetCursor(int32_t) override { return false; }
  bool SetVisible(bool) override { return false; }
  bool SetTaskBarVisible(bool) override { return false; }
  bool SetStayOnTop(bool) override { return false; }
  bool SetFormState(TQzFormState) override { return false; }
  bool SetFormStyle(TQzFormStyle) override { return false; }
  bool SetBorderIcons(TQzBorderIcons) override { return false; }
  void SetFullScreen(bool V) override { FullScreen = V; }
  void Activate() override;
  void Close() override;
  void Capture() override { Captured = true; }
  void ReleaseCapture() override { Captured = false; }
  void Invalidate() override;
  void InvalidateRect(const TRect& R) override;
  TRect GetClientRect() override;
  TPoint GetClientOffs() override { return {0, 0}; }
  uint64_t GetHandle() override;
  bool GetFullScreen() override { return FullScreen; }

protected:
  void Dispose() override;

private:
  TDumbWindow* FWindow = nullptr;  // owned
};

// The allocator of headless controllers (for RegisterFormControllerAllocator
// or a form's constructor).
TFormController* AllocHeadlessFormController(TQzForm* Form);
