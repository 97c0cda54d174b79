#pragma once
// The style object of speed buttons ("spdbtn"): default size, drop-down
// part width and content margins, in device pixels at the style's scale
// (each round(key x Scale), halves to even), and the drop-down arrow and
// separator icons.

#include "base/BasicTypes.h"
#include "toolkit/controls/CustomStyle.h"

class TImage;

class TSpeedButtonStyle : public TCustomStyle {
public:
  using TCustomStyle::TCustomStyle;

  int32_t DefW = 32, DefH = 32, DropW = 16;
  float Margins[4] = {5, 5, 5, 5};      // left, top, right, bottom, device pixels
  TImage* DropIcons[2] = {nullptr, nullptr};  // arrow, separator; owned

  // Reads "def_w" (32), "def_h" (32), "drop_w" (16) and "content_marg"
  // (each entry 5) from the item.
  void Init() override;

  TSize GetDefSize(bool DropDown) const { return {DefW + (DropDown ? DropW : 0), DefH}; }
  TSize GetCtrlSize(const TSize& Content, bool DropDown) const;
  TRect GetContentRect(const TSize& Size, bool DropDown, bool Pressed) const;
  // The arrow, or the separator line.
  TImage* GetDropDownIcon(bool Separator);

protected:
  void Dispose() override;
};

TSpeedButtonStyle* GetSpeedButtonStyle(TFrameControl* Control);
