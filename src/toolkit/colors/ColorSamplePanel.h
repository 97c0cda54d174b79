#pragma once
// The new and the old colour of the colour dialog, one above the other in a
// bevel frame, each with its caption on the left ("New color:", "Old
// color:"). A click on the old sample brings the old colour back: the new
// sample takes it and the panel performs event 1, whose colour (GetColor)
// is then the old one.
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameBevel;
class TFrameCaption;
class TFrameColorPanel;
class TFrameColorPanelReg;

// The design size of one sample; only the height is used for the dialog's
// rows.
inline constexpr TSize CCOLORSAMPLESIZE{80, 28};

class TColorSamplePanel : public TFrameControl {
public:
  // Both samples start at Color and join Reg (may be nil).
  TColorSamplePanel(TDrawFrame* AFrame, const TFColorA& Color, TFrameColorPanelReg* Reg);

  TFrameCaption* NewCaption = nullptr;
  TFrameCaption* OldCaption = nullptr;
  TFrameColorPanel* NewSample = nullptr;  // lets clicks through
  TFrameColorPanel* OldSample = nullptr;
  TFrameBevel* Bevel = nullptr;

  void SetColor(const TFColorA& C);
  void SetBaseColor(const TFColorA& C);
  TFColorA GetBaseColor() const;
  TFColorA GetColor() const;
  void DoLocalization();
  void DoRealign();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredHeight(int32_t W) override;
};
