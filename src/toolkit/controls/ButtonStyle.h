#pragma once
// The measures of the push buttons' style item ("btn"): default width,
// content margins and the height of the "def" font, in design pixels,
// shared by every push button of the item (kept in the item's tags).
// Lengths become device pixels with the control styles' horizontal scale
// SX and vertical scale SY, rounded to the nearest integer, halves to even.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TFrameControl;
class TStageView;
class TStyleItem;
class TStyleState;

class TButtonStyle : public TRefObject {
public:
  TStyleItem* Item = nullptr;  // not owned
  int32_t DefW = 85;           // key "def_w"
  double FontHeight = 0;       // of the "def" font; measured on first need
  float Margins[4] = {5, 5, 5, 5};  // key "content_marg": left, top, right, bottom

  // Stores the item, joins its tags and reads the keys.
  void Init(TStyleItem* AItem);
  TStyleState* GetState(TFrameControl* Control, const String& Name);
  // The view of state "hittest" at a size (one reference).
  TStageView* GetHitView(TFrameControl* Control, const TSize& Size);

  int32_t MarginH(TFrameControl* Control);
  int32_t MarginV(TFrameControl* Control);
  int32_t GetButtonW(TFrameControl* Control, int32_t ContentWidth) { return MarginH(Control) + ContentWidth; }
  int32_t GetButtonH(TFrameControl* Control, int32_t ContentHeight) { return MarginV(Control) + ContentHeight; }
  // (DefW, one line of the "def" font plus the vertical margins).
  TSize GetDefaultSize(TFrameControl* Control);
  // The caption's place; Pressed does not move it.
  TRect GetContentRect(TFrameControl* Control, const TSize& Size, bool Pressed);
};

// The style of the control's "btn" item, made on first request.
TButtonStyle* GetButtonStyle(TFrameControl* Control);
