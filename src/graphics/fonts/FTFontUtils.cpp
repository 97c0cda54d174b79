#include "graphics/fonts/FTFontUtils.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/FontLayerPrivate.h"
#include "graphics/fonts/TextLayout.h"
#include "graphics/images/SysImage.h"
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

// The measures of lines already laid out, by face (kept for the process),
// pixel size and text: lists and captions ask for the same few thousand
// texts again and again, and shaping them is most of their layout's cost.
// Any thread; emptied when it grows past its bound.
class TLineMeasureCache {
public:
  bool Find(const TFontFace* Face, float Size, std::u16string_view Sub, TLineMeasure& M) {
    std::lock_guard<std::mutex> G(FLock);
    // Looked up by a view: a hit copies no text.
    auto It = FItems.find(TKeyView{Face, Size, Sub});
    if (It == FItems.end()) return false;
    M = It->second;
    return true;
  }
  void Add(const TFontFace* Face, float Size, std::u16string_view Sub, const TLineMeasure& M) {
    std::lock_guard<std::mutex> G(FLock);
    if (FItems.size() >= MaxItems) FItems.clear();
    FItems.emplace(TKey{Face, Size, String(Sub)}, M);
  }

private:
  static constexpr size_t MaxItems = 50000;
  struct TKeyView {
    const TFontFace* Face;
    float Size;
    std::u16string_view Text;
  };
  struct TKey {
    const TFontFace* Face;
    float Size;
    String Text;
    operator TKeyView() const { return {Face, Size, Text}; }
  };
  struct THashKey {
    using is_transparent = void;
    size_t operator()(const TKeyView& K) const {
      const size_t H = std::hash<std::u16string_view>()(K.Text);
      return H ^ (std::hash<const void*>()(K.Face) + 0x9e3779b97f4a7c15ull + (H << 6) + (H >> 2)) ^
             std::hash<float>()(K.Size);
    }
    size_t operator()(const TKey& K) const { return (*this)(TKeyView(K)); }
  };
  struct TEqualKey {
    using is_transparent = void;
    static TKeyView View(const TKeyView& K) { return K; }
    static TKeyView View(const TKey& K) { return K; }
    template <class A, class B>
    bool operator()(const A& L, const B& R) const {
      const TKeyView X = View(L), Y = View(R);
      return X.Face == Y.Face && X.Size == Y.Size && X.Text == Y.Text;
    }
  };
  std::mutex FLock;
  std::unordered_map<TKey, TLineMeasure, THashKey, TEqualKey> FItems;
};

TLineMeasureCache& LineMeasures() {
  static auto* C = new TLineMeasureCache;  // never freed: callers may run at exit
  return *C;
}

// Blends the text colour over opaque pixels by the mask's coverage, clipped
// to the bitmap: a fully covered pixel takes the colour exactly.
void BlendGlyphMask(TDirectBitmap* Bmp, const TFontFaceData::TGlyphMask& M, int32_t Left, int32_t Top,
                    const TFColor& Fore) {
  const int32_t X1 = std::max(Left, 0), X2 = std::min(Left + M.Width, Bmp->Width);
  const int32_t Y1 = std::max(Top, 0), Y2 = std::min(Top + M.Height, Bmp->Height);
  for (int32_t Y = Y1; Y < Y2; ++Y) {
    TFColorA* Row = Bmp->Row32(Y);
    const uint8_t* Cover = M.Cover.data() + size_t(Y - Top) * size_t(M.Width) - size_t(Left);
    for (int32_t X = X1; X < X2; ++X) {
      const int32_t A = Cover[X];
      if (A == 0) continue;
      TFColorA& P = Row[X];
      P.B = uint8_t((P.B * (255 - A) + Fore.B * A + 127) / 255);
      P.G = uint8_t((P.G * (255 - A) + Fore.G * A + 127) / 255);
      P.R = uint8_t((P.R * (255 - A) + Fore.R * A + 127) / 255);
    }
  }
}

}  // namespace

