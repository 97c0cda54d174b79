#pragma once
// Folder listings and the information of one file.
//
// Names are decoded from the file system's UTF-8; listings visit entries in
// the order of the file system, unsorted. File dates are local time, each
// converted with the zone offset in force at that date.

#include <cstdint>
#include <functional>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TList;

enum TFileAttribute : uint8_t {
  fa_ReadOnly,
  fa_Hidden,
  fa_System,
  fa_Directory,
  fa_Archive,
  fa_Device,
  fa_Temprorary,
  fa_SparseFile,
  fa_ReparsePt,
  fa_Compressed,
  fa_Offline,
  fa_Encrypted,
};
// Set of TFileAttribute, bit n for value n. Only fa_Hidden (a name beginning
// with '.') and fa_Directory are ever set here.
using TFileAttributes = uint16_t;
constexpr TFileAttributes FileAttr(TFileAttribute A) { return TFileAttributes(1u << A); }

struct TFileParams {
  String Name;              // without its folder
  int32_t ExtPos = 0;       // position of the last '.', or length + 1
  String AuxText;           // not filled by listings
  TFileAttributes Attributes = 0;
  bool IsFolder = false;
  // A listed entry that is a symbolic link; the other fields describe its
  // target (a dangling link: only the name). Listings only.
  bool IsLink = false;
  int64_t Size = 0;
  int64_t AuxValue = 0;     // not filled by listings
  TDateTime CreationTime;   // status change time
  TDateTime LastAccessTime;
  TDateTime LastWriteTime;
};

// One listed entry.
class TFileInfo : public TRefObject {
public:
  TFileParams Params;
  int32_t Number = 0;        // sort key of folder snapshots; 0 after listing
  uintptr_t Data = 0;        // free for the owner; 0 after listing
  // The extension with its dot, or empty.
  String GetExt() const;
};

enum TSystemLocation : uint8_t { sl_UserHome, sl_Temp };

// Called for each listed entry; true counts it, setting Cancel stops the
// listing.
using TOnReadFile =
    std::function<bool(TRefObject* Sender, int32_t Index, const TFileParams& Params, bool& Cancel)>;

VC_DECLARE_EXCEPTION(EFolderError, Exception);
VC_DECLARE_EXCEPTION(EFolderAccessDenied, EFolderError);
VC_DECLARE_EXCEPTION(EFolderNotFound, EFolderError);

// Fills Params from stat (links followed); false leaves Params untouched.
[[nodiscard]] bool GetFileInfo(const String& Path, TFileParams& Params);
// Counts the entries of Folder that match Mask ("*" and "*.*" match all) and
// that OnReadFile accepts (all when it is empty). An entry whose status cannot
// be read (a dangling link) comes with only its name. 0 when the folder
// cannot be opened. Raises EFileMaskParsing for a bad mask; exceptions of the
// callback pass through.
int32_t ReadFiles(TRefObject* Sender, const String& Folder, const String& Mask, const TOnReadFile& OnReadFile);
// Makes the item of one listed entry: a new TFileInfo or a descendant.
using TFileInfoMaker = TFileInfo* (*)();
// Appends a new TFileInfo per entry to List (the caller owns them); with Make,
// the items it makes, so a reader can list straight into its own kind of
// entry. Returns the number of directory entries read, "." and ".."
// included, so any folder that opens gives at least 2; 0 when it cannot be
// opened.
int32_t ReadFolder(const String& Folder, TList* List, TFileInfoMaker Make = nullptr);
// ReadFolder, then removes and frees every entry of List (older ones
// included) whose name the compound mask rejects; returns List's count.
int32_t ReadFolderEx(const String& Folder, const String& Mask, TList* List);
[[nodiscard]] bool GetFileAttributes(const String& Path, TFileAttributes& Attributes);
// Makes an existing file without extension (a tool or library) executable:
// owner read/write/execute, group and others read/execute (0755). Attributes
// are not used. Always true.
bool SetFileAttributes(const String& Path, TFileAttributes Attributes);
// Sets access and modification times from local-time records; POSIX keeps no
// creation date, so CreationTime is not stored. True on success.
[[nodiscard]] bool SetFileTimes(const String& Path, const TDateTime& CreationTime, const TDateTime& LastAccessTime,
                                const TDateTime& LastWriteTime);
// The home folder or the temporary folder; empty otherwise or on failure.
String GetLocationPath(TSystemLocation Location);
// The folder of a four-character folder type (see FileAPI.h), created when
// missing.
String GetLocationPath(uint32_t FolderType);
