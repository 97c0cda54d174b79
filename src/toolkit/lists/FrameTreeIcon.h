#pragma once
// The expand arrow of a tree node, a small control at the start of the
// node's caption: indented by 8 design pixels per level, the arrow 4 design
// pixels after the indentation, collapsed (pointing right) or expanded
// (pointing down), highlighted while the mouse is over it; a node without
// children shows none. It answers the hit code TREE_HIT_ARROW, by which the
// node tells an arrow click from one on the item's body, and passes its
// arrow's mouse on as its own events 11 and 12. Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/lists/TreeItem.h"

class TFrameImage;
class TImage;

// The arrow cell in design pixels.
inline constexpr TSize CARROWSIZE = {16, 16};
inline constexpr int32_t CTREELEVELSPACE = 8;  // design pixels per level
inline constexpr int32_t CTREEARROWGAP = 4;    // design pixels after the indentation

class TFrameTreeIcon : public TFrameControl {
public:
  TFrameTreeIcon(TDrawFrame* AFrame, const String& AName, TTreeItemState AState, int32_t ALevel);

  int32_t Level = 0;
  TTreeItemState State = tisSimple;
  TImage* ArrowImage = nullptr;  // one reference, nil for a simple node
  TFrameImage* ArrowControl = nullptr;  // the child "Arrow"
  bool IsHot = false;

  // Makes the arrow control on the first call and takes the arrow of the
  // current state and hot flag.
  void DoInitIcon();
  void SetIsHot(bool Value);
  // Level x trunc(8 x scale).
  int32_t GetLevelSpace();
  // trunc(16 x scale) of Control's styles; the level is not used.
  static int32_t GetArrowWidth(int32_t ALevel, TFrameControl* Control);
  void DoRealignControls();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  // The indentation and the arrow cell.
  int32_t GetRequiredWidth() override;
  // The larger of the parent's height and the arrow's.
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;
};

// trunc(V x the scale of Control's styles); V at scale 1 without styles.
int32_t TreeScaled(TFrameControl* Control, int32_t V);
