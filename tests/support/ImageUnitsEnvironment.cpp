// Installs the image units (profiles, colour management link, bitmap
// allocation chain, loaders, resource icon hooks) before the first test, as
// the program does at start-up. Listed in the sources of each test
// executable that needs them, so the registration is always linked.
#include <gtest/gtest.h>

#include "graphics/formats/ImageUnits.h"

namespace {

class TImageUnitsEnvironment : public testing::Environment {
  void SetUp() override { InstallImageUnits(); }
};

testing::Environment* const ImageUnits = testing::AddGlobalTestEnvironment(new TImageUnitsEnvironment);

}  // namespace
