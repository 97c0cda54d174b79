/*
 * Shows one picture in a control, moved or transformed around a pivot, over an optional background
 * colour. Center is the pivot in image pixels and Basis.Origin is the control point where it
 * lands; UpdateRealOrigin combines them into Transform.Origin, which bounds and painting use, and
 * ClientToImagePos goes the other way for hit tests. Any change to the pivot, offset or vectors
 * must therefore be followed by UpdateRealOrigin. A half-transparent copy for the disabled state
 * is made on first need and dropped when the picture is replaced.
 */
#include "toolkit/core/FrameImage.h"

#include <cmath>
#include <utility>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlStyles.h"

namespace {

bool SamePoint(const TFloatPoint& A, const TFloatPoint& B) { return A.X == B.X && A.Y == B.Y; }

}  // namespace

TFrameImage* AllocFrameImage(TDrawFrame* Frame, const String&) { return new TFrameImage(Frame); }

// Ownership passes to this call even without a control: an owned picture is then freed here, so
// the caller must not use it after a null result.
TFrameImage* SetFrameImage(TFrameImage* Control, TImage* Image, bool Owns, TImageSetMode Mode) {
  if (Control) return Control->SetImage(Image, Owns, Mode);
  if (Owns) TRefObject::Free(Image);
  return nullptr;
}

// Points outside the picture give 0, and a format without alpha, or an unknown one, gives 255
// inside it. If no bitmap can be had for a format with alpha, the answer is 0.
int32_t GetImageAlpha(TImage* Image, int32_t X, int32_t Y) {
  if (!Image || X < 0 || Y < 0 || X >= Image->Width() || Y >= Image->Height()) return 0;
  if (!Image->Params.PixelFormat || !Image->Params.PixelFormat->HasAlpha) return 255;
  TBitmap* B = Image->Store ? Image->Store->GetBitmap(0, PF_BGRA8, nullptr) : nullptr;
  if (!B) return 0;
  TFColorA P[1];
  B->GetPixels32(P, 0, X, Y, 1);
  return P[0].A;
}

void TFrameImage::Dispose() {
  Transform.Free();
  FreeImage(DisImage);
  if (OwnsImage) FreeImage(Image);
  TFrameControl::Dispose();
}

// ---- The image ------------------------------------------------------------------------

TFrameImage* TFrameImage::SetImage(TImage* AImage, bool Owns, TImageSetMode Mode) {
  if (AImage != Image) {
    // The dimmed copy was made from the old picture's pixels, so it goes even when the old picture
    // itself is only borrowed and stays alive.
    FreeImage(DisImage);
    if (OwnsImage) FreeImage(Image);
    Image = AImage;
    if (Image && !GetEnabled() && DisableMode != dim_None) GetDisImage(DisableMode);
  } else if (AImage && OwnsImage) {
    // The same picture again: one reference is enough; an owned one stays
    // owned.
    if (Owns) AImage->Free();
    Owns = true;
  }
  // A borrowed picture set again with Owns true becomes owned here. Null is never marked as owned.
  OwnsImage = Owns && Image;
  if (Mode == ism_ResetTransformAndAutoSize || Mode == ism_ResetTransformOnly) ResetTransformation();
  if (Mode == ism_ResetTransformAndAutoSize) {
    if (Image)
      SetSize(Image->Width(), Image->Height());
    else
      SetSize(0, 0);
  }
  Refresh();
  return this;
}

// All modes except dim_None share the one cached copy. The source picture is left untouched, and
// null comes back when it has no original bitmap.
TImage* TFrameImage::GetDisImage(TDisableImageMode Mode) {
  if (Mode == dim_None) return Image;
  if (Image && !DisImage) {
    TBitmap* Src = Image->GetOriginalBitmap();
    if (!Src) return nullptr;
    auto* B = new TDirectBitmap(Image->Width(), Image->Height(), PF_BGRA8);
    B->Assign(Src);
    for (int32_t Y = 0; Y < B->Height; ++Y) {
      TFColorA* Row = B->Row32(Y);
      // Halving drops the remainder, so alpha 255 becomes 127; the colour channels keep their
      // values.
      for (int32_t X = 0; X < B->Width; ++X) Row[X].A = uint8_t(Row[X].A >> 1);
    }
    DisImage = AllocImageWrapper(B, true, u"disabled image");
  }
  return DisImage;
}

