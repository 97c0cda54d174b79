#include "app/core/AppFolders.h"

#include "files/FileUtils.h"
#include "files/SystemFolders.h"

String ResourcesDirOverride;

String AppResourcesDir() {
  return ResourcesDirOverride.empty() ? GetBundleResourcesDir() : RemovePathDelimiter(ResourcesDirOverride);
}

const char16_t* BuildProcessorSuffix() {
#if defined(__aarch64__) || defined(__arm__)
  return u" (Apple Silicon)";
#else
  return u" (Intel)";
#endif
}
