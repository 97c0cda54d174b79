// Fills the controls' allocator hooks (the styled check boxes, buttons,
// edits and scroll bars the option list's cells make) before the first
// test, as the program does at start-up, and makes the angle dial's ring
// once: the icon cache keeps the last ring it drew for the process.
#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameRoundAngle.h"

namespace {

class TObjectsEnvironment : public testing::Environment {
  void SetUp() override {
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitEditors();
    toolkittest::TControlTestHost Host;
    (new TFrameRoundAngle(Host.Root->AddFrame()))->Free();
  }
};

testing::Environment* const ObjectsEnvironment = testing::AddGlobalTestEnvironment(new TObjectsEnvironment);

}  // namespace
