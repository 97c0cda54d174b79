#include "media/encode/PartialOutputGuard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "base/UTF8.h"

namespace {

// Written by one thread at a time (under PartialSlotLock); read by the
// handler only while PartialSlotValid says the buffer is complete.
char PartialSlot[4096];
std::string PartialSlotName;
std::mutex PartialSlotLock;
volatile sig_atomic_t PartialSlotValid = 0;

void RemovePartialAndEnd(int Signal) {
  if (PartialSlotValid) (void)unlink(PartialSlot);
  // The handler was reset: the signal ends the process as it would have.
  raise(Signal);
}

}  // namespace

void SetTerminationPartial(const String& Partial) {
  const std::string Name = StringToSysPath(Partial);
  std::lock_guard G(PartialSlotLock);
  PartialSlotValid = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  PartialSlotName.clear();
  if (Name.empty() || Name.size() >= sizeof PartialSlot) return;
  std::memcpy(PartialSlot, Name.c_str(), Name.size() + 1);
  PartialSlotName = Name;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  PartialSlotValid = 1;
}

void ClearTerminationPartial(const String& Partial) {
  const std::string Name = StringToSysPath(Partial);
  std::lock_guard G(PartialSlotLock);
  if (Name != PartialSlotName) return;
  PartialSlotValid = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  PartialSlotName.clear();
}

void RemovePartialOutputOnTerm() {
  struct sigaction A = {};
  A.sa_handler = &RemovePartialAndEnd;
  sigemptyset(&A.sa_mask);
  A.sa_flags = SA_RESETHAND;
  (void)sigaction(SIGTERM, &A, nullptr);
}
