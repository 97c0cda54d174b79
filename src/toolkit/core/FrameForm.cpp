#include "toolkit/core/FrameForm.h"

#include "base/Application.h"
#include "graphics/text/ImageTextElement.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/Screen.h"
#include "toolkit/core/DeferredFree.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ToolkitClock.h"

uint32_t PulseIntervalForRate(int32_t R) {
  if (R < 60) R = 60;
  if (R > 1000) R = 1000;
  return uint32_t(1000.0 / double(R));
}

namespace {

// A guarded window entry for one scope.
struct TFormEntry {
  explicit TFormEntry(TDrawFrameForm* F) : Form(F), Hold(TRef<TDrawFrameForm>::Share(F)) { Form->EventEnter(1); }
  ~TFormEntry() { Form->EventLeave(); }
  TDrawFrameForm* Form;
  TRef<TDrawFrameForm> Hold;  // the form may be closed by what the entry runs
};

struct TMouseBusyGuard {
  explicit TMouseBusyGuard(TDrawFrameForm* F) : Form(F) { ++Form->MouseBusy; }
  ~TMouseBusyGuard() { --Form->MouseBusy; }
  TDrawFrameForm* Form;
};

}  // namespace

// ---- Device ---------------------------------------------------------------------------

void TFormDevice::SetAnimate(bool Value) {
  if (Form && Form->PulseTimer) Form->PulseTimer->SetEnabled(Value);
}

int32_t TFormDevice::UpdateMouse(TDrawFrame* Root) {
  ShiftChanged = false;
  const int32_t C = TFrameDevice::UpdateMouse(Root);
  if (Form) Form->SetCursor(C);
  return C;
}

TPoint TFormDevice::GetAbsolutePos(TDrawFrame*) { return Form ? Form->ClientToScreen({0, 0}) : NullPoint; }

void TFormDevice::InvalidateRgn(const TPaintRgn& Rgn) {
  if (!Form || !Form->Surface || PaintNesting >= 1) return;
  if (IsPaintRgnEmpty(Rgn)) {
    NeedUpdate = true;
  } else {
    Form->Surface->Origin = {0, 0};
    Form->Surface->AddUpdateRect(Rgn.Rect);
    NeedPaint = true;
  }
  // A change made outside every entry (a caller's own code between events)
  // would otherwise wait for the next input to be drawn.
  if (Form->Nesting == 0) Form->RequestSettle();
}

TTextElement* TFormDevice::AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                                     TRunDirectionOverride Direction) {
  return AllocImageTextElement(Text, Start, Count, Font, Direction);
}

TFontSize TFormDevice::GetFontSize(const TFontParams& Font) { return ::GetFontSize(Font); }

// ---- Extra draw callbacks ------------------------------------------------------------

TExtraDrawCallback::TExtraDrawCallback(TDrawFrameForm* AForm) : Form(AForm) {
  if (Form) {
    Next = Form->ExtraDraw;
    Form->ExtraDraw = this;
  }
}

bool TExtraDrawCallback::Remove(TExtraDrawCallback* Item, TExtraDrawCallback*& Head) {
  for (TExtraDrawCallback** P = &Head; *P; P = &(*P)->Next)
    if (*P == Item) {
      *P = Item->Next;
      Item->Next = nullptr;
      return true;
    }
  return false;
}

bool TExtraDrawCallback::Perform(TRect& R) {
  bool Any = Next ? Next->Perform(R) : false;
  if (OnDraw) {
    bool Widened = false;
    OnDraw(&R, &Widened);
    Any = Any || Widened;
  }
  return Any;
}

void TExtraDrawCallback::Dispose() {
  if (Form) Remove(this, Form->ExtraDraw);
  Form = nullptr;
  TRefObject::Dispose();
}

// ---- Form -----------------------------------------------------------------------------

