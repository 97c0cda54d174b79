#pragma once
// A test application whose main-thread wake-ups are recorded instead of
// delivered: the test decides when the main thread performs them.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/Application.h"

class TFakeApp : public TApplication {
public:
  bool Refuse = false;  // PerformPost says no
  bool PerformPost(int32_t SeqNo) override {
    std::lock_guard<std::mutex> G(M);
    if (Refuse || Terminated) return false;
    Scheduled.push_back(SeqNo);
    C.notify_all();
    return true;
  }
  // Main thread: performs every wake-up recorded so far, in order.
  int Deliver() {
    std::deque<int32_t> Now;
    {
      std::lock_guard<std::mutex> G(M);
      Now.swap(Scheduled);
    }
    for (int32_t S : Now) PostCallbackNotify(S);
    return int(Now.size());
  }
  // Waits until at least N wake-ups are recorded.
  void WaitScheduled(std::size_t N) {
    std::unique_lock<std::mutex> G(M);
    C.wait(G, [&] { return Scheduled.size() >= N; });
  }
  std::size_t ScheduledCount() {
    std::lock_guard<std::mutex> G(M);
    return Scheduled.size();
  }

  void Initialize() override {}
  void Run() override {}
  void Finalize() override {}
  void ProcessMessages() override { Deliver(); }
  bool GetTerminated() override {
    std::lock_guard<std::mutex> G(M);
    return Terminated;
  }
  String GetTitle() override { return String(); }
  void SetTitle(const String&) override {}
  void Terminate() override {
    TApplication::Terminate();
    std::lock_guard<std::mutex> G(M);
    Terminated = true;
  }
  void LockExit(const void*) override {}
  void UnLockExit(const void*) override {}

private:
  std::mutex M;
  std::condition_variable C;
  std::deque<int32_t> Scheduled;
  bool Terminated = false;
};

// Counts disposals of its instances.
class TDataProbe : public TRefObject {
public:
  explicit TDataProbe(std::atomic<int>& Disposed) : FDisposed(Disposed) {}
  int Value = 0;

protected:
  void Dispose() override {
    ++FDisposed;
    TRefObject::Dispose();
  }

private:
  std::atomic<int>& FDisposed;
};
