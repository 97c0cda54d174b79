#pragma once
// The speed (tool) button of the style sheet ("spdbtn"): flat by default
// (no face until the mouse is over it), the "down" face while checked, and
// an optional drop-down part at its right edge with an arrow icon (and a
// separator line while the mouse is over the button). A press on the
// drop-down part clicks it at once (ClickPart 2); the main part clicks on
// a release over it (ClickPart 1).

#include "toolkit/controls/FrameSpeedButton.h"

class TSpeedButtonStyle;
class TStageView;
class TStyleState;

class TStyledSpeedButton : public TFrameSpeedButton {
public:
  explicit TStyledSpeedButton(TDrawFrame* AFrame);

  TSpeedButtonStyle* Style = nullptr;  // not owned
  TFrameCaption* Caption = nullptr;    // a child, made by GetCaption
  TStyleState* State = nullptr;        // nil: no face
  TStageView* View = nullptr;          // owned reference
  TStageView* HitView = nullptr;       // owned reference
  bool Hot = false;
  bool MouseDown = false;

  // The state name of the flags; nil for no face.
  const char16_t* StateName() const;
  void UpdateState();
  void UpdateSize() { SetSize(Width, Height); }
  void UpdateCaption();
  // The face at the present size; nil without a state or an area.
  TStageView* UpdateView();
  TStageView* UpdateHitView();
  // Where the drop-down icons stand.
  TPoint DropIconPos(TImage* Icon) const;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoEnableChange() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  TFontParams GetControlFont() override;
  // 2 on the drop-down part, 1 elsewhere on the face's hit view, else 0.
  int32_t HitTest(int32_t X, int32_t Y) override;
  void SetFreeSize(bool B) override;
  void SetFlatMode(bool B) override;
  void DoCheckedChange() override;
  void DoDropDownChanged() override;
  TFrameCaption* GetCaption() override;

protected:
  void Dispose() override;
};

TFrameSpeedButton* AllocStyledSpeedButton(TDrawFrame* Frame, const String& Name);
