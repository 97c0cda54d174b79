#pragma once
// A filled area with a group caption and a separator line after it. The
// caption and the line are inset by Offset design pixels on both sides
// (scaled and truncated toward zero, not rounded); the line runs one pixel
// high through the middle of the caption from just after the text to the
// far inset. The panel is not hit unless MouseOpaque. Main thread only.

#include <cstdint>

#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameCaption;

// The separator line's colour, the same in both themes.
inline constexpr TFColorA GROUPPANELLINECOLOR{229, 223, 213, 255};

class TFrameGroupPanel : public TFrameControl {
public:
  explicit TFrameGroupPanel(TDrawFrame* AFrame);

  TFrameCaption* Caption = nullptr;  // a child control, made at creation
  TFColorA Color = CLA_TRANSPARENT;
  bool MouseOpaque = false;
  int32_t Offset = 13;  // design pixels

  void SetCaption(const String& S);
  String GetCaption() const;
  int32_t GetCaptionHeight() const;
  void SetColor(const TFColorA& C);
  TFColorA GetColor() const { return Color; }
  // The caption's own font in every field.
  void SetFont(const TFontParams& F);
  TFontParams GetFont();
  void SetOffset(int32_t N);
  // The inset in device pixels: Offset x ScaleX truncated.
  int32_t GetInset();
  bool GetTransClick() const { return !MouseOpaque; }
  int32_t HitTest(int32_t X, int32_t Y) override;
  void AlignCaption();
  void DoAfterSetSize() override;
  void DoPaint(TDrawSurface* Surface) override;
};

TFrameGroupPanel* AllocFrameGroupPanel(TDrawFrame* Frame);
