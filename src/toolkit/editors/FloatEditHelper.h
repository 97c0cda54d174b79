#pragma once
// A numeric value for an edit box that changes without typing: dragging the
// mouse sideways over a drag area (one unit per pixel), Up/Down and Page
// Up/Page Down, the wheel, a context menu of the bounds on the drag area,
// and, with a container, a pop-up slider with two repeat-click arrow
// buttons under the box while it has the focus. The attachment is a tag of
// the box; TMouseHook is the invisible control catching the mouse over a
// drag area. Main thread only.

#include <cstdint>

#include "base/Events.h"
#include "base/Types.h"
#include "platform/forms/InputTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameEdit;
class TFrameMediaTracker;
class TMenuDesc;
class TRepeatClickHelper;
class TRepeatClickImage;

enum TRangeElement : uint8_t { re_Track, re_Value };
// re_Value clamps values read from the text and set by keys; re_Track
// limits drags and couples the pop-up slider to the range.
using TRangeMode = uint8_t;
inline constexpr TRangeMode RM_NONE = 0;
inline constexpr TRangeMode RM_TRACK = 1u << re_Track;
inline constexpr TRangeMode RM_VALUE = 1u << re_Value;
inline constexpr TRangeMode RM_ALL = RM_TRACK | RM_VALUE;

// Catches the mouse over Area inside its margins; a child of Area that
// keeps Area's size.
class TMouseHook : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  TFrameControl* Area = nullptr;
  TMargins Margins;
  // Covers A and follows its size from now on.
  void SetArea(TFrameControl* A);
  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoRefresh(TPaintRgn&) override {}
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

class TFloatEditHelper : public TEventHandler {
public:
  TFloatEditHelper(TFrameEdit* ABox, TFrameControl* AContainer);

  TFrameEdit* Box = nullptr;  // nil after the box is gone
  TFrameMediaTracker* Tracker = nullptr;  // the pop-up slider while shown
  TFrameControl* Container = nullptr;     // hosts the slider; nil: no pop-up
  TRepeatClickImage* Buttons[2] = {nullptr, nullptr};  // left, right
  TRangeMode RangeMode = RM_NONE;
  double RangeMin = 0;
  double RangeMax = 100;
  TShiftState TrackerShift;
  TShiftState KShift;
  TFrameControl* DragArea = nullptr;
  bool Dragging = false;
  TPoint DragStart;
  double DragValue = 0;
  double Value = 0;  // the default: unreadable texts and resets
  double Step = 1.0;
  double BigStep = 10.0;
  int32_t Decimals = 3;

  TFloatEditHelper* SetRange(double AMin, double AMax, TRangeMode Mode);
  void SetDragArea(TFrameControl* Control);
  double GetValue() const;
  String ValueAsText(char16_t Sep) const;
  void SetValue(double V);
  void SetValueCheck(double V);
  bool GetDragging() const { return Dragging; }
  TShiftState GetKShift() const { return GetKeyboardShift(KShift); }

  // The drag area's menu: round(RangeMin), round(Value), round(RangeMax)
  // ascending without repeats (magnitudes of 2147483647 and up left out);
  // choosing an item sets its value. The caller owns the menu.
  TMenuDesc* NewBoundsMenu();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  double Clamped(double V) const;
  void MouseDrag(TMouseData* M);
  void ShowBoundsMenu(const TPoint& At);
  void ShowTracker();
  void FreeTracker();
  void LayoutTracker();
  void RepeatClick(TRepeatClickHelper* Sender, int32_t Count);
};

// The box's attachment; made when missing and Create is set, hosting its
// pop-up slider in Container (nil: the nearest clipping ancestor or the root).
TFloatEditHelper* GetFloatEditHelper(TFrameEdit* Box, bool Create, TFrameControl* Container);
// The same without pop-up, dragged over DragArea through a mouse hook with
// the given margins.
TFloatEditHelper* GetFloatEditHelper2(TFrameEdit* Box, TFrameControl* DragArea, int32_t MarginX, int32_t MarginY,
                                      bool Create);
