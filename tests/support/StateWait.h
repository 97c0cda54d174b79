#pragma once
// The tests' waits for a state that comes from elsewhere: a worker thread,
// the window system, a posted message, another process. A wait ends when its
// state is there. Its ceiling is only a guard against a hang, far above what
// the slowest machine takes (two busy cores under the sanitizers); it is
// never a time the state is expected within, and a wait that reaches it
// fails naming the state that never came.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testwait {

using TWaitClock = std::chrono::steady_clock;

// The ceiling of every wait: 120 s, 300 s in a sanitizer build;
// VC_TEST_HANG_GUARD_S names another number of seconds.
inline std::chrono::seconds HangGuard() {
  if (const char* S = std::getenv("VC_TEST_HANG_GUARD_S")) {
    const long N = std::strtol(S, nullptr, 10);
    if (N > 0) return std::chrono::seconds(N);
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return std::chrono::seconds(300);
#else
  return std::chrono::seconds(120);
#endif
}

// The hang guard from now on, for a wait that cannot return to its caller
// (a step of a script run inside a modal window asks Passed() and gives up).
class TDeadline {
public:
  explicit TDeadline(std::chrono::seconds Ceiling = HangGuard()) : FEnd(TWaitClock::now() + Ceiling) {}
  bool Passed() const { return TWaitClock::now() >= FEnd; }

private:
  TWaitClock::time_point FEnd;
};

// Runs Pass (one round of whatever brings the state: a pump, a nap) until
// Done answers true. Fails saying that State never came once the ceiling has
// passed.
template <class D, class P>
testing::AssertionResult WaitFor(const std::string& State, D&& Done, P&& Pass,
                                 std::chrono::seconds Ceiling = HangGuard()) {
  const TDeadline End(Ceiling);
  while (!Done()) {
    if (End.Passed()) {
      if (Done()) break;
      return testing::AssertionFailure() << "waited " << Ceiling.count() << " s for " << State << ": it never came";
    }
    Pass();
  }
  return testing::AssertionSuccess();
}

// A round of a wait with nothing to pump: a short sleep.
inline auto Nap(int Ms = 5) {
  return [Ms] { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); };
}

}  // namespace testwait
