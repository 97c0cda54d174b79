// Effect packages (".kiveff") are archives from outside holding an effect
// file. Whatever the bytes, loading one writes nothing beside the package
// (entries leaving the unpack folder are refused, and the unpack folder is
// removed after reading) and gives a tree or nil.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "app/core/ProgDummy.h"
#include "base/UTF8.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "project/convert/KivProjectConverter1.h"
#include "slideshow/effectfiles/EffectResources.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string Dir = [] {
    InstallKivConverter1();
    GetProg();
    std::string T = (fs::temp_directory_path() / "vcfuzz-effpkg-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(T.data()) != nullptr);
    SetTempRootBase(SysPathToString(T + "/tmp"));
    static std::string Remove = T;
    std::atexit([] {
      ReleaseAllTempDirs();
      std::error_code Ec;
      fs::remove_all(Remove, Ec);
    });
    return T;
  }();
  const std::string Package = Dir + "/p.kiveff";
  {
    std::ofstream Out(Package, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  TIniFile* Ini = LoadEffectIni(SysPathToString(Package));
  TRefObject::Free(Ini);
  // Only the package and the (emptied) temporary root may remain.
  for (const auto& E : fs::recursive_directory_iterator(Dir)) {
    const std::string Rel = E.path().lexically_relative(Dir).string();
    FUZZ_CHECK(Rel == "p.kiveff" || Rel == "tmp" || (Rel.rfind("tmp/", 0) == 0 && !E.is_regular_file()) ||
               Rel.find(".lock") != std::string::npos);
  }
  return 0;
}
