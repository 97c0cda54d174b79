// A gate for tests of worker threads: each piece of work the worker starts
// is recorded and then held until the test lets it through, so a test can
// queue requests while the worker is known to be busy.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class TWorkerGate {
public:
  std::mutex M;
  std::condition_variable C;
  std::vector<std::string> Started;  // what the worker began, in order
  int Open = 0;                      // pieces allowed to finish

  // Forgets what was started and closes the gate; callers hold M.
  void ResetLocked() {
    Started.clear();
    Open = 0;
  }
  void Allow(int N) {
    std::lock_guard<std::mutex> G(M);
    Open += N;
    C.notify_all();
  }
  void WaitStarted(size_t N) {
    std::unique_lock<std::mutex> G(M);
    C.wait(G, [&] { return Started.size() >= N; });
  }
  // Called on the worker: records Name, waits until the test allows one
  // piece through and returns with M still held.
  std::unique_lock<std::mutex> Enter(std::string Name) {
    std::unique_lock<std::mutex> G(M);
    Started.push_back(std::move(Name));
    C.notify_all();
    C.wait(G, [&] { return Open > 0; });
    --Open;
    return G;
  }
};

}  // namespace testsupport
