#pragma once
// Main-loop passes of the process's application for tests that wait for
// results posted from worker threads (folder readers, loaders, monitors).
#include <chrono>
#include <thread>

#include "base/Application.h"

namespace toolkittest {

// Passes until Done answers true, at most Seconds; Done's last answer.
template <class F>
bool PumpAppUntil(F&& Done, int Seconds = 20) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!Done() && std::chrono::steady_clock::now() < Deadline) {
    App->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Done();
}

// A few more passes: what is on its way arrives.
inline void SettleApp() {
  for (int I = 0; I < 30; ++I) {
    App->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

}  // namespace toolkittest
