#pragma once
// The radio button of the style sheet: a round mark (a styled thumb showing
// the states of the item "radiobtn", with the "CheckOpt" dot over it while
// checked) and a caption beside it. A left press on the mark or the
// caption checks the button at once.

#include "toolkit/controls/FrameRadioButton.h"

class TFocusHelper;
class TRadioButtonStyle;
class TStyledThumb;

class TStyledRadioButton : public TFrameRadioButton {
public:
  explicit TStyledRadioButton(TDrawFrame* AFrame);

  TRadioButtonStyle* Style = nullptr;  // not owned
  TFocusHelper* FocusHelper = nullptr;
  TFrameCaption* Caption = nullptr;  // a child, made by GetCaption
  TStyledThumb* Thumb = nullptr;     // a child: the round mark

  void UpdateSize() { SetSize(Width, Height); }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  // A left press clicks; no mouse event is performed.
  void DoMouse(TMouseData* M) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  // 1 on the caption, else 0 (the mark answers for itself).
  int32_t HitTest(int32_t X, int32_t Y) override;
  TFrameCaption* GetCaption() override;
  void ReAlign() override;
  // The dot in the colour of the present enabled state while checked.
  void DoCheckedChange() override;
};

TFrameRadioButton* AllocStyledRadioButton(TDrawFrame* Frame, const String& Name);
