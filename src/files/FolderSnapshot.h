#pragma once
// A folder snapshot tells which files of a folder appeared or disappeared
// between two looks.
//
// Each Update re-reads the folder, keeps the entries that Filter accepts in
// the order of CompareItems, and calls AddItemNotify / RemoveItemNotify for
// entries whose identity (Fn2Id, the lower-cased name by default) is new or
// gone. A changed entry (IsItemChanged) replaces the old one silently.
// Several entries with one identity (names that differ only in letter case on
// a case-sensitive file system) are matched to old entries one to one, so an
// unchanged folder never reports changes. Derived classes override the
// virtual operations. A snapshot belongs to one thread.

#include <cstdint>

#include "base/ByteString.h"
#include "base/IntHashList.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TList;

class TFolderSnapshot : public TRefObject {
public:
  TFolderSnapshot();

  int32_t GetCount() const;
  // The entries of the last update in the order of CompareItems; nil outside.
  TFileInfo* GetItem(int32_t Index) const;
  // The index of the first entry with the identity of FileName, or -1.
  int32_t IndexOf(const String& FileName);
  // Re-reads Folder; true when entries were added or removed. A missing
  // folder counts as empty.
  bool Update(const String& Folder);

protected:
  void Dispose() override;

  virtual TByteString Fn2Id(const String& FileName);
  virtual bool Filter(TFileInfo* Info);
  // True when the names differ exactly or the sizes differ.
  virtual bool IsItemChanged(TFileInfo* Old, TFileInfo* New);
  virtual void AddItemNotify(TFileInfo* Info);
  virtual void RemoveItemNotify(TFileInfo* Info);
  // By first date, then Number, then name in code-unit order.
  virtual int32_t CompareItems(TFileInfo* A, TFileInfo* B);

private:
  TList* FList;  // of TFileInfo, owned
  TIntHashList FIds;
};
