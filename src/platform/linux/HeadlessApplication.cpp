#include "platform/linux/HeadlessApplication.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "base/UTF8.h"

namespace {
// Guards "the platform application exists" against PerformPost from workers.
TSysLock PlatformLock;
THeadlessApplication* PlatformApp = nullptr;
}  // namespace

struct THeadlessApplication::TState {
  std::mutex M;
  std::condition_variable Wake;
  std::deque<int32_t> Scheduled;  // sequence numbers, in order accepted
  bool StopLoop = false;
  bool Terminated = false;
  bool Finalized = false;
  bool StopBroadcastDone = false;
  String Title;
  TSafeCriticalSection* ExitLock = new TSafeCriticalSection;
  std::vector<const void*> ExitHolders;

  ~TState() { TRefObject::Free(ExitLock); }
};

THeadlessApplication::THeadlessApplication() : FState(std::make_unique<TState>()) {
  std::lock_guard<TSysLock> G(PlatformLock);
  PlatformApp = this;
}

THeadlessApplication::~THeadlessApplication() = default;

void THeadlessApplication::Dispose() {
  {
    std::lock_guard<TSysLock> G(PlatformLock);
    if (PlatformApp == this) PlatformApp = nullptr;
  }
  // Thread timers registered on the application stop on identifier 0; do it
  // here when Run never did, so none is left pointing at a freed application.
  try {
    StopTimers();
  } catch (...) {
  }
  TApplication::Dispose();
}

void THeadlessApplication::Initialize() {}

bool THeadlessApplication::PerformPost(int32_t SeqNo) {
  std::lock_guard<TSysLock> G(PlatformLock);
  if (PlatformApp != this) return false;
  bool WasEmpty;
  {
    std::lock_guard<std::mutex> L(FState->M);
    if (FState->Terminated) return false;
    WasEmpty = FState->Scheduled.empty();
    FState->Scheduled.push_back(SeqNo);
  }
  // The loop drains the queue before it waits again: one wake per empty
  // queue is enough.
  if (WasEmpty) WakeLoop();
  return true;
}

void THeadlessApplication::WakeLoop() {
  std::lock_guard<std::mutex> L(FState->M);
  FState->Wake.notify_all();
}

bool THeadlessApplication::TakeScheduled(int32_t& SeqNo) {
  std::lock_guard<std::mutex> G(FState->M);
  if (FState->StopLoop || FState->Scheduled.empty()) return false;
  SeqNo = FState->Scheduled.front();
  FState->Scheduled.pop_front();
  return true;
}

bool THeadlessApplication::LoopStopped() {
  std::lock_guard<std::mutex> G(FState->M);
  return FState->StopLoop;
}

void THeadlessApplication::StopTimers() {
  {
    std::lock_guard<std::mutex> G(FState->M);
    if (FState->StopBroadcastDone) return;
    FState->StopBroadcastDone = true;
  }
  Perform(this, 0, nullptr);
}

void THeadlessApplication::RunLoop() {
  for (;;) {
    int32_t SeqNo;
    {
      std::unique_lock<std::mutex> G(FState->M);
      FState->Wake.wait(G, [this] { return FState->StopLoop || !FState->Scheduled.empty(); });
      if (FState->StopLoop) return;
      SeqNo = FState->Scheduled.front();
      FState->Scheduled.pop_front();
    }
    // Callback exceptions are discarded by the queue; anything else ends the
    // loop and reaches Run's caller after the shut-down.
    PostCallbackNotify(SeqNo);
  }
}

void THeadlessApplication::Run() {
  try {
    RunLoop();
  } catch (...) {
    StopTimers();
    Finalize();
    throw;
  }
  StopTimers();
  Finalize();
}

void THeadlessApplication::ProcessMessages() {
  size_t Count;
  bool Stopped;
  {
    std::lock_guard<std::mutex> G(FState->M);
    Stopped = FState->StopLoop;
    Count = FState->Scheduled.size();
  }
  if (Stopped) {
    ProcessEvents();
    return;
  }
  // One at a time from the shared queue, never a private batch: an event may
  // run a loop of its own that processes messages (a modal form, the preview
  // playing), and what was scheduled behind it must reach that loop rather
  // than wait here until the event returns. At most as many as were
  // scheduled on entry: an event that posts itself again is not run twice.
  int32_t SeqNo;
  for (; Count > 0 && TakeScheduled(SeqNo); --Count) PostCallbackNotify(SeqNo);
}

bool THeadlessApplication::ExitLocked() {
  std::lock_guard<TSafeCriticalSection> G(*FState->ExitLock);
  return !FState->ExitHolders.empty();
}

bool THeadlessApplication::Finalized() const {
  std::lock_guard<std::mutex> G(FState->M);
  return FState->Finalized;
}

void THeadlessApplication::Finalize() {
  uint32_t (*Now)() = Clock ? Clock : &TimeGetTime;
  const uint32_t Start = Now();
  while (ExitLocked()) {
    ProcessEvents();
    if (Now() - Start >= ExitLimitMs) {
      ProcessEvents();
      if (EndProcess)
        EndProcess(ExitCode);
      else
        std::exit(ExitCode);
      return;  // only a replaced EndProcess comes back
    }
    // Wait one round, or less when a post or an unlock comes.
    std::unique_lock<std::mutex> G(FState->M);
    FState->Wake.wait_for(G, std::chrono::milliseconds(ExitRoundMs));
  }
  {
    std::lock_guard<std::mutex> G(FState->M);
    FState->Finalized = true;
  }
  ProcessEvents();
}

bool THeadlessApplication::GetTerminated() {
  std::lock_guard<std::mutex> G(FState->M);
  return FState->Terminated;
}

void THeadlessApplication::Terminate() {
  TApplication::Terminate();
  {
    std::lock_guard<std::mutex> G(FState->M);
    FState->Terminated = true;
    FState->StopLoop = true;
    FState->Wake.notify_all();
  }
  WakeLoop();
}

String THeadlessApplication::GetTitle() {
  std::lock_guard<std::mutex> G(FState->M);
  return FState->Title;
}

void THeadlessApplication::SetTitle(const String& Title) {
  std::lock_guard<std::mutex> G(FState->M);
  FState->Title = Title;
}

void THeadlessApplication::LockExit(const void* Obj) {
  std::lock_guard<TSafeCriticalSection> G(*FState->ExitLock);
  FState->ExitHolders.push_back(Obj);
}

void THeadlessApplication::UnLockExit(const void* Obj) {
  {
    std::lock_guard<TSafeCriticalSection> G(*FState->ExitLock);
    auto& H = FState->ExitHolders;
    auto It = std::find(H.begin(), H.end(), Obj);
    if (It != H.end()) H.erase(It);
  }
  std::lock_guard<std::mutex> G(FState->M);
  FState->Wake.notify_all();
}

void CreateHeadlessApplication() {
  if (dynamic_cast<THeadlessApplication*>(App)) return;
  TRefObject::Free(App);
  auto* A = new THeadlessApplication;  // sets App
  A->Initialize();
}
