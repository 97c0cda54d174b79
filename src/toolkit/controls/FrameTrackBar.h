#pragma once
// A slider of Count positions: a media slider with a pointer thumb over a
// row of tick lines. Moving the slider picks the nearest position (halves
// to even) and snaps the thumb there; the arrow keys step by one position.
// The pointer turns blue while the bar has the focus. Event 1 when Index
// changes.

#include <cstdint>

#include "toolkit/core/FrameControl.h"

class TFrameMediaTracker;
class TImage;

class TFrameTrackBar : public TFrameControl {
public:
  TFrameTrackBar(TDrawFrame* AFrame, int32_t ACount);

  TImage* NormImage = nullptr;  // owned
  TImage* HotImage = nullptr;   // owned
  TFrameMediaTracker* Tracker = nullptr;  // child control
  int32_t Count = 2;
  int32_t Index = 0;
  bool ReadOnly = false;  // moving the slider leaves Index

  void SetCount(int32_t N);

  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoKeyboard(TKeyboardData* Data) override;

protected:
  void Dispose() override;
};

// A track bar of 5 positions named Name.
TFrameTrackBar* AllocFrameTrackBar(TDrawFrame* Frame, const String& Name);
