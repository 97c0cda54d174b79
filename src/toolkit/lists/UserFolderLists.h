#pragma once
// The user-folder lists of this platform behind GETUSERFOLDERLIST: "links"
// holds the home folder and the desktop's user folders that exist
// (user-dirs.dirs), "drives" the file-system root and the volumes mounted
// under /media and /mnt, as the folder tree's default roots list them;
// "librarys" has no list here. Each folder shows its folder icon.

#include "base/Types.h"

class TUserFolderList;

// A new list of Kind, or nil for a kind without folders on this platform.
TUserFolderList* GetRootUserFolderList(const String& Kind);
// Fills GETUSERFOLDERLIST with GetRootUserFolderList.
void InstallUserFolderLists();
