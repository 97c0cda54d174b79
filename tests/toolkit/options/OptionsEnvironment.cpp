// Fills the controls' allocator hooks (the styled check boxes, buttons and
// scroll bars the cells and the list make) before the first test, as the
// program does at start-up.
#include <gtest/gtest.h>

#include "toolkit/controls/ToolkitControls.h"

namespace {

class TOptionsEnvironment : public testing::Environment {
  void SetUp() override { InstallToolkitControls(); }
};

testing::Environment* const OptionsEnvironment = testing::AddGlobalTestEnvironment(new TOptionsEnvironment);

}  // namespace
