#pragma once
// The control of the trim row: hosts the trim bar (TFrameSegmentEditor)
// at the width of its host and the dialogs' button height, and reports
// drags to its listeners: TRIM_EVENT_DRAG while a handle or the position
// marker moves (data: the last mouse data), TRIM_EVENT_DRAG_END when a drag
// ends. Dragging the whole segment reports nothing until it ends. Its times
// are the bar's, in ms: the start, the duration (end minus start), the
// position and the total. Main thread only.

#include <cstdint>

#include "toolkit/core/FrameControl.h"

class TFrameSegmentEditor;
class TMouseData;

inline constexpr int32_t TRIM_EVENT_DRAG = 101;
inline constexpr int32_t TRIM_EVENT_DRAG_END = 102;

class TFrameTrimControl : public TFrameControl {
public:
  // On a new frame of AHost, at the host's size; follows the host's size.
  explicit TFrameTrimControl(TFrameControl* AHost);

  TFrameControl* Host = nullptr;
  TFrameSegmentEditor* Editor = nullptr;  // a child
  TMouseData* LastMouse = nullptr;        // owned, made on first use

  // Start and end are pulled within a shorter total.
  void SetTotalTime(int32_t T);
  // Limited to the total; the end follows when it would pass the total.
  void SetStartTime(int32_t T);
  // Limited so that start + duration stays within the total.
  void SetDuration(int32_t D);
  int32_t GetStartTime() const;
  int32_t GetDuration() const;
  int32_t GetPosition() const;
  int32_t GetTotalTime() const;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  // The dialogs' button height (25 design pixels), scaled.
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  void KeepMouse(TMouseData* M);
  void AfterChangingTrack(TRefObject* Sender);
  void AfterChangeTrack(TRefObject* Sender);
};
