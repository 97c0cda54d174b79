/*
 * Lays out check boxes and radio buttons and supplies their icons. Init fixes the box size and gap
 * from Scale, the rectangle methods place image and caption from them, and GetIcon loads icons of
 * that size on demand, taking the name from the virtual State2ID.
 */
#include "toolkit/controls/CheckBoxStyle.h"

#include <cmath>

#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/CustomStyle.h"
#include "toolkit/core/StylesStore.h"


void TCheckBoxStyle::Init() {
  const int32_t S = RoundEven(13.0 * Scale);
  ImageRect = {0, 0, S, S};
  Gap = RoundEven(6.0 * Scale);
}

void TCheckBoxStyle::Dispose() {
  for (auto& Row : Icons)
    for (TImage*& I : Row) FreeImage(I);
  TCustomStyle::Dispose();
}

String TCheckBoxStyle::State2ID(TCheckBoxState State) {
  switch (State) {
    case cbs_Neutral: return u"CheckNet";
    case cbs_Checked: return u"Check";
    default: return u"CheckBox";
  }
}

String TRadioButtonStyle::State2ID(TCheckBoxState) { return u"CheckOpt"; }

TSize TCheckBoxStyle::GetCtrlSize(const TSize& Content) const {
  return {RectWidth(ImageRect) + Gap + Content.cx, RectHeight(ImageRect)};
}

TRect TCheckBoxStyle::GetCtrlImageRect(const TSize& Size, bool R2L) const {
  TRect R = ImageRect;
  if (R2L) {
    R.Right = Size.cx - ImageRect.Left;
    R.Left = R.Right - RectWidth(ImageRect);
  }
  return R;
}

// At Scale 1.25 the box is 16 and the gap 8 (7.5 to even). Right to left in a width of 100, the
// image takes 84 .. 100 and the text ends at 76; a TextWidth of 90 is cut to start at 0.
TRect TCheckBoxStyle::GetCtrlTextRect(const TSize& Size, bool R2L, int32_t TextWidth) const {
  const TRect I = GetCtrlImageRect(Size, R2L);
  TRect R{0, I.Top, 0, I.Bottom};
  if (R2L) {
    R.Right = I.Left - Gap;
    R.Left = Max(0, R.Right - TextWidth);
  } else {
    R.Left = I.Right + Gap;
    R.Right = Min(Size.cx, R.Left + TextWidth);
  }
  return R;
}

TImage* TCheckBoxStyle::GetIcon(TCheckBoxState State, bool Enabled) {
  TImage*& I = Icons[Enabled ? 1 : 0][State];
  // A slot still nil, for want of a store or because the load gave nothing, is tried again at the
  // next call.
  if (!I && Store)
    I = Store->LoadIcon(State2ID(State), RectWidth(ImageRect), RectHeight(ImageRect),
                        Store->GetRangeColor(Enabled ? 1.0f : 0.5f), 0);
  return I;
}

TCheckBoxStyle* GetCheckBoxStyle(TFrameControl* Control) {
  return GetCustomStyle<TCheckBoxStyle>(Control, u"checkbox");
}

TRadioButtonStyle* GetRadioButtonStyle(TFrameControl* Control) {
  return GetCustomStyle<TRadioButtonStyle>(Control, u"radiobtn");
}
