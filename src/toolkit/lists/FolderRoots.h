#pragma once
// The roots the folder tree offers by default: the home folder and the user
// folders of the desktop that exist (Desktop, Documents, Downloads, Music,
// Pictures, Videos, as user-dirs.dirs names them), in the group "links";
// the file-system root and the volumes mounted under /media and /mnt, in
// the group "drives". There is no network root on this platform.

#include <string>
#include <vector>

#include "base/Types.h"

struct TFolderRootInfo {
  String Path;     // absolute, ending in '/'
  String Caption;
  String Group;    // "links" or "drives"
  bool operator==(const TFolderRootInfo&) const = default;
};

// The user folders named by a user-dirs.dirs text (lines XDG_<KIND>_DIR=
// "$HOME/..." or "/..."), in the order Desktop, Documents, Downloads, Music,
// Pictures, Videos, with those captions; $HOME is Home (without a trailing
// '/'). Entries that name the home folder itself, relative paths and
// malformed lines are left out. Nothing is checked on disk.
std::vector<TFolderRootInfo> ParseUserDirs(const std::string& Text, const String& Home);
// The mount points under /media/ and /mnt/ of a mount table text (lines
// "device mountpoint type options dump pass", the mount point with octal
// escapes such as \040), in table order, each once, captioned by its last
// component.
std::vector<TFolderRootInfo> ParseMountPoints(const std::string& Text);
// The user's videos folder as xdg-user-dir names it (XDG_VIDEOS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs, else of the environment), ending in '/',
// when it exists and is not the home folder itself; empty otherwise.
String GetUserVideosFolder();
// The default roots of this machine: home, the existing user folders from
// $XDG_CONFIG_HOME/user-dirs.dirs, "/" and the mounted volumes of
// /proc/self/mounts that exist.
std::vector<TFolderRootInfo> GetDefaultFolderRoots();
