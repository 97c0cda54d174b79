#include "graphics/vector/BitmapUtils.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"

void DirectBitmap_BGRA8_To_BRG8_AlphaDraw(TDirectBitmap* Dst, TDirectBitmap* Src, const TRect& DstRect,
                                          const TPoint& SrcPos) {
  if (!Dst || !Src || Dst->PixelFormat->BytesPerPixel != 3 || Src->PixelFormat->BytesPerPixel != 4) return;
  int32_t X1 = DstRect.Left, Y1 = DstRect.Top, W = RectWidth(DstRect), H = RectHeight(DstRect);
  int32_t X2 = SrcPos.X, Y2 = SrcPos.Y;
  if (!GetCommonRect(X1, Y1, W, H, X2, Y2, Dst->GetSize(), Src->GetSize())) return;
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColor* D = Dst->Row24(Y1 + Y) + X1;
    const TFColorA* S = Src->Row32(Y2 + Y) + X2;
    for (int32_t X = 0; X < W; ++X) {
      const int32_t A = S[X].A;
      D[X].B = uint8_t(D[X].B + (S[X].B - D[X].B) * A / 256);
      D[X].G = uint8_t(D[X].G + (S[X].G - D[X].G) * A / 256);
      D[X].R = uint8_t(D[X].R + (S[X].R - D[X].R) * A / 256);
    }
  }
}

int32_t BrushGridStart(int32_t Start, int32_t Origin, int32_t Size) {
  int64_t Phase = (int64_t(Start) - Origin) % Size;
  if (Phase < 0) Phase += Size;
  return int32_t(int64_t(Start) - Phase);
}

void FillBrush(TDirectBitmap* Dst, const TRect& R, TImage* Brush, const TPoint& Origin) {
  if (!Dst || !Brush || !Brush->Store || IsRectEmpty(R)) return;
  const int32_t TW = Brush->Width(), TH = Brush->Height();
  if (TW < 1 || TH < 1) return;
  const bool Blend = Brush->Params.PixelFormat == PF_BGRA8 && Dst->PixelFormat == PF_BGR8;
  TBitmap* Tile = Brush->Store->GetBitmap(0, Blend ? PF_BGRA8 : Dst->PixelFormat,
                                          Blend ? TDirectBitmap::Class() : nullptr);
  if (!Tile) return;
  // Only the tiles that reach into both R and the bitmap are visited.
  const TRect Area = Rect(std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Dst->Width),
                          std::min(R.Bottom, Dst->Height));
  if (IsRectEmpty(Area)) return;
  const int32_t X0 = BrushGridStart(Area.Left, Origin.X, TW);
  const int32_t Y0 = BrushGridStart(Area.Top, Origin.Y, TH);
  for (int64_t Y = Y0; Y < Area.Bottom; Y += TH)
    for (int64_t X = X0; X < Area.Right; X += TW) {
      const TRect TileRect = Rect(int32_t(X), int32_t(Y), int32_t(std::min<int64_t>(X + TW, Area.Right)),
                                  int32_t(std::min<int64_t>(Y + TH, Area.Bottom)));
      const TRect Part = Rect(std::max(TileRect.Left, Area.Left), std::max(TileRect.Top, Area.Top), TileRect.Right,
                              TileRect.Bottom);
      const TPoint SrcPos{Part.Left - int32_t(X), Part.Top - int32_t(Y)};
      if (Blend)
        DirectBitmap_BGRA8_To_BRG8_AlphaDraw(Dst, static_cast<TDirectBitmap*>(Tile), Part, SrcPos);
      else
        Dst->AssignPixels(Part, Tile, SrcPos);
    }
}

namespace {
void FillEdgeRect(TDirectBitmap* Dst, const TRect& Edge, const TRect& Clip, const TFColorA& C) {
  TRect E;
  if (IntersectRect(E, Edge, Clip)) Dst->FillRect(E, C);
}
}  // namespace

