// Installs the image units, the font services and the toolkit's hooks before
// the first test, as the program does at start-up.
#include <gtest/gtest.h>

#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/tabs/ToolkitTabs.h"

namespace {

class TColorDlgEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitTabs();
    InstallToolkitEditors();
  }
};

testing::Environment* const ColorDlgEnvironment = testing::AddGlobalTestEnvironment(new TColorDlgEnvironment);

}  // namespace
