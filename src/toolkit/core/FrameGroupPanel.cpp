/*
 * Paints an optional fill, then a separator line placed by measuring the caption child, which
 * holds the text and font. The inset is not stored but worked out from Offset and the style scale
 * at each use, so painting and caption placement share one rule. Size and offset changes both go
 * through AlignCaption, which places the caption and formats it to the width between the insets.
 */
#include "toolkit/core/FrameGroupPanel.h"

#include <algorithm>

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"

TFrameGroupPanel* AllocFrameGroupPanel(TDrawFrame* Frame) { return new TFrameGroupPanel(Frame); }

// Setting an empty caption creates the child at once, so later calls find it.
TFrameGroupPanel::TFrameGroupPanel(TDrawFrame* AFrame) : TFrameControl(AFrame) { SetCaption(String()); }

int32_t TFrameGroupPanel::GetInset() {
  TControlStyles* S = GetControlStyles();
  // With Offset 13, a scale of 1.5 gives 19.5 and so 19; without styles the scale counts as 1.
  return int32_t(Offset * (S ? S->ScaleX : 1.0));
}

void TFrameGroupPanel::SetCaption(const String& S) {
  if (!Caption) {
    Caption = AllocFrameCaption(AddFrame(), String());
    Caption->SetEndEllipsis(true);
    Caption->SetTransparentMouse(true);
  }
  Caption->SetText(S);
  Caption->Format(Width - 2 * GetInset());
  Refresh();
}

String TFrameGroupPanel::GetCaption() const { return Caption ? Caption->GetText() : String(); }

int32_t TFrameGroupPanel::GetCaptionHeight() const { return Caption ? Caption->Height : 0; }

void TFrameGroupPanel::SetColor(const TFColorA& C) {
  if (C == Color) return;
  // Changing one fully transparent colour into another alters no pixel, so it asks for no repaint.
  const bool Visible = C.A > 0 || Color.A > 0;
  Color = C;
  if (Visible) Refresh();
}

void TFrameGroupPanel::SetFont(const TFontParams& F) {
  if (!Caption) return;
  Caption->SetFont(F, 0);
  Refresh();
}

TFontParams TFrameGroupPanel::GetFont() {
  if (Caption) return Caption->Font;
  TControlStyles* S = GetControlStyles();
  return S ? S->TxtFont : TFontParams();
}

void TFrameGroupPanel::SetOffset(int32_t N) {
  if (N == Offset) return;
  Offset = N;
  AlignCaption();
  Refresh();
}

int32_t TFrameGroupPanel::HitTest(int32_t X, int32_t Y) { return MouseOpaque ? TFrameControl::HitTest(X, Y) : 0; }

void TFrameGroupPanel::AlignCaption() {
  if (!Caption) return;
  const int32_t X = GetInset();
  Caption->SetOrigin(X, 0);
  Caption->Format(Width - 2 * X);
}

void TFrameGroupPanel::DoAfterSetSize() {
  AlignCaption();
  TFrameControl::DoAfterSetSize();
}

void TFrameGroupPanel::DoPaint(TDrawSurface* Surface) {
  if (Color.A > 0) Surface->FillRect({0, 0, Width, Height}, Color);
  const int32_t Inset = GetInset();
  int32_t X1 = Inset, X2 = Width - Inset;
  if (Caption && !Caption->GetText().empty()) {
    const TRect B = Caption->GetBounds();
    // The caption box can be wider than its text, so the line starts at whichever ends first. With
    // inset 13, a box from 13 to 187 and text 60 wide, X1 is min(187, 73) + 13 = 86. Text filling
    // the box gives X1 = 200, X2 is raised to match, and no line is drawn.
    X1 = std::min(B.Right, B.Left + Caption->GetRequiredWidth()) + Inset;
    X2 = std::max(X2, X1);
  }
  const int32_t Y = GetCaptionHeight() / 2 + 1;
  if (X2 > X1) Surface->FillRect({X1, Y, X2, Y + 1}, GROUPPANELLINECOLOR);
}
