#pragma once
// The scroll bar's look and mouse handling: a thin bar of the style item
// "scroll" with an arrow button at each end, two page areas and a styled
// thumb between them.
//
// Parts (horizontal first; a vertical bar is the same turned): 1 the first
// arrow, 2 the second, 3 the page before the thumb, 4 the page after it.
// The page areas reach half an arrow under the arrows and under the thumb;
// arrows hit first, and the thumb takes the mouse where its hit view hits.
// A press on a part steps Pos at once (SmallChange on the arrows,
// LargeChange on the pages) and repeats while the button is held over the
// part: the first repetition waits 400 ms plus a pulse past 50 ms, the
// next ones come on animation pulses at least 51 ms apart, timed by the
// toolkit clock. A page press repeats until the thumb reaches the mouse.
// Dragging the thumb sets Pos; a drag keeps the mouse outside the window.

#include <cstdint>

#include "toolkit/controls/CustomStyle.h"
#include "toolkit/core/FrameScrollBar.h"

class TImage;
class TStageView;
class TStyledThumb;

// The bar's thickness and each arrow's side, design pixels.
extern int32_t DEFSCROLLSIZE;

enum TIconState : uint8_t { is_Normal, is_Hot, is_Disabled };

class TScrollStyle : public TCustomStyle {
public:
  using TCustomStyle::TCustomStyle;

  TImage* ArrowIcons[4][3] = {};  // direction x state, made on first use
  int32_t ArrowSize = 16;         // DEFSCROLLSIZE at the style's scale

  void Init() override;
  // The "Arrow" icon pointing left (0), up (1), right (2) or down (3), in
  // the colour of the state; owned by the style.
  TImage* GetIcon(int32_t Direction, TIconState State);
  // The icon's side: half the arrow, of the arrow's parity.
  int32_t IconSize() const;

protected:
  void Dispose() override;
};

class TStyledScrollBar : public TFrameScrollBar {
public:
  TStyledScrollBar(TDrawFrame* AFrame, TSide ASide);

  TScrollStyle* Style = nullptr;  // not owned
  TStageView* ArrowViews[2] = {};  // owned references
  TStyledThumb* Thumb = nullptr;   // child control
  int32_t LayoutLock = 0;
  bool Hot = false;  // the mouse is over an arrow
  bool PaintedHot = false, PaintedEnabled = false;
  int32_t HitPart = 0;  // the part pressed and repeated, 0: none
  int32_t PaintedHitPart = 0;
  TPoint MousePos;
  uint32_t NextTime = 0;  // toolkit clock, ms: what the repetition counts from
  int32_t AnimateCount = 0, InAnimate = 0;

  int32_t ArrowSize() const;
  // The bar's length along its orientation.
  int32_t Length() const;
  TRect GetPartRect(int32_t Part) const;
  // The thumb's length and offset for the current size and parameters.
  void GetThumbLayout(int32_t& T, int32_t& Offset) const;
  void ReAlign();
  // The thumb's place in the bar and whether it is held.
  TRect GetThumbBounds() const;
  bool IsThumbPressed() const;

  void UpdateState() override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoEnableChange() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  void DoAnimate() override;
  int32_t HitTest(int32_t X, int32_t Y) override;

protected:
  void Dispose() override;

private:
  void DoThumbMove(int32_t& X, int32_t& Y);
  void ProcessHitChange();
  bool ThumbHits(const TPoint& P);
  void AddRepeat();
  void RemoveRepeat();
  void SetHitPart(int32_t Part);
  void PaintArrow(TDrawSurface* Surface, int32_t Part);
};

TScrollStyle* GetScrollStyle(TFrameControl* Control);
// What InstallToolkitControls puts into ALLOCFRAMESCROLLBAR.
TFrameScrollBar* AllocStyledScrollBar(TDrawFrame* AFrame, TSide ASide, const String& ID);
