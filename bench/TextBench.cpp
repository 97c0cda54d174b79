// Text speed: a 600-character paragraph of mixed left-to-right and
// right-to-left text shaped and laid out through the image text element
// (bidirectional runs, font coverage, shaping, carets, bearings) beside raw
// HarfBuzz shaping the same runs with one font; and one 40-character line at
// 24 px drawn by the font utilities (outlines filled by the vector
// rasterizer, background un-blended) beside FreeType rendering the same
// glyphs into its own coverage bitmaps. Text pictures: a three-line text at
// 72 px made by the text producer as one block and glyph by glyph, beside
// cairo drawing the glyphs HarfBuzz shaped for the same lines (when cairo is
// present); the glyph transformer of 1,000 glyphs set to a new time per frame
// (no peer). Slide titles: the same three lines as a title of a 1080-line
// slide made into its bitmap the way a text object does (identifier, the
// slide host's "Text: " picture, the store's bitmap), to be read beside the
// cairo peer; and a frame of a slide of 20 unchanged texts (counted: the
// bitmaps built per frame, which must be 0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#ifdef VC_HAVE_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#endif

#include "RawHarfBuzz.h"
#include "base/UTF8.h"
#include "graphics/fonts/FTFontUtils.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/fonts/TextLayout.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/text/ImageTextElement.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/imagery/TextTransformer.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/KivText.h"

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

TFontParams TextBenchPictureFont() {
  TFontParams F = DefFontParams();
  F.Name = u"DejaVu Sans";
  return F;
}

const String TextBenchPictureLines[3] = {u"Sphinx of black quartz,", u"judge my vow", u"Text 123"};

TRef<TVectorTextProducer> TextBenchProducer() {
  InstallFontServices();
  TFontParams F = TextBenchPictureFont();
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const String& S : TextBenchPictureLines) L->Add(S);
  TRef<TVectorTextProducer> P = MakeRef<TVectorTextProducer>();
  P->SetText(AllocVectorText(F, L.Get()), true);
  P->Align = ta_Center;
  return P;
}

void BM_TextPictureBlock(benchmark::State& State) {
  TRef<TVectorTextProducer> P = TextBenchProducer();
  for (auto _ : State) {
    TImage* I = P->GetBitmapEx(CLA_WHITE, TFColorA{255, 255, 255, 0}, false, false, u"", 1.0, {});
    benchmark::DoNotOptimize(I);
    FreeImage(I);
  }
}
BENCHMARK(BM_TextPictureBlock)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TextPictureGlyphs(benchmark::State& State) {
  TRef<TVectorTextProducer> P = TextBenchProducer();
  for (auto _ : State) {
    TTxtBmpList List;
    P->GetBitmapList(CLA_WHITE, TFColorA{255, 255, 255, 0}, false, false, List, 1.0, {});
    benchmark::DoNotOptimize(List.GetCount());
    List.FreeItems();
  }
}
BENCHMARK(BM_TextPictureGlyphs)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef VC_HAVE_CAIRO
// The same lines shaped once by HarfBuzz, drawn per iteration by cairo into a
// surface of the producer's block size.
void BM_TextPictureCairoHarfBuzz(benchmark::State& State) {
  TRef<TVectorTextProducer> P = TextBenchProducer();
  TImage* Ref = P->GetBitmap(CLA_WHITE, TFColorA{255, 255, 255, 0}, 1.0);
  const int W = Ref->Width(), H = Ref->Height();
  FreeImage(Ref);
  TRawHarfBuzzFont Raw(FindFontFace(TextBenchPictureFont()), 72);
  std::vector<cairo_glyph_t> Glyphs;
  hb_buffer_t* B = hb_buffer_create();
  const double Pitch = double(Raw.Face->size->metrics.height) / 64;
  for (int L = 0; L < 3; ++L) {
    const String& T = TextBenchPictureLines[L];
    hb_buffer_clear_contents(B);
    hb_buffer_add_utf16(B, reinterpret_cast<const uint16_t*>(T.data()), int(T.size()), 0, int(T.size()));
    hb_buffer_guess_segment_properties(B);
    hb_shape(Raw.Font, B, nullptr, 0);
    unsigned N = 0;
    const hb_glyph_info_t* Info = hb_buffer_get_glyph_infos(B, &N);
    const hb_glyph_position_t* Pos = hb_buffer_get_glyph_positions(B, &N);
    double X = 1;
    for (unsigned I = 0; I < N; ++I) {
      Glyphs.push_back({Info[I].codepoint, X + Pos[I].x_offset / 64.0, 1 + Pitch * (L + 0.8) - Pos[I].y_offset / 64.0});
      X += Pos[I].x_advance / 64.0;
    }
  }
  hb_buffer_destroy(B);
  cairo_font_face_t* Face = cairo_ft_font_face_create_for_ft_face(Raw.Face, FT_LOAD_NO_HINTING);
  for (auto _ : State) {
    cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* C = cairo_create(S);
    cairo_set_font_face(C, Face);
    cairo_set_font_size(C, 72);
    cairo_set_source_rgb(C, 1, 1, 1);
    cairo_show_glyphs(C, Glyphs.data(), int(Glyphs.size()));
    cairo_surface_flush(S);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(S));
    cairo_destroy(C);
    cairo_surface_destroy(S);
  }
  cairo_font_face_destroy(Face);
}
BENCHMARK(BM_TextPictureCairoHarfBuzz)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

