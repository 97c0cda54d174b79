/*
 * Turns two system texts, the desktop's user-dirs.dirs and the mount table, into folder roots. The
 * two parsers work on text alone and end the paths they return in '/'; the two Get functions find
 * the home folder, read the files through ReadTextFile and then drop parsed folders that do not
 * exist. A file that cannot be opened reads as empty text, so it simply adds no roots.
 */
#include "toolkit/lists/FolderRoots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/UTF8.h"
#include "files/FileAPI.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"

namespace {

struct TUserDirKind {
  const char* Key;
  const char16_t* Caption;
};
// The order here is the order of the result: ParseUserDirs keeps its findings in an array with the
// same indexes.
constexpr TUserDirKind UserDirKinds[] = {
    {"XDG_DESKTOP_DIR", u"Desktop"}, {"XDG_DOCUMENTS_DIR", u"Documents"}, {"XDG_DOWNLOAD_DIR", u"Downloads"},
    {"XDG_MUSIC_DIR", u"Music"},     {"XDG_PICTURES_DIR", u"Pictures"},   {"XDG_VIDEOS_DIR", u"Videos"},
};

// Strips '\r' too, so a text with CRLF line ends parses like one with LF.
std::string Trim(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t\r");
  if (B == std::string::npos) return std::string();
  const size_t E = S.find_last_not_of(" \t\r");
  return S.substr(B, E - B + 1);
}

// The value of a shell-style assignment: "..." with \" \\ \$ escapes, or bare.
bool UnquoteValue(const std::string& V, std::string& Out) {
  Out.clear();
  if (V.empty() || V[0] != '"') {
    Out = V;
    return true;
  }
  for (size_t I = 1; I < V.size(); ++I) {
    const char C = V[I];
    // Only blanks may follow the closing quote; other text there rejects the whole value.
    if (C == '"') return Trim(V.substr(I + 1)).empty();
    // The backslash is dropped before whatever character follows it, not just before the three
    // named above.
    if (C == '\\' && I + 1 < V.size()) {
      Out += V[++I];
      continue;
    }
    Out += C;
  }
  return false;  // no closing quote
}

// Works in one pass, so a decoded backslash does not start a new escape: \134040 becomes a
// backslash followed by the digits 040.
std::string UnescapeMountPath(const std::string& S) {
  std::string R;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\\' && I + 3 < S.size() && S[I + 1] >= '0' && S[I + 1] <= '3' && S[I + 2] >= '0' &&
        S[I + 2] <= '7' && S[I + 3] >= '0' && S[I + 3] <= '7') {
      // \040 gives 0*64 + 4*8 + 0 = 32, a space. The first digit stops at 3, so the largest value,
      // \377, is 255 and fits a byte.
      const int V = (S[I + 1] - '0') * 64 + (S[I + 2] - '0') * 8 + (S[I + 3] - '0');
      // A NUL is left out, as it would cut the path short in system calls.
      if (V != 0) R += char(V);
      I += 3;
      continue;
    }
    R += S[I];
  }
  return R;
}

std::string ReadTextFile(const std::string& Path) {
  // A FIFO or a device in its place never holds the folder list up.
  const int Fd = OpenRegularFile(Path, O_RDONLY);
  if (Fd < 0) return std::string();
  std::string Text;
  char Buf[4096];
  for (;;) {
    const ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    // The size is tested before appending, so the text stops growing at 1 MiB plus at most one
    // buffer. A read error keeps what was read so far.
    if (N <= 0 || Text.size() > (1u << 20)) break;
    Text.append(Buf, size_t(N));
  }
  close(Fd);
  return Text;
}

}  // namespace

