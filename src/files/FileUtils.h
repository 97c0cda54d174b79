#pragma once
// Paths and basic file operations.
//
// Paths are UTF-16 strings with '/' as the only delimiter; a full path begins
// with '/'. Positions count from 1. The path-part functions are pure string
// functions; the file-system functions report failure by their result and
// never raise. Every path handed to the OS is converted to standard UTF-8.
//
// File names compare as the file system compares them; Linux file systems are
// case-sensitive, so names compare exactly (CompareFileNames). Extension
// tests (CheckFileExt) ignore case.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "files/FileAPI.h"

// Modes of TFileStream::OpenFile.
enum TFileAccessMode : uint8_t {
  am_Read,       // read only
  am_Write,      // opened for reading and writing
  am_ReadWrite,  // read and write
};

enum TFileDenyMode : uint8_t {
  dm_DenyNone,
  dm_DenyRead,       // takes no lock, as dm_DenyNone
  dm_DenyWrite,      // takes no lock, as dm_DenyNone
  dm_DenyReadWrite,  // exclusive advisory lock on the whole file
};

enum TFileOpenMode : uint8_t {
  om_OpenAlways,    // create when missing, keep the content
  om_CreateAlways,  // create or truncate to 0 bytes
  om_OpenExisting,  // fail when missing
  om_CreateNew,     // fail when the name exists
};

// Where the program lives; filled by InitFileUtils, read-only afterwards.
// ProgramFile is the install tree (see GetAppBundleName), LaunchDirectory the
// folder holding it, without a trailing '/'.
extern String ProgramFile;
extern String LaunchDirectory;
extern String ProgramStartPath;
extern String ProgramResourcesPath;  // ProgramFile with a trailing '/'

// Fills the globals above and makes LaunchDirectory the current directory, so
// relative paths of the program resolve against the folder holding the install
// tree. Called once at start-up, before other threads exist.
void InitFileUtils();

// ---- path parts ----
bool IsFullUnixPath(const String& Path);
int32_t GetFileDriveLen(const String& Path);
String ExtractFileDrive(const String& Path);
String FileName2CompareStr(const String& Name);
// Position of the extension's dot, or length + 1 (a '/' met first counts as
// no dot).
int32_t GetFileExtPos(const String& Name);
int32_t GetFileExtLen(const String& Name);
// The extension with its dot; empty when there is none or the name ends in a
// dot. A name that is a dot and letters (.profile) is all extension.
String ExtractFileExt(const String& Name);
// Replaces the extension (a final dot included); a '.' is put before a
// non-empty Ext that lacks one; an empty Ext removes it.
String ChangeFileExt(const String& Name, const String& Ext);
// ExtractFileExt(Name) equals Ext ignoring case; Ext carries its dot.
bool CheckFileExt(const String& Name, const String& Ext);
// The folder part: /a/b/c.txt gives /a/b/ or /a/b; a trailing '/' belongs to
// the last component; /a gives "/" with the delimiter, empty without.
String ExtractFilePath(const String& Path, bool WithDelimiter);
// The last component, one trailing '/' ignored; empty for "" and "/".
String ExtractFileName(const String& Path);
String AddPathDelimiter(const String& Path);     // "" gives "/"
String RemovePathDelimiter(const String& Path);  // removes one trailing '/'
// Joins with exactly one '/' between; an empty A gives B; a and "" give a/.
String SmartConcatPath(const String& A, const String& B);
String SmartConcatPathEx(const std::vector<String>& Parts, bool TrailingDelimiter);
// DestName as seen from the folder BaseName (both full paths).
String ExtractRelativePath(const String& BaseName, const String& DestName);
// Rel resolved against Base ("." and ".." handled); a full Rel as it is.
String ExpandRelativePath(const String& Base, const String& Rel);
// True when both name the same file name: exact comparison on this platform.
bool CompareFileNames(const String& A, const String& B);

// ---- file system ----
bool FileExists(const String& Path);    // not a folder; links followed
bool FolderExists(const String& Path);  // links followed
// Deletes a file, link or empty folder; refuses a file that a live owner
// holds locked (see DeleteFile in FileAPI.h).
void FileDelete(const String& Path);
bool DeleteEmptyFolder(const String& Path);
// Removes a file or folder with all its content. A link is removed, never
// followed: neither inside the tree nor as the path itself (also when the
// path ends with '/'). True when something was removed and nothing failed.
bool ForceDeleteFolder(const String& Path);
bool NSDeleteFolder(const String& Path);
// Creates the folder and missing parents; true when it exists afterwards.
bool ForceCreateFolder(const String& Path);
bool RenameFile(const String& OldName, const String& NewName);
// Whether the two paths name one file: the same file (links and hard links
// followed) when both exist, else the same real path (folders resolved).
bool IsSameFile(const String& A, const String& B);
// Creates an empty file; false when the name exists or cannot be made.
bool CreateForkedFile(const String& Path);
bool CreateForkedFile(const String& Path, FSRef& Ref);
// The path of a reference; empty when it needs 1024 UTF-8 bytes or more.
String GetFSRefPath(const FSRef& Ref);
String GetCurrentPath(bool WithDelimiter);
// The environment variable; %X% is looked up as X.
String GetSysVariable(const String& Name);
// The folder two levels above the install tree, with a trailing '/'; cached
// on first call (call it once on the main thread before threads use it).
String GetBundlePath();
// Relative paths resolve against the GetBundlePath cache.
String BundleRelativePath(const String& Path);
// Deletes everything inside the folder; false when it cannot be listed or
// something inside could not be deleted.
bool DeleteFolderContents(const FSRef& FolderRef);
