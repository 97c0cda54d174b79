#pragma once
// A push button without a look: caption, default and cancel marks, the
// pressed flag and the size modes. The styled button (StyledButton.h) draws
// it, sizes it and turns mouse and Space into clicks; Return and Escape
// come from the window's button helper (ButtonHelper.h).

#include "toolkit/controls/StdControl.h"

class TButtonHelper;
class TFrameButton;
class TFrameCaption;

class TFrameButton : public TStdControl {
public:
  // Joins (or makes) the button helper of the root control it is made
  // under; a tab stop; both size modes CSM_DEFAULT.
  explicit TFrameButton(TDrawFrame* AFrame);

  TFrameCaption* Caption = nullptr;  // a child control, made by GetCaption
  TButtonHelper* Helper = nullptr;   // the window's; one reference of the button's
  TControlSizeModes HSizeMode, VSizeMode;
  bool Pressed = false;

  // The caption child, made on first use: centred, with DEFBUTTONTEXTFILTER
  // as its text filter; its change event reaches the button.
  TFrameCaption* GetCaption();
  void Click();
  void SetDefaulted(bool B);
  bool GetDefaulted() const;
  void SetCancel(bool B);
  bool GetCancel() const;
  // Shown as the default button: with DEFAULTBYFOCUS the focused button,
  // or the default one while no button has the focus.
  bool IsVisualDefault() const;
  // Shows the button held down (a combo button while its list is open).
  void SetPressed(bool B);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoFocusChange() override;

  virtual void DoCaptionChange();
  virtual void DoDefaultChange();
  virtual void DoPressedChange();
  virtual void SetHSizeMode(TControlSizeModes M);
  virtual void SetVSizeMode(TControlSizeModes M);

protected:
  void Dispose() override;
};

using TAllocFrameButton = TFrameButton* (*)(TDrawFrame* Frame, const String& Name);
// Filled by InstallToolkitControls with the styled button.
extern TAllocFrameButton ALLOCFRAMEBUTTON;
