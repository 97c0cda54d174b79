/*
 * Joins a colour box and a vertical strip into one picker and keeps the two in step. SetRGB and
 * SetHSL convert to HSB and go through SetHSB to SetValues, which sets both carets and the fixed
 * values of both pictures. In the other direction, a caret's change reaches EventProc, which
 * updates the other picture and passes a change on. UpdateCount shuts that second path while a
 * setter runs. GetRGB and GetHSB read the colour back from the caret positions, so they are as
 * fine as the box has pixels.
 */
#include "toolkit/colors/FrameColorPage.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/ColorUtils.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/colors/FrameColorBoxCaret.h"
#include "toolkit/colors/FrameColorLineEx.h"
#include "toolkit/colors/FrameColorPalette.h"
#include "toolkit/colors/FrameKivColorBar.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameBevel.h"
#include "toolkit/lists/DialogTheme.h"

namespace {

int32_t RoundColorPos(double V) { return int32_t(std::nearbyint(V)); }

// Runs a colour setter between BeginUpdate and EndUpdate, also when it throws.
class TColorPageUpdate {
public:
  explicit TColorPageUpdate(TFrameColorPage* APage) : Page(APage) { Page->BeginUpdate(); }
  // The page counts updates, so scopes may nest: SetRGB, SetHSB and SetValues reach a count of 3,
  // and changes stay blocked until the outermost scope ends.
  ~TColorPageUpdate() { Page->EndUpdate(); }
  TColorPageUpdate(const TColorPageUpdate&) = delete;
  TColorPageUpdate& operator=(const TColorPageUpdate&) = delete;

private:
  TFrameColorPage* Page;
};

}  // namespace

TFrameColorPage::TFrameColorPage(TDrawFrame* AFrame, TColorFormat Format, TFixedColorParam Strip)
    : TFrameControl(AFrame) {
  LineBevel = AllocFrameBevel(AddFrame(), ALLBEVELSIDES);
  PaletteBevel = AllocFrameBevel(AddFrame(), ALLBEVELSIDES);
  PaletteBevel->Frame->SetClipped(true);
  Line = new TFrameColorLineEx(AddFrame());
  Line->SetOrientation(orVertical);
  Line->SetFormat(Format);
  Line->SetChangedColor(Strip);
  Palette = new TFrameColorPalette(AddFrame());
  Palette->SetSize(1, 1);
  Palette->SetFormat(Format);
  Palette->SetFixedColor(Strip);
  // At lightness 0 the whole HSL box would be black, so that page starts at 0.5, where the pure
  // colours lie.
  Palette->SetFixedValue(Format == cf_HSL && Strip == fcp_Lightness ? 0.5 : 0);
  Caret = new TFrameColorBoxCaret(Palette);
  Caret->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  Bar = new TFrameKivColorBar(Line->AddFrame());
  Bar->SetOrientation(orVertical);
  Bar->SetValue(Palette->FixedValue);
  // Added after the value is set, so the starting value does not come back as a change.
  Bar->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  PaletteBevel->MouseTransparent = false;
  PaletteBevel->GetEvents()->Add(CTRL_EVENT_MOUSE, Caret);
}

bool TFrameColorPage::IsHuePage() const { return Palette->FixedColor == fcp_Hue; }

TColorFormat TFrameColorPage::GetColorFormat() const { return Palette->Format; }

TFixedColorParam TFrameColorPage::GetFixedColor() const { return Palette->FixedColor; }

double TFrameColorPage::StripToFixed(double V) const {
  if (IsHuePage() && V <= 0) return 0;
  return 1.0 - V;
}

// X and Y are fractions, with Y counted downwards. Scaling by the side less 1 puts 1 on the last
// pixel: in a box 129 wide, 0.5 goes to 64 and 1 to 128. Reading divides by the full side, as the
// palette's drawing does, so that last pixel reads as 128 / 129, about 0.992.
void TFrameColorPage::PlaceCaret(double X, double Y) {
  Caret->SetPos({RoundColorPos(double(Palette->Width - 1) * X), RoundColorPos(double(Palette->Height - 1) * Y)});
}

