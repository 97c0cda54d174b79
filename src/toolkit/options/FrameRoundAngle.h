#pragma once
// A small round dial that shows a direction as a bar from the centre of a
// ring; pressing on it and dragging sets the direction. Angles are in
// radians, 0 to the right of the centre, growing clockwise on the screen;
// the mouse gives angles in (0, 2 pi] (straight right is 2 pi). SetAngle
// stores any value unchanged and reports nothing; mouse changes call
// OnChange. AllocRoundAngle puts a dial into an option-list cell that
// carries no value, so the list's store exchange passes over it.

#include "base/BasicTypes.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/options/OptionsProp.h"

class TImage;

// (Value)
using TSendValue = TObjectMethod<double>;

class TFrameRoundAngle : public TFrameControl {
public:
  // The ring and the bar at the styles' scale of this moment, in the
  // colour at 0.8 of the style store's tone range; sized to the ring.
  explicit TFrameRoundAngle(TDrawFrame* AFrame);

  TImage* Circle = nullptr;  // one reference
  TImage* Needle = nullptr;  // owned
  double Angle = 0;
  bool Dragging = false;
  TDrawTransform Transform;
  TSendValue OnChange;

  void SetAngle(double Value);
  // The angle of a point of the control seen from the ring's centre.
  double PointAngle(int32_t X, int32_t Y) const;
  // The ring's size.
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;

protected:
  void Dispose() override;
};

// A cell with a dial as its control and no value.
TOptionsProp* AllocRoundAngle(TDrawFrame* AFrame);
