/*
 * Paints a triangle row by row in the style's selection shade and moves the control sideways while
 * button 1 holds it. SetMode decides which way it points and whether it shows.
 */
#include "app/convert/FrameTracker.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"

void TFrameTracker::SetMode(TTrimMode AMode) {
  Mode = AMode;
  SetVisible(Mode != tmHidden);
  Refresh();
}

void TFrameTracker::DoPaint(TDrawSurface* Surface) {
  TControlStyles* S = GetControlStyles();
  if (!S || Mode == tmHidden || Width <= 0 || Height <= 0) return;
  const TFColorA C = S->SelShadeFone;
  for (int32_t Y = 0; Y < Height; ++Y) {
    // In a marker 20 wide and 40 high, row 10 gives Edge 5, so tmLeft fills from x 15 to 20.
    const int32_t Edge = int32_t(std::lround(double(Y) * Width / Height));
    if (Mode == tmLeft)
      Surface->FillRect({Width - Edge, Y, Width, Y + 1}, C);
    else
      Surface->FillRect({0, Y, std::min(Y, Width), Y + 1}, C);
  }
}

void TFrameTracker::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  // Absolute coordinates are needed because the control itself moves during the drag, which shifts
  // its client coordinates.
  const TPoint P = ClientToAbsolute(M->Pos.X, M->Pos.Y);
  switch (M->Action) {
    case mDown:
      if (M->Button != 1) return;
      Dragging = true;
      LastMouse = P;
      return;
    case mUp: Dragging = false; return;
    case mMove: break;
    default: return;
  }
  if (!Dragging || !M->Captured || M->CaptureButton != 1) return;
  const int32_t ParentW = Parent ? Parent->Width : Width;
  const TPoint O = GetOrigin();
  // With a parent 300 wide and a marker 20 wide, X stays within -20 to 320.
  const int32_t X = std::clamp(O.X + P.X - LastMouse.X, -Width, ParentW + Width);
  LastMouse = P;
  SetOrigin(X, O.Y);
}
