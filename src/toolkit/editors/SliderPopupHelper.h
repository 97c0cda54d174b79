#pragma once
// The slider pop-up (the lists' TScrollHelper is the animated scroller,
// another thing): an attachment that turns an edit box or a speed button
// into a numeric field with a small borderless window holding one
// horizontal slider. A click on the box's drop-down button (or on the speed
// button) opens the window under the control, right edges met; moving the
// slider maps its position linearly onto Min .. Max and, with LiveUpdate,
// writes the number into the control (or hands it to OnChange). Up and Down
// step the number by Step. With CheckInput, a text typed into the box is
// put into the decimal layout (Decimal digits after the point) when the box
// loses the focus. A second attachment of edit boxes, TEditNumChecker, puts
// back the last numeric text when the box loses the focus holding a text
// that is not a number.
//
// Both attachments live in the control's tags and are freed with it; the
// pop-up window and its slider are made on the first opening and kept until
// the attachment goes. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"
#include "toolkit/editors/FrameComboBox.h"

class TFormServices;
class TFrameEdit;
class TFrameMediaTracker;
class TFrameSpeedButton;
class TSliderPopupHelper;

// (Source, Sender: the slider, Text, Flag)
using TSliderPopupChangeEvent = TObjectMethod<TSliderPopupHelper*, TRefObject*, const String&, bool>;

// The name of the pop-up's slider.
extern const String SCROLLHELPER_SLIDER_NAME;

class TSliderPopupHelper : public TPopupHelper {
public:
  explicit TSliderPopupHelper(TFrameControl* AOwner);

  double Value = 0;
  TFrameControl* PopupCtrl = nullptr;  // the control whose pop-up shows
  bool LiveUpdate = false;             // slider moves are passed on at once
  int32_t Decimal = 0;
  bool PoppedUp = false;
  char16_t DecimalSeparator;  // the application's at creation
  double Min = 0;
  double Max = 100;
  double Step = 1;
  bool CheckInput = false;  // typed texts are put into the decimal layout
  bool RoundValue = false;  // numbers read from texts are rounded to Decimal
  // The toolkit clock at the last close; 0 before any.
  uint32_t LastCloseTime = 0;
  // Takes the live slider values in place of the attached control.
  TSliderPopupChangeEvent OnChange;

  void SetDecimal(int32_t N);
  // Clamps V to the range, stores it and moves the slider.
  void SetValue(double V);
  // The number of the first attached control; Value without one.
  double GetValue();
  double GetValueEx(TComboData* Data);
  // Writes X, clamped, into the control in its decimal layout.
  void SetValueEx(TComboData* Data, double X);
  // Value with exactly Decimal digits after a "." point.
  String GetStringValue() const;
  void UpdateValue();
  TPopupForm* GetPopup();
  void Popup(TComboData* Data) override;
  void DoClose(TRefObject* Sender);
  void OnChangeCtrlValue(TComboData* Data);
  // Puts S into the decimal layout; false when that changed S.
  virtual bool CheckValue(String& S);
  bool IsTracking();
  // The pop-up's slider; nil before the first opening.
  TFrameMediaTracker* GetSlider();

  void ControlKeyboardAfter(TFrameControl* Control, TKeyboardData* Key) override;
  TComboData* AddControl(TFrameControl* Control, TRefObject* Provider, TReadDataProvider ReadData,
                         TWriteDataProvider WriteData, TOnComboPopup SetPopup, bool FocusProvider) override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

private:
  void SliderMoved(TFrameMediaTracker* Slider);
  // The text as a number (the separator read as a point); Min when it is none.
  double ReadNumber(const String& S) const;
};

// Puts back the last numeric text of an edit box when the box's focus
// changes while it holds a text that is not a number.
class TEditNumChecker : public TEventHandler {
public:
  TEditNumChecker(TFrameEdit* AEdit, TSliderPopupHelper* AAttachment);

  String LastValid;  // the last box text that read as a number
  TFrameEdit* Edit = nullptr;
  TSliderPopupHelper* Attachment = nullptr;

  // The whole text (any "," read as ".") is a number; an empty text is not.
  static bool CheckValue(const String& S);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

// The first slider attachment in the control's tags; nil when none.
TSliderPopupHelper* FindScrollHelper(TFrameControl* Control);
// The attachment of the box (one drop-down button) or of the button, made
// on first use (Owner nil: the control's topmost ancestor).
TSliderPopupHelper* GetScrollEditButtonEx(TFrameControl* Owner, TFrameEdit* Edit);
TSliderPopupHelper* GetScrollSpeedButtonEx(TFrameControl* Owner, TFrameSpeedButton* Button);
// The same with the root control of Services as Owner.
TSliderPopupHelper* GetScrollEditButton(TFormServices* Services, TFrameEdit* Edit);
TSliderPopupHelper* GetScrollSpeedButton(TFormServices* Services, TFrameSpeedButton* Button);
