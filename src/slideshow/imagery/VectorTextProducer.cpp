#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/imagery/AudioPreview.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/GlyphMaskCache.h"
#include "graphics/vector/Path.h"
#include "graphics/vector/RasterHelper.h"
#include "graphics/vectortext/SimpleVectorText.h"
#include "graphics/vectortext/VectorText.h"
#include "base/StringList.h"
#include "slideshow/files/FileAccessor.h"

namespace {

// When set, every produced bitmap gets a one-pixel red frame (a layout aid).
constexpr bool DEBUG_RED_LINE = false;

void DrawDebugFrame(TDirectBitmap* B) {
  if (!DEBUG_RED_LINE || !B || B->Width < 1 || B->Height < 1) return;
  for (int32_t X = 0; X < B->Width; ++X) B->Row32(0)[X] = B->Row32(B->Height - 1)[X] = CLA_RED;
  for (int32_t Y = 0; Y < B->Height; ++Y) B->Row32(Y)[0] = B->Row32(Y)[B->Width - 1] = CLA_RED;
}

int32_t Nearest(double V) { return VectorTextRound(V); }

// The font layer reports the face's underline only; the strike-out bar sits
// at 0.3 of the ascent above the baseline (about half the x-height of common
// faces), as thick as the underline (at least a pixel of the font).
float StrikeOutPosition(const TFontMetrics& M) { return float(std::nearbyint(M.Ascent * 0.3)); }
float StrikeOutThickness(const TFontMetrics& M) {
  return M.UnderlineThickness > 0 ? M.UnderlineThickness : std::max(1.0f, float(std::nearbyint(M.Ascent / 15.0)));
}

}  // namespace

TVectorText* AllocVectorText(const TFontParams& Font, TStringList* Lines) { return new TSimpleVectorText(Font, Lines); }

struct TVectorTextProducer::TLineStart {
  TFloatPoint P;  // the pen of the line's origin
  float Width = 0;  // the line's width, font units
};

void TVectorTextProducer::SetText(TVectorText* AText, bool Owns) {
  if (OwnsText) TRefObject::Free(Text);
  Text = AText;
  OwnsText = Owns && AText;
}

void TVectorTextProducer::Dispose() {
  SetText(nullptr, false);
  TRefObject::Free(std::exchange(Raster, nullptr));
  TTextProducer::Dispose();
}

void TVectorTextProducer::WidenByPath(const TPath& Path) {
  // The points a fill transforms, up to where it finds the path malformed.
  bool MoveRequired = true;
  const int32_t Count = std::min(Path.Count, int32_t(Path.Items.size()));
  for (int32_t I = 0; I < Count; ++I) {
    const TPathItem& It = Path.Items[size_t(I)];
    if (MoveRequired && It.Kind != pk_Move) return;
    MoveRequired = It.Kind == pk_Close;
    if (It.Kind == pk_Close) continue;
    Widen(Map(It.Pt.X, It.Pt.Y));
    if (It.Kind == pk_Quad || It.Kind == pk_Cubic) {
      const int32_t Extra = It.Kind == pk_Quad ? 1 : 2;
      if (Count - I < Extra + 1) return;
      for (int32_t E = 0; E < Extra; ++E) {
        const TPathItem& C = Path.Items[size_t(++I)];
        Widen(Map(C.Pt.X, C.Pt.Y));
      }
    }
  }
}

bool TVectorTextProducer::Progress() {
  bool Cancel = false;
  if (OnProgress) OnProgress(Cancel);
  return !Cancel;
}

void TVectorTextProducer::Widen(const TFloatPoint& P) {
  GlyphBounds.Left = std::min(GlyphBounds.Left, VectorTextTrunc(std::floor(P.X)));
  GlyphBounds.Top = std::min(GlyphBounds.Top, VectorTextTrunc(std::floor(P.Y)));
  GlyphBounds.Right = std::max(GlyphBounds.Right, VectorTextCeil(P.X));
  GlyphBounds.Bottom = std::max(GlyphBounds.Bottom, VectorTextCeil(P.Y));
}

void TVectorTextProducer::BeginCanvas(const TFColorA& TextColor, double Scale) {
  const TFloatSize S = Text->GetRasterSize(Scale, LineSpacing, T, B, L, R);
  BW = S.cx;
  BH = S.cy;
  if (!Raster) Raster = new TRasterHelper();
  ClearRects();
  Raster->Color = TextColor;
  const TFontMetrics& M = Text->GetMetrics();
  const double W = double(Nearest(BW)) + std::ceil(L) + std::ceil(R) + 2;
  const double H = double(Nearest(BH)) + std::ceil(double(T) - float(M.Ascent * Scale)) +
                   std::ceil(double(B) - float(M.Descent * Scale)) + 2;
  Raster->BeginPaint(VectorTextTrunc(std::max(W, 2.0)), VectorTextTrunc(std::max(H, 2.0)));
}

