#include "graphics/fonts/FontVectorizer.h"

#include <cmath>
#include <utility>

#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/TextElement2.h"

namespace {

// The font the outline holder is made with: the default of generated text.
TFontParams OutlineHolderFont() {
  TFontParams F;
  F.Name = u"Arial";
  F.Size = 72.0f;
  F.Colors = FontColors(CL_BLACK, CL_WHITE, true);
  return F;
}

}  // namespace

TTextElementEx* TFontVectorizer::AllocText(const TFontParams& Font, const String& Text, int32_t, int32_t) {
  return new TTextElement2(Font, Text, false);
}

bool TFontVectorizer::GetGlyph(const TGlyphID& ID, TPath& Path) {
  if (!Element) Element = new TTextElement2(OutlineHolderFont(), String(), false);
  Path = Element->GetGlyphPath2(ID);
  for (int32_t I = 0; I < Path.Count; ++I) Path.Items[size_t(I)].Pt.Y = -Path.Items[size_t(I)].Pt.Y;
  return Path.Count > 0;
}

TFontMetrics TFontVectorizer::GetFontMetrics(const TFontParams& Font) {
  TRef<TTextElement2> E = MakeRef<TTextElement2>(Font, String(), false);
  const TFontSize FS = E->GetFontSize();
  TFontMetrics M;
  M.Ascent = FS.Ascent;
  M.Descent = FS.Descent;
  // The face's own underline at the size the text is laid out at: a scale of
  // 1, the same with and without a window.
  const TFaceMetrics FM = E->PlatformFont->GetMetrics(E->Font.Size);
  M.UnderlinePos = float(std::nearbyint(FM.UnderlinePos));
  M.UnderlineThickness = float(std::nearbyint(FM.UnderlineThickness));
  return M;
}

bool TFontVectorizer::TrueTypeCheck(const TFontParams&) { return true; }

void TFontVectorizer::Dispose() {
  TRefObject::Free(std::exchange(Element, nullptr));
  TVectorizer::Dispose();
}

TVectorizer* AllocFontVectorizer() { return new TFontVectorizer(); }
