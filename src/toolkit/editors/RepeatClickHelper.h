#pragma once
// Makes a held control click repeatedly: a left press clicks once, then,
// after Delay ms, every Interval ms on the animation pulses while the mouse
// stays on the control; late pulses deliver the missed clicks as one count.
// Kept in the control's tags. A TRepeatClickImage shows its inactive look
// while not held yet stays enabled, so that it still takes the press.
// Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "toolkit/core/FrameImage.h"

class TFrameControl;
class TRepeatClickHelper;

using TRepeatClickEvent = TObjectMethod<TRepeatClickHelper*, int32_t>;

// An image button for repeat clicks: drawn half transparent while
// InactiveLook is set, with every input it would take when enabled.
class TRepeatClickImage : public TFrameImage {
public:
  using TFrameImage::TFrameImage;
  bool InactiveLook = true;
  void SetInactiveLook(bool B);
  void DoPaint(TDrawSurface* Surface) override;
};

class TRepeatClickHelper : public TEventHandler {
public:
  // Joins the control's tags and listens to its mouse, pulses and end.
  TRepeatClickHelper(TFrameControl* AControl, uint32_t ADelay, uint32_t AInterval);

  TFrameControl* Control = nullptr;  // nil once the control is gone
  uint32_t Delay = 0;
  uint32_t Interval = 0;
  uint32_t StartTime = 0;
  uint32_t NextTime = 0;  // elapsed time of the next repeat
  bool Pressed = false;
  TRepeatClickEvent OnClick;  // else the control performs its click event

  void DoClick(int32_t Count);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};
