#pragma once
// Containment of the file operations of effect resources.
//
// Names that reach the copiers and cleaners come from project files, resource
// caches and effect packages, all of them outside input. Every name joined to
// a folder here must stay inside it: no absolute name, no ".." component, and
// no existing component on the way that is a symbolic link. Deletions touch
// only regular files and never follow a link.

#include <vector>

#include "base/Types.h"

// Folder + '/' + Rel when Rel is a safe relative name (see
// MakeSafeRelativeName) and no existing component below Folder (the last one
// included) is a link; false otherwise.
bool SafeJoinPath(const String& Folder, const String& Rel, String& Out);
// Whether Path lies inside Folder (or is Folder) with no link on the way
// below Folder; Rel receives the part after Folder ('/'-joined, may be "").
bool IsPathInsideFolder(const String& Folder, const String& Path, String& Rel);
// True for an existing regular file that is not a link.
bool IsPlainFile(const String& Path);
// True for an existing folder that is not a link.
bool IsPlainFolder(const String& Path);
// Removes Path when it is a link or a regular file (a link itself, never its
// target); true when something was removed.
bool RemovePlainEntry(const String& Path);
// True for a regular file (a link to one counts): never a folder, device,
// pipe or socket, whose reading could block or not end.
bool IsCopyableFile(const String& Path);
// Copies the bytes of Src, a regular file (IsCopyableFile), into Dst after
// removing what Dst held; Dst's folder is created and the copy gets Src's
// permission bits. False when Src cannot be read or Dst not written.
bool CopyPlainFile(const String& Src, const String& Dst);

// Whether Name begins with a path variable (its expansion differs).
bool HasPathVariable(const String& Name);
// The file name part of Name when it is one usable name ("", "." and ".."
// are none); empty otherwise.
String UsableFileName(const String& Name);
// Files the cleaners never delete: effect files (".effsrc"), link lists
// (".kivlnk") and the two effect stores.
bool IsKeptStoreFile(const String& Rel);

struct TPlainTreeEntry {
  String Rel;  // relative to the walked folder, '/' delimiters
  bool IsFolder = false;
};
// Every regular file and folder below Folder, links neither listed nor
// followed; folders come after their content.
std::vector<TPlainTreeEntry> ListPlainTree(const String& Folder);
