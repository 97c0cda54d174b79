/*
 * Draws a flat or tiled background with one line of text over it and keeps the laid-out text in
 * step with what it depends on. Changes to the caption, own font, inherited font or size go
 * through UpdateText, which drops the old layout, builds a new one in GetControlFont's font and
 * has AlignText place it. DoRefresh reports the areas that DoPaint fills, so a setter that hides
 * or moves something calls Refresh while the old state still stands.
 */
#include "toolkit/core/FramePanel.h"

#include <algorithm>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"

TFramePanel* AllocFramePanel(TDrawFrame* Frame, const String& Name) {
  auto* P = new TFramePanel(Frame);
  P->SetName(Name);
  return P;
}

void TFramePanel::Dispose() {
  FreeImage(Brush);
  TRefObject::Free(std::exchange(Text, nullptr));
  TFrameControl::Dispose();
}

// ---- Background -----------------------------------------------------------------------

void TFramePanel::SetColor(const TFColorA& C) {
  if (C == Color || Brush) return;
  const bool WasVisible = Color.A > 0;
  // DoRefresh adds the rectangle only while Color.A is above 0, so a visible colour must be
  // invalidated before it may turn transparent.
  if (WasVisible) Refresh();
  Color = C;
  if (!WasVisible && C.A > 0) {
    // From here on GetControlFont puts the panel colour behind inherited text, so users of that
    // font are told.
    if (!OwnFont) PerformControlFontChange();
    Refresh();
  }
}

void TFramePanel::SetBrush(TImage* Image, bool TakeOwnership) {
  // The new reference is taken before the old brush is freed, so setting the same image again
  // without ownership can't destroy it.
  if (!TakeOwnership) TRefObject::AddRef(Image);
  const bool Had = Brush != nullptr;
  if (Had) {
    Refresh();
    FreeImage(Brush);
  }
  Brush = Image;
  if (!Had) Refresh();
}

// ---- Text -----------------------------------------------------------------------------

TFontParams TFramePanel::GetControlFont() {
  if (OwnFont) return Font;
  TFontParams F = TFrameControl::GetControlFont();
  if (!GetEnabled())
    if (TControlStyles* S = GetControlStyles()) F.Colors.Color = S->Shadow3D.Color();
  if (Color.A > 0 && F.Colors.BkTransparent) F.Colors.BkColor = Color.Color();
  return F;
}

void TFramePanel::UpdateText() {
  if (Text) {
    Refresh();
    TRefObject::Free(std::exchange(Text, nullptr));
  }
  if (!Frame || Caption.empty()) return;
  TFontParams F = GetControlFont();
  if (F.Colors.BkTransparent) F.Colors.BkColor = MixFColorsEx(F.Colors.BkColor, Color.Color(), Color.A);
  Text = Frame->AllocText(Caption, 1, int32_t(Caption.size()), F, rdoNone);
  AlignText();
  Refresh();
}

void TFramePanel::AlignText() {
  if (!Text) return;
  const int32_t TW = Text->GetTextWidth();
  int32_t X = 0;
  switch (CaptionHAlign) {
    case ha_Center: X = (Width - TW) / 2; break;
    case ha_Left: X = 0; break;
    case ha_Right: X = Width - TW; break;
  }
  const TFontSize FS = Text->GetFontSize();
  // Text wider than the panel starts at 0 and runs past the right edge: width 100 and text 140
  // give -20, raised to 0. The vertical place isn't raised, so text taller than the panel sticks
  // out above and below.
  TextPos = {std::max(X, 0), (Height - FS.Height) / 2};
  Baseline = FS.Ascent + TextPos.Y;
}

void TFramePanel::SetCaption(const String& S) {
  if (S == Caption) return;
  Caption = S;
  UpdateText();
}

void TFramePanel::SetCaptionHAlign(THAlign A) {
  if (A == CaptionHAlign) return;
  CaptionHAlign = A;
  if (Text) {
    // The first Refresh marks the text's old place, the second its new one.
    Refresh();
    AlignText();
    Refresh();
  }
}

void TFramePanel::SetFont(const TFontParams& F) {
  if (OwnFont && IsEqualFonts(F, Font)) return;
  Font = F;
  OwnFont = true;
  UpdateText();
  PerformControlFontChange();
}

void TFramePanel::DoParentFontChange(bool& Propagate) {
  // The inherited font changed: a caption laid out in it follows.
  if (!OwnFont && !Caption.empty()) UpdateText();
  TFrameControl::DoParentFontChange(Propagate);
}

int32_t TFramePanel::GetRequiredWidth() { return Text ? Text->GetTextWidth() : Width; }

int32_t TFramePanel::GetRequiredHeight(int32_t) { return Text ? Text->GetFontSize().Height : Height; }

// ---- Input ----------------------------------------------------------------------------

int32_t TFramePanel::HitTest(int32_t X, int32_t Y) {
  return MouseMode == cmm_Transparent ? 0 : TFrameControl::HitTest(X, Y);
}

void TFramePanel::DoMouse(TMouseData* M) {
  if (MouseMode == cmm_Click && M->Action == mDown && M->Button == 1 && !M->Captured) DoClick();
  TFrameControl::DoMouse(M);
}

// ---- State ----------------------------------------------------------------------------

void TFramePanel::DoEnableChange() {
  if (!OwnFont) {
    PerformControlFontChange();
    if (Text) {
      const TFontParams F = GetControlFont();
      // Enabling changes only the colours GetControlFont returns, so the existing layout is kept
      // and recoloured.
      Text->Font.Colors = F.Colors;
      Refresh();
    }
  }
  TFrameControl::DoEnableChange();
}

void TFramePanel::DoAfterSetSize() {
  if (Clip && Frame) Frame->SetClipRect({0, 0, Width, Height});
  if (!Caption.empty()) UpdateText();
  TFrameControl::DoAfterSetSize();
}

void TFramePanel::SetClip(bool B) {
  Clip = B;
  if (!Frame) return;
  // The rectangle is set before clipping is switched on; DoAfterSetSize renews it while Clip
  // holds.
  if (B) Frame->SetClipRect({0, 0, Width, Height});
  Frame->SetClipped(B);
}

// ---- Painting -------------------------------------------------------------------------

void TFramePanel::DoRefresh(TPaintRgn& Rgn) {
  if (Brush || Color.A > 0) Rgn.AddRect({0, 0, Width, Height});
  if (Text) Rgn.AddRect(Text->GetInvalidateRect(TextPos));
}

void TFramePanel::DoPaint(TDrawSurface* Surface) {
  const TRect R{0, 0, Width, Height};
  if (Brush)
    Surface->FillBrush(R, Brush, {0, 0});
  else if (Color.A > 0)
    Surface->FillRect(R, Color);
  if (Text) Surface->TextElementOut(Text, TextPos, Text->GetInvalidateRect(TextPos));
}
