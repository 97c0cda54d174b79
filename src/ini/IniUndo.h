#pragma once
// Snapshot undo of one INI tree.
//
// TIniUndo keeps the history of an INI file as a chain of undo points. A point
// records every section of the file, in file order, with its name and items;
// a section whose content did not change since the previous point is stored
// once and referenced by position, so a point costs the changed sections and
// a small header. Undo and redo restore the tree in place: sections are moved,
// renamed, replaced by stored copies or deleted until the file holds exactly
// the sections of the loaded point.
//
// Identity of a section across points is its "undoid" key (a decimal number
// unique within one TIniUndo), written into every section of the attached
// file; owners that save or copy sections remove it first.
//
// The store is a stream only this object reads and writes. Records follow
// each other from byte 0:
//   section blobs    packed length, then the items as INI text (no header line)
//   name list        only when the names changed: packed count, then entries
//                    (literal: packed length >= 1 and the bytes; run: 0x00 and
//                    a packed count of names each generated from the one before
//                    by adding 1 to its trailing number; empty name: 0x00 0x00)
//   header           packed: point index, name-list position (0: none),
//                    section count n, and when n > 0 the smallest blob position
//                    m and n offsets from m
//   header length    32-bit little-endian, header start to record end
//   record length    32-bit little-endian, record start to record end
//
// Damaged stores (a full disk, a copied file cut short) fail a load without
// changing the undo's state, and nothing is allocated beyond the store's
// size. Stream errors raised while a point is written still reach the caller,
// with the point count and CanUndo/CanRedo left truthful.
//
// One thread: the one that edits the attached tree.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/ByteString.h"
#include "base/ObjMap.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"

// The undo-identity key of a section.
extern const String UndoIDKey;  // "undoid"

// The "undoid" value of a section; empty for nil or a missing key.
TByteString GetUndoID(TIniSection* Section);
// Sets the key (creating it); an empty Id deletes it. Nothing for nil.
void SetUndoID(TIniSection* Section, const TByteString& Id);
// Decimal text of a store position.
TByteString Pos2ID(int64_t Pos);

// Packed store values. WritePackUInt writes nothing for 2^63 or more.
// ReadPackUInt (at most 9 bytes) and ReadPackLen (at most 4, so below 2^28)
// answer -1 and leave the position alone when no whole value is there.
void WritePackUInt(TStream* Stream, int64_t Value);
int64_t ReadPackUInt(TStream* Stream);
int32_t ReadPackLen(TStream* Stream);

// The caller's list of changed sections (borrowed; nil entries allowed).
struct TIniSectionList {
  std::vector<TIniSection*> Sections;
  int32_t Count = 0;
  int32_t ScanIndex = 0;
  TObjMap UndoIDs;

  void Add(TIniSection* Section);
  void Clear();
  int32_t GetCount() const { return Count; }
  // The listed section whose "undoid" is Id; nil for an empty Id.
  TIniSection* FindByUndoID(const TByteString& Id);
};

// One stored section of the current point.
class TIniUndoItem : public TRefObject {
public:
  TIniUndoItem();
  TIniSection* Section = nullptr;  // owned copy of the items; the name lives in the name list
  int64_t StoredPos = -1;          // blob position in the store, -1 while not stored
  TByteString UndoID;
  TIniUndoItem* Next = nullptr;  // hash chain
  bool InUse = false;

  void Clear();
  TByteString Pos2ID() const { return ::Pos2ID(StoredPos); }

protected:
  void Dispose() override;
};

// Names of the current point's sections, with what the writer needs.
class TSectionNameList : public TRefObject {
public:
  struct TEntry {
    TByteString Name;
    TIniItem* UndoIDItem = nullptr;  // the live section's "undoid" key (borrowed)
    TIniSection* Section = nullptr;  // the live section (borrowed)
    bool Changed = false;
  };
  std::vector<TEntry> Entries;
  int64_t StoredPos = 0;  // where last written or read; 0: no list
  bool NamesChanged = false;

