#include "media/render/PlanesMask.h"

#include <algorithm>
#include <cmath>

#include "gpu/compositor/TransitionFilters.h"
#include "media/render/PlanesMove.h"

namespace {

// Sub-pixel steps of a snapped corner: the device's 8 bits of fraction.
constexpr int64_t MaskSub = 256;
// The largest coordinate taken, in pixels.
constexpr float MaskLimit = 1 << 20;

// Floor of N / D for D != 0.
int64_t MaskFloorDiv(int64_t N, int64_t D) {
  int64_t Q = N / D;
  if ((N % D != 0) && ((N < 0) != (D < 0))) --Q;
  return Q;
}

int64_t MaskCeilDiv(int64_t N, int64_t D) { return -MaskFloorDiv(-N, D); }

// One edge A -> B of a triangle wound so that its inside lies where
// (B - A) x (P - A) > 0, in snapped units: the pixels of a row whose centre
// lies on its inner side (or on it, for a top or a left edge).
struct TMaskEdge {
  int64_t AX, AY, DX, DY;
  bool TakesTies;
  // Narrows [Lo, Hi] to the pixels X of the row whose centre has y CY.
  void Span(int64_t CY, int64_t& Lo, int64_t& Hi) const {
    // E(X) = DX (CY - AY) - DY (CX - AX) with CX = X Sub + Sub / 2, kept
    // at or above Least.
    const int64_t Least = TakesTies ? 0 : 1;
    const int64_t E0 = DX * (CY - AY) - DY * (MaskSub / 2 - AX);
    const int64_t S = -DY * MaskSub;
    const int64_t K = Least - E0;  // X S >= K
    if (S == 0) {
      if (K > 0) Hi = Lo - 1;
    } else if (S > 0) {
      Lo = std::max(Lo, MaskCeilDiv(K, S));
    } else {
      Hi = std::min(Hi, MaskFloorDiv(K, S));
    }
  }
};

int64_t MaskSnap(float V) { return int64_t(std::nearbyint(double(V) * MaskSub)); }

void RasterOne(const TSize& Size, const TMaskTriangle& T, float* Mask) {
  if (T.Alpha[0] == 0 && T.Alpha[1] == 0 && T.Alpha[2] == 0) return;  // blends nothing
  int64_t X[3], Y[3];
  for (int I = 0; I < 3; ++I) {
    X[I] = MaskSnap(T.P[I].X);
    Y[I] = MaskSnap(T.P[I].Y);
  }
  const int64_t Area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (Area == 0) return;
  int Order[3] = {0, 1, 2};
  if (Area < 0) std::swap(Order[1], Order[2]);
  TMaskEdge E[3];
  for (int I = 0; I < 3; ++I) {
    const int A = Order[I], B = Order[(I + 1) % 3];
    const int64_t DX = X[B] - X[A], DY = Y[B] - Y[A];
    // Wound so, the inside lies to the right of an edge going up (a left
    // edge) and below one going right (a top edge), rows counted downward.
    E[I] = TMaskEdge{X[A], Y[A], DX, DY, DY < 0 || (DY == 0 && DX > 0)};
  }
  // The opacity over the triangle: the corners' bytes interpolated at the
  // pixel centres, A(x, y) = A0 + Ax x + Ay y.
  const double X0 = T.P[0].X, Y0 = T.P[0].Y;
  const double X1 = double(T.P[1].X) - X0, Y1 = double(T.P[1].Y) - Y0;
  const double X2 = double(T.P[2].X) - X0, Y2 = double(T.P[2].Y) - Y0;
  const double V0 = T.Alpha[0] / 255.0, V1 = T.Alpha[1] / 255.0 - V0, V2 = T.Alpha[2] / 255.0 - V0;
  const double Det = X1 * Y2 - X2 * Y1;
  const bool Flat = T.Alpha[0] == T.Alpha[1] && T.Alpha[1] == T.Alpha[2];
  const double Ax = Det != 0 ? (V1 * Y2 - V2 * Y1) / Det : 0;
  const double Ay = Det != 0 ? (V2 * X1 - V1 * X2) / Det : 0;
  const int64_t MinY = std::min({Y[0], Y[1], Y[2]}), MaxY = std::max({Y[0], Y[1], Y[2]});
  const int64_t Row0 = std::max<int64_t>(0, MaskFloorDiv(MinY - MaskSub / 2, MaskSub));
  const int64_t Row1 = std::min<int64_t>(Size.cy - 1, MaskCeilDiv(MaxY - MaskSub / 2, MaskSub));
  for (int64_t R = Row0; R <= Row1; ++R) {
    const int64_t CY = R * MaskSub + MaskSub / 2;
    int64_t Lo = 0, Hi = Size.cx - 1;
    for (const TMaskEdge& Edge : E) Edge.Span(CY, Lo, Hi);
    if (Lo > Hi) continue;
    float* M = Mask + size_t(R) * size_t(Size.cx);
    if (Flat && T.Alpha[0] == 255) {
      std::fill(M + Lo, M + Hi + 1, 1.0f);
      continue;
    }
    const double Cy = double(R) + 0.5 - Y0;
    for (int64_t C = Lo; C <= Hi; ++C) {
      const double V = Flat ? V0 : V0 + Ax * (double(C) + 0.5 - X0) + Ay * Cy;
      // The device blends by the opacity as a byte.
      const float A = float(std::nearbyint(std::clamp(V, 0.0, 1.0) * 255) / 255);
      M[C] = M[C] + (1.0f - M[C]) * A;
    }
  }
}

// The coded value (1/256 of a level) of Under and Over mixed by M, as a byte.
inline uint8_t MaskMix(uint16_t U, uint16_t O, float M) {
  if (M <= 0) return uint8_t((U + 128u) >> 8);
  if (M >= 1) return uint8_t((O + 128u) >> 8);
  const float V = float(U) + (float(O) - float(U)) * M;
  return uint8_t((uint32_t(std::lround(V)) + 128u) >> 8);
}

}  // namespace