TDrawFrameForm::TDrawFrameForm(TDevDrawMode Mode, TAllocFormControllerProc Alloc) : TDrawForm(Mode, Alloc) {
  Keyboard = new TKeyboardData;
  TScreen* Sc = Screen();
  if (App) {
    PulseTimer = new TThreadTimer(App, NoEventID, NoEventID);
    PulseTimer->SetInterval(PulseIntervalForRate(Sc ? Sc->GetVRate() : 60));
    PulseTimer->SetOnTimer(MakeMethod<&TDrawFrameForm::OnPulseAniTimer>(this));
  }
  MouseTimer.SetInterval(50);
  MouseTimer.SetOnTimer(MakeMethod<&TDrawFrameForm::OnCheckMouseTimer>(this));
  const TSize PPI = Sc ? Sc->GetPPI() : DEFAULTPPI;
  Device = new TFormDevice(this, float(PPI.cx), float(PPI.cy));
  Root = Device->AllocRootFrame();
  DefCursor = 0;
  if (App) Notifier = new TEventNotifier(App, MakeMethod<&TDrawFrameForm::OnEventNotify>(this));
}

void TDrawFrameForm::RequestSettle() {
  // The posted call runs inside the notifier's entry, whose leave settles; a
  // form without its notifier is going.
  if (SettleCall || !Notifier || !App || !App->IsMainThread()) return;
  SettleCall = App->AsyncCall(MakeMethod<&TDrawFrameForm::OnSettleCall>(this), this, 0, nullptr);
}

void TDrawFrameForm::OnSettleCall(TRefObject*, int32_t, TRefObject*) { SettleCall = nullptr; }

void TDrawFrameForm::Dispose() {
  if (SettleCall) std::exchange(SettleCall, nullptr)->Cancel();
  if (Notifier) {
    Notifier->SetCallback({});
    TRefObject::Free(std::exchange(Notifier, nullptr));
  }
  // A form freed inside a posted item (a window closed with fcm_Free) got
  // that item's entry from its notifier but never hears its return: give
  // back the garbage locks of the entries still open, or deferred frees
  // would wait for good. Entries of the form's own (TFormEntry) hold it, so
  // only such notified ones can be open here.
  for (; Nesting > 0; --Nesting) UnlockGarbage();
  while (ExtraDraw) {
    TExtraDrawCallback* C = ExtraDraw;
    ExtraDraw = C->Next;
    C->Next = nullptr;
    C->Form = nullptr;
  }
  if (PulseTimer) {
    PulseTimer->SetEnabled(false);
    TRefObject::Free(std::exchange(PulseTimer, nullptr));
  }
  MouseTimer.Free();
  TRefObject::Free(std::exchange(Root, nullptr));
  if (Device) {
    Device->Form = nullptr;
    TRefObject::Free(std::exchange(Device, nullptr));
  }
  TDrawForm::Dispose();
  TRefObject::Free(std::exchange(Keyboard, nullptr));
}

TDrawFrame* TDrawFrameForm::AddFrame() { return Root ? Root->InsertAfter(nullptr) : nullptr; }

void TDrawFrameForm::EventEnter(int32_t N) {
  Nesting += N;
  LockGarbage();
}

void TDrawFrameForm::Settle() {
  try {
    if (!Device) return;
    if (Device->NeedPaint || Device->NeedUpdate || PulseDue) {
      Device->PerformAnimate();
      LastPulse = ToolkitTime();
      PulseDue = false;
      if ((Device->NeedPaint || Device->NeedUpdate) && Surface && Visible) Surface->Refresh(EmptyRect);
    }
  } catch (...) {
    // A failing settle leaves the marks for the next entry.
  }
}

void TDrawFrameForm::EventLeave() {
  if (Nesting == 1) {
    // Controls freed by this entry leave the tree before the repaint, so
    // their area is repainted in the same pass.
    FlushGarbageAtOutermost();
    Settle();
  }
  UnlockGarbage();
  --Nesting;
  if (Nesting == 0 && GarbageNesting() == 0 && Device && (Device->NeedPaint || Device->NeedUpdate)) {
    // Frees released by the last unlock (another window's entry was still
    // open at this one's settle) marked this window again.
    Nesting = 1;
    Settle();
    Nesting = 0;
  }
}

