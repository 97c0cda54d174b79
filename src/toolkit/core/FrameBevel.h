#pragma once
// An invisible wrapper around one child control: the first child added is
// the wrapped control. With AutoSize the bevel and its child keep their
// sizes in step (the child's size gives the bevel box, the bevel's size
// gives the child's place); with FollowChild, setting the child's origin
// moves the bevel instead (the origin is read as a place in the bevel's
// parent) and the child stays at its place inside. The bevel is never hit
// while MouseTransparent. Which bevel class windows get is chosen by the
// allocator ALLOCFRAMEBEVELCONTROL (a bevel that draws nothing unless a
// look library replaces it). Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/core/FrameControl.h"

// Stored for descendants that draw.
enum class TBevelStyle : uint8_t { bs_Default, bs_Frame, bs_Bevel3D, bs_Flat };
enum TBevelSide : uint8_t { bsdLeft, bsdTop, bsdRight, bsdBottom };
using TBevelSides = uint8_t;  // bit n for side n
inline constexpr TBevelSides BevelSideBit(TBevelSide S) { return TBevelSides(1u << S); }
inline constexpr TBevelSides ALLBEVELSIDES = 0x0F;

class TFrameBevel : public TFrameControl {
public:
  explicit TFrameBevel(TDrawFrame* AFrame);

  TFrameControl* Child = nullptr;  // the wrapped control
  bool AutoSize = false;
  bool FollowChild = false;
  int32_t Lock = 0;  // raised while the bevel positions its child itself
  bool MouseTransparent = true;
  bool Busy = false;  // the two sizes are being synchronised
  TBevelStyle Style = TBevelStyle::bs_Default;
  bool Transparent = false;
  bool InChildSize = false;  // the bevel is setting the child's size

  virtual TBevelSides GetSides() = 0;
  virtual void SetSides(TBevelSides Sides) = 0;
  // Where the child goes inside a bevel of Size.
  virtual TRect GetChildBounds(const TSize& Size) = 0;
  // The bevel box around a child of ChildSize.
  virtual void GetBevelBounds(const TSize& ChildSize, TPoint& Origin, TSize& Size) = 0;
  virtual void SetTransparent(bool B) { Transparent = B; }
  virtual void SetStyle(TBevelStyle S) { Style = S; }
  virtual TRect GetClientRect() = 0;

  void SetAutoSize(bool B);
  // Sizes the bevel to the box around its child's size.
  void ResizeToChild();
  void DoAddChildNotify(TFrameControl* AChild) override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  int32_t HitTest(int32_t X, int32_t Y) override;

private:
  void PlaceChild(const TPoint& P);
};

using TAllocFrameBevelControl = TFrameBevel* (*)(TDrawFrame* Frame);
// Makes a TDefFrameBevel unless replaced.
extern TAllocFrameBevelControl ALLOCFRAMEBEVELCONTROL;

// A bevel made by ALLOCFRAMEBEVELCONTROL on Frame with the given sides.
TFrameBevel* AllocFrameBevel(TDrawFrame* Frame, TBevelSides Sides);
// A bevel on Frame with the sides, AutoSize and FollowChild on; answers a
// new child frame of the bevel for the caller's control.
TDrawFrame* SetBevel(TDrawFrame* Frame, TBevelSides Sides);
// The control's parent when that is a bevel, else nil.
TFrameBevel* GetBevel(TFrameControl* Control);
// Set the place of the control's bevel when it has one, else of the
// control itself.
void SetBevelBounds(TFrameControl* Control, const TRect& R);
void SetBevelOrigin(TFrameControl* Control, int32_t X, int32_t Y);
void SetBevelSize(TFrameControl* Control, int32_t W, int32_t H);
