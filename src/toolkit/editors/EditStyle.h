#pragma once
// The look of edit boxes for one style item ("edit") and scale: the layout
// of the box and its buttons for a size and button mode, and the pictures of
// each part at a hot phase, pressed and enabled, drawn from the style
// sheet's tones. One object per item and scale, kept in the item's tags and
// shared by every box. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "toolkit/controls/CustomStyle.h"

class TFrameControl;
class TImage;

struct TThemePartInfo {
  TRect Rect{};
  uint32_t Times[2] = {30, 50};  // fade out, fade in (ms)
};

struct TEditThemeInfo {
  TThemePartInfo Parts[3];  // 0 the box, 1 and 2 the buttons
  int32_t Count = 1;
  TRect ContentRect{};
};

// The layout of a W x H box with button mode Mode (0 none, 1 drop-down,
// 2 spin; others as 0): the box, the buttons (part 1 the down arrow, the
// lower half in mode 2; part 2 the upper half) and where the text goes.
void GetEditThemeInfo(TEditThemeInfo& Info, int32_t W, int32_t H, int32_t Mode);
// The box size whose content rectangle is W x H.
TSize GetEditBoxSize(int32_t W, int32_t H, int32_t Mode);
// The cache key of a part picture.
String EditPartKey(int32_t W, int32_t H, int32_t Phase256, bool Pressed, bool Enabled);

class TEditStyle : public TCustomStyle {
public:
  using TCustomStyle::TCustomStyle;

  virtual TSize GetSize(int32_t W, int32_t H, int32_t BtnMode) { return GetEditBoxSize(W, H, BtnMode); }
  virtual void GetThemeInfo(TEditThemeInfo& Info, int32_t W, int32_t H, int32_t BtnMode) {
    GetEditThemeInfo(Info, W, H, BtnMode);
  }
  // Brings Image (with its key in Key) up to date for a part of W x H; true
  // when it was replaced or freed.
  virtual bool UpdatePartImage(TImage*& Image, String& Key, int32_t Part, int32_t W, int32_t H, int32_t BtnMode,
                               float Phase, bool Pressed, bool Enabled);
};

// The edit style of the control's window styles.
TEditStyle* GetEditTheme(TFrameControl* Control);
