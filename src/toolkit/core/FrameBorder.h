#pragma once
// A line border on chosen sides of its parent: filled strips of
// BorderWidth pixels, lowered (Shadow3D on the left and top, Light3D on the
// right and bottom), raised (the other way round) or a frame in Color. The
// border takes its parent's size when made and, with AutoSize, whenever the
// parent is resized; it is never hit. Main thread only.

#include <cstdint>

#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameBevel.h"

enum class TBorderStyle : uint8_t { bs_None, bs_Lowered, bs_Raised, bs_Frame };
using TBorderSides = TBevelSides;

class TFrameBorder : public TFrameControl {
public:
  // Listens to the parent's size event and takes the parent's size.
  explicit TFrameBorder(TDrawFrame* AFrame);

  bool AutoSize = false;
  TBorderStyle BorderStyle = TBorderStyle::bs_None;
  TBorderSides BorderSides = 0;
  int32_t BorderWidth = 1;
  TFColorA Color;  // the control styles' DefColor when made

  void SetAutoSize(bool B);
  // Each repaints on change.
  void SetBorderSides(TBorderSides S);
  void SetBorderStyle(TBorderStyle S);
  void SetBorderWidth(int32_t W);
  void SetColor(const TFColorA& C);
  void DoPaint(TDrawSurface* Surface) override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }

private:
  void FollowParent();
};
