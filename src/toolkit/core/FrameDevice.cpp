/*
 * Routes mouse events and animation pulses from a window to the handlers of its frames.
 * PerformMouse is the centre: wheel, leave and synthetic moves all pass through it, first to a
 * captured frame and then, once nothing is captured, to the frame found by HitTestFrame. Hover,
 * Pressed and the shared mouse record carry state from one event to the next. Pulses work on a
 * list that is swapped out before its handlers run, so they can register again meanwhile.
 */
#include "toolkit/core/FrameDevice.h"

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/DeferredFree.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameHandler.h"
#include "toolkit/core/FrameInput.h"

bool IsMouseButtonHeld(int32_t Button, TShiftState Shift) {
  switch (Button) {
    case MOUSE_LEFT: return Shift.Has(ssLeft);
    case MOUSE_RIGHT: return Shift.Has(ssRight);
    case MOUSE_MIDDLE: return Shift.Has(ssMiddle);
    default: return true;
  }
}

namespace {

bool IsCaptureButton(int32_t B) { return B == MOUSE_LEFT || B == MOUSE_RIGHT || B == MOUSE_MIDDLE; }
bool IsDownAction(TMouseAction A) { return A == mDown || A == mDblClick; }

}  // namespace

TFrameDevice::TFrameDevice(float AScaleX, float AScaleY) : ScaleX(AScaleX), ScaleY(AScaleY) {
  MouseData = new TMouseEx;
}

void TFrameDevice::Dispose() {
  TRefObject::Free(MouseData);
  MouseData = nullptr;
  TRefObject::Dispose();
}

TDrawFrame* TFrameDevice::AllocRootFrame() {
  auto* F = new TDrawFrame;
  F->Device = this;
  F->SetVisible(true);
  return F;
}

void TFrameDevice::Update(TDrawFrame* Root, const TPoint& P, const TRect& R) { Root->Update(P, R); }

void TFrameDevice::Paint(TDrawSurfaceEx* Surface, TDrawFrame* Root, const TPoint& P, const TRect& R) {
  const TPoint O = Surface->Origin;
  const TRect C = Surface->ClipRect;
  Surface->Origin = P;
  Surface->ClipRect = R;
  try {
    Root->Paint(Surface);
  } catch (...) {
    // A failing paint ends this pass; the next invalidation paints again.
  }
  // Also reached after a failed paint, since the catch swallows the exception; the caller gets its
  // surface state back either way.
  Surface->Origin = O;
  Surface->ClipRect = C;
}

void TFrameDevice::PerformDevThemeChange(TDrawFrame* Frame) {
  if (!Frame) return;
  if (Frame->Handler) Frame->Handler->DoDevThemeChange();
  for (size_t I = 0; I < Frame->Children.size(); ++I) PerformDevThemeChange(Frame->Children[I]);
}

// ---- Mouse ----------------------------------------------------------------------------

int32_t TFrameDevice::HitTestFrame(TDrawFrame* F, TDrawFrame*& Hit) {
  // Pos is made relative to each frame on the way down and is put back only on a miss. After a hit
  // it stays in the hit frame's coordinates, ready for its handler: (50, 40) with a root at (0,
  // 20) and a child at (10, 5) becomes (40, 15).
  if (!F->GetVisible()) return 0;
  TMouseData* M = MouseData;
  const TPoint Saved = M->Pos;
  M->Pos = {Saved.X - F->Origin.X, Saved.Y - F->Origin.Y};
  // Tested before the children, so a child's part outside this clip cannot be hit.
  if (F->GetClipped() && !PtInRect(F->ClipRect, M->Pos)) {
    M->Pos = Saved;
    return 0;
  }
  for (int32_t I = F->ChildCount() - 1; I >= 0; --I)
    if (const int32_t Code = HitTestFrame(F->Children[size_t(I)], Hit)) return Code;
  if (F->Handler)
    if (const int32_t Code = F->Handler->DoMouseHitTest(M)) {
      Hit = F;
      return Code;
    }
  M->Pos = Saved;
  return 0;
}

