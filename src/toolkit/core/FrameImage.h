#pragma once
// An image control: shows one TImage, optionally moved, scaled or turned by
// a 2 x 2 matrix around a pivot, with an opacity, a background colour, a
// half-transparent look while disabled and hit testing by pixel alpha.
//
// Placement: with the identity matrix the image's pivot (Center) lands on
// the offset, so the image's top-left is drawn at offset - Center. With any
// other matrix a basis (offset plus the two axis vectors) maps image
// coordinates to client coordinates, and the image is drawn at the basis
// point of -Center; a matrix that cannot be inverted draws nothing.
//
// Hit testing: AlphaHitLevel 256 (the default) lets the mouse through
// everywhere; 0 or less is the plain rectangle test; anything between hits
// where the background or the pixel under the mouse (alpha x opacity)
// reaches the level. Every setter repaints only when the value changed.
// Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/FrameControl.h"

class TImage;

enum TImageSetMode : uint8_t { ism_ResetTransformAndAutoSize, ism_ResetTransformOnly, ism_NoReset };
enum TDisableImageMode : uint8_t { dim_Semitransparent, dim_None };

class TFrameImage : public TFrameControl {
public:
  explicit TFrameImage(TDrawFrame* AFrame) : TFrameControl(AFrame) {}

  TImage* Image = nullptr;     // one reference when OwnsImage, else the caller's
  TImage* DisImage = nullptr;  // the disabled look, owned, made on first use
  bool OwnsImage = false;
  TBasis Basis;                // image to client with a matrix; else Origin is the offset
  TFloatPoint Center;          // the image point placed at the offset
  bool Shifted = false;        // the image is not drawn at (0, 0)
  bool BasisValid = false;
  TDrawTransform Transform;    // what the image is drawn with
  TFColorA BkColor = CLA_TRANSPARENT;
  int32_t AlphaHitLevel = 256;
  TDisableImageMode DisableMode = dim_Semitransparent;

  // Replaces the image (the old one is freed when owned; Owns: the control
  // takes over the caller's reference). Returns the control.
  TFrameImage* SetImage(TImage* AImage, bool Owns, TImageSetMode Mode);
  void ResetTransformation();
  // The image point Center lands on Offset; image axes along VX and VY.
  void SetTransformation(const TFloatPoint& Offset, const TFloatPoint& ACenter, const TFlatVector& VX,
                         const TFlatVector& VY);
  // Scaled by Scale, the relative point (CX, CY) of the image on the same
  // relative point of the control.
  void ScaleImage(float Scale, float CX, float CY);
  // Sized to the image at the styles' scale and the image scaled to fill
  // it; unless Force, nothing at scale 1.
  void ScaleByDPI(bool Force);
  void SetCenter(const TFloatPoint& P);
  void SetOffset(const TFloatPoint& P);
  void SetNearest(bool B);
  void SetOpacity(float O);
  virtual void SetBkColor(const TFColorA& C);
  void SetAlphaHitLevel(int32_t Level) { AlphaHitLevel = Level; }
  void SetDisableMode(TDisableImageMode M);

  TFloatPoint GetOffset() const { return Basis.Origin; }
  // On a frame, with an image, a usable basis and opacity above 0.
  bool CanImageDraw();
  // The client rectangle the image covers; empty when nothing draws.
  TRect GetAroundBox();
  TFloatPoint ClientToImagePos(int32_t X, int32_t Y);
  // The image at half alpha (cached, owned by the control) for
  // dim_Semitransparent; the image itself for dim_None.
  TImage* GetDisImage(TDisableImageMode Mode);

  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoEnableChange() override;

protected:
  void Dispose() override;

private:
  void UpdateRealOrigin();
};

// A new image control on Frame; its name stays empty (Name is not used).
TFrameImage* AllocFrameImage(TDrawFrame* Frame, const String& Name = {});
// Control->SetImage, or on a nil control frees the image when Owns; nil then.
TFrameImage* SetFrameImage(TFrameImage* Control, TImage* Image, bool Owns, TImageSetMode Mode);
// The alpha of pixel (X, Y): 0 outside the image (or without one), 255 for
// a pixel format without alpha.
int32_t GetImageAlpha(TImage* Image, int32_t X, int32_t Y);