// ---- Placement ------------------------------------------------------------------------

void TFrameImage::ResetTransformation() {
  Shifted = false;
  BasisValid = false;
  Center = {0, 0};
  Basis.Origin = {0, 0};
  Transform.Origin = {0, 0};
  Transform.ResetVectors();
  Refresh();
}

// In shift mode, offset (10, 5) with pivot (4, 5) gives origin (6, 0), and Shifted is set because
// X is not 0. Otherwise the origin is the image's top left corner, which lies at minus Center from
// the pivot, carried through the basis. Without a valid basis the origin is only reset, since
// CanImageDraw and DoPaint then refuse to draw.
void TFrameImage::UpdateRealOrigin() {
  if (Transform.Mode == tm_Shift) {
    Transform.Origin = {Basis.Origin.X - Center.X, Basis.Origin.Y - Center.Y};
    Shifted = Transform.Origin.X != 0 || Transform.Origin.Y != 0;
  } else if (BasisValid) {
    Transform.Origin = PointAtBasis(Basis, {-Center.X, -Center.Y});
    Shifted = true;
  } else {
    Transform.Origin = {0, 0};
    Shifted = false;
  }
}

void TFrameImage::SetTransformation(const TFloatPoint& Offset, const TFloatPoint& ACenter, const TFlatVector& VX,
                                    const TFlatVector& VY) {
  Refresh();
  Center = ACenter;
  Transform.SetVectors(VX, VY);
  if (Transform.Mode != tm_Shift) {
    // The basis is needed only when the vectors do more than shift. A failed InitBasis leaves
    // BasisValid false, which keeps the picture from being drawn.
    BasisValid = InitBasis(Basis, Offset, VX, VY);
  } else {
    Basis.Origin = Offset;
    BasisValid = false;
  }
  UpdateRealOrigin();
  Refresh();
}

// CX and CY are fractions of the size, applied to control and picture alike, so 0.5 pins centre to
// centre. A picture 100 wide at scale 2 in a control 200 wide has its pivot 50 landing at 100, and
// so spans 0 to 200.
void TFrameImage::ScaleImage(float Scale, float CX, float CY) {
  const TFloatPoint Pivot = Image ? TFloatPoint{float(Image->Width()) * CX, float(Image->Height()) * CY}
                                  : TFloatPoint{0, 0};
  SetTransformation({float(Width) * CX, float(Height) * CY}, Pivot, {Scale, 0}, {0, Scale});
}

void TFrameImage::ScaleByDPI(bool Force) {
  if (!Image) {
    SetSize(0, 0);
    return;
  }
  TControlStyles* S = GetControlStyles();
  const double Scale = S ? S->ScaleX : 1.0;
  // A scale of about 1 leaves size and transformation as they are, so going back to 1 after
  // another scale needs Force.
  if (!Force && std::fabs(Scale - 1) < 0.0001) return;
  // Rounding up keeps the scaled picture inside the control: 25 pixels at 1.25 are 31.25, so the
  // size becomes 32.
  SetSize(int32_t(std::ceil(double(Image->Width()) * Scale)), int32_t(std::ceil(double(Image->Height()) * Scale)));
  ScaleImage(float(Scale), 0.5f, 0.5f);
}

void TFrameImage::SetCenter(const TFloatPoint& P) {
  if (SamePoint(P, Center)) return;
  Refresh();
  Center = P;
  UpdateRealOrigin();
  Refresh();
}

void TFrameImage::SetOffset(const TFloatPoint& P) {
  if (SamePoint(P, Basis.Origin)) return;
  Refresh();
  // A valid basis is rebuilt around the new origin with the current vectors; in shift mode only
  // the origin is read.
  if (BasisValid)
    BasisValid = InitBasis(Basis, P, Transform.VX, Transform.VY);
  else
    Basis.Origin = P;
  UpdateRealOrigin();
  Refresh();
}

void TFrameImage::SetNearest(bool B) {
  if (B == Transform.Flag) return;
  Transform.Flag = B;
  Refresh();
}

