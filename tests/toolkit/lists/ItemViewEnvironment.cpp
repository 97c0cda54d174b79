// Installs the picture loaders, the font services and the controls' hooks
// (scroll bars) before the first test, as the program does at start-up.
#include <gtest/gtest.h>

#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"

namespace {

class TItemViewEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
  }
};

testing::Environment* const ItemViewEnvironment = testing::AddGlobalTestEnvironment(new TItemViewEnvironment);

}  // namespace