// ---- Setting and reading the colour ---------------------------------------------------

bool TFrameColorPage::SetRGB(const TFColor& Color) {
  TColorPageUpdate U(this);
  double H, S, B;
  RGB2HSB(Color, H, S, B);
  SetHSB(H, S, B);
  return GetColorFormat() == cf_RGB;
}

bool TFrameColorPage::SetHSB(double H, double S, double B) {
  TColorPageUpdate U(this);
  // A negative hue means a grey without hue; it is placed at 0, the red end.
  SetValues(H >= 0 ? H / 360.0 : 0, S, B);
  return GetColorFormat() == cf_HSB;
}

bool TFrameColorPage::SetHSL(double H, double S, double L) {
  TColorPageUpdate U(this);
  TFColor C;
  HSL2RGB(H, S, L, C);
  double H2, SB, BB;
  RGB2HSB(C, H2, SB, BB);
  // Passes on the caller's H, not H2. A grey has no hue left after the trip through RGB, so HSL
  // 200, 0, 0.5 would otherwise lose its 200, and other colours would pick up rounding to bytes.
  SetHSB(H, SB, BB);
  return GetColorFormat() == cf_HSL;
}

// Components that grow upwards are flipped, since control coordinates grow downwards. On the hue
// page SetHSB(90, 0.5, 1) arrives as 0.25, 0.5, 1: the palette is fixed at 0.25, the strip caret
// stands at 0.75 and the box caret halfway along the top edge.
void TFrameColorPage::SetValues(double A, double B, double C) {
  TColorPageUpdate U(this);
  if (IsHuePage()) {
    Palette->SetFixedValue(A);
    Line->SetFixedColor1(1);
    Line->SetFixedColor2(1);
    Bar->SetValue(1.0 - A);
    PlaceCaret(B, 1.0 - C);
  } else {
    // An HSL box is drawn at lightness 0.5 whatever C is, as it would be all black at 0 and all
    // white at 1. The strip caret still takes C.
    const double F = GetColorFormat() == cf_HSL ? 0.5 : C;
    Palette->SetFixedValue(F);
    Line->SetFixedColor1(A);
    Line->SetFixedColor2(B);
    Bar->SetValue(1.0 - C);
    PlaceCaret(A, 1.0 - B);
  }
}

void TFrameColorPage::SetColor(const TFColorA& Color) {
  // No update scope is open here, so listeners run during the calls below; the reference keeps the
  // page alive until the end.
  TRef<TFrameControl> Self = HoldControl(this);
  double H, S, B;
  RGB2HSB(Color.Color(), H, S, B);
  if (IsHuePage()) {
    H = H < 0 ? 0 : H / 360.0;
    Palette->SetFixedValue(H);
    PlaceCaret(S, 1.0 - B);
    Line->SetFixedColor1(1);
    Line->SetFixedColor2(1);
    Bar->SetValue(1.0 - H);
  } else {
    H = H < 0 ? -1 : H / 360.0;
    Palette->SetFixedValue(B);
    PlaceCaret(H, 1.0 - S);
    // Set after the caret, whose change lets EventProc write values taken from whole pixels to the
    // line; these exact ones replace them.
    Line->SetFixedColor1(H);
    Line->SetFixedColor2(S);
    Bar->SetValue(1.0 - B);
  }
}

void TFrameColorPage::GetHSB(double& H, double& S, double& B) {
  const double W = std::max(Palette->Width, 1), Hb = std::max(Palette->Height, 1);
  TFColor C;
  H = -1;
  S = B = 0;
  // Uses plain 1 - v where GetRGB uses StripToFixed, so the top of the hue strip keeps its hue of
  // 360 here instead of turning to 0.
  GetPaletteColorEx(GetColorFormat(), GetFixedColor(), Caret->Pos.X / W, 1.0 - Caret->Pos.Y / Hb, 1.0 - Bar->Value,
                    C, H, S, B);
}

