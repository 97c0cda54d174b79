#include "graphics/vectortext/VectorTextDraw.h"

#include "graphics/core/Bitmap.h"
#include "graphics/vector/RasterHelper.h"
#include "graphics/vectortext/VectorText.h"

void PaintVectorText(TRasterHelper* Helper, TVectorText* Text, double Scale, float Spacing, const TFloatPoint& Origin) {
  const float S = float(Scale);
  for (int32_t L = 0; L < Text->GetLineCount(); ++L) {
    const double Baseline = Origin.Y + Text->GetLineShift(L, Scale, Spacing) + Text->GetMetrics().Ascent * Scale;
    for (int32_t G = 0; G < Text->GetGlyphsCount(L); ++G) {
      TGlyphInfoEx* Glyph = Text->GetGlyphInfoEx(L, G);
      if (!Glyph || Glyph->Path().Count == 0) continue;
      Helper->SetMatrixTransform(Matrix(S, 0, 0, S, float(Origin.X + Glyph->X * Scale), float(Baseline)));
      (void)Helper->AddPath(Glyph->Path(), false);
    }
  }
  Helper->ResetTransform();
}

TDirectBitmap* DrawVectorText(TVectorText* Text, double Scale, float Spacing, const TFColorA& Color) {
  const TFloatSize Size = Text->GetBmpSize(Scale, Spacing);
  const TFloatRect Box = Text->GetBlackBox(Scale, Spacing);
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->Color = Color;
  H->BeginPaint(int32_t(Size.cx), int32_t(Size.cy));
  PaintVectorText(H.Get(), Text, Scale, Spacing, Box.TopLeft());
  return H->EndPaint();
}
