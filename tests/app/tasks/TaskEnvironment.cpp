// The text converters, XML character references, the process's temporary
// folder and what the project builder keeps for the process live as long as
// the process, as does the program data: they are made before any test
// counts its objects.
#include <gtest/gtest.h>

#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/core/AppFolders.h"
#include "app/core/ProgramData.h"
#include "app/tasks/TaskData.h"
#include "files/TempFolders.h"

namespace {

class TTaskCaches : public testing::Environment {
public:
  void SetUp() override {
    ResourcesDirOverride = U(std::string(TestDataDir()) + "/../../resources");
    {
      TTaskFolder F;
      TFakeClips Clips;
      Clips.Add("/v/a.mp4", 64, 36, 1000);
      Clips.Add("/v/b.mp4", 64, 36, 1000);
      // Two sources: the transition between them is looked up too.
      F.Write("t", IniText({"PresetName=Main", "item1=/v/a.mp4", "item2=/v/b.mp4"}));
      MakeRef<TTaskData>(F.RootU(), u"t")->BuildKivFile(U(F.Tmp.SysPath() + "/a.kiv"), 0);
    }
    ResourcesDirOverride.clear();
    ReleaseTempDir(AllocTempDir(true, true));
    Prog();
  }
};

testing::Environment* const TaskCaches = testing::AddGlobalTestEnvironment(new TTaskCaches);

}  // namespace
