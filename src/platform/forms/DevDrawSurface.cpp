/*
 * Translates a form's painting calls from coordinates relative to Origin into drawer pixels, and
 * drops what falls outside the area being updated. Refresh drives the cycle: it opens the clip,
 * lets OnPaint draw, then closes the clip and presents the rectangle the drawer gives back. Fills
 * and image draws first ask GetUpdRect or GetUpdRectCliped what remains visible, and reach the
 * drawer only when something does.
 */
#include "platform/forms/DevDrawSurface.h"

#include "graphics/images/BitmapStore.h"
#include "graphics/text/FontUtils.h"
#include "graphics/text/ImageTextElement.h"
#include "platform/forms/FormController.h"

namespace {
// Plain mean of the channels: (200, 100, 50) sums to 350, gives 116 and counts as dark.
bool IsDarkColor(const TFColor& C) { return (int32_t(C.R) + C.G + C.B) / 3 < 128; }
}  // namespace

TDevDrawSurface::TDevDrawSurface(TDevDrawer* ADrawer) : Drawer(ADrawer) {
  if (TFontUtils* U = FontUtils()) {
    U->GetDefFont(DefFont);
    DefFont.Colors.BkTransparent = true;
  }
  TFColor Back;
  GetFormBkColor(Back);
  // When text and form background are both dark or both light, the font's own background colour
  // becomes the text colour.
  if (IsDarkColor(Back) == IsDarkColor(DefFont.Colors.Color)) std::swap(DefFont.Colors.Color, DefFont.Colors.BkColor);
  Transform.Reset();
  ClipRect = NullRect;
}

TFontSize TDevDrawSurface::GetFontSize(const TFontParams& Font) { return ::GetFontSize(Font); }

TTextElement* TDevDrawSurface::AllocTextElement(const String& Text, int32_t Start, int32_t Count,
                                                const TFontParams& Font, TRunDirectionOverride Direction) {
  return AllocImageTextElement(Text, Start, Count, Font, Direction);
}

void TDevDrawSurface::Dispose() {
  TRefObject::Free(std::exchange(Drawer, nullptr));
  TDrawSurfaceEx::Dispose();
}

void TDevDrawSurface::SetDevParams(uint64_t Handle, const TRect& R) { Drawer->SetDevParams(Handle, R); }

void TDevDrawSurface::AddUpdateRect(const TRect& R) {
  TRect C;
  if (IntersectRect(C, R, SizeToRect(Drawer->Size))) Drawer->AddUpdateRect(C);
}

bool TDevDrawSurface::GetUpdRect(TRect& U) { return IntersectRect(U, ClipRect, Drawer->UpdateRect); }

bool TDevDrawSurface::GetUpdRectCliped(TRect& U, const TRect& Clip) {
  if (!GetUpdRect(U)) return false;
  TRect C = Clip;
  // Clip arrives relative to Origin while U is in drawer pixels: with Origin (10, 20), a clip of
  // {0, 0, 50, 50} becomes {10, 20, 60, 70}.
  OffsetRect(C, Origin.X, Origin.Y);
  return IntersectRect(U, U, C);
}

bool TDevDrawSurface::IsRectVisible(const TRect& R) {
  TRect U, M = R;
  if (!GetUpdRect(U)) return false;
  OffsetRect(M, Origin.X, Origin.Y);
  return IsIntersectRect(M, U);
}

void TDevDrawSurface::FillRect(const TRect& R, const TFColorA& Color) {
  TRect U;
  if (GetUpdRectCliped(U, R)) Drawer->FillRect(U, Color);
}

void TDevDrawSurface::TextElementOut(TTextElement* Text, const TPoint& P, const TRect& Clip) {
  auto* E = dynamic_cast<TImageTextElement*>(Text);
  TRect U;
  if (!E || !GetUpdRect(U)) return;
  // A copy, so that placing the runs leaves the surface's Transform unchanged.
  TDrawTransform T = Transform;
  const TPoint O{P.X + Origin.X, P.Y + Origin.Y};
  bool Clipped = false;
  for (int32_t I = 0; I < E->GetRunsCount(); ++I) {
    TPoint Off;
    TImage* Image = E->GetRunImage(I, Off);
    if (!Image) continue;
    TRect R = Rect(P.X + Off.X, P.Y + Off.Y, P.X + Off.X + Image->Width(), P.Y + Off.Y + Image->Height());
    // Runs wholly inside Clip need only the update area.
    if (!Clipped && !RectInRect(Clip, R)) {
      Clipped = true;
      TRect C = Clip;
      OffsetRect(C, Origin.X, Origin.Y);
      // U stays narrowed for the remaining runs, so this is done at most once; an empty result
      // means no later run can show either.
      if (!IntersectRect(U, U, C)) return;
    }
    OffsetRect(R, Origin.X, Origin.Y);
    if (!IsIntersectRect(R, U)) continue;
    // Set anew for each run, otherwise the shifts of earlier runs would add up.
    T.Origin = {float(O.X), float(O.Y)};
    T.Shift(float(Off.X), float(Off.Y));
    Drawer->DrawImage(Image, U, T);
  }
}

void TDevDrawSurface::DrawImage(TImage* Image, const TRect& R, int32_t X, int32_t Y) {
  if (!Image) return;
  // Only the origin is replaced; whatever else is set in Transform applies to this draw too.
  Transform.Origin = {float(X), float(Y)};
  DrawImageInt(Image, R, Transform);
}

void TDevDrawSurface::DrawImageEx(TImage* Image, const TRect& R, TDrawTransform& T) {
  if (Image) DrawImageInt(Image, R, T);
}

void TDevDrawSurface::DrawImageInt(TImage* Image, const TRect& R, TDrawTransform& T) {
  // The box is taken before the shift by Origin, while it is still in the same coordinates as R.
  TRect B = T.GetAroundBox(Image->Width(), Image->Height());
  TRect U;
  // A box wholly inside R needs only the update area.
  if (!(RectInRect(R, B) ? GetUpdRect(U) : GetUpdRectCliped(U, R))) return;
  // T belongs to the caller, so this shift is undone on the normal path and when the drawer
  // raises.
  T.Shift(float(Origin.X), float(Origin.Y));
  OffsetRect(B, Origin.X, Origin.Y);
  try {
    if (IsIntersectRect(B, U)) Drawer->DrawImage(Image, U, T);
  } catch (...) {
    T.Shift(float(-Origin.X), float(-Origin.Y));
    throw;
  }
  T.Shift(float(-Origin.X), float(-Origin.Y));
}

void TDevDrawSurface::Present(const TRect& R) {
  if (IsRectEmpty(R)) return;
  TRef<TRefreshParams> P = MakeRef<TRefreshParams>(Drawer->Handle, R);
  Drawer->Present(P.Get());
}

void TDevDrawSurface::Refresh(const TRect& R) {
  Origin = {0, 0};
  ClipRect = SizeToRect(Drawer->Size);
  Drawer->BeginUpdate(R);
  // United with what was invalidated since the last EndUpdate, so those parts are repainted in
  // this cycle as well.
  if (!IsRectEmpty(R)) Drawer->AddUpdateRect(R);
  TRect U;
  try {
    if (OnPaint) OnPaint(this);
  } catch (...) {
    // Ends the update begun above and discards its rectangle, so the next cycle does not inherit
    // it.
    Drawer->EndUpdate();
    ClipRect = NullRect;
    throw;
  }
  U = Drawer->EndUpdate();
  ClipRect = NullRect;
  Present(U);
}
