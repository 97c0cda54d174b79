#pragma once
// Small helpers for tests over resource trees: writing and reading files by
// their names inside a scratch folder, and snapshots of whole trees.

#include <map>
#include <string>

#include "base/Types.h"

// Writes Content (bytes) to Path, creating the folders on the way.
void PutFile(const String& Path, const std::string& Content);
// The bytes of Path; "<missing>" when it is no file.
std::string GetFile(const String& Path);
// A link or list file with items item1..itemN (BOM, CR LF, as the program
// writes them).
std::string LinkText(std::initializer_list<const char*> Items);
// Every file under Folder (relative name -> content) and every folder
// (relative name + "/" -> "").
std::map<std::string, std::string> SnapshotTree(const String& Folder);
