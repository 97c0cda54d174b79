/*
 * A centred caption that flips between two states, by its own click event or by a left press on
 * the panel around it. Both routes end in SetState, which builds the caption on first use, picks
 * its text, centres it and raises the change event. Until the first SetState there is no caption,
 * so Realign does nothing and the required width is just the margins.
 */
#include "app/windows/TaskShowHideControl.h"

#include "base/Localization.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/HyperlinkHelper.h"

TFrameShowHideTaskControl::TFrameShowHideTaskControl(TDrawFrame* AFrame) : TFramePanel(AFrame) {
  SetName(u"ShowHideTasks");
}

void TFrameShowHideTaskControl::SetState(TShowTaskState AState) {
  State = AState;
  if (!Caption) {
    Caption = AllocFrameCaption(AddFrame(), u"ShowHideCaption");
    Caption->SetTextSpace(IScale(10));
    if (THyperlinkHelper* H = GetHyperlinkHelper(Caption)) {
      H->SetAlwaysHotColor(true);
      // The click toggles the state; no address is opened.
      H->SetDisableHyperlink(true);
    }
    Caption->SetTransparentMouse(false);
    Caption->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  }
  Caption->SetText(State == stsHide ? Lang(u"Common", u"ShowFinishedTasks", u"?Show Finished?")
                                    : Lang(u"Common", u"HideFinishedTasks", u"?Hide Finished?"));
  Realign();
  // Raised last, so a listener finds the new state, text and layout in place; it comes even when
  // AState equals the old state.
  PerformEvent(CTRL_EVENT_CHANGE, this);
}

void TFrameShowHideTaskControl::Realign() {
  if (!Caption) return;
  const int32_t W = Caption->GetRequiredWidth(), H = Caption->GetRequiredHeight(0);
  // Half the spare room goes on each side: Width 200 and W 80 give left 60 and right 140.
  Caption->SetBoundsRect({(Width - W) / 2, (Height - H) / 2, (Width - W) / 2 + W, (Height - H) / 2 + H});
}

int32_t TFrameShowHideTaskControl::GetRequiredWidth() {
  return (Caption ? Caption->GetRequiredWidth() : 0) + 2 * IScale(10);
}

void TFrameShowHideTaskControl::DoMouse(TMouseData* M) {
  TFramePanel::DoMouse(M);
  if (M && M->Action == mDown && M->Button == MOUSE_LEFT) SetState(State == stsHide ? stsShow : stsHide);
}

void TFrameShowHideTaskControl::DoAfterSetSize() {
  TFramePanel::DoAfterSetSize();
  Realign();
}

void TFrameShowHideTaskControl::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFramePanel::EventProc(Sender, EventID, Data);
  if (Sender == Caption && EventID == CTRL_EVENT_CLICK) SetState(State == stsHide ? stsShow : stsHide);
}