TVectorTextProducer::TLineStart TVectorTextProducer::StartLine(int32_t Line, double Scale,
                                                             const TFloatPoint& OriginShift) {
  const TFontMetrics& M = Text->GetMetrics();
  TLineStart Res;
  Res.P = {OriginShift.X + 1, OriginShift.Y + 1 + Text->GetLineShift(Line, Scale, LineSpacing)};
  Res.Width = float(Text->GetLineSize(Line).TextSize.Advance);
  TRect Box{0, VectorTextTrunc(std::floor(-M.Ascent * Scale)), VectorTextCeil(Res.Width * Scale),
            VectorTextCeil(M.Descent * Scale)};
  if (Align == ta_Center)
    Res.P.X = float(Nearest(BW) * 0.5 + Res.P.X - (double(Box.Left) + Box.Right) * 0.5);
  else if (Align == ta_Right)
    Res.P.X = float(Nearest(BW) + Res.P.X - Box.Right);
  const int32_t DX = Nearest(Res.P.X), DY = Nearest(M.Ascent * Scale + Res.P.Y);
  AddRect(Rects, TRect{Box.Left + DX, Box.Top + DY, Box.Right + DX, Box.Bottom + DY});
  CurScale = float(Scale);
  return Res;
}

TImage* TVectorTextProducer::GetBitmap(const TFColorA& TextColor, const TFColorA& BgColor, double Scale) {
  return GetBitmapEx(TextColor, BgColor, false, false, String(), Scale, TFloatPoint{});
}

TImage* TVectorTextProducer::GetBitmapEx(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline,
                                         bool StrikeOut, const String& Name, double Scale,
                                         const TFloatPoint& OriginShift) {
  TDirectBitmap* Canvas = DrawBlock(TextColor, BgColor, Underline, StrikeOut, Scale, OriginShift);
  return Canvas ? ALLOCIMAGEFROMBITMAP(Canvas, true, Name) : nullptr;
}

TBitmap* TVectorTextProducer::GetBlockBitmap(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline,
                                             bool StrikeOut, double Scale, const TFloatPoint& OriginShift) {
  TDirectBitmap* Canvas = DrawBlock(TextColor, BgColor, Underline, StrikeOut, Scale, OriginShift);
  return Canvas ? new TSysDirectWrapper(Canvas, true) : nullptr;
}

TDirectBitmap* TVectorTextProducer::DrawBlock(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline,
                                              bool StrikeOut, double Scale, const TFloatPoint& OriginShift) {
  if (!Text) return nullptr;
  BeginCanvas(TextColor, Scale);
  const TFontMetrics& M = Text->GetMetrics();
  for (int32_t I = 0; I < Text->GetLineCount(); ++I) {
    const TLineStart LS = StartLine(I, Scale, OriginShift);
    for (int32_t J = 0; J < Text->GetGlyphsCount(I); ++J) {
      TGlyphInfoEx* G = Text->GetGlyphInfoEx(I, J);
      if (!G) continue;
      CurOffset = {LS.P.X + L + float(G->X * Scale), LS.P.Y + T};
      (void)Raster->FillPathAt(G->Path(), CurScale, CurOffset, GlyphMaskCache());
    }
    // The bars run from the line's origin over its width, in font units.
    auto Bar = [&](float Position, float Thickness) {
      CurOffset = {LS.P.X + L, LS.P.Y + T};
      Raster->SetMatrixTransform(Matrix(CurScale, 0, 0, CurScale, CurOffset.X, CurOffset.Y));
      const float Y1 = float(Nearest(-Position)), Y2 = float(Nearest(Thickness - Position));
      TPath P;
      AddRect(P, 0, Y1, LS.Width, Y2 - Y1);
      (void)Raster->AddPath(P, false);
    };
    if (Underline) Bar(M.UnderlinePos, M.UnderlineThickness);
    if (StrikeOut) Bar(StrikeOutPosition(M), StrikeOutThickness(M));
    if (!Progress()) break;
  }
  Raster->ResetTransform();
  TDirectBitmap* Canvas = Raster->EndPaint();
  CorrectFone(Canvas, TextColor, BgColor);
  DrawDebugFrame(Canvas);
  return Canvas;
}

