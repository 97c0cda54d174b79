/*
 * Moves an anchored control along with its reference, and measures the margins again when the
 * anchored control itself moves. The constructor subscribes to both controls; EventProc then sends
 * the anchored control's events to GetMarg, which reads the margins from the two places, and the
 * reference's events to SetMarg, which computes the place from the margins. A destroy event clears
 * the matching pointer, and without both pointers neither method touches any bounds.
 */
#include "toolkit/core/FrameAnchor.h"

#include "base/Types.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlHelper.h"
#include "toolkit/core/FrameControl.h"

TFrameAnchor* AllocAnchor(TFrameControl* AReference, TFrameControl* AAnchored, TSides ASides) {
  return new TFrameAnchor(AReference, AAnchored, ASides);
}

TFrameAnchor::TFrameAnchor(TFrameControl* AReference, TFrameControl* AAnchored, TSides ASides)
    : Reference(AReference), Anchored(AAnchored), Sides(ASides) {
  for (TFrameControl* C : {Reference, Anchored})
    if (C) C->GetEvents()->AddEx({CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_DESTROY}, this);
  GetMarg();
}

TFrameAnchor* TFrameAnchor::SetSides(TSides ASides) {
  Sides = ASides;
  GetMarg();
  return this;
}

TFrameAnchor* TFrameAnchor::SetMargins(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  SetMarg({ALeft, ATop, ARight, ABottom});
  return this;
}

void TFrameAnchor::GetMarg() {
  if (!Reference || !Anchored) return;
  const TRect A = AbsoluteBounds(Reference), B = AbsoluteBounds(Anchored);
  Margins = {B.Left - A.Left, B.Top - A.Top, A.Right - B.Right, A.Bottom - B.Bottom};
}

// Left and top shift the rectangle and keep its size; right and bottom then stretch it when the
// opposite side is anchored too, else shift it. With the reference spanning 0 to 100, margins of
// 10 and a control 30 wide, sRight alone gives 60 to 90, while sLeft and sRight give 10 to 90.
// With no sides the margins are only stored.
void TFrameAnchor::SetMarg(const TRect& M) {
  Margins = M;
  if (Sides == 0 || !Reference || !Anchored) return;
  TRect R = AbsoluteBounds(Anchored);
  const TRect A = AbsoluteBounds(Reference);
  if (HasSide(Sides, sLeft)) R = {A.Left + M.Left, R.Top, A.Left + M.Left + RectWidth(R), R.Bottom};
  if (HasSide(Sides, sTop)) R = {R.Left, A.Top + M.Top, R.Right, A.Top + M.Top + RectHeight(R)};
  if (HasSide(Sides, sRight)) {
    const int32_t W = RectWidth(R);
    R.Right = A.Right - M.Right;
    if (!HasSide(Sides, sLeft)) R.Left = R.Right - W;
  }
  if (HasSide(Sides, sBottom)) {
    const int32_t H = RectHeight(R);
    R.Bottom = A.Bottom - M.Bottom;
    if (!HasSide(Sides, sTop)) R.Top = R.Bottom - H;
  }
  TFrameControl* Target = Anchored;
  // R is in window coordinates, while the bounds are set relative to the parent.
  const TPoint P = Target->Parent ? Target->Parent->ClientToAbsolute(0, 0) : NullPoint;
  const TRect Local = {R.Left - P.X, R.Top - P.Y, R.Right - P.X, R.Bottom - P.Y};
  // The anchored control's own move and size events must not measure the
  // margins again while it follows.
  TRef<TFrameControl> Hold = HoldControl(Target);
  Anchored = nullptr;
  try {
    Target->SetBoundsRect(Local);
  } catch (...) {
    Anchored = Target;
    throw;
  }
  Anchored = Target;
}

void TFrameAnchor::EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) {
  if (EventID == CTRL_EVENT_DESTROY) {
    if (Anchored && Sender == Anchored)
      Anchored = nullptr;
    else if (Reference && Sender == Reference)
      Reference = nullptr;
    return;
  }
  if (EventID != CTRL_EVENT_AFTER_SIZE && EventID != CTRL_EVENT_AFTER_ORIGIN) return;
  if (Anchored && Sender == Anchored)
    GetMarg();
  else if (Reference && Sender == Reference)
    SetMarg(Margins);
}
