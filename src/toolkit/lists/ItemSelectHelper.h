#pragma once
// Turns changes of a list's current item into event 116 on the list: a child
// control of the list that watches a root control (the thumbnail view's
// container or the list box's list) for its active-child change (18). With
// a duration of 0 (the only one this system uses) every change performs 116
// at once; with a longer one a change performs 116 at once and again when
// the duration has passed without a further change, measured on the
// animation pulse. Main thread only.
#include <cstdint>

#include "toolkit/core/FrameControl.h"

// The event a file list performs on itself when its current item changed.
inline constexpr int32_t ITEMSELECT_EVENT_CHANGED = 116;

class TItemSelectHelper : public TFrameControl {
public:
  explicit TItemSelectHelper(TDrawFrame* AFrame);

  TFrameControl* RootCtrl = nullptr;  // the control watched, not owned
  uint32_t StartTime = 0;             // ms, TimeGetTime
  int32_t PulseCount = 0;
  uint32_t Duration = 0;              // ms
  bool Active = false;
  // The clock (TimeGetTime unless a test sets one).
  uint32_t (*Clock)() = nullptr;

  // Unlinks from the previous root and links to events 18 and 0 of Control.
  void SetRootCtrl(TFrameControl* Control);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAnimate() override;

protected:
  void Dispose() override;

private:
  uint32_t Now() const;
  void NotifyList();
};