bool MaskTrianglesFit(const std::vector<TMaskTriangle>& Triangles) {
  // Snapped products of two coordinates stay well inside 64 bits.
  for (const TMaskTriangle& T : Triangles)
    for (const TFloatPoint& P : T.P)
      if (!(std::abs(P.X) <= MaskLimit) || !(std::abs(P.Y) <= MaskLimit)) return false;
  return true;
}

void RasterMaskTriangles(const TSize& Size, const std::vector<TMaskTriangle>& Triangles, std::vector<float>& Mask) {
  const size_t W = size_t(std::max(Size.cx, 0)), H = size_t(std::max(Size.cy, 0));
  Mask.assign(W * H, 0.0f);
  if (W == 0 || H == 0) return;
  if (!MaskTrianglesFit(Triangles)) return;
  for (const TMaskTriangle& T : Triangles) RasterOne(Size, T, Mask.data());
}

bool MaskPlanes(const TMovablePlanes& Under, const TMovablePlanes& Over, const std::vector<TMaskTriangle>& Triangles,
                std::vector<float>& Mask, uint8_t* Dest) {
  const TSize S = Under.Size;
  if (!Dest || S.cx <= 0 || S.cy <= 0 || Over.Size.cx != S.cx || Over.Size.cy != S.cy) return false;
  const size_t Bordered = (size_t(S.cx) + 2) * (size_t(S.cy) + 2);
  for (const TMovablePlanes* P : {&Under, &Over})
    if (P->Y.size() != Bordered || P->Cb.size() != Bordered || P->Cr.size() != Bordered) return false;
  if (!MaskTrianglesFit(Triangles)) return false;
  RasterMaskTriangles(S, Triangles, Mask);
  const size_t W = size_t(S.cx), H = size_t(S.cy), CW = (W + 1) / 2, CH = (H + 1) / 2, Stride = W + 2;
  for (size_t R = 0; R < H; ++R) {
    const size_t Row = (R + 1) * Stride + 1;
    const uint16_t* U = Under.Y.data() + Row;
    const uint16_t* O = Over.Y.data() + Row;
    const float* M = Mask.data() + R * W;
    uint8_t* D = Dest + R * W;
    for (size_t X = 0; X < W; ++X) D[X] = MaskMix(U[X], O[X], M[X]);
  }
  // Each chroma sample: its block's left column, the rounded average of the
  // two rows' bytes (the last row twice for an odd height).
  uint8_t* Cb = Dest + W * H;
  uint8_t* Cr = Cb + CW * CH;
  for (size_t R = 0; R < CH; ++R) {
    const size_t Y0 = 2 * R, Y1 = std::min(2 * R + 1, H - 1);
    const size_t Row0 = (Y0 + 1) * Stride + 1, Row1 = (Y1 + 1) * Stride + 1;
    const float* M0 = Mask.data() + Y0 * W;
    const float* M1 = Mask.data() + Y1 * W;
    for (auto [Plane, Out] : {std::pair{&TMovablePlanes::Cb, Cb}, std::pair{&TMovablePlanes::Cr, Cr}}) {
      const uint16_t* U = (Under.*Plane).data();
      const uint16_t* O = (Over.*Plane).data();
      uint8_t* D = Out + R * CW;
      for (size_t K = 0; K < CW; ++K) {
        const size_t X = 2 * K;
        const uint32_t Top = MaskMix(U[Row0 + X], O[Row0 + X], M0[X]);
        const uint32_t Bottom = MaskMix(U[Row1 + X], O[Row1 + X], M1[X]);
        D[K] = uint8_t((Top + Bottom + 1u) >> 1);
      }
    }
  }
  return true;
}
