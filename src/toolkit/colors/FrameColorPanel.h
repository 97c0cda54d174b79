#pragma once
// A colour swatch: a panel filled with the colour over a checkerboard, so
// that translucent colours show as such. A click on it is performed as the
// swatch's own click (event 13). The colour is kept as given; with its
// register's colour management on it shows converted to the display profile.
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameColorPanelReg;
class TFrameImage;
class TFramePanel;

class TFrameColorPanel : public TFrameControl {
public:
  // Joins Reg (may be nil).
  TFrameColorPanel(TDrawFrame* AFrame, TFrameColorPanelReg* AReg);

  TFrameColorPanelReg* Reg = nullptr;  // not owned
  TFrameImage* Image = nullptr;        // the checkerboard
  TFramePanel* Panel = nullptr;        // the colour, over the checkerboard
  TFColorA Color = CLA_TRANSPARENT;

  void SetColor(const TFColorA& C);
  TFColorA GetColor() const { return Color; }
  // True: clicks pass through the colour to what lies below.
  void SetTransparentForClick(bool B);
  bool GetTransparentForClick();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;
};
