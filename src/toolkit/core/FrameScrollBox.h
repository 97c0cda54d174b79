#pragma once
// The toolkit's scrollable container. A clipping view panel shows the
// content panel (every control created on the box lives in it); a
// horizontal bar along the bottom and a vertical one along the right come
// and go as the content outgrows the view (AutoBars), and an optional top
// panel stays fixed above the view. Scrolling is only the content panel's
// origin inside the view: always the negated scroll offset, kept between
// the negated range and 0 at every update.
//
// Users size the content panel to what it shows and move its origin to
// scroll; the box follows both (UpdateScrollBars) and fires its change
// event (1). Dragging a bar moves the content; the content's origin event
// then refreshes the bar's fractions, which report no change and end the
// exchange. The bars come from the scroll-bar allocator in force when the
// box was made (ALLOCFRAMESCROLLBAR, filled by the controls library);
// without one the box shows no bars and does not scroll. The box itself
// is never hit and has no wheel handling. Main thread only.

#include <cstdint>

#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameScrollBar.h"

class TFramePanel;
class TTopPanel;

// Steps in content pixels.
struct TScrollParams {
  int32_t SmallChange = 0;  // one arrow click (one line)
  int32_t LargeChange = 0;  // one page click
  bool operator==(const TScrollParams&) const = default;
};
inline constexpr TScrollParams ScrollParams(int32_t ASmall, int32_t ALarge) { return {ASmall, ALarge}; }
inline constexpr TScrollParams DEFSCROLLPARAMS{8, 64};

using TScrollBars = uint8_t;  // bit n for orientation n
inline constexpr TScrollBars ScrollBarBit(TOrientation O) { return TScrollBars(1u << O); }
inline constexpr bool HasScrollBar(TScrollBars Set, TOrientation O) { return (Set >> O) & 1u; }

class TFrameScrollBox : public TFrameControl {
public:
  explicit TFrameScrollBox(TDrawFrame* AFrame);

  TScrollBars ScrollBars = 0;  // bars now shown
  TFrameScrollBar* HScrollBar = nullptr;
  TFrameScrollBar* VScrollBar = nullptr;
  bool AutoBars = true;
  TFramePanel* ViewPanel = nullptr;
  TFramePanel* ContentPanel = nullptr;
  TTopPanel* TopPanel = nullptr;
  TScrollParams HParams = DEFSCROLLPARAMS;
  TScrollParams VParams = DEFSCROLLPARAMS;
  TAllocFrameScrollBar AllocScrollBar = nullptr;

  // Chooses, makes and drops the bars, lays out bars, view and top panel
  // and clamps the content origin; see the class comment.
  virtual void UpdateScrollBars();

  void SetAutoBars(bool Value);
  // Ignored while AutoBars.
  void SetScrollBars(TScrollBars Value);
  void SetHParams(const TScrollParams& Value);
  void SetVParams(const TScrollParams& Value);
  // Made on first call, drawn over the view.
  TTopPanel* GetTopPanel();

  // A new frame in the content panel.
  TDrawFrame* AddFrame() override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  TFrameScrollBar* MakeBar(TSide Side);
  void DropBar(TFrameScrollBar*& Bar);
  // Range, position and fractions of one axis.
  void UpdateAxis(TFrameScrollBar* Bar, bool Vertical, int32_t ViewSize, const TScrollParams& Params);
  // Moves the content to follow the bar's position.
  void FollowBar(TFrameScrollBar* Bar, bool Vertical);
};

// The bar's steps as fractions of its travel over Range pixels; nothing
// for a nil bar or a range below 1.
void SetScrollBarSteps(TFrameScrollBar* Bar, int32_t Range, const TScrollParams& Params);

TFrameScrollBox* AllocFrameScrollBox(TDrawFrame* AFrame, const String& AName);
