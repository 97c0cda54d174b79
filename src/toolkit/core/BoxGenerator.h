#pragma once
// The box image of a style state: a fill, a frame of a design width and a
// corner radius, rendered at the device scale.
//
// Square boxes with whole-pixel frames are filled directly into the bitmap
// (no rasteriser); rounded corners and fractional frames are drawn
// anti-aliased through the shared vector rasteriser. A box whose fill and
// frame are both fully transparent has no image: its views draw nothing and
// never hit. Main thread only (the rasteriser is shared).

#include <cstdint>

#include "graphics/core/ColorTypes.h"
#include "toolkit/core/StageGenerator.h"

class TDirectBitmap;

class TBoxGenerator : public TStageGenerator {
public:
  TBoxGenerator(float AScale, const TFColorA& AFone, const TFColorA& AColor, float AFrame, float ARadius)
      : TStageGenerator(AScale), Fone(AFone), Color(AColor), Frame(AFrame), Radius(ARadius) {}

  TFColorA Fone;      // fill
  TFColorA Color;     // frame
  float Frame = 0;    // frame width, design pixels
  float Radius = 0;   // corner radius, design pixels

  TStageView* AllocView(int32_t Width, int32_t Height) override;
  TImage* GetImage(int32_t Width, int32_t Height) override;

  // Whether GetImage takes the direct path.
  bool IsFastPath() const;
  // Both colours fully transparent: no image.
  bool IsInvisible() const { return Fone.A == 0 && Color.A == 0; }
};

// The frame width in device pixels of the direct path: Frame x Scale to the
// nearest integer, halves to even.
int32_t BoxFrameWidth(float Frame, float Scale);
// The corner radius of the drawn path: (H - Frame x Scale) / 2, lowered to
// Radius x Scale (the height alone limits it: "round" 100 makes a pill).
float BoxCornerRadius(float Radius, float Frame, float Scale, int32_t H);

// Blends C into R of a PF_BGR8 or premultiplied PF_PREMULBGRA8 bitmap (R is
// clipped to it): alpha 0 nothing, 255 a plain fill, otherwise
// premultiplied C over the pixels.
void BlendBoxRect(TDirectBitmap* Bitmap, const TRect& R, const TFColorA& C);
