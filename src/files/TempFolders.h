#pragma once
// Private temporary folders, shared safely between processes of the program.
//
// All folders live under one temporary root: the application's cache folder
// followed by VendorTempName. Beside each folder (named after a new GUID) is
// its lock file, the folder's name followed by ".lock", which the owning
// process holds open under an exclusive lock for the folder's whole life. The
// first AllocTempDir of a process removes the folders of processes that are
// gone: a folder is deleted only after its lock file was locked by the
// cleaner itself, which proves that no live process holds it (on Linux a file
// that another process holds open can still be deleted, so deletion alone
// proves nothing). A process that crashes loses its locks with its open
// files, so the next process removes its folders.
//
// When the base folder is shared by all users (world-writable, such as the
// /var/tmp fallback), the root is made per user ("<name>-<uid>", mode 0700,
// owned by the user) so other users cannot reach or block it.
//
// Calls are expected from one thread at a time; the registry takes a lock
// anyway so that a stray call from another thread cannot corrupt it.

#include "base/Types.h"
#include "files/FolderList.h"

// A folder or its lock file could not be made under the temporary root.
VC_DECLARE_EXCEPTION(ETempFolderError, EFolderError);

// Name of the shared folder under the base folder; default
// "NORVANE_TEMP_ROOT1". Empty: folders are made directly in the base folder,
// without lock files and without clean-up. Set it before the first
// AllocTempDir.
extern String VendorTempName;

// Creates a new empty folder (mode 0700) and returns its full path, with '/'
// when AddDelimiter. Its name is the GUID's 36 characters between "[" and "]"
// with Brackets, between braces without. Raises ETempFolderError when no
// folder can be made after a bounded number of attempts.
String AllocTempDir(bool AddDelimiter, bool Brackets);
// Deletes a folder this process handed out (with or without its trailing '/',
// any letter case) with its lock file, and forgets it. False for folders not
// handed out, already gone, or whose deletion failed (their lock file is then
// left unheld so that a later clean-up retries).
bool ReleaseTempDir(const String& Dir);
// The temporary root with a trailing '/'; empty before the first use.
String GetTempRoot();
// Releases every registered folder (results ignored) and returns the module
// to its unused state, so the next AllocTempDir computes the root and cleans
// up again. Runs by itself when the program ends.
void ReleaseAllTempDirs();
// Uses Base in place of the application's cache folder for the root. For
// tools and tests; only before the first use (or after ReleaseAllTempDirs).
// Empty restores the default.
void SetTempRootBase(const String& Base);
