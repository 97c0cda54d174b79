#pragma once
// A thin panel between two panes of a window: filled with its colour, with a
// one-pixel separator line along one edge and a splitter helper of its
// orientation in its tags. It takes the mouse only inside HitRect (empty at
// creation), so a window decides which part of it drags.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameControl.h"

class TFramePanel;
class TSplitHelper_;

class TSplitterPanel : public TFrameControl {
public:
  // orHorizontal: a vertical line at the left or right edge, the panel
  // splits left from right; orVertical: a horizontal line at the top or
  // bottom edge. The panel's frame must have a parent control.
  TSplitterPanel(TDrawFrame* AFrame, TOrientation AOrientation);

  TOrientation Orientation = orHorizontal;
  TFramePanel* Line = nullptr;  // a child control
  TFColorA Color = CLA_TRANSPARENT;
  bool LineAtStart = true;  // the line at the left or top edge
  TSplitHelper_* SplitHelper = nullptr;  // kept in the tags
  TRect HitRect;

  void SetColor(const TFColorA& C);
  void SetLineAtStart(bool B);
  void SetHitRect(const TRect& R) { HitRect = R; }

  void DoAfterSetSize() override;
  void DoPaint(TDrawSurface* Surface) override;
  int32_t HitTest(int32_t X, int32_t Y) override;

private:
  void PlaceLine();
};
