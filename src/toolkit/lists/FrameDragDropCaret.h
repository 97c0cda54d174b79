#pragma once
// The thin dotted vertical line that marks where dragged items will be
// inserted. It sits between two neighbour controls (either may be nil):
// its origin is its base position plus half the sum of the neighbours'
// origins, kept up to date when they move and dropped when they are
// destroyed. Main thread only.

#include <vector>

#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TFrameDragDropCaret : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  TFrameControl* LeftControl = nullptr;
  TFrameControl* RightControl = nullptr;
  TPoint Position;

  // Nothing when all three are unchanged; callers that place the caret
  // themselves pass nil neighbours and the wanted position.
  void SetControl(TFrameControl* ALeft, TFrameControl* ARight, const TPoint& APosition);
  void UpdateOrigin();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }

protected:
  void Dispose() override;
};

// The rows [top, bottom) of the caret's dashes for a height.
struct TCaretDash {
  int32_t Top = 0, Bottom = 0;
};
std::vector<TCaretDash> GetCaretDashes(int32_t Height);
