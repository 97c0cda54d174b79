#include "slideshow/scene/SpriteFrames.h"

#include <algorithm>
#include <cmath>

#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"

namespace {

int32_t DelayAt(const TImageAnimationParams& P, int32_t I) {
  if (P.Delays.empty()) return 0;
  return P.Delays[size_t(std::min<int32_t>(I, int32_t(P.Delays.size()) - 1))];
}

}  // namespace

int32_t GetSpriteFrame(const TImageAnimationParams& P, double Time) {
  if (!P.Enabled || (P.Columns == 1 && P.Rows == 1) || P.Delays.empty()) return 0;
  double Total = 0;
  for (int32_t I = 0; I < P.Count; ++I) Total += DelayAt(P, I);
  if (Total < 1) return 0;
  const int32_t Frames = std::min(P.Columns * P.Rows, P.Count);
  if (Frames <= 0) return 0;
  double T = std::max(0.0, Time - P.Offset);
  // Whole passes are skipped at once; the walk then covers at most one pass.
  double Cycle = 0;
  for (int32_t I = 0; I < Frames; ++I) Cycle += std::max(1, DelayAt(P, I));
  if (T > Cycle) {
    const double Skipped = std::ceil(T / Cycle) - 1;
    if (P.RepCount > 0 && Skipped >= P.RepCount) return Frames - 1;
    T -= Skipped * Cycle;
  }
  int32_t I = 0;
  double End = std::max(1, DelayAt(P, 0));
  while (T > End) {
    if (I == Frames - 1) return Frames - 1;  // only past a pass that rounding left over
    ++I;
    End += std::max(1, DelayAt(P, I));
  }
  return I;
}

TImageAnimationParams ReadAnimationParams(const TKivObjectProps* Props) {
  TImageAnimationParams P;
  if (!Props) return P;
  auto Key = [&](const char16_t* K) -> const TIniItem* { return Props->FindIdent(K); };
  P.Enabled = TIniItem::ToBool(Key(u"AnimEnable"), false);
  P.Columns = TIniItem::ToInt(Key(u"AnimColumns"), 1);
  P.Rows = TIniItem::ToInt(Key(u"AnimRows"), 1);
  P.RepCount = TIniItem::ToInt(Key(u"AnimRepCount"), 0);
  P.Offset = TIniItem::ToFloat(Key(u"AnimOffset"), 0);
  P.Count = TIniItem::ToInt(Key(u"AnimCount"), 0);
  StringToDelays(TIniItem::GetData(Key(u"AnimInterval")), P);
  return P;
}
