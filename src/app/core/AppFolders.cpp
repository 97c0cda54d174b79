#include "app/core/AppFolders.h"

#include "files/FileUtils.h"
#include "files/SystemFolders.h"

String ResourcesDirOverride;

String AppResourcesDir() {
  return ResourcesDirOverride.empty() ? GetBundleResourcesDir() : RemovePathDelimiter(ResourcesDirOverride);
}