int32_t TDrawFrameForm::LeaveAll() {
  if (Nesting < 1) return Nesting;
  const int32_t N = Nesting;
  Nesting = 1;
  EventLeave();
  return N;
}

void TDrawFrameForm::OnEventNotify(TEventPhase Phase, int32_t, TRefObject*) {
  if (Phase == event_EventEnter) {
    EventEnter(1);
  } else {
    // The frees the leave carries out may release this form (a submenu's
    // popup freed with its menu when the window closes): it lives to the end.
    TRef<TDrawFrameForm> Hold = TRef<TDrawFrameForm>::Share(this);
    EventLeave();
  }
}

bool TDrawFrameForm::SurfaceHitTest(const TPoint& P, const TPoint& S) {
  if (P.X < 0 || P.Y < 0) return false;
  const TSize C = GetClientSize();
  if (P.X >= C.cx || P.Y >= C.cy) return false;
  return ClientHitTest(S.X, S.Y);
}

void TDrawFrameForm::OnPulseAniTimer(TRefObject*) {
  TFormEntry E(this);
  const uint32_t Interval = PulseTimer ? PulseTimer->GetInterval() : 16;
  PulseDue = uint64_t(ToolkitTime() - LastPulse) * 2 > Interval;
}

bool TDrawFrameForm::Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action) {
  if (InputDisabled || MouseBusy >= 1) return false;
  TFormEntry E(this);
  TMouseBusyGuard Busy(this);
  const TPoint P{X, Y};
  const TPoint O = Device ? Device->GetAbsolutePos(Root) : NullPoint;
  const TPoint S{X + O.X, Y + O.Y};
  const bool WasPressed = Pressed;
  if (Pressed && GetMouseShift(Shift).IsEmpty()) Pressed = false;
  if (!Pressed && Action == mDown && (Button == MOUSE_LEFT || Button == MOUSE_RIGHT || Button == MOUSE_MIDDLE)) {
    Pressed = SurfaceHitTest(P, S);
    PressedButton = Button;
  }
  const bool Inside = SurfaceHitTest(P, S);
  if ((WasPressed || Inside || Pressed) && Device) {
    Device->CaptureCursor = DefCursor;
    const int32_t Cur = Device->PerformMouse(Root, P, S, Shift, Action, Button, Inside);
    SetCursor(Cur);
    if ((Inside || Pressed) && !MouseTimer.GetEnabled()) MouseTimer.SetEnabled(true);
  }
  return TDrawForm::Mouse(Shift, X, Y, Button, Action);
}

void TDrawFrameForm::OnCheckMouseTimer(TTimerEvent*) {
  if (InputDisabled || MouseBusy >= 1 || !Device) return;
  TRef<TDrawFrameForm> Hold = TRef<TDrawFrameForm>::Share(this);
  TScreen* Sc = Screen();
  const TPoint O = Device->GetAbsolutePos(Root);
  // Where the pointer is now (the system's own answer may lag behind the
  // moves): a popup under the pointer must not be told the pointer left.
  const TPoint S = Sc ? Sc->GetPointerPos() : Device->MouseData->AbsPos;
  const TPoint P{S.X - O.X, S.Y - O.Y};
  const bool Inside = SurfaceHitTest(P, S);
  if (Pressed && !GetCaptured()) {
    Pressed = false;
    TFormEntry E(this);
    TMouseBusyGuard Busy(this);
    SetCursor(Device->PerformMouse(Root, P, S, TShiftState{}, mUp, PressedButton, Inside));
  }
  if (Inside || Pressed) return;
  MouseTimer.SetEnabled(false);
  if (!Inside && Device) {
    TFormEntry E(this);
    TMouseBusyGuard Busy(this);
    Device->PerformMouseLeave(Root, P, S);
  }
}

