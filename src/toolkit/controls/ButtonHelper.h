#pragma once
// The per-window button helper: gives Return to the focused or default
// push button and Escape to the cancel button.
//
// One helper per window, made with the window's first push button, kept in
// the tag list of the root control and linked to the root's event for keys
// nobody handled (CTRL_EVENT_KEY_AFTER). Its slots are cleared by the
// buttons themselves when they go, so they never name a freed button.

#include "base/Events.h"

class TFrameButton;

class TButtonHelper : public TEventHandler {
public:
  TFrameButton* FocusedButton = nullptr;  // not owned
  TFrameButton* CancelButton = nullptr;   // not owned
  TFrameButton* DefaultButton = nullptr;  // not owned

  // Return (key down): the focused button when DEFAULTBYFOCUS and one has
  // the focus, else the default one, clicked when enabled; the key is then
  // handled. Escape (key down): an enabled cancel button is clicked and the
  // key stays unhandled, so the window may still see it.
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

  void SetFocus(TFrameButton* Button);
  void SetDefault(TFrameButton* Button);
  void SetCancel(TFrameButton* Button) { CancelButton = Button; }
};
