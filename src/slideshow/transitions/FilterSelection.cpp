/*
 * Turns a resolved transition effect into a new draw filter and starts it. GetEffectFilter hands
 * the effect to SelNew, which switches on Kind, checks that the flag and parameter arrays are long
 * enough, and picks a class and its arguments, mostly from the first set option flag. The chosen
 * filter then receives its rectangle, phase range and soft width through Init. The refusals in
 * SelNew come before anything is allocated, so a null result leaves nothing to free.
 */
#include "slideshow/transitions/FilterSelection.h"

#include <cmath>
#include <cstddef>

#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/BroomEffect.h"
#include "slideshow/transitions/ClockEffect.h"
#include "slideshow/transitions/FrontFilters.h"
#include "slideshow/transitions/OverturnFilter.h"
#include "slideshow/transitions/PlainFilters.h"
#include "slideshow/transitions/RollEffect2.h"
#include "slideshow/transitions/TwoSlidesFilter.h"

TGetSlideFilterFunc GetSlideFilter = nullptr;

namespace {

// The first set flag among Order (indices into Flags), or -1.
int32_t SelFirst(const std::vector<bool>& Flags, std::initializer_list<int32_t> Order) {
  // K counts positions in Order, not flag numbers, so callers can index a parallel table with it:
  // Order {2, 3, 4} with only flag 3 set gives 1.
  int32_t K = 0;
  for (const int32_t I : Order) {
    // There is no bounds check here, so each caller tests F.size() first.
    if (Flags[size_t(I)]) return K;
    ++K;
  }
  return -1;
}

TDrawFilter* SelNew(const TRect& R, TKivEffect* E, TRefObject* Owner) {
  const std::vector<bool>& F = E->Flags;
  const std::vector<int32_t>& IP = E->IntParams;
  switch (E->Kind) {
    case 1: return new TAlphaFilter;
    case 3: {
      if (F.size() < 5 || IP.size() < 2) return nullptr;
      // The centre arrives in percent: 25 becomes 0.25, the same scale as the 0.5f used for the
      // gates below.
      const float Cx = float((long double)(IP[0]) * 0.01L), Cy = float((long double)(IP[1]) * 0.01L);
      TCommonFilter* C = nullptr;
      switch (SelFirst(F, {2, 3, 4})) {
        // The circle takes its reverse flag in the constructor and returns at once; the other two
        // inherit a constructor without one and get Reverse after the switch.
        case 0: return new TCircleFilter(Cx, Cy, F[0]);
        case 1: C = new TRhombFilter(Cx, Cy); break;
        case 2: C = new TSquareFilter(Cx, Cy); break;
        default: return nullptr;
      }
      C->Reverse = F[0];
      return C;
    }
    case 4: {
      if (F.size() < 8) return nullptr;
      const auto Lines = [](TCommonFilter* C, bool Rev) {
        C->Reverse = Rev;
        return C;
      };
      switch (SelFirst(F, {0, 1, 2, 3, 4, 5, 6, 7})) {
        case 0: return Lines(new THLines(0.5f, 0.5f), true);
        case 1: return Lines(new TVLines(0.5f, 0.5f), true);
        // CreateEx sets Reverse itself for directions 1 and 3, so flags 0 to 3 all give reversed
        // gates and flags 4 to 7 forward ones.
        case 2: return TDiagLines::CreateEx(8, 1);
        case 3: return TDiagLines::CreateEx(8, 3);
        case 4: return Lines(new THLines(0.5f, 0.5f), false);
        case 5: return Lines(new TVLines(0.5f, 0.5f), false);
        case 6: return TDiagLines::CreateEx(8, 2);
        case 7: return TDiagLines::CreateEx(8, 4);
        default: return nullptr;
      }
    }
    case 5: {
      if (F.size() < 8) return nullptr;
      switch (SelFirst(F, {0, 1, 2, 3, 4, 5, 6, 7})) {
        case 0: return TDiagLines::CreateEx(10, 2);
        case 1: return new TVLines(0, 1);
        case 2: return TDiagLines::CreateEx(10, 3);
        case 3: return new THLines(1, 0);
        case 4: return new THLines(0, 0);
        case 5: return TDiagLines::CreateEx(10, 4);
        case 6: return new TVLines(0, 0);
        case 7: return TDiagLines::CreateEx(10, 1);
        default: return nullptr;
      }
    }
    case 6: {
      if (IP.size() < 4) return nullptr;
      // The seed-like fourth value is read here, hence the demand for four integers although
      // Spread needs only the third.
      auto* M = new TRandomFilter(IP[0], IP[1], uint32_t(IP[3]));
      M->Spread = IP[2] >= 100 ? 1000.0f : float(IP[2]);
      return M;
    }
    case 7:
    case 8: {
      if (F.size() < 4) return nullptr;
      static const int32_t Dirs[] = {2, 4, 1, 3};
      const int32_t K = SelFirst(F, {0, 1, 2, 3});
      // -1 must be turned away before it indexes Dirs.
      if (K < 0) return nullptr;
      if (E->Kind == 7) return new TPushSlideFilter(Dirs[K]);
      return new TSlideFilter(Dirs[K]);
    }
    case 10:
    case 11: {
      // Kind 10 also reads flags 4 and 5, kind 11 stops at flag 3.
      if (F.size() < (E->Kind == 10 ? 6u : 4u)) return nullptr;
      static const int32_t Dirs[] = {2, 4, 1, 3};
      const int32_t K = SelFirst(F, {0, 1, 2, 3});
      if (K < 0) return nullptr;
      const std::vector<float>& FP = E->FloatParams;
      // A missing float reads as 0 here instead of refusing the effect.
      const auto Fp = [&FP](size_t I) { return I < FP.size() ? FP[I] : 0.0f; };
      if (E->Kind == 10) return new TOverturnFilter(Dirs[K], Fp(0), F[4], F[5]);
      return new TTwoSlidesFilter(Dirs[K], Fp(0), Fp(1), Fp(2));
    }
    case 2: {
      if (F.size() < 11) return nullptr;
      if (F[6]) return new TClockEffect(0.5f, 0.5f, F[1]);
      // Flags 1 and 6 are left out of the order, so flag 7 is position 4 and gives 2, or 10 when
      // flag 1 adds its 8.
      static const int32_t Brooms[] = {8, 1, 5, 4, 2, 7, 3, 6};
      const int32_t K = SelFirst(F, {2, 3, 4, 5, 7, 8, 9, 10});
      if (K < 0) return nullptr;
      const float Fp0 = E->FloatParams.empty() ? 0.0f : E->FloatParams[0];
      // The mean of width and height, scaled: 800 x 600 with 0.1 gives 70. Widening to double
      // before subtracting avoids integer overflow.
      const float S = float((double(R.Right) - R.Left + (double(R.Bottom) - R.Top)) * 0.5 * Fp0);
      return new TBroomEffect(Brooms[K] + (F[1] ? 8 : 0), S);
    }
    case 9: {
      if (F.size() < 12 || IP.size() < 2 || E->FloatParams.size() < 2) return nullptr;
      const int32_t Mode = (F[2] || F[4] || F[7] || F[9]) ? 15 : 14;
      static const int32_t Dirs[] = {3, 4, 4, 3, 1, 2, 2, 1};
      const int32_t K = SelFirst(F, {2, 3, 4, 5, 6, 7, 8, 9});
      // Having no direction flag is not a refusal here: direction 1 is used. Flag 5 gives 3, or 7
      // with flag 1 set.
      auto* Roll = new TRollEffect2(Mode, (F[1] ? 4 : 0) + (K < 0 ? 1 : Dirs[K]));
      Roll->FullTurn = IP[0] == 1;
      // A radius that is not finite (or beyond the integers) takes the
      // smallest one.
      const double Rad = std::trunc(double(R.Right - R.Left) * E->FloatParams[0]);
      // The range test must precede the cast, since converting an unrepresentable double to an
      // integer is undefined. A width of 800 with 0.25 gives 200.
      Roll->Radius = std::isfinite(Rad) && std::abs(Rad) < 1e9 ? int32_t(Rad) : 2;
      Roll->ColorBack = F[10];
      Roll->BackColor = IntToFColor(IP[1]);
      Roll->Is3D = F[11];
      Roll->DepthScale = E->FloatParams[1];
      return Roll;
    }
    case 12:
      if (GetSlideFilter) return GetSlideFilter(Owner, E);
      return new TAlphaFilter;
    default: return new TAlphaFilter;
  }
}

}  // namespace

TDrawFilter* GetEffectFilter(const TRect& R, TKivEffect* Effect, double EffectTime, double SmoothLine,
                             TRefObject* Owner) {
  if (!Effect) return nullptr;
  TDrawFilter* F = SelNew(R, Effect, Owner);
  if (!F) return nullptr;
  F->Init(R, float(EffectTime), float((R.Right - R.Left) * SmoothLine));
  return F;
}
