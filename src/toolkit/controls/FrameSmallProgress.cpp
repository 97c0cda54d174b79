/*
 * Turns a rate into a text and a boundary, and paints both with images borrowed from a shared
 * theme. SetRate, the mode setters and a font change rebuild the text element through UpdateText,
 * while a size change swaps the borrowed layers in DoAfterSetSize. DoPaint reads that state and
 * builds the edge column on demand. The boundary is not stored but worked out from Rate and Width,
 * so code that moves it must also drop EdgeImage.
 */
#include "toolkit/controls/FrameSmallProgress.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/List.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/StylesStore.h"

TFrameSmallProgress::TFrameSmallProgress(TDrawFrame* AFrame, TSmallProgressTheme* ATheme)
    : TFrameControl(AFrame), Theme(ATheme) {
  if (Theme) Theme->_AddRef();
  UpdateText(false);
}

// The layers go back while Theme is still there to count them; the bar's own reference to the
// theme is given up last.
void TFrameSmallProgress::Dispose() {
  if (Theme) Theme->ReleaseLayers(Layers);
  FreeImage(EdgeImage);
  TRefObject::Free(TextElement);
  TextElement = nullptr;
  TFrameControl::Dispose();
  TRefObject::Free(Theme);
  Theme = nullptr;
}

void TFrameSmallProgress::SetRate(float Value) {
  // A rate that is no number counts as none.
  const float V = std::isnan(Value) ? 0.0f : std::clamp(Value, 0.0f, 100.0f);
  if (V == Rate) return;
  // Both old values are taken before Rate and PerMil change, since GetDivPos reads Rate.
  const int32_t OldPerMil = PerMil;
  const int32_t OldDiv = GetDivPos();
  Rate = V;
  // A rate of 12.25 gives 122.5, which rounds to 122 and reads 12.2%.
  PerMil = int32_t(std::nearbyint(V * 10.0f));
  if (PerMil != OldPerMil) UpdateText(true);
  if (GetDivPos() != OldDiv) {
    // The edge column belongs to the old boundary; DoPaint makes another if the new one cuts a
    // pixel.
    FreeImage(EdgeImage);
    Refresh();
  }
  // Sent last, so a handler sees the new rate, text and boundary.
  DoChange(nullptr);
}

void TFrameSmallProgress::SetPerMilMode(bool Value) {
  if (Value == PerMilMode) return;
  PerMilMode = Value;
  UpdateText(true);
}

void TFrameSmallProgress::SetAltText(const String& Value) {
  if (Value == AltText) return;
  AltText = Value;
  UpdateText(true);
}

String TFrameSmallProgress::GetDisplayText() const {
  if (!AltText.empty()) return AltText;
  if (PerMilMode) return IntToStr(PerMil) + u"\u2030";
  // The ends drop their tenth and read 0% and 100%, while 333 reads 33.3%. With WholePercents the
  // tenth is cut off, not rounded: 339 reads 33%.
  if (WholePercents || PerMil == 0 || PerMil == 1000) return IntToStr(PerMil / 10) + u"%";
  return IntToStr(PerMil / 10) + u"." + IntToStr(PerMil % 10) + u"%";
}

// The element is made for one text and one font, so a change of either replaces it. Without a
// frame it stays null, and DoPaint then draws the images alone.
void TFrameSmallProgress::UpdateText(bool Refresh_) {
  TRefObject::Free(TextElement);
  TextElement = nullptr;
  Text = GetDisplayText();
  if (Frame) TextElement = Frame->AllocText(Text, 1, int32_t(Text.size()), GetControlFont(), rdoNone);
  if (Refresh_) Refresh();
}

// Only the width between the insets is scaled. For a width of 102 and insets of 1, Span is 800; a
// rate of 33.3 gives 266, and 8 more for the left inset make 274, which is pixel 34 and 2 eighths.
// A value that rounds to Span fills the whole width, right inset included.
int32_t TFrameSmallProgress::GetDivPos() const {
  if (!Theme) return 0;
  const int32_t Span = (Width - Theme->InsetLeft - Theme->InsetRight) * 8;
  const long double V = std::nearbyintl((long double)Rate * 0.01L * (long double)Span);
  // Also catches a bar no wider than its insets, where Span is zero or negative.
  if (V < 1) return 0;
  if (V < Span) return int32_t(V) + Theme->InsetLeft * 8;
  return Width * 8;
}

void TFrameSmallProgress::DoParentFontChange(bool& Propagate) {
  TFrameControl::DoParentFontChange(Propagate);
  UpdateText(true);
}