  int32_t GetCount() const { return int32_t(Entries.size()); }
  // Index of the first name equal to Name ignoring case, or -1.
  int32_t IndexOf(const String& Name) const;
  // Takes the file's sections in order; NamesChanged when a name was added,
  // changed or dropped.
  void AssignSectionList(TIniFile* Ini);
  // Writes the list at the stream's position (nothing for no entries).
  void SaveTo(TStream* Stream);
  // Decodes the list stored at Pos into Out. Limit is the end of the bytes
  // the list may use and Expected the number of names it must give. False on
  // damaged data.
  [[nodiscard]] static bool Decode(TStream* Stream, int64_t Pos, int64_t Limit, int32_t Expected,
                                   std::vector<TEntry>& Out);
};

class TIniUndo : public TRefObject {
public:
  // The store is freed with the object when owned.
  TIniUndo(TStream* AStore, bool AOwnsStore);

  // The attached tree; set by the owner, not owned.
  TIniFile* Ini = nullptr;

  // Records the file's sections as a new point, which becomes the current
  // and last one. Changes names the sections whose content changed since the
  // previous point.
  void CreateUndoPoint(TIniSectionList& Changes);
  bool CanUndo(bool Redo) const;
  // Loads the point before (Redo: after) the current one.
  bool Undo(bool Redo, TIniSectionList& Changes);
  bool CanLoadUndoPoint(int32_t Index) const;
  // Makes point Index current and restores the file to it. False (and
  // nothing changed) for an index out of range or a damaged store.
  bool LoadUndoPoint(int32_t Index, TIniSectionList& Changes);
  // Empties the store and the history and records the file as point 0.
  virtual void Reset();
  // Takes the store's records (from byte 0 to its end, as another undo wrote
  // them) as the history and loads the last point into the file. False when
  // the records do not chain up or the last one cannot be loaded; the undo is
  // then empty.
  [[nodiscard]] bool ResumeFromStore();

  // The current point's stored copy for the live section Name (through its
  // "undoid") or for an undo ID, handed out for editing: a stored copy is
  // marked to be written again under a new undo ID. Nil when there is none.
  TIniSection* GetStoredSection(const String& Name);
  TIniSection* GetStoredSectionByUndoID(const TByteString& Id);

  int32_t GetPointCount() const { return PointCount; }
  int32_t GetCurrentPoint() const { return CurrentPoint; }
  TStream* GetStore() const { return Store; }
  const TSectionNameList& GetNames() const { return *Names; }
  // A file store to delete when the object goes.
  String StoreFileName;

protected:
  void Dispose() override;

private:
  bool Ready() const { return Store && Ini; }
  TByteString NextUndoID();
  void RebuildUndoHash();
  TIniUndoItem* FindItemByUndoID(const TByteString& Id) const;
  TIniUndoItem* GetReuseItem(size_t& From);
  int64_t WriteSnapshot(TStream* Stream);
  // Seeks to the end position, cuts the store there and writes the current
  // point's record.
  void StoreCurrentPoint();
  // Forgets stored positions at or beyond the end position.
  void DropStoredBeyondEnd();
  void MarkChanges(TIniSectionList& Changes);
  void InstallItems(std::vector<TIniUndoItem*>&& NewItems);
  void FreeItems();
  void RestoreIni(TIniSectionList& Changes);
  [[nodiscard]] bool LoadRecord(int32_t Index);
  void RaiseUndoIDCounter(int64_t Limit);

  TStream* Store = nullptr;
  bool OwnsStore = false;
  int64_t EndPos = 0;
  // Lengths of the records moved into the redo region (a stack); absent from
  // the creation of a point until the next load.
  std::optional<std::vector<uint32_t>> RedoLengths;
  int64_t UndoIDCounter = 0;
  TSectionNameList* Names = nullptr;
  TBytesTextSaver* Saver = nullptr;  // reused for every blob
  std::vector<TIniUndoItem*> Items;
  std::vector<TIniUndoItem*> Hash;
  int32_t PointCount = 0;
  int32_t CurrentPoint = -1;
};

// A new undo owning its store: a memory stream, or a file "<GUID>.dat" in this
// process's temporary folder that is deleted with the undo.
TIniUndo* AllocIniUndo(bool InMemory);

// Makes the sections Prefix+First, Prefix+(First+1) ... hold the sections of
// List in List's order, keeping the section objects, their items and their
// "undoid" keys; sections Prefix+(First+n) .. Prefix+Last that are not reused
// are freed.
void ReorderIniPart(TIniFile* Ini, const String& Prefix, int32_t First, int32_t Last, TIniSectionList& List);
