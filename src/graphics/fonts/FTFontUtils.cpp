#include "graphics/fonts/FTFontUtils.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/TextLayout.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/Path.h"
#include "graphics/vector/RasterHelper.h"
#include "platform/forms/Screen.h"

namespace {

// Nearest integer, halves to even.
int32_t RoundEven(double V) { return int32_t(std::nearbyint(V)); }

// The screen's vertical pixels per inch; 96 without a screen.
int32_t ScreenPPI() {
  TScreen* S = Screen();
  const int32_t PPI = S ? S->GetPPI().cy : DEFAULTPPI.cy;
  return PPI > 0 ? PPI : DEFAULTPPI.cy;
}

// The part Start, Count of Text; Count is clamped to what Text holds.
String TakeRange(const String& Text, int32_t Start, int32_t Count) { return TextSubstring(Text, Start, Count); }

struct TLineMeasure {
  int32_t Width = 0;
  int32_t LeftBearing = 0;
  int32_t RightOverhang = 0;
};

// Width, bearings and the layout of one line of Sub.
TLineMeasure MeasureLine(TFontFace* Face, float Size, const String& Sub, TTextLayout& Layout) {
  Layout.Layout(Face, Size, Sub, rdoNone);
  TLineMeasure M;
  M.Width = RoundEven(Layout.Width);
  // The ink of the placed glyphs against the line's advance box; a
  // character no face has (.notdef) leaves the bearings at 0.
  bool Ink = false;
  float L = 0, R = 0;
  for (const TLayoutGlyph& G : Layout.Glyphs) {
    if (G.Glyph == 0) return M;
    TFloatRect B;
    if (!G.Face->GetGlyphInkBox(G.Glyph, Size, B)) continue;
    const float GL = G.X + B.Left, GR = G.X + B.Right;
    L = Ink ? std::min(L, GL) : GL;
    R = Ink ? std::max(R, GR) : GR;
    Ink = true;
  }
  if (Ink) {
    M.LeftBearing = std::max(0, RoundEven(0.0 - L));
    M.RightOverhang = std::max(0, RoundEven(double(R) - Layout.Width));
  }
  return M;
}

}  // namespace

TFontFace* TFTFontUtils::FaceOf(const TFontParams& Font, float& PixelSize) {
  const float Size = Font.Size == 0 ? 12.0f : Font.Size;
  PixelSize = Size * float(ScreenPPI()) / 96.0f;
  String Name = Font.Name;
  if ((Name.empty() || Name == u"default") && Font.Style != 0) Name = u"Helvetica";
  TFontParams F = Font;
  F.Name = Name;
  return FindFontFace(F);
}

void TFTFontUtils::GetDefFont(TFontParams& Font) {
  Font = FontParams(u"default", 12.0f, 0, FontColors(CL_BLACK, CL_WHITE, true));
}

TFontSize TFTFontUtils::GetFontSize(const TFontParams& Font) {
  float Size = 0;
  const TFaceMetrics M = FaceOf(Font, Size)->GetMetrics(Size);
  const int32_t A = RoundEven(M.Ascent), D = RoundEven(M.Descent);
  TFontSize R;
  R.Ascent = A + D;
  R.Descent = D;
  R.Height = A + 2 * D;
  return R;
}

void TFTFontUtils::GetUnderlineInfo(const TFontParams& Font, int32_t& Position, int32_t& Thickness) {
  float Size = 0;
  const TFaceMetrics M = FaceOf(Font, Size)->GetMetrics(Size);
  Position = RoundEven(M.UnderlinePos);
  Thickness = RoundEven(M.UnderlineThickness);
}

int32_t TFTFontUtils::GetTextWidthEx(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count,
                                     int32_t& LeftBearing, int32_t& RightOverhang) {
  float Size = 0;
  TFontFace* Face = FaceOf(Font, Size);
  TTextLayout Layout;
  const TLineMeasure M = MeasureLine(Face, Size, TakeRange(Text, Start, Count), Layout);
  LeftBearing = M.LeftBearing;
  RightOverhang = M.RightOverhang;
  return M.Width;
}

