#pragma once
// The question-mark icon of a control: an image control named "IconImage"
// placed inside the control (where is the caller's choice) shows a circled
// question mark with a normal, a hot and a pressed look; a click on the
// icon or on the control shows the help text in a modal message box titled
// "Information?" with one "Close" button.
//
// The pictures (FrameIconRes.h) come at 16, 20, 24 and 32 pixels; the
// control styles' ScaleX picks the size. In the dark theme they are drawn
// inverted. Pictures are made per look and size on first use and kept
// until the helper goes, so a later change of theme or scale shows only in
// pictures not yet made. The helper lives in the control's tags and is
// freed with it; its icon control, a child, goes before the tags. Main
// thread only.
#include <cstdint>

#include "base/Events.h"

class TFrameControl;
class TFrameImage;
class TImage;
class TStringList;

enum TControlState_Hint : uint8_t { cshNone, cshHot, cshPress, cshReserved };

class TPopupHintHelper : public TEventHandler {
public:
  // Listens to AControl's mouse, mouse leave and click events, and makes
  // the icon control on it (sized to the normal picture). The icon lets the
  // mouse through unless the caller sets its alpha hit level, so a click on
  // it is normally the control's.
  explicit TPopupHintHelper(TFrameControl* AControl);

  TFrameControl* Control = nullptr;
  TStringList* Text = nullptr;         // owned; made by GetText
  TFrameImage* IconImage = nullptr;    // child of Control; nil once destroyed
  TImage* Icons[4][4] = {};            // by look and scale index; owned

  // The help lines, made empty on first call; callers add to it.
  TStringList* GetText();
  // The picture of the look at the styles' scale; the helper's. Nil for
  // cshReserved.
  TImage* GetImage(TControlState_Hint State);
  // The cached picture at Index clamped to 0..3.
  TImage* GetIcon(TControlState_Hint State, int32_t Index);
  // Stores Image (taken over) at the clamped place, freeing what was there.
  void SetIcon(TControlState_Hint State, int32_t Index, TImage* Image);
  // The text in the modal message box; true when the box answered 1.
  bool ShowPopup();
  // Pressed look while the text shows, hot look afterwards.
  void AfterClick(TRefObject* Sender);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void SetLook(TControlState_Hint State);
};

// Control's helper, made and added to its tags on first call.
TPopupHintHelper* GetHintPopupHelper(TFrameControl* Control);
// The scale index of the pictures: below 1.25 0, below 1.5 1, below 2.0 2,
// else 3.
int32_t HintIconScaleIndex(double ScaleX);
