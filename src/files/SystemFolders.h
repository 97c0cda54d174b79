#pragma once
// Where the folders of each kind are.
//
// Per-user folders follow the XDG base directories: preferences in
// $XDG_CONFIG_HOME (~/.config), application data in $XDG_DATA_HOME
// (~/.local/share), caches in $XDG_CACHE_HOME (~/.cache), documents in
// $XDG_DOCUMENTS_DIR (~/Documents), temporary files in $TMPDIR (/tmp). The
// program's own folders (resources, libraries, executables) lie in its
// install tree, see GetAppBundleName in FileAPI.h.
//
// Functions taking WithDelimiter return a path that ends with '/' exactly
// when it is true. Nothing raises; a lookup that fails gives an empty string
// (the temporary folder falls back to "/var/tmp").

#include <cstdint>

#include "base/Types.h"

enum TAppDataFolderType : uint8_t { adft_Common, adft_LocalUser, adft_SharedUser };
enum TUserFolderType : uint8_t { uft_Documents, uft_Pictures, uft_Music, uft_Video };

// The program's identifier, naming its folders under the data and cache
// folders; set once at start-up. Empty means a bare executable, which uses
// "testappqz".
extern String AppBundleIdentifier;

String GetSystemRoot(bool WithDelimiter);
// The program's cache folder with UseAppCache, else the temporary folder
// (created when missing).
String GetTempFolder(bool WithDelimiter, bool UseAppCache);
// The preferences folder for every folder type (created when missing).
String GetAppDataFolderEx(TAppDataFolderType FolderType, bool WithDelimiter);
String GetAppDataFolder(bool Common, bool WithDelimiter);
// The documents folder, or with Shared the shared data folder; created when
// missing.
String GetDocumentsFolder(bool Shared, bool WithDelimiter);
// The documents folder for every folder type.
String GetUserFolder(TUserFolderType FolderType, bool WithDelimiter);
// Directory 9 documents, 13 caches, 14 application data, in the user domain
// (mask 1); no delimiter added, not created; empty for anything else.
String GetSignificantDir(int32_t Directory, uint32_t DomainMask);
String GetAppID();
// The application data folder with '/', followed by GetAppID unless NoAppID.
String GetAppSupportDir(bool NoAppID);
// The same for the cache folder.
String GetAppCacheDir(bool NoAppID);
// The home folder with a trailing '/'.
String GetHomeDir();
// Folders of the install tree, without a trailing '/'.
String GetBundleResourcesDir();   // <tree>/share
String GetBundleFrameworksDir();  // <tree>/lib
String GetBundleMacOSDir();       // <tree>/bin
// The name under which the folder is shown: its last component.
String GetLocalizedNameForFolder(const String& Path);
String GetGroupContainerForSandbox();
// Copies a file or folder with all its content; false when Dest exists or a
// copy fails.
bool NSCopyFolder(const String& Source, const String& Dest);
