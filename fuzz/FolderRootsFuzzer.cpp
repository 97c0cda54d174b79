// The folder tree's root texts: the input is read both as a user-dirs.dirs
// text and as a mount table. Every root found is absolute, ends in '/' and
// carries a caption.
#include "FuzzSupport.h"
#include "toolkit/lists/FolderRoots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string In(fuzz::Bytes(Data, Size));
  for (const auto& Roots : {ParseUserDirs(In, u"/home/fuzz"), ParseMountPoints(In)}) {
    for (const TFolderRootInfo& R : Roots) {
      FUZZ_CHECK(!R.Path.empty() && R.Path.front() == u'/' && R.Path.back() == u'/');
      FUZZ_CHECK(!R.Caption.empty());
    }
  }
  return 0;
}
