#pragma once
// A thin horizontal progress bar with its value written across the middle.
//
// The bar image fills the done part from the left and the track image the
// rest; the boundary is kept in eighths of a pixel, and the pixel column it
// cuts shows the bar's column at that fraction of its alpha (the edge
// column, built once per boundary). The text (one decimal, whole percents,
// per mille or the owner's alternative text) is white over the bar, black
// over the track and a mix of the two in the edge column. The images come
// from the theme of the window's style store (SmallProgressTheme.h).
//
// A bar repaints only when its text or its boundary changes; the change
// event goes out on every change of the rate.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/controls/SmallProgressTheme.h"
#include "toolkit/core/FrameControl.h"

class TImage;
class TTextElement;

class TFrameSmallProgress : public TFrameControl {
public:
  // Theme gets one reference.
  TFrameSmallProgress(TDrawFrame* AFrame, TSmallProgressTheme* ATheme);

  TSmallProgressTheme* Theme = nullptr;
  TSmallProgressLayers Layers;
  TImage* EdgeImage = nullptr;  // owned; made while painting
  float Rate = 0;               // percent, 0..100
  int32_t PerMil = 0;           // Rate x 10, halves to even
  bool PerMilMode = false;
  TTextElement* TextElement = nullptr;  // owned; nil without a device
  String Text;                          // what TextElement shows
  String AltText;
  bool MouseTransparent = false;  // set directly by the owner
  bool WholePercents = false;     // set directly by the owner

  // Limited to 0..100 (no number: 0); event 1 on every change.
  void SetRate(float Value);
  void SetPerMil(int32_t Value) { SetRate(float(Value * 0.1)); }
  void SetPerMilMode(bool Value);
  void SetAltText(const String& Value);
  // Rebuilds the text and its element; repaints when Refresh_ is set.
  void UpdateText(bool Refresh_);
  // The text for the current state (the alternative text, per mille, whole
  // or one-decimal percents).
  String GetDisplayText() const;
  // The boundary in eighths of a pixel from the left edge.
  int32_t GetDivPos() const;

  void DoParentFontChange(bool& Propagate) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoPaint(TDrawSurface* Surface) override;

protected:
  void Dispose() override;

private:
  void MakeEdgeImage(int32_t P, int32_t F);
};

// A new bar on Frame with the theme of the nearest control's styles (made
// and kept in the style item "SmallProgressTheme" on first need); nil when
// no control at or above Frame has control styles.
TFrameSmallProgress* AllocFrameSmallProgress(TDrawFrame* Frame);
// The theme of a store's style item, made on first request.
TSmallProgressTheme* GetSmallProgressTheme(TControlStyles* Styles);
