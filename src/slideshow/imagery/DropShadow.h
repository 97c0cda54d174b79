#pragma once
// Drop shadows: an alpha mask blurred by reducing it with a spline kernel
// and enlarging it again (the cost does not grow with the shadow size: a
// larger shadow only means a stronger reduction), passed through a contour
// curve inside the enlarging pass.
//
// TDropShadow makes the blurred mask, TShadowProducer colours it into a
// 32-bit picture, TDropShadowWrapper bundles a drop shadow with the colour,
// angle and distance of a preset of the shadow dialog. A generation that the
// progress hook cancels answers false or nil: a half-made shadow is never
// handed on (the file accessor would cache it for the show's life).

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "slideshow/imagery/CurvesData.h"

class TSysBitmap;
class TImage;

// Called after each row and each resampling step; setting Cancel stops.
using TShadowProgress = std::function<void(TRefObject* Sender, bool& Cancel)>;

class TDropShadow : public TRefObject {
public:
  explicit TDropShadow(TShadowProgress Progress = nullptr);

  TSysBitmap* Reduced = nullptr;     // the reduced mask of the last Draw, owned
  TCurvesData Curves;                // contour of the blurred alpha
  TSysBitmap* ShadowMask = nullptr;  // blurred, contoured alpha of the last Draw, owned
  TShadowProgress OnProgress;

  double GetSize() const { return FSize - 1.0; }
  void SetSize(double Value) { FSize = Value + 1.0; }
  // The border the blur adds on every side at the current size.
  int32_t Border() const;
  // ShadowMask from the alpha of Source (one byte or four bytes per pixel;
  // other pixel sizes cast nothing). False, with no mask, when cancelled or
  // when the bitmaps cannot be made.
  bool Draw(TSysBitmap* Source);

protected:
  void Dispose() override;

private:
  double FSize = 3.0;  // the shadow size plus one: the reduction factor
};

class TShadowProducer : public TRefObject {
public:
  explicit TShadowProducer(TShadowProgress Progress = nullptr);

  TDropShadow* DropShadow = nullptr;  // owned
  TShadowProgress OnProgress;
  TFColorA Color{0, 0, 0, 255};  // the shadow colour with its alpha
  double Size = 2;               // the blur size handed to the drop shadow

  TCurvesData& GetSpread() { return DropShadow->Curves; }
  // A new image of the blurred alpha of Image's level 0 in Color, larger than
  // Image by the drop shadow's border on every side and named like Image;
  // nil without a picture, or when cancelled.
  TImage* GenerateShadow(TImage* Image);

protected:
  void Dispose() override;
};

class TDropShadowWrapper : public TRefObject {
public:
  explicit TDropShadowWrapper(TShadowProgress Progress = nullptr);

  TDropShadow* DropShadow = nullptr;  // owned
  TFColorA Color{};
  double Angle = 0;
  double Distance = 0;

  // Black with alpha 191, angle 45, distance 5, size 2, the linear curve.
  void SetDefault();
  // Nil gives SetDefault.
  void Assign(const TDropShadowWrapper* Source);

protected:
  void Dispose() override;
};
