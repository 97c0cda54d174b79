#pragma once
// The check box of the style sheet: a square box icon with the state's mark
// drawn in it and a caption beside it (on the left with R2L). The box, the
// caption and the gap between them take the mouse; a release of the left
// button over any of them after a press on it clicks. Hover and press only
// repaint: the icons do not change with them.

#include "toolkit/controls/FrameCheckBox.h"

class TCheckBoxStyle;
class TFocusHelper;

class TStyledCheckBox : public TFrameCheckBox {
public:
  explicit TStyledCheckBox(TDrawFrame* AFrame);

  TCheckBoxStyle* Style = nullptr;  // not owned
  TFrameCaption* Caption = nullptr;  // a child, made by GetCaption
  TFocusHelper* FocusHelper = nullptr;
  bool Hot = false;
  bool MouseDown = false;

  void UpdateSize() { SetSize(Width, Height); }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  // 2 on the box, 3 on the caption, 1 in the gap between them, else 0.
  int32_t HitTest(int32_t X, int32_t Y) override;
  TFrameCaption* GetCaption() override;
  void ReAlign() override;
  void DoCheckedChange() override;
};

TFrameCheckBox* AllocStyledCheckBox(TDrawFrame* Frame, const String& Name);

// The caption of a check box or radio button: centred, filtered by
// DEFBUTTONTEXTFILTER, its change event linked to Owner.
TFrameCaption* MakeStdCaption(TFrameControl* Owner, TTextFilterFunc Filter);
// Content width of a box control with a caption: the caption's required
// width when AutoWidth, else its present width; 0 without a caption.
int32_t BoxContentWidth(TFrameCaption* Caption, bool AutoWidth);
