#pragma once
// A format-neutral tree of archive items and the hooks an archive format
// plugs into.
//
// `TArchive` is the root folder and the archive itself; every `TArchItem` is
// owned by its parent's `Items` (folders are also listed, unowned, in
// `Folders`). Marks (`Operations`) say what a format should do with an item;
// the format reads its directory, extracts and updates through the abstract
// entry points and reports through a `TArchiveCallBack`. Searches remember the
// last folder reached, so runs of names in one folder do not walk from the
// root. One thread at a time.

#include <cstdint>
#include <functional>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TList;

enum TArchiveOperation : uint8_t { aoNone, aoExtract, aoDelete, aoUpdate, aoListing, aoPreparing, aoCancel };
using TArchiveOperations = uint8_t;  // bit n for operation n
constexpr TArchiveOperations ArchOp(TArchiveOperation O) { return TArchiveOperations(1u << O); }

// Named apart from the folder listing's TFileAttribute, which has other members.
enum TArchFileAttribute : uint8_t {
  faFolder,
  faReadOnly,
  faHidden,
  faSystem,
  faArchive,
  faEncrypted,
  faSplitPrev,
  faSlipNext,
  faUnsupported,
  faVirtual
};
using TArchFileAttributes = uint16_t;  // bit n for attribute n
constexpr TArchFileAttributes ArchAttr(TArchFileAttribute A) { return TArchFileAttributes(1u << A); }

enum TSearchTarget : uint8_t { stSearch, stForced, stForcedFolder, stUserAddItem };
enum TArchiveAttribute : uint8_t { aaEncrypted, aaVolumed, aaSolid, aaDamaged };
using TArchiveAttributes = uint8_t;
enum TArchiveSource : uint8_t { asStreams, asFiles, asDstFiles, asAny };

enum TPackLevel : int8_t;

VC_DECLARE_EXCEPTION(EArchiveError, TCommonException);
VC_DECLARE_EXCEPTION(EArchiveAbort, EArchiveError);
VC_DECLARE_EXCEPTION(EArchiveBroken, EArchiveError);

class TArchItem : public TRefObject {
public:
  // Appends itself to Parent's Items when a parent is given.
  TArchItem(const String& Name, const String& Path, TArchItem* Parent);

  virtual void AddItem(TArchItem* Item);
  virtual void AddFolder(TArchItem* Item);
  // Frees the children marked aoDelete.
  virtual void RemoveDeleted();
  // Recursively drops folders marked aoDelete, then frees the marked children.
  virtual void AcceptUpdates();
  virtual void CancelUpdates() {}
  virtual int32_t GetItemCount();
  virtual TArchItem* GetItem(int32_t Index);
  // Adding faFolder makes the child lists and enters the item in its parent's Folders.
  virtual void SetAttribs(TArchFileAttributes Value);
  virtual TArchItem* GetParent() { return Parent; }
  virtual void Update(int64_t Size);
  virtual void Extract();
  virtual void Delete();
  virtual void Cancel(TArchiveOperation Operation);

  int32_t GetFolderCount();
  TArchItem* GetFolder(int32_t Index);
  TArchItem* FindItem(const String& AName, bool IgnoreCase);
  TArchItem* FindFolder(const String& AName, bool IgnoreCase);
  bool Has(TArchiveOperation O) const { return (Operations & ArchOp(O)) != 0; }

  String Path;
  String Name;
  TArchItem* Parent;
  TDateTime ModificationTime;
  TDateTime AccessTime;
  TDateTime CreationTime;
  TArchiveOperations Operations = 0;
  int64_t UpdateSize = 0;
  TList* Items = nullptr;    // owned, all children
  TList* Folders = nullptr;  // not owned, folder children only
  TArchFileAttributes Attribs = 0;

protected:
  void Dispose() override;
  // Called whenever children are freed below this item.
  virtual void ItemsFreed();

private:
  // Frees the children marked aoDelete, taking them out of Folders too when asked.
  void FreeDeletedItems(bool FromFolders);
};

class TArchiveCallBack;

class TArchive : public TArchItem {
public:
  TArchive();

  virtual TStream* GetStream() = 0;
  virtual void SetStream(TStream* Value) = 0;
  virtual String GetFileName() = 0;
  virtual void SetFileName(const String& Value) = 0;
  // A new file item at FileName with its folders, marked for update.
  virtual TArchItem* AddFile(const String& FileName, int64_t Size);
  // EArchiveError without a callback; nothing else here.
  virtual void ReadItems();
  virtual void PerformExtraction();
  virtual void PerformUpdate(TPackLevel PackLevel);
  virtual void Close() { Reset(); }

  void SetAttribs(TArchFileAttributes) override {}

