#pragma once
// A speed (tool) button without a look: checked and flat modes, an optional
// drop-down part and the sizing flags. A handler of its click event reads
// ClickPart to tell the drop-down part (2) from the main part (1).

#include "toolkit/controls/StdControl.h"

class TFrameCaption;

class TFrameSpeedButton : public TStdControl {
public:
  // Flat as DEFSPEEDBUTTONFLATMODE says (through SetFlatMode); no tab stop.
  explicit TFrameSpeedButton(TDrawFrame* AFrame);

  bool Checked = false;
  bool FlatMode = true;
  bool DropDown = false;
  bool AutoCheck = false;  // a click on the main part toggles Checked
  bool AutoWidth = false, AutoHeight = false, FreeSize = false;
  int32_t ClickPart = 0;  // 1 during the main part's click event, 2 the drop-down's

  // Toggles Checked when AutoCheck and not DropDown, then DoClick.
  virtual void Click();
  void SetChecked(bool B);
  void SetDropDown(bool B);
  void SetAutoWidth(bool B);
  void SetAutoHeight(bool B);

  virtual void SetFreeSize(bool B) { FreeSize = B; }
  virtual void SetFlatMode(bool B) { FlatMode = B; }
  virtual void DoAutoWidthChange() {}
  virtual void DoAutoHeightChange() {}
  virtual void DoCheckedChange();
  virtual void DoDropDownChanged() {}
  // The click event with ClickPart 2.
  virtual void DoDropDownClick();
  virtual TFrameCaption* GetCaption() = 0;

  // The click event with ClickPart 1.
  void DoClick() override;
};

using TAllocFrameSpeedButton = TFrameSpeedButton* (*)(TDrawFrame* Frame, const String& Name);
extern TAllocFrameSpeedButton ALLOCFRAMESPEEDBUTTON;
