// Test entry: the same process-wide set-up as the program, then GoogleTest.
#include <gtest/gtest.h>

#include "base/RefObject.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
  InstallLinuxPlatform();
  // Tests leave objects in fixtures and statics on purpose; leak checks are
  // done by the tests that need them and by the sanitizers.
  DisableShowLeaks = true;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
