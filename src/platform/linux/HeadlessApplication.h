#pragma once
// The application object without any window: the encoder and task-list
// processes and the tests run on it.
//
// The main thread's loop is a queue of sequence numbers: PerformPost appends
// one and wakes the loop, which hands them to PostCallbackNotify in the order
// accepted. Run loops until Terminate, performs the broadcast identifier 0
// (stopping every thread timer) and finalises: posted events are processed
// while an exit lock is held, in rounds of up to 100 ms, for at most the exit
// limit (30000 ms), after which the process ends with the exit code.

#include <cstdint>
#include <memory>

#include "base/Application.h"

class THeadlessApplication : public TApplication {
public:
  THeadlessApplication();
  ~THeadlessApplication() override;

  void Initialize() override;
  void Run() override;
  void Finalize() override;
  // Performs as many posts as are scheduled now, oldest first, taking each
  // from the queue only when it runs (a loop inside one of them performs
  // those behind it); after the loop was told to end, ProcessEvents of the
  // queue instead.
  void ProcessMessages() override;
  bool GetTerminated() override;
  String GetTitle() override;
  void SetTitle(const String& Title) override;
  void Terminate() override;
  void LockExit(const void* Obj) override;
  void UnLockExit(const void* Obj) override;
  bool PerformPost(int32_t SeqNo) override;

  bool ExitLocked();
  bool Finalized() const;
  int32_t ExitCode = 0;

  // Shut-down parameters; tests shorten the limit and replace the clock and
  // the process end.
  uint32_t ExitLimitMs = 30000;
  uint32_t ExitRoundMs = 100;
  uint32_t (*Clock)() = nullptr;       // nil: TimeGetTime
  void (*EndProcess)(int32_t Code) = nullptr;  // nil: std::exit

protected:
  void Dispose() override;
  // The loop's wait and wake: the only parts a windowing application
  // replaces. RunLoop runs scheduled posts in order until Terminate; WakeLoop
  // is called (without the queue's lock, from any thread) when a post arrives
  // at an empty queue or the loop is told to end.
  virtual void RunLoop();
  virtual void WakeLoop();
  // The oldest scheduled sequence number; false when none is waiting or the
  // loop was told to end.
  bool TakeScheduled(int32_t& SeqNo);
  bool LoopStopped();

private:
  // Performs identifier 0 once: every thread timer on the application stops.
  void StopTimers();
  struct TState;
  std::unique_ptr<TState> FState;
};

// Creates the headless application unless one exists (an App of another class
// is freed first) and initialises it.
void CreateHeadlessApplication();
