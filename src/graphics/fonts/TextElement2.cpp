/*
 * Lays out a string once, in the constructor, and answers the queries for carets, widths and
 * glyphs from the arrays filled then. The order is fixed: the face is chosen, the style is applied
 * to it, the text is stored, and InitGlyphInfo measures with all three. A later change to Font,
 * Text or PlatformFont shows only after InitGlyphInfo runs again. GetGlyphPath2 stands apart: it
 * looks a glyph up by its ID, with a face of its own, and leaves the layout alone.
 */
#include "graphics/fonts/TextElement2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/TextLayout.h"
#include "graphics/vectortext/Vectorizer.h"

namespace {

// A measure beyond 2^29 pixels (a font size no text has) is cut there, so
// that sums and differences of two stay in 32 bits; NaN is 0.
int32_t CutMeasure(double V) {
  constexpr double Limit = double(1 << 29);
  // NaN would pass through clamp, and converting it or an out-of-range double to int32_t is
  // undefined, so both are dealt with before the cast.
  if (std::isnan(V)) return 0;
  return int32_t(std::clamp(V, -Limit, Limit));
}

// Nearest integer, ties to even, cut as CutMeasure.
int32_t TextRoundEven(double V) { return CutMeasure(std::nearbyint(V)); }

void DebugLine(const char* S) {
  std::fputs(S, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// TextSize and FontSize of a glyph from its path (y up) and rounded advance.
void GlyphBounds(const TPath& P, int32_t Advance, TTextSize& TS, TFontSize& FS) {
  float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  for (int32_t I = 0; I < P.Count; ++I) {
    const TFloatPoint& Pt = P.Items[size_t(I)].Pt;
    // The first point seeds the box; starting from zero would stretch it to the origin. Control
    // points count too, so the box can be larger than the ink.
    if (I == 0) {
      MinX = MaxX = Pt.X;
      MinY = MaxY = Pt.Y;
      continue;
    }
    MinX = std::min(MinX, Pt.X);
    MaxX = std::max(MaxX, Pt.X);
    MinY = std::min(MinY, Pt.Y);
    MaxY = std::max(MaxY, Pt.Y);
  }
  const int32_t L = CutMeasure(std::trunc(MinX));
  const int32_t R = CutMeasure(std::ceil(MaxX));
  // The first three values add up to the advance: MinX 1.4, MaxX 9.2 and advance 11 give 1, 9, 1
  // and 11. The third is negative when the glyph reaches past its advance.
  TS = {L, R - L, Advance - R, Advance};
  FS = {};
  // A glyph wholly above the baseline, say MinY 3, gets descent 0 and not -3, so Height is
  // measured from the baseline.
  FS.Ascent = std::max(CutMeasure(std::ceil(MaxY)), 0);
  FS.Descent = std::max(CutMeasure(std::ceil(-MinY)), 0);
  FS.Height = FS.Ascent + FS.Descent;
}

}  // namespace

void AddEmptyGlyphPath(TPath& Path, float Width) {
  AddPathItem(Path, 0, 0, pk_Move);
  AddPathItem(Path, Width, 0, pk_Close);
}

TTextElement2::TTextElement2(const TFontParams& AFont, const String& AText, bool)
    : TTextElementEx(AFont, rdoNone) {
  CreateFont();
  if (Font.Style != 0) ConvertFontStyle();
  SetText(AText);
  InitGlyphInfo();
}

void TTextElement2::CreateFont() {
  if (Font.Name.empty()) {
    Font.Name = u"Helvetica";
    DebugLine("Use default font");
  }
  // A size of 0 names no size; a size below it (a damaged or hand-made
  // project's) or one that is not a number neither: each is set at the
  // default size rather than laid out mirrored or at no size.
  if (!(Font.Size > 0)) {
    Font.Size = DefaultFontSize;
    TellDefaultFontSize();
  }
  // The plain face comes first, so that PlatformFont is set even when ConvertFontStyle finds no
  // styled one.
  PlatformFont = FindFontFace(Font.Name, false, false, false);
}

void TTextElement2::ConvertFontStyle() {
  const bool Bold = (Font.Style & FontStyleBit(fs_Bold)) != 0;
  const bool Italic = (Font.Style & FontStyleBit(fs_Italic)) != 0;
  if (!Bold && !Italic) return;
  // Both bits are asked for at once: a family with a bold but no bold italic face keeps the plain
  // one.
  if (TFontFace* F = FindFontFace(Font.Name, Bold, Italic, true)) PlatformFont = F;
  else DebugLine("Font style can't be converted");
}

void TTextElement2::SetText(const String& AText) {
  Text = AText;
  TextLength = int32_t(Text.size());
}

void TTextElement2::InitGlyphInfo() {
  GlyphCount = 0;
  GlyphInfos.clear();
  GlyphPaths.clear();
  Glyphs.clear();
  // Sized even for empty text, so GetCaretPos(0) has an entry to read.
  Offsets.assign(size_t(TextLength) + 1, 0);
  const TFaceMetrics M = PlatformFont->GetMetrics(Font.Size);
  FontAscent = TextRoundEven(M.Ascent);
  FontDescent = TextRoundEven(M.Descent);
  // The sum of the rounded parts, not the rounded sum: 10.4 and 3.4 give 13, not 14.
  FontHeight = FontAscent + FontDescent;
  if (TextLength == 0) return;
  TTextLayout Layout;
  Layout.Layout(PlatformFont, Font.Size, Text, rdoNone);
  for (int32_t I = 0; I <= TextLength; ++I) Offsets[size_t(I)] = TextRoundEven(Layout.Carets[size_t(I)]);
  const int32_t N = std::min(int32_t(Layout.Glyphs.size()), TextLength);
  GlyphInfos.resize(size_t(N));
  GlyphPaths.resize(size_t(N));
  Glyphs.resize(size_t(N));
  for (int32_t I = 0; I < N; ++I) {
    const TLayoutGlyph& G = Layout.Glyphs[size_t(I)];
    Glyphs[size_t(I)] = uint16_t(G.Glyph);
    TPath& P = GlyphPaths[size_t(I)];
    G.Face->GetGlyphOutline(G.Glyph, Font.Size, P);
    // Added before GlyphBounds, which then measures the placeholder: at size 72 its box runs from
    // 0 to 72 whatever the advance.
    if (P.Count == 0) AddEmptyGlyphPath(P, Font.Size);
    TGlyphInfo& Info = GlyphInfos[size_t(I)];
    // Names the glyph's own face, which may be a fallback and not PlatformFont, because the index
    // has meaning only in that face.
    Info.ID = {G.Face->PostScriptName(), uint16_t(G.Glyph), Font.Size};
    Info.X = TextRoundEven(G.X);
    GlyphBounds(P, TextRoundEven(G.Advance), Info.TextSize, Info.FontSize);
  }
  GlyphCount = N;
}

TFontSize TTextElement2::GetFontSize() {
  TFontSize R;
  R.Ascent = FontAscent;
  R.Descent = FontDescent;
  R.Height = FontAscent + FontDescent;
  return R;
}

// Index counts from 1: with offsets 0, 7, 15, index 2 gives 7 and 15, and index 0 gives 0 twice.
TCaretPos TTextElement2::GetCaretPos(int32_t Index) {
  if (Index < 0 || Index > TextLength) return {};
  return {Offsets[size_t(std::max(Index - 1, 0))], Offsets[size_t(Index)]};
}

int32_t TTextElement2::GetWidthEx(int32_t Start, int32_t Count) {
  if (Start < 0 || Start >= TextLength) return 0;
  // The 64-bit sum keeps a huge Count from overflowing before it is cut to the text's end.
  const int32_t E = int32_t(std::min<int64_t>(int64_t(Start) + std::max(Count, 0), TextLength));
  // Offsets fall along right-to-left text, hence the absolute value.
  return std::abs(Offsets[size_t(E)] - Offsets[size_t(Start)]);
}

TTextSize TTextElement2::GetTextSize() { return GlyphCount > 0 ? GlyphInfos[0].TextSize : TTextSize{}; }

void TTextElement2::GetGlyphsInfo(int32_t Index, TGlyphInfo& Info) {
  if (GlyphCount <= 0) {
    Info = {};
    return;
  }
  Info = GlyphInfos[size_t(std::clamp(Index, 0, GlyphCount - 1))];
}

TPath TTextElement2::GetGlyphPath(uint16_t Char) {
  for (int32_t I = TextLength - 1; I >= 0; --I)
    if (Text[size_t(I)] == Char && I < GlyphCount) return GlyphPaths[size_t(I)];
  TPath P;
  AddPathItem(P, 0, 0, pk_Move);
  return P;
}

TPath TTextElement2::GetGlyphPath2(const TGlyphID& ID) {
  if (!PathFont || PathFontName != ID.Name || PathFontSize != ID.Size) {
    PathFont = FindFontFaceByPostScriptName(ID.Name);
    // The key is stored after the lookup, so one that raises leaves the old face and key matching.
    PathFontName = ID.Name;
    PathFontSize = ID.Size;
  }
  TPath P;
  PathFont->GetGlyphOutline(ID.Glyph, ID.Size, P);
  if (P.Count == 0) AddEmptyGlyphPath(P, ID.Size);
  return P;
}

uint16_t TTextElement2::GetGlyph(uint16_t Index) const {
  if (GlyphCount <= 0) return 0;
  return Glyphs[size_t(std::min<int32_t>(Index, GlyphCount - 1))];
}

TTextElement* TTextElement2::Copy(int32_t Start, int32_t Count) {
  if (Start < 0 || Start >= TextLength || Count < 1) return nullptr;
  // Cutting Count to what remains avoids adding it to Start, which could overflow. The copy is
  // laid out afresh, so its offsets do not continue this line's.
  const int32_t N = std::min(Count, TextLength - Start);
  return new TTextElement2(Font, Text.substr(size_t(Start), size_t(N)), false);
}