void TVectorTextProducer::GetBitmapList(const TFColorA& TextColor, const TFColorA& BgColor, bool, bool,
                                        TTxtBmpList& List, double Scale, const TFloatPoint& OriginShift) {
  if (!Text) return;
  BeginCanvas(TextColor, Scale);
  TRef<TDirectBitmap> Canvas = TRef<TDirectBitmap>::Share(Raster->Bitmap);
  TFColorA Clear = TextColor;
  Clear.A = 0;
  int32_t Word = 0;
  TTxtBmpItem* Last = nullptr;
  bool Go = true;
  for (int32_t I = 0; I < Text->GetLineCount() && Go; ++I) {
    const TLineStart LS = StartLine(I, Scale, OriginShift);
    for (int32_t J = 0; J < Text->GetGlyphsCount(I); ++J) {
      TGlyphInfoEx* G = Text->GetGlyphInfoEx(I, J);
      if (!G) continue;
      GlyphBounds = EmptyRect;
      CurOffset = {LS.P.X + L + float(G->X * Scale), LS.P.Y + T};
      if (G->Path().Count > 2) {
        WidenByPath(G->Path());
        (void)Raster->FillPathAt(G->Path(), CurScale, CurOffset, GlyphMaskCache());
      }
      if (IsRectEmpty(GlyphBounds)) {
        // A blank: the end of a word.
        if (Last) {
          ++Word;
          Last = nullptr;
        }
        continue;
      }
      const TFontSize& FS = G->PartSize.FontSize;
      const TFloatPoint C1 = Map(0, float(-FS.Ascent));
      const TFloatPoint C2 = Map(float(G->PartSize.TextSize.Advance), float(FS.Height - FS.Ascent));
      Widen(C1);
      Widen(C2);
      auto* Bmp = new TDirectBitmap(GlyphBounds.Right - GlyphBounds.Left, GlyphBounds.Bottom - GlyphBounds.Top,
                                    PF_BGRA8);
      Bmp->AssignPixels(TRect{0, 0, Bmp->Width, Bmp->Height}, Canvas.Get(), GlyphBounds.TopLeft());
      CorrectFone(Bmp, TextColor, BgColor);
      DrawDebugFrame(Bmp);
      // The glyph's box is cleared so that a neighbour never holds its pixels.
      const int32_t X1 = std::max(GlyphBounds.Left, 0), X2 = std::min(GlyphBounds.Right, Canvas->Width);
      for (int32_t Y = std::max(GlyphBounds.Top, 0); Y < std::min(GlyphBounds.Bottom, Canvas->Height); ++Y)
        std::fill(Canvas->Row32(Y) + X1, Canvas->Row32(Y) + std::max(X1, X2), Clear);
      auto* Item = new TTxtBmpItem(Bmp);
      Item->Pos = GlyphBounds.TopLeft();
      Item->CellTopLeft = C1;
      Item->CellBottomRight = C2;
      Item->Line = I;
      Item->Word = Word;
      Item->Glyph = J;
      List.Add(Item);
      Last = Item;
    }
    ++Word;
    Last = nullptr;
    Go = Progress();
  }
  Raster->ResetTransform();
  Canvas.Reset();
  TRefObject::Free(Raster->EndPaint());
}

bool TVectorTextProducer::CorrectFone(TDirectBitmap* Bitmap, const TFColorA& TextColor, const TFColorA& BgColor) {
  TFColorA Same = TextColor;
  Same.A = 0;
  if (!Bitmap || BgColor == Same) return false;
  for (int32_t Y = 0; Y < Bitmap->Height; ++Y) {
    TFColorA* Row = Bitmap->Row32(Y);
    for (int32_t X = 0; X < Bitmap->Width; ++X) {
      TFColorA& Px = Row[X];
      if (Px.A == 255) continue;
      if (Px.A == 0) {
        Px = BgColor;
      } else {
        TFColorA D = BgColor;
        DrawFColorAToFColorA(D, Px);
        Px = D;
      }
    }
    if (!Progress()) break;
  }
  return true;
}

namespace {

// The lines of a placeholder in the default font at half its size (the
// screen scale of 1 times 0.5), centred, as one block over Back; smaller
// where that block would pass the placeholder's bounds (a name of wide
// letters), so that no name makes a large picture.
TImage* PlaceholderText(const std::vector<String>& Lines, const TFColorA& TextColor, const TFColorA& Back) {
  TRef<TTextProducer> Producer = TRef<TTextProducer>::Adopt(new TVectorTextProducer());
  Producer->Align = ta_Center;
  TRef<TStringList> List = MakeRef<TStringList>();
  for (const String& Line : Lines) List->Add(Line);
  TVectorText* Text = AllocVectorText(DefFontParams(), List.Get());
  if (!Text) return nullptr;
  Producer->SetText(Text, true);
  double Scale = 0.5;
  const TFloatSize S = Text->GetBmpSize(Scale, 0);
  // A little room for the producer's margins.
  const double Fit = std::min((PlaceholderMaxWidth - 8) / std::max(1.0, double(S.cx)),
                              (PlaceholderMaxHeight - 8) / std::max(1.0, double(S.cy)));
  if (!std::isfinite(Fit) || !(Fit > 0)) return nullptr;
  if (Fit < 1) Scale *= Fit;
  return Producer->GetBitmapEx(TextColor, Back, false, false, u"placeholder", Scale, TFloatPoint{0, 0});
}

}  // namespace

void InstallGeneratedImagery() {
  ALLOCTEXTPRODUCER = []() -> TTextProducer* { return new TVectorTextProducer(); };
  PLACEHOLDERTEXT = PlaceholderText;
  InstallAudioPreviews();
}
