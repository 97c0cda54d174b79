/*
 * Turns the mouse and animation events of one control into clicks, and paints the image button
 * that shows whether it is held. A left press clicks at once and sets StartTime and NextTime;
 * after that, a pulse that finds Pressed set delivers the clicks due and asks for another pulse.
 * Dragging off the control clears Pressed, so the pulses stop, and coming back starts them again
 * against the same StartTime.
 */
#include "toolkit/editors/RepeatClickHelper.h"

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ToolkitClock.h"

void TRepeatClickImage::SetInactiveLook(bool B) {
  if (B == InactiveLook) return;
  InactiveLook = B;
  Refresh();
}

void TRepeatClickImage::DoPaint(TDrawSurface* Surface) {
  TImage* Dim = InactiveLook && Image ? GetDisImage(dim_Semitransparent) : nullptr;
  if (!Dim) {
    TFrameImage::DoPaint(Surface);
    return;
  }
  // The half-transparent picture in place of the image for this paint.
  TImage* Own = Image;
  const TDisableImageMode Mode = DisableMode;
  Image = Dim;
  DisableMode = dim_None;
  TFrameImage::DoPaint(Surface);
  Image = Own;
  DisableMode = Mode;
}

TRepeatClickHelper::TRepeatClickHelper(TFrameControl* AControl, uint32_t ADelay, uint32_t AInterval)
    : Control(AControl), Delay(ADelay), Interval(AInterval ? AInterval : 1) {
  Control->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_ANIMATE, CTRL_EVENT_DESTROY}, this);
  Control->GetTags()->Add(this);
}

void TRepeatClickHelper::Dispose() {
  if (Control) Control->RemoveTag(this);
  Control = nullptr;
  TEventHandler::Dispose();
}

void TRepeatClickHelper::DoClick(int32_t Count) {
  if (!Control) return;
  if (OnClick.IsAssigned())
    OnClick(this, Count);
  else
    Control->PerformEvent(CTRL_EVENT_CLICK, nullptr);
}

void TRepeatClickHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (!Control || Sender != Control) return;
  // A click handler may free the control and its tags; this reference keeps the helper's fields
  // valid until EventProc returns.
  TRef<TRefObject> Hold = TRef<TRefObject>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY: Control = nullptr; return;
    case CTRL_EVENT_MOUSE: {
      auto* M = dynamic_cast<TMouseData*>(Data);
      if (!M) return;
      if (M->Action == mDown && M->Button == MOUSE_LEFT && !M->Captured) {
        Pressed = true;
        DoClick(1);
        StartTime = ToolkitTime();
        NextTime = Delay;
        if (Control) AnimatePulse(Control);
      } else if (M->Action == mUp && M->Button == MOUSE_LEFT) {
        Pressed = false;
      } else if (M->Action == mMove && M->Captured && M->CaptureButton == MOUSE_LEFT) {
        const bool Was = Pressed;
        Pressed = Control->HitTest(M->Pos.X, M->Pos.Y) != 0;
        if (Pressed && !Was) AnimatePulse(Control);
      }
      if (auto* Img = dynamic_cast<TRepeatClickImage*>(Control)) Img->SetInactiveLook(!Pressed);
      return;
    }
    case CTRL_EVENT_ANIMATE: {
      if (!Pressed) return;
      const uint32_t E = ToolkitTime() - StartTime;
      if (E >= NextTime) {
        // Counts the repeats due by now: with Interval 100, NextTime 500 and E 730, N is 230 / 100
        // + 1 = 3 and NextTime moves to 800. The schedule stays tied to StartTime, so a late pulse
        // does not shift it.
        const uint32_t N = (E - NextTime) / Interval + 1;
        NextTime += N * Interval;
        DoClick(int32_t(N));
      }
      if (Pressed && Control) AnimatePulse(Control);
      return;
    }
    default: return;
  }
}
