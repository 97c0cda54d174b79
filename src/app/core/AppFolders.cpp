#include "app/core/AppFolders.h"

#include "files/FileUtils.h"
#include "files/SystemFolders.h"

String ResourcesDirOverride;

String AppResourcesDir() {
  return ResourcesDirOverride.empty() ? GetBundleResourcesDir() : RemovePathDelimiter(ResourcesDirOverride);
}

const char16_t* BuildProcessorSuffix() {
  // The suffix tells the two builds of the Mac apart; a Linux build is the
  // only one for its system and names no processor.
#if defined(__APPLE__) && (defined(__aarch64__) || defined(__arm__))
  return u" (Apple Silicon)";
#elif defined(__APPLE__)
  return u" (Intel)";
#else
  return u"";
#endif
}
