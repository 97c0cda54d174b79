#pragma once
// The push button of the style sheet: draws the states of the item "btn"
// ("def", "hot", "focused", "down", "disabled"), sizes itself from the
// item's default width and content margins and from its caption (the
// default width is a minimum: in every size mode but the caller's own
// (CSM_USER) a caption wider than it widens the button, and the required
// width is never less than the caption needs), and
// clicks on a release of the left button over it or of the Space key.
// Return and Escape belong to the window's button helper.

#include "toolkit/controls/FrameButton.h"

class TButtonStyle;
class TFocusHelper;
class TStageView;
class TStyleState;

class TStyledButton : public TFrameButton {
public:
  explicit TStyledButton(TDrawFrame* AFrame);

  TButtonStyle* Style = nullptr;  // the item's, not owned
  TStyleState* State = nullptr;   // not owned
  TStageView* View = nullptr;     // owned reference, made on first need
  TStageView* HitView = nullptr;  // owned reference
  bool Hot = false;               // the mouse is over the hit view
  bool MouseDown = false;         // the left button went down on it
  bool KeyDown = false;           // Space is held on it
  TFocusHelper* FocusHelper = nullptr;

  // The state name of the button's flags.
  const char16_t* StateName() const;
  // The width that shows the whole caption (margins included); 0 without
  // a caption text.
  int32_t CaptionFitWidth();
  void UpdateState();
  // Applies the size modes again.
  void UpdateBounds() { SetSize(Width, Height); }
  // Places the caption in the content rectangle.
  void UpdateCaption();
  // The view of the state, made when there is an area; nil otherwise.
  TStageView* NeedView();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoDevThemeChange() override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoEnableChange() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoKeyboard(TKeyboardData* Data) override;
  TFontParams GetControlFont() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  void DoCaptionChange() override;
  void DoDefaultChange() override;
  void DoPressedChange() override;
  void SetHSizeMode(TControlSizeModes M) override;
  void SetVSizeMode(TControlSizeModes M) override;

protected:
  void Dispose() override;
};

// The allocator of ALLOCFRAMEBUTTON.
TFrameButton* AllocStyledButton(TDrawFrame* Frame, const String& Name);