int32_t TFrameDevice::PerformMouse(TDrawFrame* Root, const TPoint& Pos, const TPoint& AbsPos, TShiftState Shift,
                                   TMouseAction Action, int32_t Button, bool HitTest) {
  // A handler may free the window's tree; the record stays ours meanwhile.
  TRef<TFrameDevice> Self = TRef<TFrameDevice>::Share(this);
  TMouseEx* M = MouseData;
  MousePos = Pos;
  M->Pos = Pos;
  M->AbsPos = AbsPos;
  M->Action = Action;
  M->Shift = Shift;
  if (Action != mMove && Action != mWheel) {
    M->Button = Button;
    M->Wheel = EMPTYWHEEL;
  } else {
    M->Button = 0;
  }
  bool CaptureEnded = false;
  if (M->Captured) {
    // The captured frame sees the mouse where a hit test would put it: every
    // origin up to and with the root's (a window's drawn menu bar moves its
    // root down) comes off.
    TPoint P = Pos;
    for (TDrawFrame* F = Hover; F; F = F->Parent) P = {P.X - F->Origin.X, P.Y - F->Origin.Y};
    M->Pos = P;
    M->HitCode = Hover && Hover->Handler ? Hover->Handler->DoMouseHitTest(M) : 0;
    TMouseAction After = Action;
    // The captured frame must see its button go up. If this event is that release, it is delivered
    // as it is and the frame below then gets only a move. If not, as with a move that arrives
    // without the button, the frame first gets a made-up mUp and the real action goes on to the
    // hit test.
    if (!IsMouseButtonHeld(M->CaptureButton, Shift)) {
      CaptureEnded = true;
      if (Action == mUp && Button == M->CaptureButton) {
        After = mMove;
      } else {
        M->Action = mUp;
        M->Button = M->CaptureButton;
      }
    }
    M->Result = CaptureCursor;
    if (Hover) Hover->PerformMouse(M);
    if (CaptureEnded) {
      M->Captured = false;
      M->CaptureHit = 0;
      M->Action = After;
      M->Button = Button;
    }
    M->Pos = Pos;
  }
  if (!M->Captured) {
    M->CaptureButton = 0;
    HitTestOn = HitTest;
    TDrawFrame* Hit = nullptr;
    M->HitCode = HitTest && Root ? HitTestFrame(Root, Hit) : 0;
    // When the capture ended over the same frame, that frame has just had its release and gets no
    // second event.
    if (Hit != Hover || !CaptureEnded) {
      if (Hover && Hover != Hit) {
        TDrawFrame* Old = Hover;
        // Hover changes before the leave call, so the old frame's handler already sees the new
        // one.
        Hover = Hit;
        Old->PerformMouseLeave();
      }
      Hover = Hit;
      M->Result = 0;
      // Compared with the previous press, so this must come before Pressed is updated.
      if (M->Action == mDblClick && Hit != Pressed) M->Action = mDown;
      if (IsDownAction(M->Action)) Pressed = Hit;
      if (Hover) Hover->PerformMouse(M);
    }
    // The capture starts after the press was delivered. A press over no frame captures too, and
    // later events then reach nobody until the release.
    if (!CaptureEnded && IsDownAction(M->Action) && IsCaptureButton(Button)) {
      M->Captured = true;
      M->CaptureButton = Button;
      M->CaptureHit = M->HitCode;
    }
    M->Pos = Pos;
  }
  return M->Result;
}

void TFrameDevice::PerformWheel(TDrawFrame* Root, TShiftState Shift, TWheelParams& Wheel) {
  TMouseEx* M = MouseData;
  M->Wheel = Wheel;
  // A capture button missing from S would make PerformMouse end the capture.
  const TShiftState S = GetKeyboardShift(Shift) | M->GetMShift();
  PerformMouse(Root, MousePos, M->AbsPos, S, mWheel, 0, HitTestOn);
  Wheel.CheckTarget(MouseData->Wheel.Target);
}

