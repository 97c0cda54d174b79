#pragma once
// The value cell of an input box: a one-line text edit (showing password
// characters when asked) or, with a list of items, a drop-down choice. The
// editors library supplies it through ALLOCINPUTFIELD; nil until that
// library installs itself, and the input box then has no value cell. The
// field performs CTRL_EVENT_CHANGE when its text changes.
#include <vector>

#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TInputField : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  virtual String GetText() = 0;
  // An edit selects all of the new text.
  virtual void SetText(const String& S) = 0;
  // A drop-down choice, whose value shows in a caption control.
  virtual bool IsChoice() = 0;
};

using TAllocInputField = TInputField* (*)(TDrawFrame* Frame, const std::vector<String>& Items, bool Password);
extern TAllocInputField ALLOCINPUTFIELD;
