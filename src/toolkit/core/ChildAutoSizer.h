#pragma once
// Keeps a control just large enough to hold its children: its size is the
// largest right and bottom edge among them. The sizer lives in the owner's
// tags and follows children added after it (their size and origin
// events); children that were there before are measured but not watched,
// and a removed child does not shrink the owner until the next update.
// Main thread only.

#include "base/BasicTypes.h"
#include "base/Events.h"

class TFrameControl;

class TChildAutoSizer : public TEventHandler {
public:
  // Listens to the owner's child-added event and sizes the owner at once.
  explicit TChildAutoSizer(TFrameControl* AOwner);

  TFrameControl* Owner = nullptr;

  // The largest right and bottom edge of the owner's children (0 x 0
  // without children).
  void GetChildBounds(TSize& Size) const;
  void UpdateOwnerSize();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};

// Enable adds a sizer to the control's tags unless one is there; otherwise
// the one that is there is removed and freed.
void SetAutoSizeToChildren(TFrameControl* Control, bool Enable);
