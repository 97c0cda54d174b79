#pragma once
// A panel that shows content taller than itself through a window of its own
// height and scrolls it vertically.
//
// Every control made on the panel (through its AddFrame) lands in the
// container, whose size follows what its children cover. When the content
// is taller than the panel, a thin bar strip shows at the container's right
// edge: TFrameVTabScrollBar holds the scroll parameters as fractions
// (Position 0 shows the top, 1 the bottom; PageSize the visible share) and
// draws nothing; the thumb TVerticalScroll on it draws, fades between its
// resting and hot colours in 300 ms and takes clicks and drags. The wheel
// scrolls the panel when a caller links the panel to a control's mouse
// event. There is no horizontal scrolling. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameContainer;
class TImage;
class TMouseData;

// The fade time of the thumb, in milliseconds.
extern uint32_t SCROLLTHUMBFADETIME;

class TFrameVTabScrollBar : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  double SmallChange = 0;  // stored for callers only
  double LargeChange = 0;  // the step of a click in the track, as a fraction
  double Position = 0;
  double PageSize = 0;

  // A PageSize outside 0 .. 1 makes PageSize 1 and Position 0; Position is
  // clamped to 0 .. 1; event 1 follows, also when nothing changed.
  void SetParams(double APosition, double APageSize);
  // Clamped to 0 .. 1; no event.
  void SetLargeChange(double Value);
  void SetSmallChange(double Value);
};

class TVerticalScroll : public TFrameControl {
public:
  // A thumb covering the whole bar, on a new frame of it.
  explicit TVerticalScroll(TFrameVTabScrollBar* Bar);
  TFrameVTabScrollBar* ScrollBar = nullptr;  // not owned
  uint32_t AnimStart = 0;                    // toolkit clock
  bool Hot = false;
  TFColorA NormalColor, HotColor;
  TPoint DragPoint;           // window coordinates of the press that began a drag
  double DragStartPos = 0;    // Position when that drag began
  bool Dragging = false;
  bool Animating = false;

  // (0, T, Width, T + BH): BH = round(Height x PageSize), T = round((Height -
  // BH) x Position).
  TRect GetBarRect();
  // The change of Position for a drag of DY pixels; 0 when the thumb fills
  // the track.
  double GetScrollValue(int32_t DY);
  // Starts the fade, or turns a running one back from the colour reached.
  void SetHot(bool Value);
  // The colour painted now.
  TFColorA GetThumbColor();

  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAnimate() override;
};

class TFrameScrollPanel : public TFrameControl {
public:
  explicit TFrameScrollPanel(TDrawFrame* AFrame);
  TFrameVTabScrollBar* ScrollBar = nullptr;  // child control, made when the content first overflows
  TVerticalScroll* Thumb = nullptr;          // child of the bar
  TFrameContainer* Container = nullptr;      // child control, made on the first AddFrame
  TImage* Bkgnd = nullptr;
  bool OwnsBkgnd = false;
  TFColorA BkgndColor = CLA_TRANSPARENT;
  int32_t WheelStep = 0;  // pixels per wheel notch; 0 or less: a tenth of a page
  bool ReserveScrollWidth = true;  // the container leaves the bar strip free

  // A new frame of the container, so children made on the panel become
  // content.
  TDrawFrame* AddFrame() override;
  // A new frame directly in the panel.
  TDrawFrame* AddFrameEx();
  bool ScrollEnable();
  int32_t GetScrollWidth();
  // (0, 0, Width - the strip, Height), whatever ReserveScrollWidth says.
  TRect GetClientRect();
  void SetBkgnd(TImage* Image, bool Owns);
  void SetBkgndColor(const TFColorA& Color);
  // Scrolls the least amount that brings R (window coordinates) into view.
  void Scroll2Rect(const TRect& R);
  void UpdateSize();
  void DoUpdateScroll();
  void DoChangeScroll();
  void DoUpdateClipRect();
  // M came through the mouse event of Source (its point in Source's
  // coordinates); nil: M's point is the panel's.
  void DoMouseWheel(TMouseData* M, TFrameControl* Source);

  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;
};

// The content of a scroll panel: its size reaches from (0, 0) to its
// children's furthest right and bottom edges, so content that does not start
// at (0, 0) can still be scrolled fully into view.
class TFrameContainer : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  void DoUpdateSize();
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoAddChildNotify(TFrameControl* Child) override;
  void DoRemoveChildNotify(TFrameControl* Child) override;

protected:
  void Dispose() override;

private:
  bool Disposing = false;
};

// A new scroll panel on Frame.
TFrameScrollPanel* AllocFrameScrollPanel(TDrawFrame* Frame, const String& Name);
