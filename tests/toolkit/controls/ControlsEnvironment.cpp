// Installs the image units (the picture loaders) and the font services
// before the first test, as the program does at start-up: the controls
// decode their built-in pictures and lay out their texts.
#include <gtest/gtest.h>

#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"

namespace {

class TControlsEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallFontServices();
  }
};

testing::Environment* const ControlsEnvironment = testing::AddGlobalTestEnvironment(new TControlsEnvironment);

}  // namespace
