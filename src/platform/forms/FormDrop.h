#pragma once
// Files dragged onto a window from other programs, as the platform reports
// them: the back end looks up the receiver registered for the window's form
// and hands it each phase with the pointer's screen position and the paths
// of the dragged files. A platform that reports only the drop itself sends
// fde_Enter and then fde_Drop (or fde_Exit when the enter was refused).
// Main thread only.
#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"

class TQzForm;

enum TFormDropEvent : uint8_t { fde_Enter, fde_Exit, fde_Update, fde_Drop };

class TFormDropReceiver {
public:
  virtual ~TFormDropReceiver() = default;
  // One phase of a foreign drag over the form; true when the receiver takes
  // the files (a copy).
  virtual bool FormDrop(TFormDropEvent Event, const TPoint& ScreenPos, const std::vector<String>& Files) = 0;
};

// Registers Receiver for Form (nil removes it); the receiver stays the
// caller's and must be removed before it goes.
void SetFormDropReceiver(TQzForm* Form, TFormDropReceiver* Receiver);
TFormDropReceiver* FindFormDropReceiver(TQzForm* Form);
