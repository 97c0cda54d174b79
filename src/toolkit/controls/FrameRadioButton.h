#pragma once
// A radio button without a look. The group is the radio buttons of one
// parent: checking one unchecks the others, and focusing one (mouse, Tab,
// arrows) makes it the parent's active child, which checks it. Tab reaches
// only the checked button of a group; the arrow keys reach all.

#include "toolkit/controls/StdControl.h"

class TFrameCaption;

class TFrameRadioButton : public TStdControl {
public:
  // A tab stop.
  explicit TFrameRadioButton(TDrawFrame* AFrame);

  bool Checked = false;
  bool AutoWidth = true;

  void SetChecked(bool B);
  // The parent's first checked radio button; nil without a parent.
  TFrameRadioButton* GetParentCheckedRB() const;
  // The focus (which checks it), then the click event.
  void Click();
  void SetAutoWidth(bool B);

  virtual TFrameCaption* GetCaption() = 0;
  virtual void ReAlign() {}
  virtual void DoCheckedChange();

  void DoEnableChange() override;
  void DoAfterSetSize() override;
  void DoActiveChange(bool Active) override;
  TTabStopModeSet GetTabStopMode() override;
  TFontParams GetControlFont() override;
};

using TAllocFrameRadioButton = TFrameRadioButton* (*)(TDrawFrame* Frame, const String& Name);
extern TAllocFrameRadioButton ALLOCFRAMERADIOBUTTON;
