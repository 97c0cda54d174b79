#pragma once
// The per-window focus helper: an event list kept in the tag list of the
// window's root control. Styled controls link to its change event and look
// again at FocusVisible when it is performed; this default one never
// performs it and always shows the focus.

#include "base/Events.h"

class TFrameControl;

class TFocusHelper : public TEvents {
public:
  explicit TFocusHelper(TRefObject* AOwner) : TEvents(AOwner, 16) {}
  virtual bool FocusVisible() { return true; }
};

// The root's focus helper, made and tagged on first request; nil for nil.
TFocusHelper* GetRootFocusHelper(TFrameControl* Control);

using TGetFocusHelper = TFocusHelper* (*)(TFrameControl* Control);
// GetRootFocusHelper unless a window kind installs its own.
extern TGetFocusHelper GETFOCUSHELPER;