// A slide host over an empty show: its "Text: " pictures come from the
// identifier alone.
class TTextBenchSource : public TFileSource {
protected:
  TStream* GetStreamInt(const String&) override { return nullptr; }
};

struct TTextBenchHost {
  TRef<TFileSource> Source = TRef<TFileSource>::Adopt(new TTextBenchSource());
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TKivSlideHost> Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
      Accessor.Get(), false, u"", [] { return TSize{1920, 1080}; }, nullptr, nullptr, nullptr));
};

// The three lines at the producer's scale 1 (72 px, as the cairo peer) with
// a sub-pixel shift: identifier, host picture, level-0 bitmap.
void BM_TextTitleThroughHost(benchmark::State& State) {
  InstallFontServices();
  InstallGeneratedImagery();
  TTextBenchHost H;
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const String& S : TextBenchPictureLines) L->Add(S);
  TTextParams P = DEFTEXTPARAMS;
  P.FontName = u"DejaVu Sans";
  P.OriginShift = {0.25f, 0.5f};
  for (auto _ : State) {
    TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(L.Get()));
    const String ID = TxtParamsToString(Marked.Get(), P, TTextTransformParams{});
    TImage* I = H.Host->OnLoadImageCallback(nullptr, ID);
    benchmark::DoNotOptimize(I ? I->GetOriginalBitmap() : nullptr);
    FreeImage(I);
  }
}
BENCHMARK(BM_TextTitleThroughHost)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A 1080-line slide of 20 texts set to a new time per frame; nothing about
// the texts changes, so no bitmap is built after the first frame.
void BM_TextSlideOfTwentyUnchangedTexts(benchmark::State& State) {
  InstallFontServices();
  InstallGeneratedImagery();
  TTextBenchHost H;
  std::string Body;
  for (int I = 0; I < 20; ++I)
    Body += "object T" + std::to_string(I) + ":Text\nText=Line " + std::to_string(I) +
            "\nobject KeyPoint1:KeyPoint\nTime=0\nPosition=0," + std::to_string(I * 10 - 95) +
            "\nScaleX=8\nScaleY=8\nend\nend\n";
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString("[Main]\n[Slide]\nobject Container:Root\n" + Body +
                                    "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=100000\n"));
  TRef<TKivSlide> Slide = TRef<TKivSlide>::Adopt(new TKivSlide(H.Host.Get(), 0, nullptr));
  Slide->SetSize({1920, 1080});
  Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                 0, 0);
  Slide->VisSizeUpdate({1920, 1080});
  Slide->SetTime(0, false, true);
  auto Builds = [&] {
    int64_t N = 0;
    for (int32_t I = 0; I < Slide->GetCount(); ++I)
      if (auto* T = dynamic_cast<TKivText*>(Slide->GetItem(I))) N += T->GetBuildCount();
    return N;
  };
  const int64_t First = Builds();
  double T = 0;
  int64_t Frames = 0;
  for (auto _ : State) {
    T += 40;
    Slide->SetTime(T, false, true);
    ++Frames;
  }
  State.counters["texts"] = double(Slide->GetCount());
  State.counters["bitmaps_built_per_frame"] = Frames > 0 ? double(Builds() - First) / double(Frames) : 0;
}
BENCHMARK(BM_TextSlideOfTwentyUnchangedTexts)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 1,000 glyphs in words of five and lines of forty under the default
// description; one SetTime per frame of a 250-frame range.
void BM_TextTransformerSetTime(benchmark::State& State) {
  TRef<TTextTransformer> T = TRef<TTextTransformer>::Adopt(AllocTextTransformer(""));
  for (int32_t I = 0; I < 1000; ++I) T->AddItem({(I % 40) * 30, (I / 40) * 60}, {28, 56}, I / 40, I / 5);
  T->Finish();
  int32_t Frame = 0;
  for (auto _ : State) {
    T->SetTime(double(Frame) / 250);
    Frame = (Frame + 1) % 251;
    benchmark::DoNotOptimize(T->Params.data());
  }
}
BENCHMARK(BM_TextTransformerSetTime)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
