#pragma once
// The asynchronous folder reader of the file browser.
//
// A folder is never listed on the main thread: the folder tree and the file
// list hand their requests to a TAsyncFileBrowser, a worker with a queue of
// tasks. The worker takes one task at a time, lists the folder, gives every
// entry an icon identifier and (for folders) a probe for subfolders, sorts the
// entries (folders first, then the natural order of names) and posts the
// finished TThreadFileList to its owner's receive procedure on the main
// thread:
//   356 (FolderListedMessage)  Data is the TThreadFileList of one task; the
//                              receiver may keep it by setting Data to nil.
//   611 (FolderMissingMessage) Data is nil: the task's folder does not exist
//                              or access to it was denied.
// A task is keyed "<ID>|<folder>"; the folder is relative to the browser's
// root (an empty root takes absolute folders). Priority tasks are taken
// newest first, ordinary ones oldest first; a taken task cannot be
// cancelled, and its result is dropped only when the browser is aborted
// before it posts.

#include <cstdint>
#include <deque>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/List.h"
#include "base/Monitor.h"
#include "base/PostBox.h"
#include "base/Types.h"
#include "files/FolderList.h"

struct TCommaList;

inline constexpr int32_t FolderListedMessage = 356;
inline constexpr int32_t FolderMissingMessage = 611;
// Between the ID and the folder of a task key.
inline constexpr char16_t CDelimitor = u'|';

// One listed entry. The reader lists straight into these (Number and Data
// stay unused).
class TFileInfoEx : public TFileInfo {
public:
  String Path;         // folder of the task + file name
  String LocalName;    // a folder's display caption, when one was found
  bool HasLocalName = false;
  String IconID;       // for the toolkit's icon service
  bool CheckSubfolders = false;  // SetPath probes the entry for subfolders
  // True only when the probe ran and met no sub-entry that is a folder.
  bool NoSubfolders = false;

  // LocalName when set, else the file name.
  const String& GetLocalName() const { return HasLocalName ? LocalName : Params.Name; }
  void SetLocalName(const String& Value);
  void AssignFileInfo(const TFileInfo& Info) { Params = Info.Params; }
  // Stores Path and, with CheckSubfolders, probes it (hidden entries count).
  void SetPath(String Value);
};

// The sorted result of one task; owns its TFileInfoEx items.
class TThreadFileList : public TList {
public:
  String Root;    // the browser's root when the task ran
  String Folder;  // the task's folder, relative to Root
  String ID;      // the task's identifier
  // Set by the reader when no folder carries a caption of its own: the
  // order is then folders first and names alone, as the file list sorts.
  bool InNameOrder = false;

  TFileInfoEx* Info(int32_t Index) const { return static_cast<TFileInfoEx*>(GetItems(Index)); }

protected:
  void Dispose() override;
};

// (Sender, ID, Folder, Priority, Data): the signature of AddTask, so owners
// can keep a browser's AddTask as a method.
using TOnAddTask = TObjectMethod<TRefObject*, const TByteString&, const TByteString&, bool, TRefObject*>;
// (Data of the task, name of a folder entry): true when the folder is
// protected and must not be looked into. Runs on the worker thread.
using TCheckFolderPermissionFunction = bool (*)(TRefObject* AObject, const TByteString& ASubFolder);

// Lists Folder (ending in '/') into List as TFileInfo items (TFileInfoEx ones
// are completed in place, others converted), "." and ".." left out. Raises
// EFolderAccessDenied when the folder may not be read.
using TFolderBrowserLister = void (*)(const String& Folder, TList* List);
// The listing every browser uses: ReadFolder, with a folder that exists but
// cannot be opened for want of permission reported as access denied. Tests
// put a lister of their own here before they create browsers.
extern TFolderBrowserLister FOLDERBROWSERLISTER;
void ListFolderForBrowser(const String& Folder, TList* List);

// Folders first, then the natural order of captions and names.
int32_t CompareFileInfo(TRefObject* Item1, TRefObject* Item2);
// Sorts a list of TFileInfoEx items (nil ones last) by CompareFileInfo.
void SortFileInfoList(TList* List);

class TAsyncFileBrowser : public TActiveMonitor {
public:
  // Starts the worker at once. An empty ARoot stays empty; any other gets a
  // trailing '/'. ACheckPermission may be nil.
  TAsyncFileBrowser(const String& ARoot, TReceiveProc AOnReceive, TCheckFolderPermissionFunction ACheckPermission);

  // Queues "<AID>|<AFolder>" with one reference on AData (may be nil):
  // first with Priority, else last. Sender is not used.
  void AddTask(TRefObject* Sender, const TByteString& AID, const TByteString& AFolder, bool Priority,
               TRefObject* AData);
  // One task without data per non-empty item, in list order.
  void AddTaskEx(TRefObject* Sender, const TByteString& AID, const TCommaList& AFolders, bool Priority);
  // Moves the queued task of AKey (ignoring case) to the front.
  void UpTask(TRefObject* Sender, const TByteString& AKey);
  // Empties the queue, releasing the data objects; a running scan goes on.
  void Clear();
  int32_t TaskCount();

  const String& Root() const { return FRoot; }
  bool GetCheckFolder();
  void SetCheckFolder(bool Value);
  bool GetOnlyFolder();
  void SetOnlyFolder(bool Value);
  String GetDefIconID();
  TSize GetSize();
  // False (and no change) unless both are at least 1.
  bool SetSize(int32_t Width, int32_t Height);

  TAppPostBox* PostBox() const { return FPostBox; }
  // A method pointer of AddTask on this browser.
  TOnAddTask AddTaskMethod() { return MakeMethod<&TAsyncFileBrowser::AddTask>(this); }

  // Lists one task now, on the calling thread, into a new sorted list (nil
  // for a missing folder; raises EFolderAccessDenied). The worker's core.
  TThreadFileList* ScanFolder(const String& Key, TRefObject* AData);

protected:
  void Dispose() override;

private:
  struct TQueuedTask {
    String Key;
    TRefObject* Data;  // one reference, or nil
  };
  void MainProc();
  void ScanRootItem(const String& Key, TRefObject* AData);
  // E's listed parameters given, fills the rest in; false when that failed.
  bool CompleteEntry(TFileInfoEx* E, const String& Folder, TRefObject* AData, bool CheckFolder);
  void ClearTasks();

  TAppPostBox* FPostBox = nullptr;
  std::deque<TQueuedTask> FTasks;  // under the monitor
  String FRoot;
  TCheckFolderPermissionFunction FCheckPermission;
  bool FCheckFolder = true;
  bool FOnlyFolder = true;
  TSize FSize{};
  String FDefIconID;
};
