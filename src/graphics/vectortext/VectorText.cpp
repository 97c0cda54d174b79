#include "graphics/vectortext/VectorText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t MaxI32 = std::numeric_limits<int32_t>::max();
constexpr int64_t MinI32 = std::numeric_limits<int32_t>::min();

int32_t Saturate(double V) {
  if (std::isnan(V)) return 0;
  if (V >= double(MaxI32)) return int32_t(MaxI32);
  if (V <= double(MinI32)) return int32_t(MinI32);
  return int32_t(V);
}

int32_t Saturate64(int64_t V) { return int32_t(std::clamp(V, MinI32, MaxI32)); }

// Rounds to nearest with halves to even (the rounding of the bitmap size).
double RoundEven(double V) { return std::nearbyint(V); }

// FNV-1a over the bytes of the path's items.
uint64_t OutlineHash(const TPath& P) {
  uint64_t H = 1469598103934665603ull;
  const auto* B = reinterpret_cast<const unsigned char*>(P.Items.data());
  for (size_t I = 0, N = size_t(P.Count) * sizeof(TPathItem); I < N; ++I) H = (H ^ B[I]) * 1099511628211ull;
  return H ^ uint64_t(P.Count);
}

}  // namespace

int32_t VectorTextTrunc(double V) { return Saturate(std::trunc(V)); }
int32_t VectorTextCeil(double V) { return Saturate(std::ceil(V)); }
int32_t VectorTextRound(double V) { return Saturate(std::nearbyint(V)); }

TVectorText::TVectorText(const TFontMetrics& AMetrics, int32_t ALineCount)
    : LineCount(std::max(ALineCount, 0)), Metrics(AMetrics) {
  GlyphInfoLines.resize(size_t(LineCount));
  LineInfos.resize(size_t(LineCount));
}

void TVectorText::Dispose() {
  ClearGlyphInfo();
  TRefObject::Dispose();
}

void TVectorText::ClearGlyphInfo() {
  for (TGlyphInfoLine& L : GlyphInfoLines)
    for (TGlyphInfoEx*& G : L) TRefObject::Free(std::exchange(G, nullptr));
  GlyphInfoLines.clear();
  Outlines.clear();
}

size_t TVectorText::OutlineBytes() const {
  size_t N = 0;
  for (const auto& [Hash, Outline] : Outlines) N += sizeof(TPath) + Outline->Items.capacity() * sizeof(TPathItem);
  return N;
}

TGlyphInfoEx* TVectorText::GetGlyphInfoEx(int32_t Line, int32_t Index) {
  if (Line < 0 || Line >= LineCount || size_t(Line) >= GlyphInfoLines.size()) return nullptr;
  const int32_t Count = GetGlyphsCount(Line);
  if (Index < 0 || Index >= Count) return nullptr;
  TGlyphInfoLine& L = GlyphInfoLines[size_t(Line)];
  if (L.size() < size_t(Count)) L.resize(size_t(Count), nullptr);
  TGlyphInfoEx*& Slot = L[size_t(Index)];
  if (Slot) return Slot;

  auto* G = new TGlyphInfoEx();
  G->PartSize = GetGlyphInfo(Line, Index, G->X);
  TPath Own = GetGlyphData(Line, Index);
  Own.Count = std::clamp<int32_t>(Own.Count, 0, int32_t(std::min<size_t>(Own.Items.size(), MaxI32)));
  Own.Items.resize(size_t(Own.Count));
  const uint64_t Hash = OutlineHash(Own);
  for (auto [It, End] = Outlines.equal_range(Hash); It != End && !G->Outline; ++It)
    if (It->second->Count == Own.Count &&
        (Own.Count == 0 ||
         std::memcmp(It->second->Items.data(), Own.Items.data(), size_t(Own.Count) * sizeof(TPathItem)) == 0))
      G->Outline = It->second;
  if (!G->Outline) {
    Own.Items.shrink_to_fit();
    G->Outline = Outlines.emplace(Hash, std::make_shared<const TPath>(std::move(Own)))->second;
  }
  const TPath& Path = *G->Outline;
  if (Path.Count > 0) {
    double MinX = std::numeric_limits<double>::infinity(), MinY = MinX;
    double MaxX = -MinX, MaxY = -MinX;
    for (int32_t I = 0; I < Path.Count; ++I) {
      const TFloatPoint& P = Path.Items[size_t(I)].Pt;
      MinX = std::min(MinX, double(P.X));
      MaxX = std::max(MaxX, double(P.X));
      MinY = std::min(MinY, double(P.Y));
      MaxY = std::max(MaxY, double(P.Y));
    }
    TTextSize& TS = G->PartSize.TextSize;
    TFontSize& FS = G->PartSize.FontSize;
    const int32_t Left = VectorTextTrunc(MinX);
    const int32_t Right = VectorTextCeil(MaxX);
    TS.Left = Left;
    TS.Width = Saturate64(int64_t(Right) - Left);
    TS.Right = Saturate64(int64_t(TS.Advance) - Right);
    FS.Ascent = std::max(FS.Ascent, VectorTextCeil(-MinY));
    FS.Descent = std::max(FS.Descent, VectorTextCeil(MaxY));
    FS.Height = Saturate64(int64_t(FS.Ascent) + FS.Descent);
  }
  Slot = G;
  return G;
}

