/*
 * Turns an alignment into a position and anchor pair, and such a pair into a pixel rectangle. The
 * pair that the first function writes has the form the second one reads. Both work on their
 * arguments alone and keep no state.
 */
#include "slideshow/imagery/KivTextTypes.h"

#include <cmath>

void AlignOffsetToPosition(TTextCommentAlign Align, float Margin, TFloatPoint& Pos, TFloatPoint& Anchor) {
  const float Lo = -100 + Margin, Hi = 100 - Margin;
  switch (Align) {
    case tca_LeftTop: Pos = {Lo, Lo}, Anchor = {-100, -100}; break;
    case tca_Top: Pos = {0, Lo}, Anchor = {0, -100}; break;
    case tca_RightTop: Pos = {Hi, Lo}, Anchor = {100, -100}; break;
    case tca_Right: Pos = {Hi, 0}, Anchor = {100, 0}; break;
    case tca_RightBottom: Pos = {Hi, Hi}, Anchor = {100, 100}; break;
    case tca_Bottom: Pos = {0, Hi}, Anchor = {0, 100}; break;
    case tca_LeftBottom: Pos = {Lo, Hi}, Anchor = {-100, 100}; break;
    case tca_Left: Pos = {Lo, 0}, Anchor = {-100, 0}; break;
    default: Pos = {0, 0}, Anchor = {0, 0}; break;
  }
}

namespace {
// Single precision, ties to even.
int32_t Nearest(float V) { return int32_t(std::lrintf(V)); }
}  // namespace

TRect PositionToScreenRect(const TFloatPoint& Pos, const TFloatPoint& Anchor, const TRect& Screen, int32_t Width,
                           int32_t Height) {
  TRect R;
  // Across an area from 0 to 800, Pos.X = 50 gives 800 * 1.5 * 0.5 = 600. A box 200 wide with
  // Anchor.X = 100 then starts at 600 - 200 = 400.
  const int32_t X = Screen.Left + Nearest(float(Screen.Right - Screen.Left) * (Pos.X / 100 + 1) * 0.5f);
  R.Left = X - Nearest((Anchor.X + 100) * float(Width) / 200);
  R.Right = R.Left + Width;
  const int32_t Y = Screen.Top + Nearest(float(Screen.Bottom - Screen.Top) * (Pos.Y / 100 + 1) * 0.5f);
  R.Top = Y - Nearest((Anchor.Y + 100) * float(Height) / 200);
  R.Bottom = R.Top + Height;
  return R;
}