void TFrameImage::SetOpacity(float O) {
  if (O == Transform.Opacity) return;
  Refresh();
  Transform.Opacity = O;
  Refresh();
}

void TFrameImage::SetBkColor(const TFColorA& C) {
  if (C == BkColor) return;
  Refresh();
  BkColor = C;
  Refresh();
}

void TFrameImage::SetDisableMode(TDisableImageMode M) {
  if (M == DisableMode) return;
  DisableMode = M;
  // The mode affects painting only while the control is disabled.
  if (!GetEnabled()) Refresh();
}

bool TFrameImage::CanImageDraw() {
  return Frame && Image && !(Transform.Mode != tm_Shift && !BasisValid) && Transform.Opacity > 0;
}

TRect TFrameImage::GetAroundBox() {
  if (!CanImageDraw()) return EmptyRect;
  if (Shifted) return Transform.GetAroundBox(Image->Width(), Image->Height());
  return {0, 0, Image->Width(), Image->Height()};
}

TFloatPoint TFrameImage::ClientToImagePos(int32_t X, int32_t Y) {
  if (Transform.Mode == tm_Shift)
    return {float(X) - Basis.Origin.X + Center.X, float(Y) - Basis.Origin.Y + Center.Y};
  if (BasisValid) {
    const TFloatPoint P = PointToNewBasis(Basis, {float(X), float(Y)});
    return {P.X + Center.X, P.Y + Center.Y};
  }
  return {0, 0};
}

// ---- Input and painting ---------------------------------------------------------------

int32_t TFrameImage::HitTest(int32_t X, int32_t Y) {
  // A level of 0 or less hits the whole control as usual, and 256 or more never hits, since alpha
  // ends at 255.
  if (AlphaHitLevel <= 0) return TFrameControl::HitTest(X, Y);
  if (AlphaHitLevel >= 256) return 0;
  if (BkColor.A >= AlphaHitLevel && TFrameControl::HitTest(X, Y)) return 1;
  if (!Image) return 0;
  int32_t IX = X, IY = Y;
  // An unshifted picture has the same coordinates as the control, so the conversion is skipped.
  if (Shifted || Transform.Mode != tm_Shift) {
    const TFloatPoint P = ClientToImagePos(X, Y);
    IX = int32_t(std::nearbyint(P.X));
    IY = int32_t(std::nearbyint(P.Y));
  }
  const double A = double(GetImageAlpha(Image, IX, IY)) * double(Transform.Opacity);
  // Opacity counts towards the hit: alpha 200 at opacity 0.5 gives 100, which hits at level 100
  // but not at 101.
  return std::nearbyint(A) >= double(AlphaHitLevel) ? 1 : 0;
}

// This area must cover whatever DoPaint draws: the background fills the control, while the
// picture's box can reach beyond it.
void TFrameImage::DoRefresh(TPaintRgn& Rgn) {
  if (BkColor.A > 0) Rgn.AddRect({0, 0, Width, Height});
  if (Transform.Opacity > 0) Rgn.AddRect(GetAroundBox());
}

void TFrameImage::DoPaint(TDrawSurface* Surface) {
  if (BkColor.A > 0) Surface->FillRect({0, 0, Width, Height}, BkColor);
  if (!Image || (Transform.Mode != tm_Shift && !BasisValid) || Transform.Opacity <= 0) return;
  // The copy has the picture's own size, so the measures below fit either one.
  TImage* Shown = DisableMode != dim_None && !GetEnabled() ? GetDisImage(DisableMode) : Image;
  if (!Shown) return;
  const int32_t W = Image->Width(), H = Image->Height();
  // An unmoved, fully opaque picture needs no transformation and is drawn directly.
  if (Transform.Mode == tm_Shift && !Shifted && Transform.Opacity >= 1)
    Surface->DrawImage(Shown, {0, 0, W, H}, 0, 0);
  else
    Surface->DrawImageEx(Shown, Transform.GetAroundBox(W, H), Transform);
}

void TFrameImage::DoEnableChange() {
  if (DisableMode != dim_None) Refresh();
  TFrameControl::DoEnableChange();
}
