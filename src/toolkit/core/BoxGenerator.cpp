/*
 * Paints a filled box with an optional frame and rounded corners and wraps the bitmap as an image.
 * GetImage has two ways: a square box with a whole-number frame is filled directly and its frame
 * strips are blended on top, while other boxes are drawn as vector paths. The vector way uses one
 * shared rasteriser, so a drawing must reach EndPaint before the next one begins.
 */
#include "toolkit/core/BoxGenerator.h"

#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/Outline.h"
#include "graphics/vector/Path.h"
#include "graphics/vector/Rasterizer.h"
#include "graphics/vector/RasterHelper.h"

namespace {

// The rasteriser every box shares; made on first use, kept for the
// process's life.
TRasterHelper* SharedBoxRaster() {
  static TRasterHelper* R = [] {
    auto* H = new TRasterHelper;
    KeepForProcessLife(H);
    KeepForProcessLife(H->Rasterizer);
    KeepForProcessLife(H->Outline);
    return H;
  }();
  return R;
}

int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

int32_t BoxFrameWidth(float Frame, float Scale) {
  // A sheet may hold any number: keep the width within what a bitmap can be.
  const double W = double(Frame) * double(Scale);
  // The test also turns a NaN into 0, since it compares false. Halves go to the even number: 1.5
  // gives 2, and so does 2.5.
  return W > 0 ? RoundHalfEven(W < 65536 ? W : 65536) : 0;
}

float BoxCornerRadius(float Radius, float Frame, float Scale, int32_t H) {
  // Half the height of the path that runs along the middle of the frame: H 20 with a frame of 2
  // caps the radius at 9, which makes the ends half circles.
  const float R = (float(H) - Frame * Scale) * 0.5f;
  return Radius * Scale < R ? Radius * Scale : R;
}

void BlendBoxRect(TDirectBitmap* Bitmap, const TRect& R, const TFColorA& C) {
  if (C.A == 0) return;
  TRect Q;
  if (!IntersectRect(Q, R, {0, 0, Bitmap->Width, Bitmap->Height})) return;
  const bool Rgb = Bitmap->PixelFormat == PF_BGR8;
  const TFColorA P = PremulColor(C);
  // The source is premultiplied once, so a channel becomes P plus the rest of the destination:
  // with alpha 128, K is 127 and a byte of 200 adds 25400 >> 8 = 99.
  const int32_t K = 255 - C.A;
  for (int32_t Y = Q.Top; Y < Q.Bottom; ++Y) {
    if (Rgb) {
      TFColor* Row = Bitmap->Row24(Y);
      for (int32_t X = Q.Left; X < Q.Right; ++X) {
        TFColor& D = Row[X];
        if (C.A == 255) {
          D = C.Color();
          continue;
        }
        D.B = uint8_t(P.B + ((D.B * K) >> 8));
        D.G = uint8_t(P.G + ((D.G * K) >> 8));
        D.R = uint8_t(P.R + ((D.R * K) >> 8));
      }
    } else {
      TFColorA* Row = Bitmap->Row32(Y);
      for (int32_t X = Q.Left; X < Q.Right; ++X) {
        TFColorA& D = Row[X];
        // A fully transparent premultiplied pixel has nothing to add, so the source can be stored
        // as it is.
        if (C.A == 255 || D.A == 0) {
          D = P;
          continue;
        }
        D.B = uint8_t(P.B + ((D.B * K) >> 8));
        D.G = uint8_t(P.G + ((D.G * K) >> 8));
        D.R = uint8_t(P.R + ((D.R * K) >> 8));
        D.A = uint8_t(P.A + ((D.A * K) >> 8));
      }
    }
  }
}

TStageView* TBoxGenerator::AllocView(int32_t Width, int32_t Height) {
  TStageView* V = TStageGenerator::AllocView(Width, Height);
  // A box without an image must not hit: only a drawn square box is opaque.
  V->Opaque = Radius == 0 && !IsInvisible();
  return V;
}

bool TBoxGenerator::IsFastPath() const {
  // The frame is tested before scaling: 1 at scale 1.5 still goes this way, and BoxFrameWidth
  // makes it 2 whole pixels.
  return Radius < 0.00001f && Frame - std::floor(Frame) < 0.01f;
}

TImage* TBoxGenerator::GetImage(int32_t W, int32_t H) {
  if (IsInvisible() || W < 1 || H < 1) return nullptr;
  if (IsFastPath()) {
    // An opaque fill stays opaque under the frame, so no alpha channel is needed.
    auto* B = new TDirectBitmap(W, H, Fone.A == 255 ? PF_BGR8 : PF_PREMULBGRA8);
    const TFColorA F = PremulColor(Fone);
    for (int32_t Y = 0; Y < H; ++Y) {
      if (B->PixelFormat == PF_BGR8) {
        TFColor* Row = B->Row24(Y);
        for (int32_t X = 0; X < W; ++X) Row[X] = F.Color();
      } else {
        TFColorA* Row = B->Row32(Y);
        for (int32_t X = 0; X < W; ++X) Row[X] = F;
      }
    }
    const int32_t FW = BoxFrameWidth(Frame, Scale);
    if (FW > 0) {
      // Top and bottom take the corners and the sides fill the rows between, so a translucent
      // frame is not blended twice there. With H 8 and FW 2 the sides cover rows 2 to 5.
      BlendBoxRect(B, {0, 0, W, FW}, Color);
      BlendBoxRect(B, {0, FW, FW, H - FW}, Color);
      BlendBoxRect(B, {W - FW, FW, W, H - FW}, Color);
      BlendBoxRect(B, {0, H - FW, W, H}, Color);
    }
    return ALLOCIMAGEFROMBITMAP(B, true, u"box");
  }
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  TRasterHelper* R = SharedBoxRaster();
  R->BeginPaintTo(B);
  R->ResetTransform();
  const float FS = Frame * Scale;
  // The path is inset by half the frame so that the line stays inside the bitmap: W 20 with a
  // frame of 2 puts it at 1 and 19, and the line reaches 0 and 20.
  const float Half = FS * 0.5f;
  const float BW = float(W) - 2 * Half, BH = float(H) - 2 * Half;
  TPath Path;
  if (Radius > 0) {
    AddRoundedBox(Path, Half, Half, BW, BH, BoxCornerRadius(Radius, Frame, Scale, H));
    // The fill ends at the middle of the frame line, so the frame is drawn second and covers the
    // fill's edge.
    if (Fone.A > 0) {
      R->Color = Fone;
      R->AddPath(Path, false);
    }
    if (Frame > 0 && Color.A > 0) {
      R->Color = Color;
      R->AddContour(Path, FS, true);
    }
  } else {
    AddRect(Path, Half, Half, BW, BH);
    if (Fone.A > 0) {
      R->Color = Fone;
      R->AddPath(Path, false);
    }
    if (Frame > 0 && Color.A > 0) {
      TPath Ring;
      AddFrame(Ring, Half, Half, BW, BH, Half);
      R->Color = Color;
      R->AddPath(Ring, false);
    }
  }
  R->EndPaint();
  return ALLOCIMAGEFROMBITMAP(B, true, u"box");
}