std::vector<TFolderRootInfo> ParseUserDirs(const std::string& Text, const String& Home) {
  String Found[std::size(UserDirKinds)];
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    Line = Trim(Line);
    if (Line.empty() || Line[0] == '#') continue;
    const size_t Eq = Line.find('=');
    if (Eq == std::string::npos) continue;
    const std::string Key = Trim(Line.substr(0, Eq));
    std::string Value;
    if (!UnquoteValue(Trim(Line.substr(Eq + 1)), Value)) continue;
    String Path;
    // $HOME must be the whole first component. With Home "/home/u", "$HOME/Music" becomes
    // "/home/u/Music", while "$HOMES/Music" is skipped.
    if (Value.rfind("$HOME", 0) == 0 && (Value.size() == 5 || Value[5] == '/'))
      Path = Home + UTF8ToWideString(Value.substr(5));
    else if (!Value.empty() && Value[0] == '/')
      Path = UTF8ToWideString(Value);
    else
      continue;
    while (Path.size() > 1 && Path.back() == u'/') Path.pop_back();
    if (Path == Home || Path.empty()) continue;  // a disabled folder points at home
    // When a key occurs twice, the later usable line wins.
    for (size_t K = 0; K < std::size(UserDirKinds); ++K)
      if (Key == UserDirKinds[K].Key) Found[K] = Path;
  }
  std::vector<TFolderRootInfo> R;
  for (size_t K = 0; K < std::size(UserDirKinds); ++K)
    if (!Found[K].empty()) R.push_back({AddPathDelimiter(Found[K]), UserDirKinds[K].Caption, u"links"});
  return R;
}

std::vector<TFolderRootInfo> ParseMountPoints(const std::string& Text) {
  std::vector<TFolderRootInfo> R;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    std::istringstream Fields(Line);
    std::string Device, Mount;
    if (!(Fields >> Device >> Mount)) continue;
    // Decoded after the split into fields: a space inside a mount point is still \040 while the
    // fields are read.
    const std::string P = UnescapeMountPath(Mount);
    if (P.rfind("/media/", 0) != 0 && P.rfind("/mnt/", 0) != 0) continue;
    String Path = UTF8ToWideString(P);
    while (Path.size() > 1 && Path.back() == u'/') Path.pop_back();
    // The loop above can shorten "/media//" to "/media", which the prefix test let through.
    if (Path == u"/media" || Path == u"/mnt" || Path.find(u"/..") != String::npos) continue;
    const String Caption = ExtractFileName(Path);
    if (Caption.empty()) continue;
    const TFolderRootInfo Info{AddPathDelimiter(Path), Caption, u"drives"};
    bool Seen = false;
    // Several mounts can be stacked on one mount point; the first line stands for them.
    for (const TFolderRootInfo& O : R) Seen = Seen || O.Path == Info.Path;
    if (!Seen) R.push_back(Info);
  }
  return R;
}

String GetUserVideosFolder() {
  String Home = GetUserFolderPath(kFolderUserRoot);
  while (Home.size() > 1 && Home.back() == u'/') Home.pop_back();
  if (Home.empty()) return String();
  // The file's entry first; the environment's when the file names none.
  std::string Text;
  if (const String Config = GetUserFolderPath(kFolderPreferences); !Config.empty())
    Text = ReadTextFile(StringToSysPath(AddPathDelimiter(Config) + u"user-dirs.dirs"));
  // Named means that the file has a usable entry, not that the folder exists. An entry with a
  // missing folder therefore still keeps the environment from being asked.
  bool Named = false;
  for (const TFolderRootInfo& U : ParseUserDirs(Text, Home))
    if (U.Caption == u"Videos") Named = true;
  // Written as a line of the file, so the variable passes through the same $HOME, quoting and
  // home-folder rules.
  if (!Named)
    if (const char* V = std::getenv("XDG_VIDEOS_DIR"); V && *V) Text = std::string("XDG_VIDEOS_DIR=") + V;
  for (const TFolderRootInfo& U : ParseUserDirs(Text, Home))
    if (U.Caption == u"Videos" && FolderExists(U.Path)) return U.Path;
  return String();
}

std::vector<TFolderRootInfo> GetDefaultFolderRoots() {
  std::vector<TFolderRootInfo> R;
  String Home = GetUserFolderPath(kFolderUserRoot);
  while (Home.size() > 1 && Home.back() == u'/') Home.pop_back();
  if (!Home.empty() && FolderExists(Home)) {
    R.push_back({AddPathDelimiter(Home), ExtractFileName(Home), u"links"});
    const String Config = GetUserFolderPath(kFolderPreferences);
    if (!Config.empty())
      for (TFolderRootInfo& U : ParseUserDirs(ReadTextFile(StringToSysPath(AddPathDelimiter(Config) + u"user-dirs.dirs")), Home))
        if (FolderExists(U.Path)) R.push_back(U);
  }
  // Added without a check and outside the home branch, so the result is not empty even without a
  // home folder.
  R.push_back({u"/", u"/", u"drives"});
  for (TFolderRootInfo& M : ParseMountPoints(ReadTextFile("/proc/self/mounts")))
    if (FolderExists(M.Path)) R.push_back(M);
  return R;
}
