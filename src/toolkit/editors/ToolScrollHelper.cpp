/*
 * Attaches a slider pop-up to a tool bar button and passes its changes on to an event list. The
 * constructor binds OnChange to PerformEventChange, which re-sends each change if there is a list.
 * The helper is added to the button's tags, where a later attach finds it.
 */
#include "toolkit/editors/ToolScrollHelper.h"

#include "base/List.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"

TToolScrollHelper::TToolScrollHelper(TFrameControl* AOwner, TEvents* AEvents) : TSliderPopupHelper(AOwner), Events(AEvents) {
  OnChange = MakeMethod<&TToolScrollHelper::PerformEventChange>(this);
}

void TToolScrollHelper::PerformEventChange(TSliderPopupHelper*, TRefObject* Sender, const String&, bool) {
  if (Events) Events->PerformEx(Sender, CTRL_EVENT_CHANGE, this);
}

TRefObject* AttachToolBarSlider(TFrameSpeedButton* Button, int32_t Min, int32_t Max) {
  if (!Button) return nullptr;
  // A button that already has a slider helper keeps it as it is: the new Min and Max are not
  // applied.
  if (TSliderPopupHelper* H = FindScrollHelper(Button)) return H;
  auto* H = new TToolScrollHelper(Button->GetRoot(), nullptr);
  TFrameCaption* Caption = Button->GetCaption();
  H->AddControl(Button, Caption, nullptr, nullptr, SetButtonPopup, true);
  Button->GetTags()->Add(H);
  // The arrow, drawn at the caption's scale already, is shown 1:1.
  if (Caption) Caption->InsertImage(GetDropDownImage(Caption), true, false);
  H->LiveUpdate = true;
  H->Min = Min;
  H->Max = Max;
  H->SetDecimal(0);
  return H;
}