bool TDrawFrameForm::WheelEx(TShiftState Shift, int32_t X, int32_t Y, TWheelParams& Params) {
  if (InputDisabled || MouseBusy >= 1) return false;
  TFormEntry E(this);
  if (Device) Device->PerformWheel(Root, Shift, Params);
  return TDrawForm::WheelEx(Shift, X, Y, Params);
}

void TDrawFrameForm::KeyPress(TShiftState Shift, uint16_t& Key, TKeyAction Action) {
  if (MouseBusy >= 1 || !OnKeyboard) return;
  TFormEntry E(this);
  if (Device) {
    Device->ShiftChanged = false;
    if (Action == kDown || Action == kUp) {
      int32_t S = -1;
      switch (Key) {
        case 16: S = ssShift; break;
        case 17: S = ssCtrl; break;
        case 18: S = ssAlt; break;
        case 91:
        case 92: S = ssCmd; break;
        default: break;
      }
      if (S >= 0) Device->ShiftChanged = Device->UpdateMouseShift(TShifts(S), Action == kDown);
    }
  }
  Keyboard->Key = Key;
  Keyboard->Shift = Shift;
  Keyboard->Action = Action;
  Keyboard->Handled = false;
  OnKeyboard(Keyboard);
  if (Keyboard->Handled) Key = 0;
  if (Device && Device->ShiftChanged) Device->UpdateMouse(Root);
}

void TDrawFrameForm::DoMove() {
  if (!OnMove) return;
  TFormEntry E(this);
  OnMove();
}

void TDrawFrameForm::DoResize(bool AVisible) {
  TFormEntry E(this);
  TDrawForm::DoResize(false);
  const TSize C = GetClientSize();
  if (Device) {
    Device->InvalidateRgn({{0, 0, C.cx, C.cy}});
    Device->NeedUpdate = true;
  }
  if (OnResize) OnResize(C.cx, C.cy);
  if (!AVisible) {
    ShownPainted = false;
  } else if (!ShownPainted && Nesting > 1) {
    // A window just mapped shows its content at once, also when it was shown
    // from inside an entry (a handler that goes on working after Show): the
    // entry's own settle could come seconds later, the window black till then.
    Settle();
  }
}

void TDrawFrameForm::DoPaint(TDevDrawSurface* S) {
  if (!Device) return;
  if (!IsRectEmpty(S->Drawer->UpdateRect)) Device->NeedPaint = true;
  if (Device->NeedUpdate) Device->Update(Root, {0, 0}, SizeToRect(S->Drawer->Size));
  TRect U = S->Drawer->UpdateRect;
  if (Device->NeedPaint && !IsRectEmpty(U)) {
    if (ExtraDraw && ExtraDraw->Perform(U)) {
      Device->InvalidateRgn({U});
      U = S->Drawer->UpdateRect;
    }
    S->FillRect({0, 0, GetWidth(), GetHeight()}, BkColor);
    ++Device->PaintNesting;
    try {
      Device->Paint(S, Root, {0, 0}, U);
    } catch (...) {
      --Device->PaintNesting;
      throw;
    }
    --Device->PaintNesting;
  }
  Device->NeedUpdate = false;
  Device->NeedPaint = false;
  if (Visible) ShownPainted = true;
}

void TDrawFrameForm::ShowModal(TQzForm* Owner) {
  auto* OF = dynamic_cast<TDrawFrameForm*>(Owner);
  // Frees queued before the loop wait until the entry that opened it ends:
  // the handler that opened it may have freed itself and is still running.
  const TGarbageLevel Level = BeginGarbageLevel();
  int32_t N = 0;
  if (OF) {
    N = OF->LeaveAll();
    ++OF->MouseBusy;
  }
  EnterGarbageLoop();
  auto Restore = [&] {
    if (OF) {
      --OF->MouseBusy;
      if (N > 0) OF->EventEnter(N);
    }
    EndGarbageLevel(Level);
  };
  try {
    TDrawForm::ShowModal(Owner);
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
}
