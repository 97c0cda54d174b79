#pragma once
// The themed one-line edit box: a frame drawn from the style sheet around an
// inner TFrameEditText, optionally with one drop-down button (mode 1) or two
// spin buttons (mode 2) at its right end, a hot and focus highlight that
// fades in (50 ms) and out (30 ms), a height that follows the font, and
// auto-repeat of button presses (RepeatHelper.h). The box draws and hit-tests
// frame and buttons and forwards text to the inner edit; what a button does
// is up to the attachments listening to its click event (CTRL_EVENT_CLICK
// at every left press; HotPart and PressedPart tell which part: 0 the box, 1
// the down or drop-down button, 2 the up button). It performs the change
// event whenever the inner edit does. Main thread only.

#include <cstdint>

#include "graphics/core/ColorTypes.h"
#include "toolkit/core/AniState.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/editors/EditStyle.h"

class TFrameEditText;
class TImage;

struct TPartState {
  TImage* Image = nullptr;  // owned, nil when none
  String Key;               // the picture's cache key
  TAniState Ani;
};

class TFrameEdit : public TFrameControl {
public:
  explicit TFrameEdit(TDrawFrame* AFrame);

  TEditStyle* Style = nullptr;  // shared, not owned
  TEditThemeInfo ThemeInfo;
  TPartState PartStates[3];
  bool MouseOverFrame = false;
  bool MouseOverEdit = false;
  int32_t PressedPart = -1;
  TFrameEditText* Edit = nullptr;  // the inner edit, a child
  bool AutoHeight = true;
  TFontParams Font;
  int32_t BtnMode = 0;
  int32_t HotPart = -1;

  const String& GetText() const;
  void SetText(const String& S);
  // 0 .. 2; anything else means 0.
  void SetBtnMode(int32_t Mode);
  void SetAutoHeight(bool B);
  void SetFont(const TFontParams& F);
  void SetFontColors(const TFontColors& C);
  // Lays the box out for its size and brings the part pictures up to date.
  void UpdateTheme();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  int32_t DoMouseHitTest(TMouseData* M) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoEnableChange() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoAnimate() override;
  TFontParams GetControlFont() override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  bool IsBoxHot() const { return Focused || MouseOverFrame || MouseOverEdit; }
  void UpdateFades();
  // True when a fade runs (a pulse was asked for).
  bool UpdateImages();
  void ReleasePressed();
};

// A new box on Frame (Name is not used).
TFrameEdit* AllocFrameEdit(TDrawFrame* Frame, const String& Name);
// True when Obj is a one-line edit; Box is then its edit box, if any.
bool IsEditText(TRefObject* Obj, TFrameEdit*& Box);
