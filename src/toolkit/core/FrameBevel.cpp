/*
 * Wraps a child control and carries size and origin changes between the two in both directions. A
 * child's resize arrives in EventProc and goes to ResizeToChild; a bevel's resize arrives in
 * DoAfterSetSize. Each would set off the other without Busy, InChildSize and Lock, which mark the
 * changes the bevel makes itself. The free functions create a bevel through the replaceable
 * allocator and steer a control's place through its bevel when it has one.
 */
#include "toolkit/core/FrameBevel.h"

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DefFrameBevel.h"

TFrameBevel* AllocDefFrameBevel(TDrawFrame* Frame) { return new TDefFrameBevel(Frame); }

TAllocFrameBevelControl ALLOCFRAMEBEVELCONTROL = &AllocDefFrameBevel;

TFrameBevel* AllocFrameBevel(TDrawFrame* Frame, TBevelSides Sides) {
  TFrameBevel* B = ALLOCFRAMEBEVELCONTROL(Frame);
  B->SetSides(Sides);
  return B;
}

TDrawFrame* SetBevel(TDrawFrame* Frame, TBevelSides Sides) {
  TFrameBevel* B = AllocFrameBevel(Frame, Sides);
  // The flags are set directly, since there is no child yet whose size could be taken.
  B->AutoSize = true;
  B->FollowChild = true;
  return B->AddFrame();
}

TFrameBevel* GetBevel(TFrameControl* Control) {
  return Control ? dynamic_cast<TFrameBevel*>(Control->Parent) : nullptr;
}

void SetBevelBounds(TFrameControl* Control, const TRect& R) {
  if (TFrameBevel* B = GetBevel(Control))
    B->SetBoundsRect(R);
  else if (Control)
    Control->SetBoundsRect(R);
}

void SetBevelOrigin(TFrameControl* Control, int32_t X, int32_t Y) {
  if (TFrameBevel* B = GetBevel(Control))
    B->SetOrigin(X, Y);
  else if (Control)
    Control->SetOrigin(X, Y);
}

void SetBevelSize(TFrameControl* Control, int32_t W, int32_t H) {
  if (TFrameBevel* B = GetBevel(Control))
    B->SetSize(W, H);
  else if (Control)
    Control->SetSize(W, H);
}

TFrameBevel::TFrameBevel(TDrawFrame* AFrame) : TFrameControl(AFrame) {}

int32_t TFrameBevel::HitTest(int32_t X, int32_t Y) { return MouseTransparent ? 0 : TFrameControl::HitTest(X, Y); }

// Switching it on fits the bevel to the child at once, not the child to the bevel.
void TFrameBevel::SetAutoSize(bool B) {
  AutoSize = B;
  if (B) ResizeToChild();
}

void TFrameBevel::ResizeToChild() {
  if (!Child) return;
  TPoint O;
  TSize S;
  GetBevelBounds({Child->Width, Child->Height}, O, S);
  // Busy marks the resize as the child's own; it is cleared here as well,
  // since a bevel already of that size hears of no resize.
  TRef<TFrameControl> Hold = HoldControl(this);
  Busy = true;
  try {
    SetSize(S.cx, S.cy);
  } catch (...) {
    Busy = false;
    throw;
  }
  Busy = false;
}

void TFrameBevel::PlaceChild(const TPoint& P) {
  ++Lock;
  try {
    Child->SetOrigin(P.X, P.Y);
  } catch (...) {
    --Lock;
    throw;
  }
  --Lock;
}

// Later children are not wrapped, unless the wrapped one was destroyed before, which sets Child
// back to null.
void TFrameBevel::DoAddChildNotify(TFrameControl* AChild) {
  if (!Child && AChild) {
    Child = AChild;
    Child->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_DESTROY, CTRL_EVENT_AFTER_ORIGIN}, this);
  }
  TFrameControl::DoAddChildNotify(AChild);
}

void TFrameBevel::DoAfterSetSize() {
  if (AutoSize && !Busy && Child) {
    TRef<TFrameControl> Hold = HoldControl(this);
    const TRect R = GetChildBounds({Width, Height});
    PlaceChild({R.Left, R.Top});
    InChildSize = true;
    try {
      // Placing the child runs event handlers that may destroy it, so Child is tested again.
      if (Child) Child->SetSize(RectWidth(R), RectHeight(R));
    } catch (...) {
      InChildSize = false;
      throw;
    }
    InChildSize = false;
  }
  TFrameControl::DoAfterSetSize();
}

void TFrameBevel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (!Child || Sender != Child) return;
  switch (EventID) {
    case CTRL_EVENT_DESTROY: Child = nullptr; break;
    case CTRL_EVENT_AFTER_SIZE:
      if (!InChildSize && AutoSize) ResizeToChild();
      break;
    case CTRL_EVENT_AFTER_ORIGIN:
      // With the child inset by 2, setting its origin to (100, 50) moves the bevel to (98, 48) and
      // puts the child back at (2, 2). Putting it back raises another origin event, which Busy and
      // Lock keep from moving the bevel again.
      if (FollowChild && !Busy && Lock == 0) {
        TRef<TFrameControl> Hold = HoldControl(this);
        Busy = true;
        try {
          const TRect R = GetChildBounds({Width, Height});
          const TPoint O = Child->GetOrigin();
          SetOrigin(O.X - R.Left, O.Y - R.Top);
          if (Child) PlaceChild({R.Left, R.Top});
        } catch (...) {
          Busy = false;
          throw;
        }
        Busy = false;
      }
      break;
    default: break;
  }
}
