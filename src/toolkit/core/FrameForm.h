#pragma once
// The window that hosts a frame tree.
//
// A TDrawFrameForm is a drawn form that owns a frame device (TFormDevice)
// and its root frame, and turns the platform's calls into the passes of the
// frame tree:
// - input: mouse, wheel, key, move, resize and pulse ticks each run as a
//   guarded entry (EventEnter / EventLeave). Entries nest; setters and
//   handlers only mark work (invalidations collect in the surface's update
//   rectangle, NeedUpdate asks for an update pass).
// - settle: when the outermost entry leaves, controls freed during it are
//   released, the animations get their pulse, and the surface is refreshed
//   once: the update pass, then the paint pass over the marked rectangle,
//   then the present of that rectangle.
// - paint (DoPaint) runs only from that refresh (or a platform refresh of
//   the whole window); an invalidation made while painting is ignored.
// The pulse runs from a thread timer at the display's refresh interval
// while some handler waits for a pulse; a 50 ms mouse watch notices a
// mouse that left the window and a release the platform never reported.
// Main thread only.

#include <cstdint>

#include "base/Timers.h"
#include "platform/forms/DrawForm.h"
#include "toolkit/core/FrameDevice.h"

class TDrawFrame;
class TDrawFrameForm;
class TEventNotifier;
class TKeyboardData;
class TCallHandle;
class TThreadTimer;

class TFormDevice : public TFrameDevice {
public:
  TFormDevice(TDrawFrameForm* AForm, float AScaleX, float AScaleY) : TFrameDevice(AScaleX, AScaleY), Form(AForm) {}

  TDrawFrameForm* Form = nullptr;
  bool NeedUpdate = false;
  bool NeedPaint = false;
  int32_t PaintNesting = 0;
  bool ShiftChanged = false;

  void SetAnimate(bool Value) override;
  int32_t UpdateMouse(TDrawFrame* Root) override;
  TPoint GetAbsolutePos(TDrawFrame* Frame) override;
  void InvalidateRgn(const TPaintRgn& Rgn) override;
  TTextElement* AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                          TRunDirectionOverride Direction) override;
  TFontSize GetFontSize(const TFontParams& Font) override;
};

using TFrameFormMoveProc = TObjectMethod<>;
using TFrameFormResizeProc = TObjectMethod<int32_t, int32_t>;
using TFrameFormKeyProc = TObjectMethod<TKeyboardData*>;
// (var R): true when the callback widened the repaint rectangle.
using TExtraDrawProc = TObjectMethod<TRect*, bool*>;

// A component drawing outside the frame tree may widen the area about to
// be repainted. Callbacks run oldest first.
class TExtraDrawCallback : public TRefObject {
public:
  explicit TExtraDrawCallback(TDrawFrameForm* AForm);
  TExtraDrawCallback* Next = nullptr;
  TDrawFrameForm* Form = nullptr;
  TExtraDrawProc OnDraw;

  // The older callbacks first, then this one; true when any returned true.
  bool Perform(TRect& R);
  static bool Remove(TExtraDrawCallback* Item, TExtraDrawCallback*& Head);

protected:
  void Dispose() override;
};

class TDrawFrameForm : public TDrawForm {
public:
  explicit TDrawFrameForm(TDevDrawMode Mode, TAllocFormControllerProc Alloc = nullptr);

  TFormDevice* Device = nullptr;  // owned
  TDrawFrame* Root = nullptr;     // owned
  int32_t Nesting = 0;
  bool PulseDue = false;
  bool ShownPainted = false;  // painted since it was last shown
  uint32_t LastPulse = 0;
  TThreadTimer* PulseTimer = nullptr;  // owned
  TTimerHelper MouseTimer;
  bool Pressed = false;
  int32_t PressedButton = 0;
  TKeyboardData* Keyboard = nullptr;  // owned, reused for every key
  int32_t MouseBusy = 0;
  TEventNotifier* Notifier = nullptr;  // owned
  TExtraDrawCallback* ExtraDraw = nullptr;  // chain head, not owned
  bool InputDisabled = false;
  TFrameFormMoveProc OnMove;
  TFrameFormResizeProc OnResize;
  TFrameFormKeyProc OnKeyboard;
  int32_t DefCursor = 0;

  void KeyPress(TShiftState Shift, uint16_t& Key, TKeyAction Action) override;
  bool Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action) override;
  bool WheelEx(TShiftState Shift, int32_t X, int32_t Y, TWheelParams& Params) override;
  void ShowModal(TQzForm* Owner) override;
  void DoMove() override;
  void DoResize(bool AVisible) override;
  void DoPaint(TDevDrawSurface* ASurface) override;

  // A new child frame of the root, appended.
  TDrawFrame* AddFrame();
  void EventEnter(int32_t N);
  void EventLeave();
  // Settles all open entries now; returns the nesting to restore.
  int32_t LeaveAll();
  void OnEventNotify(TEventPhase Phase, int32_t ID, TRefObject* Data);
  // P a client point, S the same on the screen.
  bool SurfaceHitTest(const TPoint& P, const TPoint& S);
  // Asks for one settle from the main loop (at most one outstanding), for
  // marks made outside every entry.
  void RequestSettle();
  // The pulse timer's tick and the mouse watch (public for the tests'
  // clocks).
  void OnPulseAniTimer(TRefObject* Sender);
  void OnCheckMouseTimer(TTimerEvent* Sender);

protected:
  void Dispose() override;

private:
  void Settle();
  void OnSettleCall(TRefObject* Sender, int32_t ID, TRefObject* Data);
  TCallHandle* SettleCall = nullptr;  // the outstanding settle request
};

// floor(1000 / r) ms, r clamped to 60..1000 Hz (0 or none: 60).
uint32_t PulseIntervalForRate(int32_t RefreshRate);