int32_t TFrameDevice::PerformMouseLeave(TDrawFrame* Root, const TPoint& Pos, const TPoint& AbsPos) {
  // Without a hit test no frame is found, so Hover is left unless a capture goes on. HitTestOn
  // then stays false, and later synthetic moves do not hit test either.
  return PerformMouse(Root, Pos, AbsPos, MouseData->Shift, mMove, 0, false);
}

int32_t TFrameDevice::UpdateMouse(TDrawFrame* Root) {
  TRef<TFrameDevice> Self = TRef<TFrameDevice>::Share(this);
  TMouseEx* Own = MouseData;
  // The synthetic move overwrites action, button and hit code, so it runs on a copy. The owned
  // record must be back before the copy is released, also after an exception.
  auto Copy = MakeRef<TMouseEx>();
  Copy->Assign(*Own);
  MouseData = Copy.Get();
  int32_t R = 0;
  try {
    R = PerformMouse(Root, MousePos, Copy->AbsPos, Copy->Shift, mMove, 0, HitTestOn);
  } catch (...) {
    MouseData = Own;
    throw;
  }
  MouseData = Own;
  return R;
}

bool TFrameDevice::UpdateMouseShift(TShifts S, bool Down) {
  const TShiftState Old = MouseData->Shift;
  if (Down)
    MouseData->Shift.Include(S);
  else
    MouseData->Shift.Exclude(S);
  return !(Old == MouseData->Shift);
}

// ---- Animation pulse ------------------------------------------------------------------

bool TFrameDevice::AddAnimateHandler(TFrameHandler* H) {
  if (!H) return false;
  // AnimSlot is the position in AnimList plus one, 0 meaning none; the list entry is checked too
  // before the slot is believed.
  if (H->AnimSlot > 0 && H->AnimSlot <= AnimCount && AnimList[size_t(H->AnimSlot - 1)] == H) return true;
  AnimList.resize(size_t(AnimCount));
  AnimList.push_back(H);
  AnimCount = int32_t(AnimList.size());
  H->AnimSlot = AnimCount;
  if (!Animating) {
    Animating = true;
    SetAnimate(true);
  }
  return true;
}

bool TFrameDevice::RemoveAnimateHandler(TFrameHandler* H) {
  if (!H || H->AnimSlot < 1 || H->AnimSlot > AnimCount || AnimList[size_t(H->AnimSlot - 1)] != H) return false;
  // The entry is emptied, not erased, so the other slots stay right. AnimCount keeps its value,
  // and the pulse source stops only when a later pulse finds nobody registered.
  AnimList[size_t(H->AnimSlot - 1)] = nullptr;
  H->AnimSlot = 0;
  return true;
}

void TFrameDevice::PerformAnimate() {
  if (!Animating) return;
  TRef<TFrameDevice> Self = TRef<TFrameDevice>::Share(this);
  std::vector<TFrameHandler*> Taken;
  Taken.swap(AnimList);
  Taken.resize(size_t(AnimCount));
  AnimList.swap(AnimSpare);
  AnimList.clear();
  AnimCount = 0;
  size_t N = 0;
  for (TFrameHandler* H : Taken)
    if (H) {
      // Slot 0 lets the handler register again from its own pulse, for the next one. N never
      // passes the read position, so the list can be compacted in place.
      H->AnimSlot = 0;
      Taken[N++] = H;
    }
  Taken.resize(N);
  // Handlers freed by another's pulse stay valid until the loop is done.
  TGarbageGuard Guard;
  for (TFrameHandler* H : Taken) {
    try {
      H->PerformAnimate();
    } catch (...) {
      // One failing handler skips only its own pulse.
    }
  }
  Taken.clear();
  AnimSpare.swap(Taken);
  // Decided after the loop, so an animation that registers again does not stop and restart the
  // source.
  if (AnimCount == 0) {
    Animating = false;
    SetAnimate(false);
  }
}
