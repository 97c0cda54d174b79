#pragma once
// Helpers that move a control out of the way and back during drag and drop
// (frame-list reordering, the slide-view drag helper, the source list).
// TItemAnimationHelper times a linear animation on the toolkit clock and
// can free itself at its end; TItemMoveHelper animates the origin and
// remembers where the control was, so RestoreBack returns it there. The
// helpers live on a child frame of their control and are found through its
// tags. Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TItemAnimationHelper : public TFrameControl {
public:
  // Joins the control's tags, then StoreStartValues.
  TItemAnimationHelper(TDrawFrame* AFrame, TFrameControl* AControl);

  TFrameControl* Control = nullptr;  // nil once it is gone
  uint32_t StartTime = 0;
  uint32_t Duration = 0;
  bool FreeWhenDone = false;

  virtual void StoreStartValues() {}
  virtual void RestoreStartValues() {}
  virtual void DoAnimateValues(double T) { (void)T; }
  virtual void Abort();
  virtual void RestoreBack(bool AFreeWhenDone, uint32_t Time);

  // Time of 0 applies the final values at once (and frees a flagged helper).
  void StartAnimation(uint32_t Time, bool AFreeWhenDone);
  void DoAnimate() override;
  void PerformAnimate() override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  TRefObject* FLink = nullptr;
  bool FRunning = false;
};

class TItemMoveHelper : public TItemAnimationHelper {
public:
  TItemMoveHelper(TDrawFrame* AFrame, TFrameControl* AControl);

  TPoint StoredOrigin;  // where the control returns to
  TPoint StartOrigin;   // where the current animation started
  TPoint TargetOrigin;

  void StoreStartValues() override;
  void RestoreStartValues() override;
  void DoAnimateValues(double T) override;
  // Time 0xFFFFFFFF: as long as the way out took so far, at most the duration.
  void RestoreBack(bool AFreeWhenDone, uint32_t Time) override;
  // Nothing when Target is the current target.
  void StartAnimation(uint32_t Time, bool AFreeWhenDone, const TPoint& Target);
  void SetStartOrigin(const TPoint& P) { StartOrigin = P; }
};

TItemMoveHelper* GetItemMoveAnimationHelper(TFrameControl* Control);
TItemMoveHelper* FindItemMoveAnimationHelper(TFrameControl* Control);
