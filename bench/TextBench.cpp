// Text speed: a 600-character paragraph of mixed left-to-right and
// right-to-left text shaped and laid out through the image text element
// (bidirectional runs, font coverage, shaping, carets, bearings) beside raw
// HarfBuzz shaping the same runs with one font; and one 40-character line at
// 24 px drawn by the font utilities (outlines filled by the vector
// rasterizer, background un-blended) beside FreeType rendering the same
// glyphs into its own coverage bitmaps.
#include <benchmark/benchmark.h>

#include <vector>

#include "RawHarfBuzz.h"
#include "graphics/fonts/FTFontUtils.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/fonts/TextLayout.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/text/ImageTextElement.h"

namespace {

const TFontParams TextBenchFont = FontParams(u"DejaVu Sans", 12, 0, FontColors(CL_BLACK, CL_WHITE, true));

// About 600 characters: English sentences with Hebrew phrases and numbers.
String TextBenchParagraph() {
  const String Part = u"The quick brown fox \u05D4\u05E9\u05D5\u05E2\u05DC \u05D4\u05DE\u05D4\u05D9\u05E8 "
                      u"jumps over 12 lazy dogs, \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD! ";
  String S;
  while (S.size() < 600) S += Part;
  S.resize(600);
  return S;
}

// FreeType and HarfBuzz on the file of the paragraph's face.
struct TTextBenchRaw : TRawHarfBuzzFont {
  explicit TTextBenchRaw(float Size) : TRawHarfBuzzFont(FindFontFace(TextBenchFont), Size) {}
};

void BM_TextParagraphThroughElement(benchmark::State& State) {
  InstallFontServices();
  const String P = TextBenchParagraph();
  for (auto _ : State) {
    TRef<TTextElement> E =
        TRef<TTextElement>::Adopt(AllocImageTextElement(P, 1, int32_t(P.size()), TextBenchFont, rdoNone));
    benchmark::DoNotOptimize(E->GetTextSize());
  }
}
BENCHMARK(BM_TextParagraphThroughElement)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TextParagraphRawHarfBuzz(benchmark::State& State) {
  const String P = TextBenchParagraph();
  // The same runs the layout shapes: one per bidirectional run.
  TTextLayout L;
  float Size = 0;
  TFontFace* F = TFTFontUtils::FaceOf(TextBenchFont, Size);
  L.Layout(F, Size, P, rdoNone);
  TTextBenchRaw Raw(Size);
  hb_buffer_t* B = hb_buffer_create();
  for (auto _ : State) benchmark::DoNotOptimize(ShapeRunsRaw(Raw.Font, B, P, L.Runs));
  hb_buffer_destroy(B);
}
BENCHMARK(BM_TextParagraphRawHarfBuzz)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

const String TextBenchLine = u"Sphinx of black quartz, judge my vow 123";  // 40 characters
const TFontParams TextBenchLineFont = FontParams(u"DejaVu Sans", 24, 0, FontColors(CL_BLACK, CL_WHITE, true));

void BM_TextLineRender(benchmark::State& State) {
  InstallFontServices();
  for (auto _ : State) {
    TPoint Offset;
    TImage* Img = FontUtils()->RenderText(TextBenchLineFont, TextBenchLine, 1, 40, Offset);
    benchmark::DoNotOptimize(Img);
    FreeImage(Img);
  }
}
BENCHMARK(BM_TextLineRender)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TextLineFreeTypeRender(benchmark::State& State) {
  TTextBenchRaw Raw(24);
  std::vector<FT_UInt> Glyphs;
  for (char16_t C : TextBenchLine) Glyphs.push_back(FT_Get_Char_Index(Raw.Face, C));
  for (auto _ : State) {
    for (FT_UInt G : Glyphs) {
      FT_Load_Glyph(Raw.Face, G, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(Raw.Face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(Raw.Face->glyph->bitmap.buffer);
    }
  }
}
BENCHMARK(BM_TextLineFreeTypeRender)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