void DrawFrame(TDirectBitmap* Dst, const TRect& R, const TFColorA& C1, const TFColorA& C2, const TRect& Clip) {
  if (!Dst) return;
  FillEdgeRect(Dst, Rect(R.Left, R.Top, R.Left + 1, R.Bottom - 1), Clip, C1);
  FillEdgeRect(Dst, Rect(R.Left, R.Top, R.Right - 1, R.Top + 1), Clip, C1);
  FillEdgeRect(Dst, Rect(R.Right - 1, R.Top, R.Right, R.Bottom), Clip, C2);
  FillEdgeRect(Dst, Rect(R.Left, R.Bottom - 1, R.Right, R.Bottom), Clip, C2);
}

void DrawFocusRect(TDirectBitmap* Dst, const TRect& R, TImage* Brush, const TRect& Clip) {
  if (!Dst) return;
  const TRect Edges[4] = {Rect(R.Left, R.Top, R.Right, R.Top + 1), Rect(R.Left, R.Top, R.Left + 1, R.Bottom),
                          Rect(R.Right - 1, R.Top + 1, R.Right, R.Bottom),
                          Rect(R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom)};
  for (const TRect& E : Edges) {
    TRect C;
    if (IntersectRect(C, E, Clip)) FillBrush(Dst, C, Brush, R.TopLeft());
  }
}

int32_t ImageHitTest(TImage* Image, int32_t X, int32_t Y) {
  if (!Image || X < 0 || Y < 0 || X >= Image->Width() || Y >= Image->Height()) return 0;
  if (!Image->Params.PixelFormat || !Image->Params.PixelFormat->HasAlpha) return 1;
  TBitmap* B = Image->Store ? Image->Store->GetBitmap(0, PF_BGRA8, TDirectBitmap::Class()) : nullptr;
  if (!B || X >= B->Width || Y >= B->Height) return 0;
  return static_cast<TDirectBitmap*>(B)->Row32(Y)[X].A > 0 ? 1 : 0;
}

namespace {

// The visible part of R: R cut to Clip and the bitmap.
bool GradientArea(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, TRect& A) {
  return Dst && IntersectRect(A, R, Clip) && IntersectRect(A, A, Rect(0, 0, Dst->Width, Dst->Height));
}

// Per-channel 16.16 starts and steps for Offset steps into a gradient of
// Length steps.
struct TGradientSteps {
  int64_t Start[4];
  int64_t Step[4];
  TGradientSteps(const TFColorA& C1, const TFColorA& C2, int64_t Offset, int64_t Length) {
    const int32_t A[4] = {C1.B, C1.G, C1.R, C1.A};
    const int32_t B[4] = {C2.B, C2.G, C2.R, C2.A};
    for (int32_t I = 0; I < 4; ++I) {
      const double D = double(B[I] - A[I]);
      Start[I] = int64_t(std::nearbyint((D * double(Offset) / double(Length) + A[I]) * 65536.0));
      Step[I] = int64_t(std::nearbyint(D / double(Length) * 65536.0));
    }
  }
  TFColorA Next() {
    const TFColorA C{uint8_t(Start[0] / 65536), uint8_t(Start[1] / 65536), uint8_t(Start[2] / 65536),
                     uint8_t(Start[3] / 65536)};
    for (int32_t I = 0; I < 4; ++I) Start[I] += Step[I];
    return C;
  }
};

void GradientFillSpan(TDirectBitmap* Dst, int32_t Y, int32_t X1, int32_t X2, const TFColorA& C) {
  if (Dst->PixelFormat == PF_BGRA8) {
    std::fill(Dst->Row32(Y) + X1, Dst->Row32(Y) + X2, C);
  } else if (Dst->PixelFormat == PF_BGR8) {
    std::fill(Dst->Row24(Y) + X1, Dst->Row24(Y) + X2, FColorAToFColor(C));
  } else {
    Dst->FillRect(Rect(X1, Y, X2, Y + 1), C);
  }
}

}  // namespace