namespace {

// The face of this thread's last request: a list measures thousands of
// texts in one font, and faces live as long as the process, so the same
// family and style skip the font cache's lookup and lock.
struct TLastFaceRequest {
  String Name;
  TFontStyleSet Style = 0;
  TFontFace* Face = nullptr;
};
thread_local TLastFaceRequest LastFaceRequest;

}  // namespace

TFontFace* TFTFontUtils::FaceOf(const TFontParams& Font, float& PixelSize) {
  const float Size = Font.Size == 0 ? 12.0f : Font.Size;
  PixelSize = Size * float(ScreenPPI()) / 96.0f;
  TLastFaceRequest& Last = LastFaceRequest;
  if (Last.Face && Last.Style == Font.Style && Last.Name == Font.Name) return Last.Face;
  TFontFace* Face;
  // The default family with a style is asked for as Helvetica; any other
  // request goes as it stands, uncopied (it is made for every measure).
  if ((Font.Name.empty() || Font.Name == u"default") && Font.Style != 0) {
    TFontParams F = Font;
    F.Name = u"Helvetica";
    Face = FindFontFace(F);
  } else {
    Face = FindFontFace(Font);
  }
  Last.Face = nullptr;  // a throwing copy leaves no half-made request
  Last.Name = Font.Name;
  Last.Style = Font.Style;
  Last.Face = Face;
  return Face;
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
  // The whole text (the usual request) is measured as it stands, uncopied.
  const bool Whole = Start <= 1 && Count >= int32_t(Text.size());
  const String Part = Whole ? String() : TakeRange(Text, Start, Count);
  const String& Sub = Whole ? Text : Part;
  TLineMeasure M;
  if (!LineMeasures().Find(Face, Size, Sub, M)) {
    TTextLayout Layout;
    M = MeasureLine(Face, Size, Sub, Layout);
    LineMeasures().Add(Face, Size, Sub, M);
  }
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

namespace {

// UnblendTextPixel for one pair of colours, with each channel's alpha taken
// from a table: background and text pixels take the short way.
class TTextUnblender {
public:
  TTextUnblender(const TFColor& ABack, const TFColor& AText) : Back(ABack), Text(AText) {
    for (int C = 0; C < 3; ++C) {
      const int32_t B = Back.Bytes()[C];
      for (int32_t V = 0; V < 256; ++V) {
        int32_t A = 0;
        if (V > B) A = RoundEven(double(V - B) * 255.0 / double(255 - B));
        else if (V < B) A = RoundEven(double(B - V) * 255.0 / double(B));
        AlphaOf[C][V] = uint8_t(std::min(A, 255));
      }
    }
  }
  bool IsFor(const TFColor& ABack, const TFColor& AText) const { return ABack == Back && AText == Text; }
  void Apply(TFColorA& P) const {
    if (P.B == Back.B && P.G == Back.G && P.R == Back.R) {
      P.A = 0;
      return;
    }
    if (P.B == Text.B && P.G == Text.G && P.R == Text.R) {
      P.A = 255;
      return;
    }
    const int32_t Alpha = std::max({AlphaOf[0][P.B], AlphaOf[1][P.G], AlphaOf[2][P.R]});
    uint8_t* C = P.Bytes();
    const uint8_t* B = Back.Bytes();
    for (int K = 0; K < 3; ++K)
      C[K] = Alpha == 0 ? 0 : uint8_t(std::clamp(RoundEven(double(C[K] - B[K]) * 255.0 / Alpha + B[K]), 0, 255));
    P.A = uint8_t(Alpha);
  }

private:
  TFColor Back, Text;
  uint8_t AlphaOf[3][256];
};

}  // namespace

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
  // Outlines are y up at the glyph's origin; the baseline lies `descent`
  // above the bottom edge and the line starts at the left bearing. Each
  // glyph's coverage, rasterized at its quarter-pixel phase, is blended in
  // the text colour over the opaque background.
  const float BaseY = float(H) - FM.Descent;
  const float X0 = float(M.LeftBearing);
  const uint32_t Opaque = FColorToFColorA(Back, 255).Value();
  const uint32_t Clear = FColorToFColorA(Back, 0).Value();
  const bool Transparent = Font.Colors.BkTransparent;
  TFontLock Lock;
  struct TPlaced {
    std::shared_ptr<const TFontFaceData::TGlyphMask> Mask;
    int32_t X, Y;
  };
  std::vector<TPlaced> Placed;
  Placed.reserve(Layout.Glyphs.size());
  TRect Inked{W, H, 0, 0};
  for (const TLayoutGlyph& G : Layout.Glyphs) {
    const double PX = double(X0) + G.X, PY = double(BaseY) - G.Y;
    int32_t IX = int32_t(std::floor(PX)), IY = int32_t(std::floor(PY));
    int PhX = int(std::lround((PX - IX) * 4)), PhY = int(std::lround((PY - IY) * 4));
    if (PhX == 4) ++IX, PhX = 0;
    if (PhY == 4) ++IY, PhY = 0;
    std::shared_ptr<const TFontFaceData::TGlyphMask> Mask = GetGlyphMask(G.Face, G.Glyph, Size, PhX, PhY);
    const TFontFaceData::TGlyphMask& GM = *Mask;
    if (GM.Cover.empty()) continue;
    Placed.push_back({Mask, IX + GM.Left, IY + GM.Top});
    Inked.Left = std::min(Inked.Left, IX + GM.Left);
    Inked.Top = std::min(Inked.Top, IY + GM.Top);
    Inked.Right = std::max(Inked.Right, IX + GM.Left + GM.Width);
    Inked.Bottom = std::max(Inked.Bottom, IY + GM.Top + GM.Height);
  }
  IntersectRect(Inked, Inked, Rect(0, 0, W, H));
  // With a transparent background only the inked part is drawn opaque and
  // un-blended afterwards; the rest is the background at alpha 0 at once.
  for (int32_t Y = 0; Y < H; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(Bmp->Row32(Y));
    if (!Transparent) {
      std::fill_n(Row, W, Opaque);
    } else if (Y < Inked.Top || Y >= Inked.Bottom) {
      std::fill_n(Row, W, Clear);
    } else {
      std::fill_n(Row, Inked.Left, Clear);
      std::fill_n(Row + Inked.Left, Inked.Right - Inked.Left, Opaque);
      std::fill_n(Row + Inked.Right, W - Inked.Right, Clear);
    }
  }
  for (const TPlaced& P : Placed) BlendGlyphMask(Bmp, *P.Mask, P.X, P.Y, Fore);
  if (Transparent && !IsRectEmpty(Inked)) {
    // The tables of the last colours drawn on this thread are kept.
    thread_local std::unique_ptr<TTextUnblender> Last;
    if (!Last || !Last->IsFor(Back, Fore)) Last = std::make_unique<TTextUnblender>(Back, Fore);
    const TTextUnblender& U = *Last;
    for (int32_t Y = Inked.Top; Y < Inked.Bottom; ++Y) {
      TFColorA* Row = Bmp->Row32(Y);
      for (int32_t X = Inked.Left; X < Inked.Right; ++X) U.Apply(Row[X]);
    }
  }
  if (Font.Style & FontStyleBit(fs_Underline)) {
    int32_t Pos = 0, Thick = 0;
    GetUnderlineInfo(Font, Pos, Thick);
    const int32_t Top = H - int32_t(FM.Descent) - Pos;
    Bmp->FillRect(Rect(0, Top, W - 1, Top + std::max(Thick, 1)), FColorToFColorA(Fore, 255));
  }
  return ALLOCIMAGEFROMBITMAP(Bmp, true, u"");
}
