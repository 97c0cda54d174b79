/*
 * Draws outlines and partial fills by splitting them into rectangles, cutting each to the clip and
 * passing what is left to the surface. The solid outlines go through FillPiece, which also drops
 * colours of alpha 0, while the image outline and the band fills clip on their own. Nothing is
 * kept between calls.
 */
#include "platform/forms/DrawSurfaceUtils.h"

#include "platform/forms/DrawSurface.h"

namespace {

void FillPiece(TDrawSurface* S, const TRect& Piece, const TRect& Clip, const TFColorA& Color) {
  if (Color.A == 0) return;
  TRect C;
  if (IntersectRect(C, Piece, Clip)) S->FillRect(C, Color);
}

}  // namespace

void DrawFrame(TDrawSurface* Surface, const TRect& R, const TRect& Clip, const TFColorA& Color) {
  // With four equal colours the edges share no pixel when R is at least 2 by 2, so a translucent
  // outline blends evenly. A 10 by 6 frame is 10 + 4 + 4 + 10 = 28 pixels.
  DrawFrame3D(Surface, R, Clip, Color, Color, Color, Color);
}

void DrawFrame3D(TDrawSurface* Surface, const TRect& R, const TRect& Clip, const TFColorA& C1, const TFColorA& C2,
                 const TFColorA& C3, const TFColorA& C4) {
  const int32_t W = RectWidth(R), H = RectHeight(R);
  // Top row, and whether the right edge starts on it.
  bool RightFromTop = false;
  if (C1 == C2) {
    FillPiece(Surface, Bounds(R.Left, R.Top, W, 1), Clip, C1);
  } else {
    FillPiece(Surface, Bounds(R.Left, R.Top, W - 1, 1), Clip, C1);
    // A corner coloured like the right edge is left to the right column, which then starts one row
    // higher and saves a fill.
    if (C2 == C4) RightFromTop = true;
    else FillPiece(Surface, Bounds(R.Right - 1, R.Top, 1, 1), Clip, C2);
  }
  // Left column, taking the bottom-left pixel when C3 = C1 and C3 <> C4.
  const bool LeftTakesCorner = C3 == C1 && !(C3 == C4);
  FillPiece(Surface, Bounds(R.Left, R.Top + 1, 1, LeftTakesCorner ? H - 1 : H - 2), Clip, C1);
  // Right column down to bottom - 2.
  const int32_t RightTop = RightFromTop ? R.Top : R.Top + 1;
  FillPiece(Surface, Rect(R.Right - 1, RightTop, R.Right, R.Bottom - 1), Clip, C4);
  // Bottom row.
  if (C3 == C4) {
    FillPiece(Surface, Bounds(R.Left, R.Bottom - 1, W, 1), Clip, C4);
  } else {
    FillPiece(Surface, Bounds(R.Left, R.Bottom - 1, 1, 1), Clip, C3);
    FillPiece(Surface, Rect(R.Left + 1, R.Bottom - 1, R.Right, R.Bottom), Clip, C4);
  }
}

void DrawFrameBrush(TDrawSurface* Surface, const TRect& R, const TRect& Clip, TImage* Image) {
  const int32_t W = RectWidth(R), H = RectHeight(R);
  const TRect Pieces[4] = {Bounds(R.Left, R.Top, W, 1), Bounds(R.Left, R.Top + 1, 1, H - 2),
                           Bounds(R.Right - 1, R.Top + 1, 1, H - 2), Bounds(R.Left, R.Bottom - 1, W, 1)};
  for (const TRect& P : Pieces) {
    TRect C;
    // The anchor is R's corner, not the piece's, so the pattern runs on unbroken from edge to edge
    // and doesn't move with the clip.
    if (IntersectRect(C, P, Clip)) Surface->FillBrush(C, Image, R.TopLeft());
  }
}

TRect FillRectClip(TDrawSurface* Surface, const TRect& R, const TRect& Clip, const TFColorA& Color) {
  TRect C;
  if (!IntersectRect(C, R, Clip)) return EmptyRect;
  // Alpha isn't tested here, so the answer is the clipped area even for a fully transparent
  // colour.
  Surface->FillRect(C, Color);
  return C;
}

void FillRectExlude(TDrawSurface* Surface, const TRect& R, const TRect& Exclude, const TRect& Clip,
                    const TFColorA& Color) {
  TRect X;
  if (!IntersectRect(X, R, Exclude)) {
    FillRectClip(Surface, R, Clip, Color);
    return;
  }
  // The bands above and below take R's full width, those beside X only its rows, so no pixel is
  // blended twice. With R (0, 0, 10, 10) and Exclude (4, 4, 20, 6), X is (4, 4, 10, 6) and the
  // right band is empty.
  FillRectClip(Surface, Rect(R.Left, R.Top, R.Right, X.Top), Clip, Color);
  FillRectClip(Surface, Rect(R.Left, X.Top, X.Left, X.Bottom), Clip, Color);
  FillRectClip(Surface, Rect(X.Right, X.Top, R.Right, X.Bottom), Clip, Color);
  FillRectClip(Surface, Rect(R.Left, X.Bottom, R.Right, R.Bottom), Clip, Color);
}
