#pragma once
// The platform-neutral window.
//
// A TQzForm holds the state of one top-level window (bounds, caption,
// cursor, visibility, style, state, border icons, background colour, active
// flag), publishes every change and input event to listeners through its
// event list, and leaves all native work to its controller
// (FormController.h), made for it by a platform allocator. Drawn forms and
// the toolkit's frame form derive from it.
//
// Event ids on Events: 0 the form is being destroyed; 1 to 14 the
// notifications (TFormNotifyEvent + 1, data nil); 20 key (TKeybordData); 21
// mouse (TFormMouseData); 22 wheel (TMouseWheelData); 23 adjust bounds
// (TAdjustBoundsData). All forms are kept in one list, newest first. Main
// thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/List.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "platform/forms/FormController.h"
#include "platform/forms/InputTypes.h"

inline constexpr int32_t FORM_EVENT_DESTROY = 0;
inline constexpr int32_t FORM_EVENT_KEY = 20;
inline constexpr int32_t FORM_EVENT_MOUSE = 21;
inline constexpr int32_t FORM_EVENT_WHEEL = 22;
inline constexpr int32_t FORM_EVENT_ADJUSTBOUNDS = 23;

// Key event record; a listener may change Key (0 swallows it).
class TKeybordData : public TRefObject {
public:
  TShiftState Shift;
  uint16_t Key = 0;
  TKeyAction Action = kDown;
};

// Mouse event record of a form (the frame tree has its own).
class TFormMouseData : public TRefObject {
public:
  TShiftState Shift;
  int32_t X = 0, Y = 0;  // client pixels
  int32_t Button = 0;    // 1 left, 4 right, 5 middle, 0 none
  TMouseAction Action = mMove;
};

class TMouseWheelData : public TRefObject {
public:
  TShiftState Shift;
  int32_t X = 0, Y = 0;
  TWheelParams Params;
};

// The proposed bounds; listeners may change them.
class TAdjustBoundsData : public TRefObject {
public:
  TRect Rect;
};

class TQzForm : public TRefObject {
public:
  // Makes the controller with Alloc, or with the registered allocator when
  // Alloc is nil (raises when there is none), and puts the form at the head
  // of the form list.
  explicit TQzForm(TAllocFormControllerProc Alloc = nullptr);

  TQzForm* Next = nullptr;
  TFormController* Controller = nullptr;  // owned
  TList* Attachments = nullptr;           // owned with its items
  TEvents* Events = nullptr;              // owned; the form is the owner
  TRect BoundsRect;                       // outer bounds, screen pixels
  String Caption;
  int32_t Cursor = 0;
  bool Visible = false;
  bool StayOnTop = false;
  TQzFormState FormState = 0;
  TQzFormStyle FormStyle = fsNormal;
  bool Active = false;
  bool TaskBarVisible = false;
  TKeybordData* KeyboardData = nullptr;
  TFormMouseData* MouseData = nullptr;
  TMouseWheelData* WheelData = nullptr;
  TAdjustBoundsData* AdjustBoundsData = nullptr;
  TQzBorderIcons BorderIcons = biDefault;
  TFColorA BkColor;
  bool IsPopup = false;

  // The platform asks for R to be repainted; nothing here.
  virtual void DoRefresh(const TRect& R);
  // Performs event E + 1; for fneSizeChanged then calls Resize.
  virtual void Notify(TFormNotifyEvent E);
  // Lets listeners of event 23 constrain proposed bounds.
  virtual void AdjustBoundsRect(TRect& R);
  // caHide here.
  virtual void CloseQuery(TQzCloseAction& Action);
  virtual void Resize() {}
  // Event 20; Key comes back as the listeners left it.
  virtual void KeyPress(TShiftState Shift, uint16_t& Key, TKeyAction Action);
  // Event 21; true when a listener is registered for it.
  virtual bool Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action);
  // Event 22 on a copy of Params; the claim made on the copy is carried
  // back. The result is Params.CheckTarget(claimant).
  virtual bool WheelEx(TShiftState Shift, int32_t X, int32_t Y, TWheelParams& Params);
  virtual void ShowModal(TQzForm* Owner);
  virtual void ShowPopup(TQzForm* Owner);

  void SetCaption(const String& S);
  void SetCursor(int32_t C);
  void SetVisible(bool V);
  void SetTaskBarVisible(bool V);
  void SetStayOnTop(bool V);
  void SetFormState(TQzFormState S);
  void SetFormStyle(TQzFormStyle S);
  void SetBorderIcons(TQzBorderIcons B);
  void SetBoundsRect(const TRect& R);
  void SetBounds(int32_t X, int32_t Y, int32_t W, int32_t H) { SetBoundsRect({X, Y, X + W, Y + H}); }
  void SetClientSize(const TSize& S);
  int32_t GetWidth() const { return RectWidth(BoundsRect); }
  int32_t GetHeight() const { return RectHeight(BoundsRect); }
  TRect GetClientRect();
  TSize GetClientSize();
  TPoint GetClientOffs();
  bool GetCaptured();
  bool GetActive();
  bool GetFullScreen();
  void SetFullScreen(bool V);
  void Activate();
  TPoint ClientToScreen(const TPoint& P);
  TPoint ScreenToClient(const TPoint& P);
  void Capture();
  void ReleaseCapture();
  void Invalidate();
  void InvalidateRect(const TRect& R);
  // Whether the screen point (X, Y) lies in the client area.
  bool ClientHitTest(int32_t X, int32_t Y);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void ShowMinimize();
  void ShowMaximize();
  void ShowNormal();
  // Nothing while a modal child is shown over the form.
  void Close();
  void SetBkColor(const TFColorA& C);
  bool Wheel(TShiftState Shift, int32_t X, int32_t Y, int32_t Delta);
  // Applies reported changes (last to first), then notifies each change
  // (first to last).
  void UpdateForm(const TFormUpdate* Updates, int32_t Count);

protected:
  void Dispose() override;

private:
  // Applies one record; true when it changed something.
  bool ApplyUpdate(const TFormUpdate& U);
  // Records U through UpdateForm unless the controller already did.
  void UpdateUnlessApplied(bool Applied, const TFormUpdate& U);
};

int32_t GetFormsCount();
// The newest form, then older ones; nil for nil.
TQzForm* GetFirstForm();
TQzForm* GetNextForm(TQzForm* F);
// The first form whose controller's handle is H, else nil.
TQzForm* FindFormByHandle(uint64_t H);
