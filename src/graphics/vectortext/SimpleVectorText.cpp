/*
 * Lays out each string once through the vectorizer and answers glyph queries straight from the
 * resulting text elements, fetching an outline anew at each request instead of storing it. The
 * vectorizer is kept until disposal because GetGlyphData still needs it.
 */
#include "graphics/vectortext/SimpleVectorText.h"

#include <utility>

#include "base/StringList.h"

namespace {

TFontMetrics MetricsOf(TVectorizer* V, const TFontParams& Font) { return V ? V->GetFontMetrics(Font) : TFontMetrics{}; }

int32_t CountOf(TStringList* Lines) { return Lines ? Lines->GetCount() : 0; }

}  // namespace

TSimpleVectorText::TSimpleVectorText(const TFontParams& Font, TStringList* ALines)
    : TVectorText(TFontMetrics{}, CountOf(ALines)) {
  Vectorizer = ALLOCVECTORIZER();
  // The base class is built with empty metrics, since the vectorizer exists only from the line
  // above.
  Metrics = MetricsOf(Vectorizer, Font);
  // LineCount keeps its value but Lines stays empty, so every line reports no glyphs.
  if (!Vectorizer) return;
  for (int32_t I = 0; I < LineCount; ++I) {
    const String S = ALines->GetString(I);
    // A nil element is stored too, which keeps list positions equal to line numbers.
    Lines.push_back(Vectorizer->AllocText(Font, S, 1, int32_t(S.size())));
  }
}

void TSimpleVectorText::Dispose() {
  for (TTextElementEx*& E : Lines) TRefObject::Free(std::exchange(E, nullptr));
  Lines.clear();
  TRefObject::Free(std::exchange(Vectorizer, nullptr));
  TVectorText::Dispose();
}

TTextElementEx* TSimpleVectorText::GetElement(int32_t Line) const {
  return Line >= 0 && size_t(Line) < Lines.size() ? Lines[size_t(Line)] : nullptr;
}

int32_t TSimpleVectorText::GetGlyphsCount(int32_t Line) {
  TTextElementEx* E = GetElement(Line);
  return E ? E->GetGlyphCount() : 0;
}

TTextPartSize TSimpleVectorText::GetGlyphInfo(int32_t Line, int32_t Index, int32_t& X) {
  X = 0;
  TTextElementEx* E = GetElement(Line);
  if (!E) return {};
  TGlyphInfo Info;
  E->GetGlyphsInfo(Index, Info);
  X = Info.X;
  return {Info.TextSize, Info.FontSize};
}

TPath TSimpleVectorText::GetGlyphData(int32_t Line, int32_t Index) {
  TTextElementEx* E = GetElement(Line);
  if (!E || !Vectorizer) return {};
  TGlyphInfo Info;
  E->GetGlyphsInfo(Index, Info);
  TPath P;
  (void)Vectorizer->GetGlyph(Info.ID, P);
  return P;
}
