// Test entry: the same process-wide set-up as the program, then GoogleTest.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/PostBox.h"
#include "base/RefObject.h"
#include "gpu/gl/GLBackend.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

// Fails a test that leaves more counted objects alive than it found. The
// sanitizer's leak checker cannot see such leaks: the object register keeps
// every live object reachable.
class TLeakListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { FLive = LiveObjectCount(); }
  void OnTestEnd(const testing::TestInfo&) override {
    // A thread the test started may drop the last reference of its objects
    // a moment after the test has joined or waited for its work: give such
    // releases time before calling the rest a leak.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (LiveObjectCount() > FLive && std::chrono::steady_clock::now() < Deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int Leaked = LiveObjectCount() - FLive;
    EXPECT_LE(Leaked, 0) << Leaked << " counted object(s) leaked by this test";
  }
  int FLive = 0;
};

}  // namespace

int main(int argc, char** argv) {
  InstallLinuxPlatform();
  InstallGLBackend();
  // The exit report would list the objects kept for the process's life; the
  // listener below checks each test instead.
  DisableShowLeaks = true;
  // Objects that live as long as the process exist before the first count.
  AppPostman();
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TLeakListener);
  return RUN_ALL_TESTS();
}
