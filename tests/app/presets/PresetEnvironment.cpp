// The text converters, XML character references, the process's temporary
// folder and the program data live as long as the process: they are made
// before any test counts its objects.
#include <gtest/gtest.h>

#include "PresetTestTools.h"
#include "app/core/ProgramData.h"

namespace {

class TPresetCaches : public testing::Environment {
public:
  void SetUp() override {
    TTempFolder Tmp;
    ZipPreset(Tmp, "Warm", {{"preset.xml", "<?xml version='1.0' encoding='utf-8'?><template name='W&amp;'/>"}});
    TRef<TKIVVideoPreset> P = Load(Tmp, u"Warm");
    EXPECT_TRUE(P);
    Prog();
  }
};

testing::Environment* const PresetCaches = testing::AddGlobalTestEnvironment(new TPresetCaches);

}  // namespace
