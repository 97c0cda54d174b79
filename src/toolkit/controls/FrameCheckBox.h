#pragma once
// A check box without a look: two or three states, the click order between
// them, Space as a click. The styled box (StyledCheckBox.h) draws it,
// places its caption and takes the mouse.

#include "toolkit/controls/StdControl.h"

class TFrameCaption;

class TFrameCheckBox : public TStdControl {
public:
  // A tab stop.
  explicit TFrameCheckBox(TDrawFrame* AFrame);

  TCheckBoxState State = cbs_Unchecked;
  bool AutoCheck = true;  // a click moves to the next state
  bool ThreeState = false;
  bool NeutralBeforeChecked = false;
  bool AutoWidth = true;

  bool GetChecked() const { return State == cbs_Checked; }
  void SetChecked(bool B) { SetState(B ? cbs_Checked : cbs_Unchecked); }
  void SetState(TCheckBoxState S);
  // The next state (NextCheckBoxState), then the click event.
  void Click();
  void SetAutoWidth(bool B);

  virtual TFrameCaption* GetCaption() = 0;
  virtual void ReAlign() {}
  virtual void DoCheckedChange();

  void DoEnableChange() override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoKeyboard(TKeyboardData* Data) override;
  TFontParams GetControlFont() override;
};

// The state a click leads to (the box's AutoCheck aside).
TCheckBoxState NextCheckBoxState(TCheckBoxState S, bool ThreeState, bool NeutralBeforeChecked);
// The inherited font with the "3DShadow" colour while Control is disabled.
TFontParams StdControlFont(TFrameControl* Control, const TFontParams& Inherited);

using TAllocFrameCheckBox = TFrameCheckBox* (*)(TDrawFrame* Frame, const String& Name);
extern TAllocFrameCheckBox ALLOCFRAMECHECKBOX;
