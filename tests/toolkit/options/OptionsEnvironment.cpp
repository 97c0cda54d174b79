// Fills the controls' allocator hooks (the styled check boxes, buttons and
// scroll bars the cells and the list make) before the first test, as the
// program does at start-up, and makes the dial's ring once: the icon cache
// keeps the last ring it drew for the process.
#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/tabs/ToolkitTabs.h"
#include "toolkit/options/FrameRoundAngle.h"

namespace {

class TOptionsEnvironment : public testing::Environment {
  void SetUp() override {
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitTabs();
    InstallToolkitEditors();
    toolkittest::TControlTestHost Host;
    (new TFrameRoundAngle(Host.Root->AddFrame()))->Free();
  }
};

testing::Environment* const OptionsEnvironment = testing::AddGlobalTestEnvironment(new TOptionsEnvironment);

}  // namespace
