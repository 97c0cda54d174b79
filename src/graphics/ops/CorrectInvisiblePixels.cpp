/*
 * Fills in the colour of pixels with alpha 0 from averages of visible pixels around them.
 * SysCorrectInvisiblePixels32 scans the bitmap and, on meeting such a pixel, has
 * ReduceVisiblePixels build smaller copies, which it searches from finest to coarsest. TAccum does
 * the averaging inside a reduction. The only state kept between calls is the atomic phase, which
 * NextOffset advances once per reduction.
 */
#include "graphics/ops/CorrectInvisiblePixels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "graphics/ops/OpsCommon.h"

namespace {
// Carries over from reduction to reduction; concurrent corrections only
// change which offset a reduction uses.
std::atomic<int32_t> ReducePhase{0};

// Flips between 0 and 1, starting with 1. If another thread gets in first, the failed exchange
// reloads Old and New is worked out again; relaxed order is enough because the number guards no
// other data.
int32_t NextOffset() {
  int32_t Old = ReducePhase.load(std::memory_order_relaxed), New;
  do {
    New = Old + 1 == 2 ? 0 : Old + 1;
  } while (!ReducePhase.compare_exchange_weak(Old, New, std::memory_order_relaxed));
  return New;
}

// Weighted sums of the visible pixels, divided by reciprocal multiplication.
struct TAccum {
  uint32_t B = 0, G = 0, R = 0, A = 0, N = 0;

  void Add(const TFColorA& C, uint32_t W) {
    if (C.A == 0) return;
    B += C.B * W;
    G += C.G * W;
    R += C.R * W;
    A += C.A * W;
    N += W;
  }
  // N is at most 10 here: eight neighbours of weight 1 and a centre of weight 2. The factors are
  // about 2^16 / N or 2^20 / N: a sum of 2550 over 10 gives 2550 * 104858 >> 20 = 255.
  static uint32_t Div(uint32_t V, uint32_t N) {
    switch (N) {
      case 1: return V;
      case 2: return V >> 1;
      case 3: return (V * 21845) >> 16;
      case 4: return V >> 2;
      case 5: return (V * 13107) >> 16;
      case 6: return (V * 10923) >> 16;
      case 7: return (uint64_t(V) * 149797) >> 20;
      case 8: return V >> 3;
      case 9: return (uint64_t(V) * 116508) >> 20;
      case 10: return (uint64_t(V) * 104858) >> 20;
      default: return N ? V / N : 0;
    }
  }
  TFColorA Result() const {
    if (N == 0) return CLA_TRANSPARENT;
    return {uint8_t(Div(B, N)), uint8_t(Div(G, N)), uint8_t(Div(R, N)), uint8_t(Div(A, N))};
  }
};
}  // namespace

TSysBitmap* ReduceVisiblePixels(TSysBitmap* Src) {
  const int32_t W = Src->Width, H = Src->Height;
  TSysBitmap* Dst = AllocSysBitmap(std::max(4, (W + 1) / 2), std::max(4, (H + 1) / 2), PF_BGRA8);
  const int32_t O = NextOffset();
  auto P = [Src](int32_t X, int32_t Y) -> const TFColorA& { return Src->Pixels32(Y)[X]; };
  auto Put = [Dst](int32_t X, int32_t Y, const TAccum& A) { Dst->Pixels32(Y)[X] = A.Result(); };
  const int32_t W2 = W / 2, H2 = H / 2;
  // These bounds keep the 3 x 3 window inside the source for either offset: with W = 10, X runs
  // from 1 to 3 and the window from column 1 to 8.
  for (int32_t Y = 1; Y <= H2 - 2; ++Y) {
    const int32_t SY = 2 * Y + O;
    for (int32_t X = 1; X <= W2 - 2; ++X) {
      const int32_t SX = 2 * X + O;
      TAccum A;
      for (int32_t J = -1; J <= 1; ++J)
        for (int32_t I = -1; I <= 1; ++I) A.Add(P(SX + I, SY + J), I == 0 && J == 0 ? 2 : 1);
      Put(X, Y, A);
    }
    TAccum L, R;
    for (int32_t J = -1; J <= 1; ++J) {
      L.Add(P(0, SY + J), J == 0 ? 2 : 1);
      R.Add(P(W - 1, SY + J), J == 0 ? 2 : 1);
    }
    Put(0, Y, L);
    Put(W2 - 1, Y, R);
  }
  for (int32_t X = 1; X <= W2 - 2; ++X) {
    TAccum T, B;
    for (int32_t I = 0; I < 3; ++I) {
      T.Add(P(2 * X - 2 + I, 0), I == 1 ? 2 : 1);
      B.Add(P(2 * X - 2 + I, H - 1), I == 1 ? 2 : 1);
    }
    Put(X, 0, T);
    Put(X, H2 - 1, B);
  }
  auto Corner = [&](int32_t DX, int32_t DY, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
    TAccum A;
    A.Add(P(X0, Y0), 1);
    A.Add(P(X0, Y1), 1);
    A.Add(P(X1, Y0), 1);
    A.Add(P(X1, Y1), 1);
    Put(DX, DY, A);
  };
  if (W2 >= 1 && H2 >= 1) {
    Corner(0, 0, 0, 1, 0, 1);
    Corner(W2 - 1, 0, W - 1, W - 2, 0, 1);
    Corner(W2 - 1, H2 - 1, W - 1, W - 2, H - 1, H - 2);
    Corner(0, H2 - 1, 0, 1, H - 1, H - 2);
  }
  // Odd sizes: the last column or row repeats the one before.
  if (W % 2 && W2 >= 1)
    for (int32_t Y = 0; Y < Dst->Height; ++Y) Dst->Pixels32(Y)[W2] = Dst->Pixels32(Y)[W2 - 1];
  // Must follow the column copy, so that the repeated row already has its extra pixel: a 9 x 9
  // source gives 5 x 5, and pixel (4, 4) ends up equal to (3, 3).
  if (H % 2 && H2 >= 1)
    std::memcpy(Dst->Pixels32(H2), Dst->Pixels32(H2 - 1), size_t(Dst->Width) * 4);
  return Dst;
}

bool SysCorrectInvisiblePixels32(TSysBitmap* Bmp) {
  if (!HasPixelSize(Bmp, 4)) return false;
  if (Bmp->Width < 2 || Bmp->Height < 2) return true;
  TRef<TSysBitmap> Levels[3];
  // Made only when an invisible pixel first needs them.
  auto Level = [&](int32_t I) -> TSysBitmap* {
    for (int32_t L = 0; L <= I; ++L)
      if (!Levels[L]) Levels[L] = TRef<TSysBitmap>::Adopt(ReduceVisiblePixels(L == 0 ? Bmp : Levels[L - 1].Get()));
    return Levels[I].Get();
  };
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) {
      if (Row[X].A) continue;
      for (int32_t I = 0; I < 3; ++I) {
        // Pixel (13, 6) tries (6, 3), then (3, 1), then (1, 0); if all have alpha 0 it keeps its
        // old value.
        const TFColorA& C = Level(I)->Pixels32(Y >> (I + 1))[X >> (I + 1)];
        if (C.A) {
          Row[X] = Transparent(C);
          break;
        }
      }
    }
  }
  return true;
}

bool CorrectInvisiblePixels32(TDirectBitmap* Bmp) {
  if (!Bmp) return false;
  auto W = MakeRef<TSysDirectWrapper>(Bmp, false);
  return SysCorrectInvisiblePixels32(W.Get());
}