void UnblendTextPixel(uint8_t* P, const TFColor& Back, const TFColor& Text) {
  const uint8_t* B = Back.Bytes();
  const uint8_t* T = Text.Bytes();
  if (P[0] == B[0] && P[1] == B[1] && P[2] == B[2]) {
    P[3] = 0;
    return;
  }
  if (P[0] == T[0] && P[1] == T[1] && P[2] == T[2]) {
    P[3] = 255;
    return;
  }
  int32_t Alpha = 0;
  for (int C = 0; C < 3; ++C) {
    int32_t A = 0;
    if (P[C] > B[C]) A = RoundEven(double(P[C] - B[C]) * 255.0 / double(255 - B[C]));
    else if (P[C] < B[C]) A = RoundEven(double(B[C] - P[C]) * 255.0 / double(B[C]));
    Alpha = std::max(Alpha, A);
  }
  if (Alpha == 0) {
    P[0] = P[1] = P[2] = 0;
  } else {
    for (int C = 0; C < 3; ++C)
      P[C] = uint8_t(std::clamp(RoundEven(double(P[C] - B[C]) * 255.0 / Alpha + B[C]), 0, 255));
  }
  P[3] = uint8_t(std::min(Alpha, 255));
}

TImage* TFTFontUtils::RenderText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count,
                                 TPoint& Offset) {
  Offset = {0, 0};
  float Size = 0;
  TFontFace* Face = FaceOf(Font, Size);
  String Sub = TakeRange(Text, Start, Count);
  for (char16_t& C : Sub)
    if (C < 32 || C == 127) C = u'?';
  TTextLayout Layout;
  const TLineMeasure M = MeasureLine(Face, Size, Sub, Layout);
  const TFaceMetrics FM = Face->GetMetrics(Size);
  const int32_t W = std::max(M.Width, 1);
  const int32_t H = std::max(RoundEven(double(FM.Ascent) + 2.0 * FM.Descent), 1);
  const TFColor Back = Font.Colors.BkColor, Fore = Font.Colors.Color;

  auto* Bmp = new TDirectBitmap(W, H, PF_BGRA8);
  Bmp->FillRect(Rect(0, 0, W, H), FColorToFColorA(Back, 255));
  // Outlines are y up at the glyph's origin; the baseline lies `descent`
  // above the bottom edge and the line starts at the left bearing.
  const float BaseY = float(H) - FM.Descent;
  const float X0 = float(M.LeftBearing);
  if (!Layout.Glyphs.empty()) {
    TRef<TRasterHelper> Raster = MakeRef<TRasterHelper>();
    Raster->BeginPaintTo(Bmp);
    Raster->Color = FColorToFColorA(Fore, 255);
    TPath Path;
    for (const TLayoutGlyph& G : Layout.Glyphs) {
      Path.Count = 0;
      if (!G.Face->GetGlyphOutline(G.Glyph, Size, Path) || Path.Count == 0) continue;
      Raster->SetMatrixTransform(Matrix(1, 0, 0, -1, X0 + G.X, BaseY - G.Y));
      Raster->AddPath(Path, false);
    }
    Raster->EndPaint();
  }
  if (Font.Colors.BkTransparent)
    for (int32_t Y = 0; Y < H; ++Y) {
      uint8_t* Row = Bmp->Row(Y);
      for (int32_t X = 0; X < W; ++X) UnblendTextPixel(Row + 4 * X, Back, Fore);
    }
  if (Font.Style & FontStyleBit(fs_Underline)) {
    int32_t Pos = 0, Thick = 0;
    GetUnderlineInfo(Font, Pos, Thick);
    const int32_t Top = H - int32_t(FM.Descent) - Pos;
    Bmp->FillRect(Rect(0, Top, W - 1, Top + std::max(Thick, 1)), FColorToFColorA(Fore, 255));
  }
  return ALLOCIMAGEFROMBITMAP(Bmp, true, u"");
}