TFColorA TFrameColorPage::GetRGB() {
  const double W = std::max(Palette->Width, 1), Hb = std::max(Palette->Height, 1);
  TFColor C;
  double H, S, B;
  GetPaletteColorEx(GetColorFormat(), GetFixedColor(), Caret->Pos.X / W, 1.0 - Caret->Pos.Y / Hb,
                    StripToFixed(Bar->Value), C, H, S, B);
  return FColorToFColorA(C, 255);
}

void TFrameColorPage::SetUseColorManagement(bool Value) {
  if (Value == UseColorManagement) return;
  UseColorManagement = Value;
  Palette->SetUseColorManagement(Value);
  Line->SetUseColorManagement(Value);
}

// ---- User changes ------------------------------------------------------------------------

void TFrameColorPage::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_CHANGE || IsUpdating()) return;
  TRef<TFrameControl> Self = HoldControl(this);
  if (Sender == Bar) {
    Palette->SetFixedValue(StripToFixed(Bar->Value));
    DoChange(nullptr);
  } else if (Sender == Caret) {
    // The hue strip shows pure hues wherever the box caret stands, so on that page there is
    // nothing to redraw.
    if (!IsHuePage()) {
      const double W = std::max(Palette->Width, 1), Hb = std::max(Palette->Height, 1);
      Line->SetFixedColor1(Caret->Pos.X / W);
      Line->SetFixedColor2(1.0 - Caret->Pos.Y / Hb);
    }
    DoChange(nullptr);
  }
}

// ---- Layout ----------------------------------------------------------------------------------

int32_t TFrameColorPage::GetRequiredWidth() {
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE), E = ColorScaleTrunc(this, 2);
  return ColorScaleTrunc(this, 128) + ColorScaleTrunc(this, CMINCOLORLINESIZE.cx) + 4 * E + 6 * M;
}

// The height that leaves a square box beside the strip. Unscaled, with E = 2 and margin M, the
// required width is 156 + 6M and this gives 132 + 4M. The bevel then gets 132 + 2M and the palette
// 128 + 2M, no less than its minimum of 128.
int32_t TFrameColorPage::GetRequiredHeight(int32_t W) {
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE), E = ColorScaleTrunc(this, 2);
  return W - ColorScaleTrunc(this, CMINCOLORLINESIZE.cx) - 2 * M - 2 * E;
}

void TFrameColorPage::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  const int32_t RW = GetRequiredWidth();
  W = std::max(W, RW);
  H = std::max(H, GetRequiredHeight(RW));
}

void TFrameColorPage::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  Frame->SetClip(Rect(0, 0, Width, Height), true);
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE), E = ColorScaleTrunc(this, 2);
  // The smaller of what the width and the height allow, so the box stays square in a page of other
  // proportions.
  const int32_t S = std::min(GetRequiredHeight(Width) - 2 * M, Height - 2 * M);
  PaletteBevel->SetOrigin(M, M);
  PaletteBevel->SetSize(S, S);
  Palette->SetOrigin(M + E, M + E);
  Palette->SetSize(S - 2 * E, S - 2 * E);
  // Reads the palette bevel's width, so that bevel must be sized first; the line below is placed
  // from this bevel in the same way.
  LineBevel->SetOrigin(M + PaletteBevel->Width + (3 * M) / 2, M);
  LineBevel->SetSize(ColorScaleTrunc(this, CMINCOLORLINESIZE.cx) + 2 * E, S);
  const TPoint LO = LineBevel->GetOrigin();
  Line->SetOrigin(LO.X + E, LO.Y + E);
  Line->SetSize(LineBevel->Width - 2 * E, S - 2 * E);
}
