#include "slideshow/scene/SpriteFrames.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/ByteStringList.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"

namespace {

int32_t DelayAt(const TImageAnimationParams& P, int32_t I) {
  if (P.Delays.empty()) return 0;
  return P.Delays[size_t(std::min<int32_t>(I, int32_t(P.Delays.size()) - 1))];
}

// The sum of max(Floor, delay) over the first N cells. Cells past the list
// repeat its last delay, so they are counted at once: N may come from a
// project and be huge.
double SumDelays(const TImageAnimationParams& P, int64_t N, int32_t Floor) {
  if (P.Delays.empty() || N <= 0) return 0;
  const int64_t Listed = std::min<int64_t>(N, int64_t(P.Delays.size()));
  double Sum = 0;
  for (int64_t I = 0; I < Listed; ++I) Sum += std::max(Floor, P.Delays[size_t(I)]);
  return Sum + double(N - Listed) * std::max(Floor, P.Delays.back());
}

}  // namespace

int32_t GetSpriteFrame(const TImageAnimationParams& P, double Time, const TSize& Picture) {
  if (!P.Enabled || (P.Columns == 1 && P.Rows == 1) || P.Delays.empty()) return 0;
  if (SumDelays(P, P.Count, INT32_MIN) < 1) return 0;
  if (P.Columns < 1 || P.Rows < 1 || Picture.cx < 1 || Picture.cy < 1) return 0;
  // A cell is at least one pixel: the grid never has more cells than the
  // picture has pixels, whatever the keys say.
  const int64_t Cells = int64_t(std::min(P.Columns, Picture.cx)) * std::min(P.Rows, Picture.cy);
  const int32_t Frames = int32_t(std::min<int64_t>(Cells, P.Count));
  if (Frames <= 0) return 0;
  double T = std::max(0.0, Time - P.Offset);
  // Whole passes are skipped at once; the walk then covers at most one pass.
  const double Cycle = SumDelays(P, Frames, 1);
  if (T > Cycle) {
    const double Skipped = std::ceil(T / Cycle) - 1;
    if (P.RepCount > 0 && Skipped >= P.RepCount) return Frames - 1;
    T -= Skipped * Cycle;
  }
  // The listed delays one by one, then the repeated last one in one step.
  const int32_t Listed = int32_t(std::min<int64_t>(Frames, int64_t(P.Delays.size())));
  int32_t I = 0;
  double End = std::max(1, DelayAt(P, 0));
  while (T > End && I < Listed - 1) {
    ++I;
    End += std::max(1, DelayAt(P, I));
  }
  if (T <= End) return I;
  // Only past a pass that rounding left over, or in the repeated cells.
  const double More = std::ceil((T - End) / std::max(1, P.Delays.back()));
  return int32_t(std::min<double>(Frames - 1, double(I) + More));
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
  // The list is kept only as far as it is written: cells past it repeat its
  // last delay (GetSpriteFrame counts them so), and a count from the project
  // never sizes the list.
  const TByteString Text = TIniItem::GetData(Key(u"AnimInterval"));
  const int32_t Count = P.Count;
  P.Count = std::min(Count, std::max(1, CommaList(Text).GetCount()));
  StringToDelays(Text, P);
  P.Count = Count;
  return P;
}
