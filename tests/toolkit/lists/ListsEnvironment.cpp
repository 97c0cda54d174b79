// Installs the image units, the font services and the lists' hooks before
// the first test, as the program does at start-up.
#include <gtest/gtest.h>

#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/DragDropManager.h"

namespace {

class TListsEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    // The process's drag manager and the mouse records it keeps from its
    // first drag on live until exit: made here as well.
    DragManager()->StartDragDropEx(nullptr, nullptr, nullptr, nullptr, nullptr);
    DragManager()->EndDragDrop(nullptr, true);
  }
};

testing::Environment* const ListsEnvironment = testing::AddGlobalTestEnvironment(new TListsEnvironment);

}  // namespace