TTextPartSize TVectorText::GetLineSize(int32_t Line) {
  if (Line < 0 || Line >= LineCount || size_t(Line) >= LineInfos.size()) return {};
  if (LineInfos[size_t(Line)].Flags & tli_Size) return LineInfos[size_t(Line)].Size;

  TTextPartSize R = LineInfos[size_t(Line)].Size;
  int64_t Lo = MaxI32, Hi = -MaxI32, MinX = MaxI32, MaxEnd = -MaxI32;
  const int32_t Count = GetGlyphsCount(Line);
  bool Any = false;
  for (int32_t I = 0; I < Count; ++I) {
    TGlyphInfoEx* G = GetGlyphInfoEx(Line, I);
    if (!G) continue;
    Any = true;
    const TTextSize& TS = G->PartSize.TextSize;
    const int64_t X = G->X;
    const int64_t InkLeft = X + TS.Left;
    const int64_t InkRight = InkLeft + TS.Width;
    const int64_t End = InkRight + TS.Right;
    Lo = std::min({Lo, X, InkLeft, InkRight, End});
    Hi = std::max({Hi, X, InkLeft, InkRight, End});
    MinX = std::min(MinX, X);
    MaxEnd = std::max(MaxEnd, End);
    R.FontSize.Ascent = std::max(R.FontSize.Ascent, G->PartSize.FontSize.Ascent);
    R.FontSize.Descent = std::max(R.FontSize.Descent, G->PartSize.FontSize.Descent);
  }
  if (Any) {
    const int64_t Advance = MaxEnd - MinX;
    const int64_t Left = Lo - MinX;
    const int64_t Right = MaxEnd - Hi;
    R.TextSize.Advance = Saturate64(Advance);
    R.TextSize.Left = Saturate64(Left);
    R.TextSize.Right = Saturate64(Right);
    R.TextSize.Width = Saturate64(Advance - Left - Right);
  } else {
    R.FontSize.Ascent = Metrics.Ascent;
    R.FontSize.Descent = Metrics.Descent;
  }
  R.FontSize.Height = Saturate64(int64_t(R.FontSize.Ascent) + R.FontSize.Descent);
  LineInfos[size_t(Line)].Size = R;
  LineInfos[size_t(Line)].Flags |= tli_Size;
  return R;
}

double TVectorText::GetFontHeight(double Scale) const {
  return (double(Metrics.Ascent) + double(Metrics.Descent)) * Scale;
}

float TVectorText::GetLineShift(int32_t Line, double Scale, float Spacing) const {
  const float S = float(Line * GetFontHeight(Scale));
  return S + S * Spacing / 200;
}

TFloatSize TVectorText::GetRasterSize(double Scale, float Spacing, float& Ascent, float& Descent,
                                      float& LeftOverhang, float& RightOverhang) {
  const double H = GetFontHeight(Scale);
  TFloatSize R;
  LeftOverhang = 0;
  RightOverhang = 0;
  Ascent = float(double(Metrics.Ascent) * Scale);
  Descent = float(double(Metrics.Descent) * Scale);
  for (int32_t I = 0; I < LineCount; ++I) {
    const TTextPartSize LS = GetLineSize(I);
    const float W = float(std::ceil(double(LS.TextSize.Advance) * Scale));
    if (W > R.cx) R.cx = W;
    if (I > 0) R.cy = float(R.cy + H * Spacing / 200);
    R.cy = float(R.cy + H);
    LeftOverhang = std::max(LeftOverhang, float(-double(LS.TextSize.Left) * Scale));
    RightOverhang = std::max(RightOverhang, float(-double(LS.TextSize.Right) * Scale));
    Ascent = std::max(Ascent, float(double(LS.FontSize.Ascent) * Scale));
    Descent = std::max(Descent, float(double(LS.FontSize.Descent) * Scale));
  }
  return R;
}

TFloatSize TVectorText::GetBmpSize(double Scale, float Spacing) {
  float Asc, Desc, LO, RO;
  const TFloatSize S = GetRasterSize(Scale, Spacing, Asc, Desc, LO, RO);
  const double W = RoundEven(S.cx) + std::ceil(LO) + std::ceil(RO) + 2;
  // The font's own extent in the precision the raster size kept it, so that
  // an unchanged ascent adds nothing.
  const double H = RoundEven(S.cy) + std::ceil(double(Asc) - float(Metrics.Ascent * Scale)) +
                   std::ceil(double(Desc) - float(Metrics.Descent * Scale)) + 2;
  return {float(std::max(W, 1.0)), float(std::max(H, 1.0))};
}

TFloatRect TVectorText::GetBlackBox(double Scale, float Spacing) {
  float Asc, Desc, LO, RO;
  TFloatSize S = GetRasterSize(Scale, Spacing, Asc, Desc, LO, RO);
  S.cx = std::max(S.cx, 1.0f);
  S.cy = std::max(S.cy, 1.0f);
  const float Top = float(std::max(std::ceil(double(Asc) - float(Metrics.Ascent * Scale)), 0.0));
  return {LO, Top, LO + S.cx, Top + S.cy};
}
