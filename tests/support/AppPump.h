#pragma once
// Main-loop passes of the process's application for tests that wait for
// results posted from worker threads (folder readers, loaders, monitors).
#include <chrono>
#include <string>
#include <thread>

#include "StateWait.h"

#include "base/Application.h"

namespace toolkittest {

// Passes until Done answers true; past the hang guard fails saying State
// never came.
template <class F>
testing::AssertionResult PumpAppUntil(F&& Done, const std::string& State = "the state asked for") {
  return testwait::WaitFor(State, Done, [] {
    App->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
}

// A few more passes: what is on its way arrives.
inline void SettleApp() {
  for (int I = 0; I < 30; ++I) {
    App->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

}  // namespace toolkittest
