#include "media/render/PlanesMove.h"

#include <algorithm>
#include <cmath>

#include "gpu/compositor/DeviceWrapper.h"
#include "graphics/core/VideoColorSpace.h"

namespace {

// A value 0..1 in 1/256 of a level.
uint16_t Fine(float V) { return uint16_t(std::lround(double(std::clamp(V, 0.0f, 1.0f)) * 255 * 256)); }

// The first pixel whose centre lies at or after Edge.
int32_t FirstCentreFrom(double Edge) { return int32_t(std::ceil(Edge - 0.5)); }

// The pixels of one axis of a frame Length long that a picture of the same
// length moved by Offset covers ([First, Last)), and where a pixel samples
// it: pixel X reads the picture between texels X + Base and X + Base + 1
// (in the bordered plane) with weight W / 256 on the second.
struct TAxis {
  int32_t First = 0, Last = 0;
  int32_t Base = 0;
  uint32_t W = 0;
};

TAxis AxisOf(double Offset, int32_t Length) {
  TAxis A;
  A.First = std::clamp(FirstCentreFrom(Offset), 0, Length);
  A.Last = std::clamp(FirstCentreFrom(Offset + Length), A.First, Length);
  // Pixel X's centre lies at texel coordinate X - Offset (texel centres at
  // whole numbers): between texels floor and floor + 1.
  const double T = -Offset;
  double I = std::floor(T);
  long W = std::lround((T - I) * 256);
  if (W == 256) {
    I += 1;
    W = 0;
  }
  A.Base = int32_t(I) + 1;  // the border
  A.W = uint32_t(W);
  return A;
}

// Samples Count pixels X = X0 + Step k of row Y of Plane (a moved picture of
// axes AX and AY, Stride samples a bordered row), rounded to bytes, into Out.
void SampleRow(const uint16_t* Plane, size_t Stride, const TAxis& AX, const TAxis& AY, int32_t Y, int32_t X0,
               int32_t Step, int32_t Count, uint8_t* Out) {
  const uint16_t* R0 = Plane + size_t(Y + AY.Base) * Stride + (X0 + AX.Base);
  const uint16_t* R1 = R0 + Stride;
  const uint32_t WX = AX.W, WY = AY.W;
  if (WX == 0 && WY == 0) {
    for (int32_t K = 0; K < Count; ++K) Out[K] = uint8_t((R0[K * Step] + 128u) >> 8);
  } else if (WY == 0) {
    for (int32_t K = 0; K < Count; ++K) {
      const uint32_t V = (R0[K * Step] * (256 - WX) + R0[K * Step + 1] * WX + 128u) >> 8;
      Out[K] = uint8_t((V + 128u) >> 8);
    }
  } else if (WX == 0) {
    for (int32_t K = 0; K < Count; ++K) {
      const uint32_t V = (R0[K * Step] * (256 - WY) + R1[K * Step] * WY + 128u) >> 8;
      Out[K] = uint8_t((V + 128u) >> 8);
    }
  } else {
    for (int32_t K = 0; K < Count; ++K) {
      const uint32_t Top = R0[K * Step] * (256 - WX) + R0[K * Step + 1] * WX;
      const uint32_t Bottom = R1[K * Step] * (256 - WX) + R1[K * Step + 1] * WX;
      const uint32_t V = (Top * (256 - WY) + Bottom * WY + 32768u) >> 16;
      Out[K] = uint8_t((V + 128u) >> 8);
    }
  }
}

struct TMoved {
  const TMovablePlanes* P;
  TAxis X, Y;
};

// Pixels X0 + Step k (k < Count) of row Y from A, then from B over it where B
// covers them.
void ComposeRow(const TMoved& A, const TMoved& B, std::vector<uint16_t> TMovablePlanes::*Plane, int32_t Y,
                int32_t Step, int32_t Count, uint8_t* Out) {
  const size_t Stride = size_t(A.P->Size.cx) + 2;
  for (const TMoved* M : {&A, &B}) {
    if (Y < M->Y.First || Y >= M->Y.Last) continue;
    // The samples k whose pixel k Step lies in [First, Last).
    const int32_t K0 = (M->X.First + Step - 1) / Step, K1 = std::min(Count, (M->X.Last + Step - 1) / Step);
    if (K1 > K0) SampleRow((M->P->*Plane).data(), Stride, M->X, M->Y, Y, K0 * Step, Step, K1 - K0, Out + K0);
  }
}

bool Covers(const TSize& Size, const TAxis* X, const TAxis* Y) {
  // Every row's pixels must be covered by the two together: each covers a
  // rectangle, so rows inside one and columns inside one are enough to check
  // along the rows of the other.
  for (int32_t R = 0; R < Size.cy; ++R) {
    int32_t Covered = 0;
    // Spans in order of their first column.
    const bool InA = R >= Y[0].First && R < Y[0].Last, InB = R >= Y[1].First && R < Y[1].Last;
    int32_t F[2] = {InA ? X[0].First : Size.cx, InB ? X[1].First : Size.cx};
    int32_t L[2] = {InA ? X[0].Last : 0, InB ? X[1].Last : 0};
    const int32_t First = F[0] <= F[1] ? 0 : 1;
    for (int32_t I : {First, 1 - First}) {
      if (L[I] <= F[I]) continue;
      if (F[I] > Covered) return false;
      Covered = std::max(Covered, L[I]);
    }
    if (Covered < Size.cx) return false;
    // Rows between the rectangles' edges are alike: jump to the next edge.
    int32_t Next = Size.cy;
    for (int32_t E : {Y[0].First, Y[0].Last, Y[1].First, Y[1].Last})
      if (E > R) Next = std::min(Next, E);
    R = Next - 1;
  }
  return true;
}

}  // namespace

