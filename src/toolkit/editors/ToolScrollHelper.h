#pragma once
// The tool bars' slider pop-up (the list-size icon): a slider attachment
// whose live values are re-sent as event 1 on an event list (sender: the
// slider, data: the helper). AttachToolBarSlider fills the tool bars'
// ATTACHTOOLBARSLIDER hook with it. Main thread only.

#include "toolkit/editors/SliderPopupHelper.h"

class TEvents;

class TToolScrollHelper : public TSliderPopupHelper {
public:
  // AEvents (not owned) may be nil: changes then go nowhere, and owners
  // read Value.
  TToolScrollHelper(TFrameControl* AOwner, TEvents* AEvents);

  TEvents* Events = nullptr;

  void PerformEventChange(TSliderPopupHelper* Source, TRefObject* Sender, const String& Text, bool Flag);
};

// Turns Button into the list-size icon's slider button: a TToolScrollHelper
// on the button's root control in the button's tags, reporting every change
// while sliding, with no decimals and the range Min .. Max; the drop-down
// arrow goes at the end of the caption. Answers the helper; nil without a
// button.
TRefObject* AttachToolBarSlider(TFrameSpeedButton* Button, int32_t Min, int32_t Max);
