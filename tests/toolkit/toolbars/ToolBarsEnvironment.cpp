// Installs the image units, the font services, the controls' and lists'
// hooks before the first test, as the program does at start-up.
#include <gtest/gtest.h>

#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

class TToolBarsEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
  }
};

testing::Environment* const ToolBarsEnvironment = testing::AddGlobalTestEnvironment(new TToolBarsEnvironment);

}  // namespace