void FillVGradient(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TFColorA& C1, const TFColorA& C2) {
  TRect A;
  if (!GradientArea(Dst, R, Clip, A)) return;
  const int64_t H = int64_t(R.Bottom) - R.Top;
  if (H <= 0) return;
  TGradientSteps G(C1, C2, int64_t(A.Top) - R.Top, H);
  for (int32_t Y = A.Top; Y < A.Bottom; ++Y) GradientFillSpan(Dst, Y, A.Left, A.Right, G.Next());
}

void FillHGradient(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TFColorA& C1, const TFColorA& C2) {
  TRect A;
  if (!GradientArea(Dst, R, Clip, A)) return;
  const int64_t W = int64_t(R.Right) - R.Left;
  if (W <= 0) return;
  TGradientSteps G(C1, C2, int64_t(A.Left) - R.Left, W);
  for (int32_t X = A.Left; X < A.Right; ++X) {
    const TFColorA C = G.Next();
    for (int32_t Y = A.Top; Y < A.Bottom; ++Y) GradientFillSpan(Dst, Y, X, X + 1, C);
  }
}

namespace {

// Bands between consecutive stops along Y (Vertical) or X; neighbouring bands
// share their boundary row or column.
void FillGradientBands(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TGradientItem* Stops,
                       int32_t StopCount, int32_t Count, bool Vertical) {
  if (Count < 0 || Count > StopCount) Count = StopCount;
  if (Count <= 0 || !Stops) return;
  const int32_t Start = Vertical ? R.Top : R.Left;
  const float Len = float((Vertical ? R.Bottom - R.Top : R.Right - R.Left) - 1);
  int32_t A0 = int32_t(std::nearbyint(Len * Stops[0].Pos)) + Start;
  for (int32_t K = 1; K < Count; ++K) {
    const int32_t A1 = int32_t(std::nearbyint(Len * Stops[K].Pos)) + Start + 1;
    if (Vertical)
      FillVGradient(Dst, Rect(R.Left, A0, R.Right, A1), Clip, Stops[K - 1].Color, Stops[K].Color);
    else
      FillHGradient(Dst, Rect(A0, R.Top, A1, R.Bottom), Clip, Stops[K - 1].Color, Stops[K].Color);
    A0 = A1 - 1;
  }
}

}  // namespace

void FillVGradientList(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TGradientItem* Stops,
                       int32_t StopCount, int32_t Count) {
  FillGradientBands(Dst, R, Clip, Stops, StopCount, Count, true);
}

void FillHGradientList(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TGradientItem* Stops,
                       int32_t StopCount, int32_t Count) {
  FillGradientBands(Dst, R, Clip, Stops, StopCount, Count, false);
}

void Bmp32_DrawLine(TDirectBitmap* Dst, const TPoint& P1, const TPoint& P2, const TFColorA& Color) {
  if (!Dst || Dst->PixelFormat->BytesPerPixel != 4) return;
  const int64_t L = std::max<int64_t>(std::min(P1.X, P2.X), 0);
  const int64_t T = std::max<int64_t>(std::min(P1.Y, P2.Y), 0);
  const int64_t Rt = std::min<int64_t>(int64_t(std::max(P1.X, P2.X)) + 1, Dst->Width);
  const int64_t B = std::min<int64_t>(int64_t(std::max(P1.Y, P2.Y)) + 1, Dst->Height);
  if (Rt <= L || B <= T) return;
  const double DX = double(P2.X) - P1.X, DY = double(P2.Y) - P1.Y;
  if (std::fabs(DY) >= std::fabs(DX)) {
    const double K = DY != 0 ? DX / DY : 0;
    for (int64_t Y = T; Y < B; ++Y) {
      const double X = P1.X + std::nearbyint(double(Y - P1.Y) * K);
      if (X >= 0 && X < Dst->Width) Dst->Row32(int32_t(Y))[int32_t(X)] = Color;
    }
  } else {
    const double K = DY / DX;
    for (int64_t X = L; X < Rt; ++X) {
      const double Y = P1.Y + std::nearbyint(double(X - P1.X) * K);
      if (Y >= 0 && Y < Dst->Height) Dst->Row32(int32_t(Y))[int32_t(X)] = Color;
    }
  }
}
