#pragma once
// The colour cell: a push button made a colour button (its swatch opens
// the colour dialog). The text given with the cell picks how the colour is
// written: "Color_INT" (red + 256 x green + 65536 x blue), "Color_HEX"
// ("#RRGGBB", upper case) or "Color_RGB" ("r,g,b"), and ",usealpha" shows
// and writes the alpha (",a" appended below 255). An empty value leaves
// the colour undefined and reads back empty.

#include <cstdint>

#include "toolkit/options/OptionsProp.h"

class TColorDlgHelper;
class TFrameButton;

class TOptionsProp_Color : public TOptionsProp {
public:
  explicit TOptionsProp_Color(TDrawFrame* AFrame);

  TColorDlgHelper* ColorHelper = nullptr;  // the button's
  String LastValue;                        // the value written last
  int32_t ColorFormat = 1;                 // 0 "Color_INT", 1 "Color_HEX", 2 "Color_RGB"

  String GetSet(const String& Value, bool Set) override;
  void SetText(const String& Text) override;
  bool HasValue() override { return true; }
};

TOptionsProp* AllocPropColorDlg(TDrawFrame* AFrame);
