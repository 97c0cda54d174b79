/*
 * Shares one pixel allowance among objects identified by their pointers. The Fit methods halve a
 * wished size until it fits the room left and record the outcome as the owner's charge; Release
 * gives it back. FUsed stays the sum of FCharges, and FLock joins each check with its charge.
 */
#include "graphics/images/ShowPixelBudget.h"

#include <algorithm>
#include <cmath>

int64_t TShowPixelBudget::RoomFor(const void* Owner) const {
  const auto It = FCharges.find(Owner);
  // The owner's present charge counts as room, since the new one replaces it.
  return Limit - (FUsed - (It == FCharges.end() ? 0 : It->second));
}

void TShowPixelBudget::SetCharge(const void* Owner, int64_t Pixels) {
  int64_t& C = FCharges[Owner];
  FUsed += Pixels - C;
  C = Pixels;
}

int32_t TShowPixelBudget::FitLevel(const void* Owner, int64_t W, int64_t H, int32_t Level) {
  Level = std::clamp(Level, 0, 30);
  W = std::max<int64_t>(W, 1);
  H = std::max<int64_t>(H, 1);
  std::lock_guard<std::mutex> G(FLock);
  const int64_t Room = RoomFor(Owner);
  auto Side = [](int64_t S, int32_t L) { return (S + (int64_t(1) << L) - 1) >> L; };
  // Halving also stops when the next level would fall under the floor, so a charge can exceed
  // Room. With 1024 x 1024 and room for 300000, level 1 (262144 pixels) is taken.
  while (Level < 30 && Side(W, Level) * Side(H, Level) > Room &&
         Side(W, Level + 1) * Side(H, Level + 1) >= ShowPixelBudgetFloor)
    ++Level;
  SetCharge(Owner, Side(W, Level) * Side(H, Level));
  return Level;
}

double TShowPixelBudget::FitScale(const void* Owner, double W, double H, double Scale) {
  // The negated tests refuse NaN as well; the owner's charge stays as it was.
  if (!(W > 0) || !(H > 0) || !(Scale > 0) || !std::isfinite(Scale)) return Scale;
  std::lock_guard<std::mutex> G(FLock);
  const double Room = double(RoomFor(Owner));
  while (Scale * W * Scale * H > Room && Scale * W * Scale * H / 4 >= double(ShowPixelBudgetFloor)) Scale *= 0.5;
  SetCharge(Owner, int64_t(std::ceil(Scale * W) * std::ceil(Scale * H)));
  return Scale;
}

void TShowPixelBudget::Release(const void* Owner) {
  std::lock_guard<std::mutex> G(FLock);
  const auto It = FCharges.find(Owner);
  if (It == FCharges.end()) return;
  FUsed -= It->second;
  FCharges.erase(It);
}

int64_t TShowPixelBudget::Used() {
  std::lock_guard<std::mutex> G(FLock);
  return FUsed;
}