bool MakeMovablePlanes(const float* Rgba, size_t Count, const TSize& Size, const TVideoYUVCoding& Coding,
                       TMovablePlanes& Out) {
  Out = TMovablePlanes();
  if (Size.cx <= 0 || Size.cy <= 0 || !Rgba || Count < size_t(Size.cx) * size_t(Size.cy) * 4) return false;
  // The planar pass's coding, in its float arithmetic.
  const TPlanarConstants C = PlanarConstants(Size, Coding);
  const float Kr = C.U1[0], Kb = C.U1[1], Kg = 1.0f - Kr - Kb, YS = C.U1[2], YO = C.U1[3], CS = C.U2[0],
              CO = C.U2[1];
  const float SB = 1.0f / (2.0f - 2.0f * Kb), SR = 1.0f / (2.0f - 2.0f * Kr);
  const size_t W = size_t(Size.cx), H = size_t(Size.cy), Stride = W + 2;
  Out.Size = Size;
  for (std::vector<uint16_t>* P : {&Out.Y, &Out.Cb, &Out.Cr}) P->assign(Stride * (H + 2), 0);
  for (size_t Y = 0; Y < H; ++Y) {
    const float* S = Rgba + Y * W * 4;
    const size_t Row = (Y + 1) * Stride + 1;
    for (size_t X = 0; X < W; ++X, S += 4) {
      const float L = S[0] * Kr + S[1] * Kg + S[2] * Kb;
      Out.Y[Row + X] = Fine(L * YS + YO);
      Out.Cb[Row + X] = Fine((S[2] - L) * SB * CS + CO);
      Out.Cr[Row + X] = Fine((S[0] - L) * SR * CS + CO);
    }
  }
  // The border repeats the edges.
  for (std::vector<uint16_t>* P : {&Out.Y, &Out.Cb, &Out.Cr}) {
    uint16_t* D = P->data();
    for (size_t Y = 1; Y <= H; ++Y) {
      D[Y * Stride] = D[Y * Stride + 1];
      D[Y * Stride + W + 1] = D[Y * Stride + W];
    }
    std::copy(D + Stride, D + 2 * Stride, D);
    std::copy(D + H * Stride, D + (H + 1) * Stride, D + (H + 1) * Stride);
  }
  return true;
}

bool MovedPlanesCover(const TSize& Size, const TFloatPoint& OffsetA, const TFloatPoint& OffsetB) {
  if (Size.cx <= 0 || Size.cy <= 0) return false;
  const TAxis X[2] = {AxisOf(OffsetA.X, Size.cx), AxisOf(OffsetB.X, Size.cx)};
  const TAxis Y[2] = {AxisOf(OffsetA.Y, Size.cy), AxisOf(OffsetB.Y, Size.cy)};
  return Covers(Size, X, Y);
}

bool MovePlanes(const TMovablePlanes& A, const TFloatPoint& OffsetA, const TMovablePlanes& B,
                const TFloatPoint& OffsetB, uint8_t* Dest) {
  const TSize S = A.Size;
  if (!Dest || S.cx <= 0 || S.cy <= 0 || B.Size.cx != S.cx || B.Size.cy != S.cy) return false;
  const size_t Bordered = (size_t(S.cx) + 2) * (size_t(S.cy) + 2);
  for (const TMovablePlanes* P : {&A, &B})
    if (P->Y.size() != Bordered || P->Cb.size() != Bordered || P->Cr.size() != Bordered) return false;
  const TMoved MA{&A, AxisOf(OffsetA.X, S.cx), AxisOf(OffsetA.Y, S.cy)};
  const TMoved MB{&B, AxisOf(OffsetB.X, S.cx), AxisOf(OffsetB.Y, S.cy)};
  const TAxis X[2] = {MA.X, MB.X}, Y[2] = {MA.Y, MB.Y};
  if (!Covers(S, X, Y)) return false;
  const int32_t W = S.cx, H = S.cy, CW = (W + 1) / 2, CH = (H + 1) / 2;
  for (int32_t R = 0; R < H; ++R) ComposeRow(MA, MB, &TMovablePlanes::Y, R, 1, W, Dest + size_t(R) * size_t(W));
  uint8_t* Cb = Dest + size_t(W) * size_t(H);
  uint8_t* Cr = Cb + size_t(CW) * size_t(CH);
  std::vector<uint8_t> Top(static_cast<size_t>(CW)), Bottom(static_cast<size_t>(CW));
  for (int32_t R = 0; R < CH; ++R)
    for (auto [Plane, Out] : {std::pair{&TMovablePlanes::Cb, Cb}, std::pair{&TMovablePlanes::Cr, Cr}}) {
      ComposeRow(MA, MB, Plane, 2 * R, 2, CW, Top.data());
      ComposeRow(MA, MB, Plane, std::min(2 * R + 1, H - 1), 2, CW, Bottom.data());
      uint8_t* D = Out + size_t(R) * size_t(CW);
      for (int32_t K = 0; K < CW; ++K) D[K] = uint8_t((Top[size_t(K)] + Bottom[size_t(K)] + 1u) >> 1);
    }
  return true;
}
