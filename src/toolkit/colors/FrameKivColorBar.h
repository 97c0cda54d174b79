#pragma once
// The strip caret of a colour page: a vertical colour bar whose caret is
// two arrows pointing at the strip from both sides (the built-in arrow
// picture for the scale on the left, its mirror image on the right). With
// the arrow the bar reaches the arrow's width plus 3 pixels beyond both
// sides of the strip and half an arrow beyond its ends. Main thread only.

#include "toolkit/colors/FrameColorBar.h"

class TFrameKivColorBar : public TFrameColorBar {
public:
  explicit TFrameKivColorBar(TDrawFrame* AFrame);

  TImage* ArrowImage = nullptr;  // owned; nil when the picture does not decode

  TImage* AllocCaret(const TSize& Size) override;

protected:
  void Dispose() override;
};
