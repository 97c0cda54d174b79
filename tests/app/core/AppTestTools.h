#pragma once
// A scratch tree for tests of the application core: the user's data and
// cache folders point into a scratch folder of the test's own, and the
// resources folder at a fixture folder (or a scratch one).

#include <stdlib.h>

#include <string>

#include "app/core/AppFolders.h"
#include "app/core/ProgramData.h"
#include "base/Localization.h"
#include "base/UTF8.h"
#include "TempFolder.h"

inline String AppFixtureDir(const char* Sub) {
  return SysPathToString(std::string(VC_TEST_DATA_DIR) + "/app/" + Sub);
}

class TAppScratch {
public:
  explicit TAppScratch(const String& Resources = AppFixtureDir("lang")) {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    ResourcesDirOverride = Resources;
    FSavedLanguage = FullLanguageName;
  }
  ~TAppScratch() {
    FreeProg();
    ResourcesDirOverride.clear();
    FullLanguageName = FSavedLanguage;
  }
  // The application support folder of the program.
  String SupportDir() const { return Tmp.Path() + u"/data/videoconverter"; }

  TTempFolder Tmp;

private:
  String FSavedLanguage;
};
