#include "platform/forms/DevDrawSurface.h"

#include "graphics/images/BitmapStore.h"

TDevDrawSurface::TDevDrawSurface(TDevDrawer* ADrawer) : Drawer(ADrawer) {
  Transform.Reset();
  ClipRect = NullRect;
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

void TDevDrawSurface::TextElementOut(TTextElement*, const TPoint&, const TRect&) {}

void TDevDrawSurface::DrawImage(TImage* Image, const TRect& R, int32_t X, int32_t Y) {
  if (!Image) return;
  Transform.Origin = {float(X), float(Y)};
  DrawImageInt(Image, R, Transform);
}

void TDevDrawSurface::DrawImageEx(TImage* Image, const TRect& R, TDrawTransform& T) {
  if (Image) DrawImageInt(Image, R, T);
}

void TDevDrawSurface::DrawImageInt(TImage* Image, const TRect& R, TDrawTransform& T) {
  TRect B = T.GetAroundBox(Image->Width(), Image->Height());
  TRect U;
  // A box wholly inside R needs only the update area.
  if (!(RectInRect(R, B) ? GetUpdRect(U) : GetUpdRectCliped(U, R))) return;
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
  if (!IsRectEmpty(R)) Drawer->AddUpdateRect(R);
  TRect U;
  try {
    if (OnPaint) OnPaint(this);
  } catch (...) {
    Drawer->EndUpdate();
    ClipRect = NullRect;
    throw;
  }
  U = Drawer->EndUpdate();
  ClipRect = NullRect;
  Present(U);
}
