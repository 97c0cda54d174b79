#pragma once
// The name a file is written under until it is complete, and the partial
// file of an encode: created new and locked (flock) for as long as its
// writer has it open, so that two encodes of one output (two users, two data
// folders) never share or remove each other's file, and a file left by an
// encode that has ended is told from a live one.

#include <cstdint>
#include <string>

#include "base/Types.h"

class TFileStream;

// "<Target>.partial" in Target's folder, or, when that name would pass the
// 255 bytes a file name may take, Target's name cut at a character's start
// and closed by a hash of the whole path ("<cut>~<8 hex digits>.partial").
// The same Target always gets the same name.
String PartialFileName(const String& Target);
// The same on the file system's bytes.
std::string PartialFileNameBytes(const std::string& Target);

// Names tried for one target's partial file before giving up.
inline constexpr int32_t MaxPartialNames = 64;
// The partial file name number Index of Target: PartialFileName(Target) for
// 0, else that of "<Target>~<Index>".
String PartialFileNameAt(const String& Target, int32_t Index);
// Creates Target's partial file, locked while open, and sets Name to it
// (returns a new reference). The file is made and locked under a name of
// this process, then linked to the first free name (PartialFileNameAt), so
// that it never shows unlocked: a name whose file a live encode holds is
// left to it; a regular file no process holds (its encode has ended) is
// removed and its name taken; anything else at a name (a folder, a link)
// is passed for the next name. In a folder without links the names are
// created directly and a file found at one is never removed. The writer
// renames or removes the file before closing it, so that no other process
// takes its name over while it still means it. Raises EFileOpenError with
// the system's error (EEXIST when every name is taken).
TFileStream* CreatePartialFile(const String& Target, String& Name);
// Removes the regular file Partial unless a live encode holds it; true when
// it was removed. Links and folders are left alone.
bool RemoveStalePartialFile(const String& Partial);
bool RemoveStalePartialFileBytes(const std::string& Partial);
