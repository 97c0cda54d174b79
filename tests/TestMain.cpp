// Test entry: the same process-wide set-up as the program, then GoogleTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "StateWait.h"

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
    testwait::WaitFor("the releases", [&] { return LiveObjectCount() <= FLive; }, testwait::Nap(1));
    const int Leaked = LiveObjectCount() - FLive;
    EXPECT_LE(Leaked, 0) << Leaked << " counted object(s) leaked by this test";
  }
  int FLive = 0;
};

// Under CTest with a display per job (tools/test.sh), a window test entry is
// given one as the resource "id:<number>,slots:1"; its windows and the
// processes it starts go there. Run by hand (or given the display "given"),
// DISPLAY stays as it is.
void UseAllocatedDisplay() {
  const char* Group = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
  if (!Group) return;
  std::string_view Id(Group);
  if (!Id.starts_with("id:")) return;
  Id.remove_prefix(3);
  Id = Id.substr(0, Id.find(','));
  if (Id.empty() || Id.find_first_not_of("0123456789") != std::string_view::npos) return;
  setenv("DISPLAY", (":" + std::string(Id)).c_str(), 1);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Options built into every test executable; ASAN_OPTIONS from the
// environment come after them and can change them.
//
// intercept_tls_get_addr=0: the runtime of g++ 12 watches __tls_get_addr to
// learn the dynamic TLS blocks of loaded libraries (Mesa's and FFmpeg's
// threads make many). It takes any block that starts 16 bytes into a page for
// one of an old glibc with a header in front, and reads the allocator's chunk
// header there as the block's range; the leak check at exit then scans that
// range and dies ("LeakSanitizer has encountered a fatal error"). Whether a
// block lands there depends on the heap, so whole runs failed now and then.
// Without the interception nothing is lost: this glibc allocates dynamic TLS
// blocks on the heap, reached through the thread's vector, so pointers held
// there still count and real leaks are still reported.
//
// Weak: a test executable that needs options of its own defines this again
// and keeps intercept_tls_get_addr=0 in its answer.
extern "C" __attribute__((weak, visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

// fontconfig loses a few small blocks while it parses its configuration
// files, once per process, and SDL's session-bus connection (screen saver,
// input methods) keeps a buffer that libdbus frees only at its own shut-down,
// which SDL never runs; nothing of ours is hidden by this. An executable that
// defines its own suppressions keeps these lines in them.
extern "C" __attribute__((weak, visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
  UseAllocatedDisplay();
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
