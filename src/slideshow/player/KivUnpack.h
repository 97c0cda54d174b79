#pragma once
// The reader of packed shows: one file that carries a show and every file it
// uses (the items' bytes, then a raw-deflated INI directory naming each item
// with its position, size and pack method, then a trailer ".dne" that locates
// the directory). The trailer is read from the end, so a packed show may stand
// at the end of a larger file (a show executable). Only reading is offered:
// nothing in the system writes packed shows.
//
// A deflated item (and the directory) inflates to at most kMaxInflateRatio
// times its packed size and never beyond kMaxInflatedSize: deflate cannot
// expand further, so more is damaged or hostile data and raises like damaged
// data. Items are read as they are inflated (a first pass checks the data and
// learns the size), never held whole in memory. The directory, which is
// parsed in memory, is bounded further by the bytes present: at most
// kMaxDirectoryBase plus the number of item bytes before it; a larger one
// leaves the show damaged.
//
// The directory names the packing program's version in the section
// "::KivPack", key "Version"; that section is no item.

#include <cstdint>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TFileStream;
class TIniFile;
class TIniSection;
class TStream;

enum TShowPackMethod : int32_t { pm_Store = 0, pm_Deflate = 1, pm_Crypt = 2 };

// The fixed show key every reader holds (handed to the cipher stream).
inline constexpr char KivShowKey[] = "7D4E1F0A93C2B6E5D8F4A1C7E0B3D926";

// True when Stream ends with a show trailer: EndPos := end of the show data,
// Start := start of the show. Short streams give false.
bool IsKivShow(TStream* Stream, int64_t& EndPos, int64_t& Start);
// IsKivShow of the named file; false when it cannot be opened.
bool IsKivShowFile(const String& FileName);

inline constexpr int64_t kMaxInflateRatio = 1032;
inline constexpr int64_t kMaxInflatedSize = int64_t(1) << 30;
inline constexpr int64_t kMaxDirectoryBase = int64_t(1) << 20;

// The directory's form of an item name ("[" -> "<", "]" -> ">") and back.
String StoreFileName(const String& Name);
String RestoreFileName_(const String& Name);

// A new stream over bytes Pos .. Pos + Size - 1 of Source, unpacked by Method
// (a window, inflated as it is read, or deciphered), or nil for a nil Source.
// Takes over Source when OwnsSource, also on failure. Raises for a window past
// the end of Source and for damaged deflate data.
TStream* UnpackStream(TStream* Source, int64_t Pos, int64_t Size, int32_t Method, bool OwnsSource,
                      const std::string& Key);

class TKivUnpack : public TRefObject {
public:
  // Opens FileName and reads its directory; a file that cannot be opened or
  // holds no readable show leaves the reader closed with ErrorText set.
  explicit TKivUnpack(const String& FileName);
  // A reader for another thread: the same show with a file stream of its
  // own, sharing Other's directory and item names.
  explicit TKivUnpack(TKivUnpack* Other);

  bool GetOpend() const { return Source != nullptr; }
  // Where item Name lies; false when closed, missing, or without position or
  // size.
  bool GetFileInfo(const String& Name, int64_t& Pos, int64_t& Size, int32_t& Method);
  // A new read-only stream over the package file (the caller owns it), or nil.
  TFileStream* GetSrcDup();
  // The names of the packed items in directory order; empty when closed.
  std::vector<String> GetItemNames() const;
  // A new stream of item Name (the caller frees it before this reader), or
  // nil when closed or the item is missing. Raises for damaged item data.
  TStream* Extract(const String& Name);
  // Writes item Name to FileName; false when it cannot be had or written.
  bool ExtractFile(const String& Name, const String& FileName);

  String FileName;
  String ErrorText;
  String VersionText;  // the packing program's version, or empty
  std::string Key = KivShowKey;

protected:
  void Dispose() override;

private:
  bool LoadHeader();
  void Close();

  TIniSection* FindSection(const String& Name) const;

  TFileStream* Source = nullptr;
  TIniFile* Directory = nullptr;  // shared with copies by reference
  class TItemNames;
  mutable TItemNames* ItemNames = nullptr;  // built on first request, shared
  int64_t EndPos = 0;
};

// The packing program's version text of the named show; false when the show
// cannot be opened.
bool GetKivExeFileVersion(const String& FileName, String& Version);
