#pragma once
// The reader of packed shows: one file that carries a show and every file it
// uses (the items' bytes, then a raw-deflated INI directory naming each item
// with its position, size and pack method, then a trailer ".dne" that locates
// the directory). The trailer is read from the end, so a packed show may stand
// at the end of a larger file (a show executable). Only reading is offered:
// nothing in the system writes packed shows.

#include <cstdint>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TFileStream;
class TIniFile;
class TStream;

enum TShowPackMethod : int32_t { pm_Store = 0, pm_Deflate = 1, pm_Crypt = 2 };

// The fixed show key every reader holds (handed to the cipher stream).
inline constexpr char KivShowKey[] = "7D4E1F0A93C2B6E5D8F4A1C7E0B3D926";

// True when Stream ends with a show trailer: EndPos := end of the show data,
// Start := start of the show. Short streams give false.
bool IsKivShow(TStream* Stream, int64_t& EndPos, int64_t& Start);

// A new stream over bytes Pos .. Pos + Size - 1 of Source, unpacked by Method
// (a window, inflated into memory, or deciphered), or nil for a nil Source.
// Takes over Source when OwnsSource, also on failure. Raises for a window past
// the end of Source and for damaged deflate data.
TStream* UnpackStream(TStream* Source, int64_t Pos, int64_t Size, int32_t Method, bool OwnsSource,
                      const std::string& Key);

class TKivUnpack : public TRefObject {
public:
  // Opens FileName and reads its directory; a file that cannot be opened or
  // holds no readable show leaves the reader closed with ErrorText set.
  explicit TKivUnpack(const String& FileName);

  bool GetOpend() const { return Source != nullptr; }
  // Where item Name lies; false when closed, missing, or without position or
  // size.
  bool GetFileInfo(const String& Name, int64_t& Pos, int64_t& Size, int32_t& Method);
  // A new read-only stream over the package file (the caller owns it), or nil.
  TFileStream* GetSrcDup();
  // The names of the packed items in directory order; empty when closed.
  std::vector<String> GetItemNames() const;

  String FileName;
  String ErrorText;
  std::string Key = KivShowKey;

protected:
  void Dispose() override;

private:
  bool LoadHeader();
  void Close();

  TFileStream* Source = nullptr;
  TIniFile* Directory = nullptr;
  int64_t EndPos = 0;
};
