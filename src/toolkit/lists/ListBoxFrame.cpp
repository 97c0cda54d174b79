/*
 * Keeps its first child inside the margins and paints thin lines around it. Adding a child or
 * resizing the frame runs UpdateSize, which places the child anew. The top and left lines use the
 * colour from GetColor, while the highlight lies one pixel outside the right and bottom bounds, so
 * the refreshed area must reach past Width and Height.
 */
#include "toolkit/lists/ListBoxFrame.h"

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/PaintRgn.h"
#include "toolkit/lists/ListTheme.h"

TListBoxFrame* AllocListBoxFrame(TDrawFrame* Frame, const String& Name) {
  auto* F = new TListBoxFrame(Frame, nullptr);
  F->SetName(Name);
  return F;
}

TListBoxFrame::TListBoxFrame(TDrawFrame* AFrame, TListTheme* ATheme) : TFrameControl(AFrame) {
  Theme = ATheme ? ATheme : GetListTheme(GetControlStyles());
  TRefObject::AddRef(Theme);
  Margins = {IScaleX(2), IScaleY(2), IScaleX(2), IScaleY(2)};
}

void TListBoxFrame::Dispose() {
  TRefObject::Free(std::exchange(Theme, nullptr));
  TFrameControl::Dispose();
}

// A colour set through SetColor wins over the theme's, and without either the frame is
// transparent.
TFColorA TListBoxFrame::GetColor() const {
  if (HasFrameColor) return FrameColor;
  return Theme ? Theme->FrameColor : CLA_TRANSPARENT;
}

void TListBoxFrame::SetColor(const TFColorA& C) {
  // Read before HasFrameColor is set, so the comparison is with the colour shown until now, even
  // if it came from the theme.
  const TFColorA Old = GetColor();
  FrameColor = C;
  HasFrameColor = true;
  // Two colours with alpha 0 look the same whatever their other channels, so they cause no
  // repaint.
  if (!IsEqualColors(C, Old) && !(C.A == 0 && Old.A == 0)) Refresh();
}

void TListBoxFrame::SetBkColor(const TFColorA& C) {
  const bool AlphaChanged = C.A != BkColor.A;
  BkColor = C;
  if (AlphaChanged) Refresh();
}

void TListBoxFrame::UpdateSize() {
  // With margins of 2 a frame of 200 x 100 gives the child the rectangle (2, 2) to (198, 98).
  if (TFrameControl* C = FirstChild())
    C->SetBoundsRect({Margins.Left, Margins.Top, Width - Margins.Right, Height - Margins.Bottom});
}

void TListBoxFrame::DoAddChildNotify(TFrameControl* Child) {
  TFrameControl::DoAddChildNotify(Child);
  UpdateSize();
}

void TListBoxFrame::DoAfterSetSize() {
  UpdateSize();
  TFrameControl::DoAfterSetSize();
}

void TListBoxFrame::DoDevThemeChange() {
  TFrameControl::DoDevThemeChange();
  Refresh();
}

void TListBoxFrame::DoRefresh(TPaintRgn& Rgn) {
  if (BkColor.A > 0) {
    Rgn.AddRect({0, 0, Width + 1, Height + 1});
    return;
  }
  // Only the frame strips.
  Rgn.AddRect({0, 0, Width + 1, 1});
  Rgn.AddRect({0, 0, 1, Height + 1});
  // Two pixels wide, to cover both the last column inside and the highlight column at Width.
  Rgn.AddRect({Width - 1, 0, Width + 1, Height + 1});
  Rgn.AddRect({0, Height - 1, Width + 1, Height + 1});
}

void TListBoxFrame::DoPaint(TDrawSurface* Surface) {
  const int32_t W = Width, H = Height;
  if (BkColor.A > 0) Surface->FillRect({0, 0, W, H}, BkColor);
  const TFColorA C = GetColor();
  Surface->FillRect({0, 0, W, 1}, C);
  Surface->FillRect({0, 1, 1, H - 2}, C);
  // A frame colour of its own replaces the sunken look, so the highlight is left out.
  if (!HasFrameColor) {
    TControlStyles* S = GetControlStyles();
    const TFColorA Hi = S ? S->HiLight3D : CLA_WHITE;
    Surface->FillRect({W, 0, W + 1, H}, Hi);
    Surface->FillRect({0, H, W + 1, H + 1}, Hi);
  }
}
