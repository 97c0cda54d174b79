#pragma once
// The style objects of check boxes ("checkbox") and radio buttons
// ("radiobtn"): the 13 x 13 design-pixel box or mark, the gap before the
// caption, and the box and mark icons of the style sheet ("CheckBox",
// "Check", "CheckNet"; "CheckOpt" for the radio dot) tinted with the
// theme's range colour (1.0 enabled, 0.5 disabled), made once per state
// and enabled flag.

#include "base/BasicTypes.h"
#include "toolkit/controls/CustomStyle.h"
#include "toolkit/controls/StdControl.h"

class TImage;

class TCheckBoxStyle : public TCustomStyle {
public:
  using TCustomStyle::TCustomStyle;

  TRect ImageRect;  // (0, 0, round(13 x Scale), round(13 x Scale))
  int32_t Gap = 0;  // round(6 x Scale)
  TImage* Icons[2][3] = {};  // [enabled][state], owned

  void Init() override;
  // The icon name of a state.
  virtual String State2ID(TCheckBoxState State);

  // (image width + Gap + content width, image height).
  TSize GetCtrlSize(const TSize& Content) const;
  // ImageRect, mirrored to the right edge with R2L.
  TRect GetCtrlImageRect(const TSize& Size, bool R2L) const;
  // The caption's place beside the image, at most TextWidth wide and never
  // outside 0 .. Size width.
  TRect GetCtrlTextRect(const TSize& Size, bool R2L, int32_t TextWidth) const;
  TImage* GetIcon(TCheckBoxState State, bool Enabled);

protected:
  void Dispose() override;
};

class TRadioButtonStyle : public TCheckBoxStyle {
public:
  using TCheckBoxStyle::TCheckBoxStyle;
  String State2ID(TCheckBoxState State) override;
};

TCheckBoxStyle* GetCheckBoxStyle(TFrameControl* Control);
TRadioButtonStyle* GetRadioButtonStyle(TFrameControl* Control);
