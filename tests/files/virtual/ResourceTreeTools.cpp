/*
 * Writes and reads files as raw bytes and turns a folder tree into a map that tests can compare
 * with ==.
 */
#include "ResourceTreeTools.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/UTF8.h"

namespace fs = std::filesystem;

void PutFile(const String& Path, const std::string& Content) {
  const fs::path P = StringToSysPath(Path);
  fs::create_directories(P.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are on disk when the
  // function returns.
  std::ofstream(P, std::ios::binary) << Content;
}

std::string GetFile(const String& Path) {
  const fs::path P = StringToSysPath(Path);
  if (!fs::is_regular_file(P)) return "<missing>";
  std::ifstream F(P, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

std::string LinkText(std::initializer_list<const char*> Items) {
  std::string S = "\xEF\xBB\xBF";
  int N = 0;
  for (const char* I : Items) S += "item" + std::to_string(++N) + "=" + I + "\r\n";
  return S;
}

std::map<std::string, std::string> SnapshotTree(const String& Folder) {
  std::map<std::string, std::string> R;
  const fs::path Root = StringToSysPath(Folder);
  std::error_code Ec;
  // The error code keeps a missing folder from throwing; the map is then simply empty.
  for (const auto& E : fs::recursive_directory_iterator(Root, Ec)) {
    const std::string Rel = fs::relative(E.path(), Root).string();
    if (E.is_directory())
      R[Rel + "/"] = "";
    else
      R[Rel] = GetFile(SysPathToString(E.path().string()));
  }
  return R;
}
