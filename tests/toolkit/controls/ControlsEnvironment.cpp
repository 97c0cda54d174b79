// Installs the image units (the picture loaders) and the font services and
// fills the controls' allocator hooks before the first test, as the program
// does at start-up.
#include <gtest/gtest.h>

#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"

namespace {

class TControlsEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
  }
};

testing::Environment* const ControlsEnvironment = testing::AddGlobalTestEnvironment(new TControlsEnvironment);

}  // namespace
