#pragma once
// One row of the colour dialog's numbers: a caption ("R:", "H:", ...), an
// edit box with spin buttons holding a whole number within the component's
// range, and a slider filling the rest of the row. Typing updates the
// slider, dragging the slider updates the text in whole units (the value
// is then the rounded number shown); either sends a change event (1) with
// no data. SetValue is quiet. Main thread only.

#include <cstdint>

#include "toolkit/core/FrameControl.h"

class TFrameCaption;
class TFrameEdit;
class TFrameMediaTracker;
class TSpinEditHelper;

class TColorComponentEdit : public TFrameControl {
public:
  explicit TColorComponentEdit(TDrawFrame* AFrame);

  TFrameCaption* Caption = nullptr;
  TFrameEdit* Edit = nullptr;  // with a spin helper: whole numbers, reformatted on every change
  int32_t EditOriginX = 0;     // below 1: the caption's width plus a margin
  TFrameMediaTracker* Tracker = nullptr;
  double Value = 0;  // in the edit's units
  int32_t UpdateCount = 0;

  // The range min(A, B) .. max(A, B).
  void SetRange(double A, double B);
  void SetValue(double V);
  double GetValue() const { return Value; }
  // The slider's position in the edit's units.
  double GetTrackValue() const;
  void SetEditOriginX(int32_t X);
  void SetEditSize(int32_t W, int32_t H);
  // The text := round(Value) (halves to even), quietly.
  void UpdateEdit();
  // The slider := Value within the range (1 for an empty range), quietly.
  void UpdateTrack();
  void DoRealign();
  TSpinEditHelper* GetSpin() const;

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }
  bool IsUpdating() const { return UpdateCount > 0; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredHeight(int32_t W) override;
};
