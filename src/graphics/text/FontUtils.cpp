/*
 * Holds the installed font utilities behind one atomic pointer, passes text calls on to them, and
 * builds blurred caption shadows. The setters of TTextShadow change one property and rebuild
 * through SetText, which renders the text, recolours it by its alpha and blurs it into Image.
 * Width, Offset and Image come from that step, FontSize from SetFont, and GetCenterOffs combines
 * them.
 */
#include "graphics/text/FontUtils.h"

#include <algorithm>
#include <atomic>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

namespace {
std::atomic<TFontUtils*> GFontUtils{nullptr};
}

void TFontUtils::GetDefFont(TFontParams& Font) {
  Font = FontParams(u"Arial", 9.0f, 0, FontColors(CL_BLACK, CL_WHITE, true));
}

int32_t TFontUtils::GetTextWidth(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count) {
  int32_t L = 0, R = 0;
  return GetTextWidthEx(Font, Text, Start, Count, L, R);
}

TFontUtils* FontUtils() { return GFontUtils.load(); }

void InstallFontUtils(TFontUtils* Utils) {
  if (Utils) KeepForProcessLife(Utils);
  TFontUtils* Old = GFontUtils.exchange(Utils);
  // Kept objects are never freed; an old instance simply stays unused.
  (void)Old;
}

TImage* RenderText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count, TPoint& Offset) {
  if (TFontUtils* U = FontUtils()) return U->RenderText(Font, Text, Start, Count, Offset);
  Offset = {0, 0};
  return nullptr;
}

String TextSubstring(const String& Text, int32_t Start, int32_t Count) {
  const int64_t Len = int64_t(Text.size());
  // Raising Start does not shorten Count: Start 0 and Count 3 of "abcd" give "abc", while Start 3
  // and Count 5 are cut to "cd".
  int64_t S = Start < 1 ? 1 : Start;
  if (S > Len || Count <= 0) return {};
  const int64_t N = std::min<int64_t>(Count, Len - S + 1);
  return Text.substr(size_t(S - 1), size_t(N));
}

// ---- Text shadow ----------------------------------------------------------------

namespace {

// Each pixel x becomes the average of itself and x + 1 along every row, then
// each row y + 1 (bottom up) the average of itself and row y.
void BlurShadowPass(TDirectBitmap* B) {
  const int32_t W = B->Width, H = B->Height;
  auto Avg = [](TFColorA& A, const TFColorA& N) {
    A.B = uint8_t((A.B + N.B) >> 1);
    A.G = uint8_t((A.G + N.G) >> 1);
    A.R = uint8_t((A.R + N.R) >> 1);
    A.A = uint8_t((A.A + N.A) >> 1);
  };
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColorA* Row = B->Row32(Y);
    // Going left to right, the neighbour read is still unblurred, so the average spreads by one
    // pixel only: 0, 200, 0 becomes 100, 100, 0.
    for (int32_t X = 0; X + 1 < W; ++X) Avg(Row[X], Row[X + 1]);
  }
  // Bottom up for the same reason: Up has not been changed yet in this step.
  for (int32_t Y = H - 2; Y >= 0; --Y) {
    TFColorA* Up = B->Row32(Y);
    TFColorA* Down = B->Row32(Y + 1);
    for (int32_t X = 0; X < W; ++X) Avg(Down[X], Up[X]);
  }
}

}  // namespace

void TTextShadow::SetText(const String& AText) {
  if (AText != Text) {
    Text = AText;
    Width = 0;
    FreeImage(Image);
  }
  TFontUtils* U = FontUtils();
  // An unchanged text keeps its image; without one, the same text is tried again, for example once
  // font utilities are installed.
  if (!U || Text.empty() || Image) return;
  TFontParams F = Font;
  F.Colors.Color = CL_BLACK;
  F.Colors.BkColor = CL_WHITE;
  const int32_t Len = int32_t(Text.size());
  TImage* Rendered = U->RenderText(F, Text, 1, Len, Offset);
  if (!Rendered) return;
  Width = U->GetTextWidth(F, Text, 1, Len);
  // Releases the rendered image on return; Src belongs to it and is used only before that.
  TRef<TImage> Hold = TRef<TImage>::Adopt(Rendered);
  TBitmap* Src = Rendered->GetOriginalBitmap();
  // Four pixels of margin on each side leave room for up to four blur passes, each spreading by
  // one.
  auto* B = new TDirectBitmap(Rendered->Width() + 8, Rendered->Height() + 8, PF_BGRA8);
  B->AssignPixels(Rect(4, 4, Rendered->Width() + 4, Rendered->Height() + 4), Src, {0, 0});
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    TFColorA* Row = B->Row32(Y);
    for (int32_t X = 0; X < B->Width; ++X) Row[X] = FColorToFColorA(Color, Row[X].A);
  }
  const int32_t Passes = DoubleShadow ? 4 : 2;
  for (int32_t I = 0; I < Passes; ++I) BlurShadowPass(B);
  if (DoubleShadow) {
    Offset.X += 1;
    Offset.Y -= 1;
  }
  Image = ALLOCIMAGEFROMBITMAP(B, true, u"");
  // RenderText set Offset anew, so shifts do not add up over rebuilds. The total is -3, -5, or -2,
  // -6 for a double shadow.
  Offset.X -= 3;
  Offset.Y -= 5;
}

void TTextShadow::Rebuild() {
  if (Text.empty()) return;
  // Text must be emptied first, or SetText would find it unchanged and keep the old image.
  String T = std::move(Text);
  Text.clear();
  SetText(T);
}

void TTextShadow::SetFont(const TFontParams& AFont) {
  Font = AFont;
  if (TFontUtils* U = FontUtils()) {
    FontSize = U->GetFontSize(Font);
    Rebuild();
  } else {
    FontSize = {};
  }
}

void TTextShadow::SetColor(const TFColor& AColor) {
  if (IsEqualColors(AColor, Color)) return;
  Color = AColor;
  Rebuild();
}

void TTextShadow::SetDouble(bool Value) {
  if (Value == DoubleShadow) return;
  DoubleShadow = Value;
  Rebuild();
}

void TTextShadow::Free() {
  SetText(u"");
  // Only SetFont fills FontSize again, so call it before centring a reused shadow.
  FontSize = {};
}

TPoint TTextShadow::GetCenterOffs(const TRect& R) const {
  // For R from 0 to 100, Width 40 and Offset.X -3, X is 30 - 3 = 27.
  return {(R.Right - R.Left - Width) / 2 + R.Left + Offset.X, (R.Bottom - R.Top - FontSize.Height) / 2 + R.Top + Offset.Y};
}