  void Reset();
  // Nil when a search finds nothing; raises TCommonException for user
  // additions of duplicates or into folders being deleted.
  TArchItem* Search(const String& APath, TSearchTarget Target);
  TArchItem* FindFile(const String& FileName) { return Search(FileName, stSearch); }

  bool IgnoreCase = true;
  TArchItem* LastFolder = nullptr;
  String LastFolderPath;
  TArchiveCallBack* CallBack = nullptr;  // not owned

protected:
  void ItemsFreed() override;

private:
  TArchItem* SearchFolder(TArchItem* AParent, const String& APath, TSearchTarget Target);
  TArchItem* SearchItem(TArchItem* AParent, const String& APath, TSearchTarget Target);
  void CheckCallBack();
};

class TArchiveProgress;
using TOnProgressChange = std::function<void(TArchiveProgress* Sender)>;

class TArchiveProgress : public TRefObject {
public:
  virtual void SetTotal(int64_t Value);
  virtual void SetCurrent(int64_t Value);
  virtual void FinishCurrent();
  // The item is not kept.
  void Preset(TArchiveOperation AOperation, TArchItem* Item, int64_t ATotal);

  int64_t Current = 0;
  int64_t Total = 0;
  TArchiveOperation Operation = aoNone;
  TOnProgressChange OnChange;
};

class TArchiveCallBack : public TRefObject {
public:
  // The progress objects are not owned here.
  TArchiveCallBack(TArchiveProgress* AProgressA, TArchiveProgress* AProgressB)
      : ProgressA(AProgressA), ProgressB(AProgressB) {}

  virtual void SetAbort(bool Value) { Abort = Value; }
  virtual void CrcError(TArchItem* Item, const String& Message) = 0;
  virtual void DataError(TArchItem* Item, const String& Message) = 0;
  virtual void UnsupportedError(TArchItem* Item, const String& Message) = 0;
  virtual void NextPassword(TArchItem* Item, String& Password) = 0;
  virtual void ArchiveError(const String& Message) = 0;
  virtual void GetNextVolume(TStream*& Stream) = 0;
  virtual void SetUpdateStream(TArchItem* Item, TStream* Stream) = 0;
  virtual void SetExtractStream(TArchItem* Item, TStream* Stream) = 0;
  virtual void GetNextVolume(String& FileName) = 0;
  virtual void GetUpdate(TArchItem* Item, String& FileName) = 0;
  virtual void FileExtracted(TArchItem* Item, const String& FileName) = 0;

  bool Abort = false;
  TArchItem* CurrentItem = nullptr;
  TArchiveProgress* ProgressA;
  TArchiveProgress* ProgressB;
};

using TOnItemError = std::function<void(TRefObject* Sender, const String& Comment)>;
using TOnPasswordError = std::function<void(TRefObject* Sender, String& NextPassword)>;
using TOnSetStream = std::function<void(TRefObject* Sender, TStream*& Stream)>;
using TOnGetStream = std::function<void(TRefObject* Sender, TStream* Stream)>;
using TOnSetFile = std::function<void(TRefObject* Sender, String& FileName)>;
using TOnGetFile = std::function<void(TRefObject* Sender, const String& FileName)>;

// Each operation records the item in CurrentItem and calls its event; an
// unset event does the safe default (errors abort, passwords and update
// names become empty).
class TDefaultCallBack : public TArchiveCallBack {
public:
  // Makes both progress objects and frees them with itself.
  TDefaultCallBack();

  void CrcError(TArchItem* Item, const String& Message) override;
  void DataError(TArchItem* Item, const String& Message) override;
  void UnsupportedError(TArchItem* Item, const String& Message) override;
  void NextPassword(TArchItem* Item, String& Password) override;
  void ArchiveError(const String& Message) override;
  void GetNextVolume(TStream*& Stream) override;
  void SetUpdateStream(TArchItem* Item, TStream* Stream) override;
  void SetExtractStream(TArchItem* Item, TStream* Stream) override;
  void GetNextVolume(String& FileName) override;
  void GetUpdate(TArchItem* Item, String& FileName) override;
  void FileExtracted(TArchItem* Item, const String& FileName) override;

  TOnItemError OnCrcError;
  TOnItemError OnDataError;
  TOnItemError OnUnsupported;
  TOnPasswordError OnPassword;
  TOnItemError OnArchiveError;
  TOnSetStream OnNextVolumeStream;
  TOnGetStream OnUpdateStream;
  TOnGetStream OnExtractStream;
  TOnSetFile OnNextVolumeFile;
  TOnSetFile OnGetUpdate;
  TOnGetFile OnFileExtracted;

protected:
  void Dispose() override;
};
