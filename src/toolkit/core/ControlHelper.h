#pragma once
// The base of small event handlers that give one control extra behaviour
// without subclassing it. The helper listens to the control's destroy
// event and lives in the control's tags (which own it); it forgets the
// control when that is destroyed, and takes itself off the control's
// events and tags when it is freed first. Main thread only.

#include "base/BasicTypes.h"
#include "base/Events.h"

class TFrameControl;

class TControlHelper : public TEventHandler {
public:
  explicit TControlHelper(TFrameControl* AControl);

  TFrameControl* Control = nullptr;  // nil once the control is gone

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};

// The absolute bounds of a control: its size at the sum of its own and
// all its ancestors' origins up to the root frame.
TRect AbsoluteBounds(TFrameControl* Control);
