/*
 * Turns Return and Escape presses that nobody handled into button clicks and tracks the window's
 * focused and default buttons. Only a click made by Return marks the key handled. When the focus
 * or default slot changes, the buttons concerned are told to show it.
 */
#include "toolkit/controls/ButtonHelper.h"

#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"

namespace {

constexpr uint16_t KeyReturn = 13;
constexpr uint16_t KeyEscape = 27;

bool ClickIfEnabled(TFrameButton* B) {
  if (!B || !B->GetEnabled()) return false;
  TRef<TFrameControl> Hold = HoldControl(B);
  B->Click();
  return true;
}

}  // namespace

void TButtonHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  auto* K = dynamic_cast<TKeyboardData*>(Data);
  if (EventID != CTRL_EVENT_KEY_AFTER || !K || K->Action != kDown) return;
  if (K->Key == KeyReturn) {
    TFrameButton* Target = DEFAULTBYFOCUS && FocusedButton ? FocusedButton : DefaultButton;
    if (ClickIfEnabled(Target)) K->Handled = true;
  } else if (K->Key == KeyEscape) {
    ClickIfEnabled(CancelButton);
  }
}

// The slot is switched before anyone is told, because IsVisualDefault reads it: the default button
// loses or regains its default look as the focus comes and goes.
void TButtonHelper::SetFocus(TFrameButton* B) {
  if (B == FocusedButton) return;
  TFrameButton* Old = std::exchange(FocusedButton, B);
  if (Old) Old->Refresh();
  if (B) B->DoDefaultChange();
  if (DefaultButton) DefaultButton->DoDefaultChange();
}

void TButtonHelper::SetDefault(TFrameButton* B) {
  if (B == DefaultButton) return;
  TFrameButton* Old = std::exchange(DefaultButton, B);
  if (Old) Old->DoDefaultChange();
  if (B) B->DoDefaultChange();
}