void TFrameSmallProgress::DoAfterSetSize() {
  FreeImage(EdgeImage);
  if (Theme) {
    // Released before the new request, so the old size loses this holder even when the new size is
    // too small to get layers.
    Theme->ReleaseLayers(Layers);
    Layers = Theme->GetLayers(Width, Height);
  }
  TFrameControl::DoAfterSetSize();
}

int32_t TFrameSmallProgress::HitTest(int32_t X, int32_t Y) {
  return MouseTransparent ? 0 : TFrameControl::HitTest(X, Y);
}

void TFrameSmallProgress::MakeEdgeImage(int32_t P, int32_t F) {
  TBitmap* Src = Layers.Bar ? Layers.Bar->GetOriginalBitmap() : nullptr;
  if (!Src) return;
  const int32_t H = Layers.Bar->Height();
  auto* B = new TDirectBitmap(1, H, PF_BGRA8);
  TFColorA Px;
  for (int32_t Y = 0; Y < H; ++Y) {
    Src->GetPixels32(std::span<TFColorA>(&Px, 1), 0, P, Y, 1);
    // An opaque pixel at 2 eighths gets alpha 255 * 2 / 8 = 63, so the track drawn beneath shows
    // through.
    Px.A = uint8_t(Px.A * F / 8);
    B->Row32(Y)[0] = Px;
  }
  EdgeImage = ALLOCIMAGEFROMBITMAP(B, true, String());
}

void TFrameSmallProgress::DoPaint(TDrawSurface* Surface) {
  if (Layers.Id == 0) return;
  const int32_t D = GetDivPos(), P = D / 8, F = D % 8;
  Surface->DrawImage(Layers.Bar, Rect(0, 0, P, Height), 0, 0);
  // The track starts at P, not after the cut column, because the edge image is laid over it there.
  Surface->DrawImage(Layers.Track, Rect(P, 0, Width, Height), 0, 0);
  if (F > 0) {
    if (!EdgeImage) MakeEdgeImage(P, F);
    if (EdgeImage) Surface->DrawImage(EdgeImage, Rect(P, 0, P + 1, EdgeImage->Height()), P, 0);
  }
  if (!TextElement) return;
  const TFontSize FS = TextElement->GetFontSize();
  const int32_t X = (Width - TextElement->GetTextWidth()) / 2;
  const int32_t Y = (Height - (FS.Ascent + FS.Descent) + 1) / 2;
  TFontColors& C = TextElement->Font.Colors;
  // The same element is drawn up to three times at one place, each time with its own colour and
  // clip, so the text changes colour at the boundary even inside a letter.
  C.Color = Theme->BarTextColor;
  Surface->TextElementOut(TextElement, {X, Y}, Rect(0, 0, P, Height));
  int32_t TrackStart = P;
  if (F > 0) {
    // F is 1 to 7 here, so the weight runs from 32 to 224.
    C.Color = MixFColorsEx(Theme->TrackTextColor, Theme->BarTextColor, F * 32);
    Surface->TextElementOut(TextElement, {X, Y}, Rect(P, 0, P + 1, Height));
    TrackStart = P + 1;
  }
  C.Color = Theme->TrackTextColor;
  Surface->TextElementOut(TextElement, {X, Y}, Rect(TrackStart, 0, Width, Height));
}

TSmallProgressTheme* GetSmallProgressTheme(TControlStyles* Styles) {
  if (!Styles) return nullptr;
  TStyleItem* Item = Styles->GetItem(u"SmallProgressTheme");
  if (!Item) return nullptr;
  TList* Tags = Item->GetTags();
  int32_t I = 0;
  // The search goes by class, so the item's tags may hold other objects beside the theme.
  if (Tags->FindFirstClass<TSmallProgressTheme>(I)) return static_cast<TSmallProgressTheme*>(Tags->GetItems(I));
  auto* T = new TSmallProgressTheme;
  Tags->Add(T);
  // The shared stores live as long as the process, and so does what they
  // hold.
  if (Item->Store && Item->Store->KeepObjects) {
    KeepForProcessLife(T);
    for (T9PatchList* L : {&T->TrackPatches, &T->BarPatches})
      for (int32_t I = 0; I < L->Count; ++I) KeepForProcessLife(L->Items[size_t(I)].Bitmap);
  }
  return T;
}

TFrameSmallProgress* AllocFrameSmallProgress(TDrawFrame* Frame) {
  TSmallProgressTheme* Theme = GetSmallProgressTheme(GetFrameStyles(Frame));
  return Theme ? new TFrameSmallProgress(Frame, Theme) : nullptr;
}
