#pragma once
// The frame pump of the preview, on the user-interface thread. Un-paused, it
// runs a loop that reads its millisecond clock, asks its owner to draw the
// frame for that time (OnTimeDraw), lets the application handle its pending
// messages and measures each pass against the frame interval of the
// display's refresh rate; a pass that took three intervals or more (at least
// 50 ms) resynchronises the clock instead of letting the time jump. In timer
// mode the same frames come from a timer at the frame interval instead. The
// loop ends when paused, when the window closes or a modal window or menu
// blocks it, or when the application terminates. Main thread only.

#include <cstdint>
#include <functional>

#include "base/Events.h"
#include "base/Timers.h"

class TFormServices;

// The frame interval in ms for a display refresh rate in Hz: 1000 div rate
// - 1 (at least 1) from 61 Hz up, else 15.
int32_t AnimatorFrameInterval(int32_t RefreshRate);

// Run from a timer instead of the loop (for animators made from now on).
extern bool DefTimerMode;

class TPlayAnimator : public TEventHandler {
public:
  using TTimeFunc = std::function<double()>;
  using TTimeDrawEvent = std::function<void(double Time, bool Paused)>;
  using TNotify = std::function<void(TPlayAnimator* Sender)>;

  // Follows the closing of FormServices' window when given. TimeFunc: the
  // clock in ms; empty takes DefTimeFunc.
  TPlayAnimator(TFormServices* AFormServices, TTimeFunc ATimeFunc = {});

  TTimeDrawEvent OnTimeDraw;
  TNotify OnSetTime;
  TNotify OnPauseChange;

  void SetPaused(bool Value);
  bool GetPaused() const { return FPaused; }
  // Jumps to T (negative: 0) and goes on from there.
  void SetTime(double T);
  double GetTime() const { return FTime; }
  int32_t GetFrameInterval() const { return FInterval; }
  bool GetRunning() const { return FRunning; }
  bool GetTimerMode() const { return FTimerMode; }
  bool GetClosed() const { return FClosed; }
  // The 64-bit millisecond tick.
  static double DefTimeFunc();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  // One pass of the timer mode (public for the tests' clocks).
  void DoTimerCallback(TTimerEvent* Sender);

protected:
  void Dispose() override;

private:
  void OnEvent(TRefObject* Sender, uint32_t ID, TRefObject* Data);
  void Loop();
  void Refresh();

  TFormServices* FFormServices = nullptr;
  bool FClosed = false;
  TTimeFunc FTimeFunc;
  uint32_t FEventID = 0;
  double FTime = 0;
  bool FPaused = true;
  bool FRunning = false;
  bool FResync = false;
  int32_t FInterval = 15;
  bool FTimerMode = false;
  TTimerHelper FTimer;
};
