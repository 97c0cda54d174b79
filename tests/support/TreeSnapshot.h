#pragma once
// What a folder tree holds, for tests that must show which files an
// operation removed, changed or added: every entry by its path below the
// root (raw bytes, links never followed) with its kind and, for a file, its
// content and for a link, its target. Permissions are left out: the tests may
// run as root, where they prove nothing.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using TTreeSnapshot = std::map<std::string, std::string>;

inline TTreeSnapshot SnapshotTree(const std::string& Root) {
  TTreeSnapshot R;
  std::error_code Ec;
  for (auto It = std::filesystem::recursive_directory_iterator(Root, Ec);
       !Ec && It != std::filesystem::recursive_directory_iterator(); It.increment(Ec)) {
    const std::string Path = It->path().string();
    const std::string Key = Path.substr(Root.size());
    struct stat St;
    if (lstat(Path.c_str(), &St) != 0) continue;
    if (S_ISLNK(St.st_mode)) {
      char Target[4096];
      const ssize_t N = readlink(Path.c_str(), Target, sizeof Target);
      R[Key] = "link " + std::string(Target, N > 0 ? size_t(N) : 0);
    } else if (S_ISDIR(St.st_mode)) {
      R[Key] = "folder";
    } else if (S_ISREG(St.st_mode)) {
      std::ifstream In(Path, std::ios::binary);
      std::ostringstream Body;
      Body << In.rdbuf();
      R[Key] = "file " + Body.str();
    } else {
      R[Key] = "other";
    }
  }
  return R;
}

// The entries of After that Before lacks or holds otherwise, and those gone,
// as "+path", "-path" and "~path" lines in path order.
inline std::string TreeChanges(const TTreeSnapshot& Before, const TTreeSnapshot& After) {
  std::string R;
  for (const auto& [Key, Value] : After) {
    const auto It = Before.find(Key);
    if (It == Before.end())
      R += "+" + Key + "\n";
    else if (It->second != Value)
      R += "~" + Key + "\n";
  }
  for (const auto& [Key, Value] : Before)
    if (!After.count(Key)) R += "-" + Key + "\n";
  return R;
}
