#pragma once
// A scratch folder for one test, removed with its content afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/Types.h"
#include "base/UTF8.h"

class TTempFolder {
public:
  TTempFolder() {
    std::string Tmpl = (std::filesystem::temp_directory_path() / "vctest-XXXXXX").string();
    if (mkdtemp(Tmpl.data())) FPath = Tmpl;
  }
  ~TTempFolder() {
    std::error_code Ec;
    if (!FPath.empty()) {
      // Folders made read-only by a test must become writable to go.
      for (auto& E : std::filesystem::recursive_directory_iterator(FPath, Ec))
        if (E.is_directory(Ec) && !E.is_symlink(Ec))
          std::filesystem::permissions(E.path(), std::filesystem::perms::owner_all,
                                       std::filesystem::perm_options::add, Ec);
      std::filesystem::remove_all(FPath, Ec);
    }
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder without a trailing '/'.
  String Path() const { return SysPathToString(FPath); }
  // A name inside the folder.
  String operator/(const String& Name) const { return Path() + u"/" + Name; }
  const std::string& SysPath() const { return FPath; }

private:
  std::string FPath;
};
