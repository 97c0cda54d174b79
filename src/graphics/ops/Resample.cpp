/*
 * Resizes 8-bit bitmaps by weighted sums of source pixels. Stretch has BuildList work out which
 * source columns count for each destination column and by how much, applies those lists to each
 * source row, then does the same for the rows on the intermediate result. The source is read only
 * in the first pass and the destination written only in the last, so a cancel before that leaves
 * the destination unchanged.
 */
#include "graphics/ops/Resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/ops/OpsCommon.h"

// ---- Kernels --------------------------------------------------------------------

float BoxFilter(float X) { return X > -0.5f && X <= 0.5f ? 1.0f : 0.0f; }

float TriangleFilter(float X) {
  const float A = std::fabs(X);
  return A < 1 ? 1 - A : 0;
}

float HermiteFilter(float X) {
  const float A = std::fabs(X);
  return A < 1 ? (2 * A - 3) * X * X + 1 : 0;
}

float BellFilter(float X) {
  const float A = std::fabs(X);
  if (A < 0.5f) return 0.75f - X * X;
  if (A < 1.5f) return 0.5f * (A - 1.5f) * (A - 1.5f);
  return 0;
}

float SplineFilter(float X) {
  const float A = std::fabs(X);
  // The two pieces meet at distance 1, where both give 1/6. The centre weighs only 2/3, so the
  // picture is softened even at scale 1.
  if (A < 1) return 0.5f * A * A * A - X * X + 2.0f / 3.0f;
  if (A < 2) return (2 - A) * (2 - A) * (2 - A) / 6;
  return 0;
}

namespace {
float Sinc(float T) {
  if (T == 0) return 1;
  const float P = std::numbers::pi_v<float> * T;
  return std::sin(P) / P;
}
}  // namespace

float Lanczos3Filter(float X) { return std::fabs(X) < 3 ? Sinc(X) * Sinc(X / 3) : 0; }

float MitchellFilter(float X) {
  const float A = std::fabs(X);
  if (A < 1) return (7 * A * A * A - 12 * X * X + 16.0f / 3.0f) / 6;
  if (A < 2) return (-(7.0f / 3.0f) * A * A * A + 12 * X * X - 20 * A + 32.0f / 3.0f) / 6;
  return 0;
}

// Filter and Width belong together: BuildList looks no further than Width, so a smaller value
// would cut the kernel off.
const TResampleFilter RESAMPLEFILTERS[7] = {
    {"Box", BoxFilter, 0.5f},         {"Triangle", TriangleFilter, 1.0f}, {"Hermite", HermiteFilter, 1.0f},
    {"Bell", BellFilter, 1.5f},       {"B-Spline", SplineFilter, 2.0f},   {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f},
};

// ---- Stretch ------------------------------------------------------------------------

namespace {
struct TContributor {
  int32_t Index;
  float Weight;
};
using TContributors = std::vector<TContributor>;

// The list for destination index I against a source dimension of S pixels.
TContributors BuildList(int32_t I, int32_t S, TFilterProc Filter, float Width, float Scale) {
  TContributors L;
  const float Centre = float(I) / Scale;
  const bool Shrink = Scale < 1;
  // When shrinking, the kernel is widened by 1 / Scale and its weights divided by the same factor,
  // which keeps their sum near 1. At Scale 0.5 the triangle kernel for I = 3 centres on 6 and
  // gives pixels 5, 6 and 7 the weights 0.25, 0.5 and 0.25.
  const float Reach = Shrink ? Width / Scale : Width;
  const float F = 1 / Scale;
  const int32_t From = int32_t(std::floor(Centre - Reach)), To = int32_t(std::ceil(Centre + Reach));
  for (int32_t J = From; J <= To; ++J) {
    const float W = Shrink ? Filter((Centre - float(J)) / F) / F : Filter(Centre - float(J));
    if (W == 0) continue;
    // The left mirror does not repeat pixel 0, the right one repeats the last pixel: with S = 10,
    // -2 becomes 2, 10 becomes 9 and 11 becomes 8.
    int32_t K = J < 0 ? -J : J >= S ? 2 * S - J - 1 : J;
    // One reflection only; indexes still outside stay on the edge.
    K = std::clamp(K, 0, S - 1);
    L.push_back({K, W});
  }
  return L;
}
}  // namespace

bool Stretch(TSysBitmap* Src, TSysBitmap* Dst, TFilterProc Filter, TRefObject* Sender, std::span<const uint8_t> Curve,
             const TResampleProgressCallBack& Progress, float Width, float Scale) {
  if (!HasPixelSize(Src, 1) || !HasPixelSize(Dst, 1) || !Filter || !(Scale > 0) || !(Width > 0)) return false;
  if (!Curve.empty() && Curve.size() != 4096) return false;
  if (IsEmpty(Src) || IsEmpty(Dst)) return true;
  bool Cancel = false;
  auto Report = [&]() {
    // Stretch returns true after a cancel too, so the caller learns of it only through its own
    // callback.
    if (Progress) Progress(Sender, Cancel);
    return !Cancel;
  };
  const int32_t SW = Src->Width, SH = Src->Height, DW = Dst->Width, DH = Dst->Height;
  std::vector<TContributors> Lists(static_cast<size_t>(DW));
  for (int32_t I = 0; I < DW; ++I) {
    Lists[size_t(I)] = BuildList(I, SW, Filter, Width, Scale);
    if (!Report()) return true;
  }
  // Horizontal pass into one column of 16-bit values per destination column.
  std::vector<uint16_t> Inter(static_cast<size_t>(DW) * static_cast<size_t>(SH));
  for (int32_t K = 0; K < SH; ++K) {
    const uint8_t* Row = Src->Pixels8(K);
    for (int32_t I = 0; I < DW; ++I) {
      float V = 0;
      for (const TContributor& C : Lists[size_t(I)]) V += C.Weight * Row[C.Index];
      // Kernels with negative parts, such as Lanczos3, can push the sum below 0 or above 255,
      // which the 16-bit cast below could not hold.
      V = std::clamp(V, 0.0f, 255.0f);
      // 255 is stored as 65525; the last pass divides by 257 and rounds back to 255.
      Inter[size_t(I) * size_t(SH) + size_t(K)] = uint16_t(std::nearbyint(V * 256.96078f));
    }
    if (!Report()) return true;
  }
  Lists.assign(size_t(DH), {});
  for (int32_t J = 0; J < DH; ++J) {
    Lists[size_t(J)] = BuildList(J, SH, Filter, Width, Scale);
    if (!Report()) return true;
  }
  const float Inv257 = 1.0f / 257.0f;
  for (int32_t I = 0; I < DW; ++I) {
    const uint16_t* Col = Inter.data() + size_t(I) * size_t(SH);
    for (int32_t J = 0; J < DH; ++J) {
      float V = 0;
      for (const TContributor& C : Lists[size_t(J)]) V += C.Weight * Col[C.Index];
      V = std::clamp(V, 0.0f, 65535.0f);
      Dst->Pixels8(J)[I] = Curve.empty() ? uint8_t(std::nearbyint(V * Inv257))
                                         : Curve[size_t(std::nearbyint(V * 4095 / 65535))];
    }
    if (!Report()) return true;
  }
  return true;
}
