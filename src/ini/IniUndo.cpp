/*
 * Keeps the undo history of an INI file's sections in a stream. CreateUndoPoint writes the point
 * held in memory to the store as a record and then takes new snapshots; LoadUndoPoint reads a
 * record back, and RestoreIni brings the live file into line with it. Undo ids tie these together:
 * a section and a snapshot with the same id count as equal unless listed as changed, so points
 * share snapshots and blobs. Between calls EndPos is where the current point's record starts or
 * will start. ReorderIniPart uses the same ids to renumber sections.
 */
#include "ini/IniUndo.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/BasicTypes.h"
#include "base/PackedInt.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "ini/TextSaver.h"

// RaiseUndoIDCounter searches the stored text for this key with '=' after it, spelled out there,
// so the two have to change together.
const String UndoIDKey = u"undoid";

namespace {

// Smallest record: three one-byte header values and the two lengths.
constexpr int64_t MinRecordSize = 11;
// Names a damaged list may make from runs, per byte of the store: far above
// what real section names need (a run of Slide1..Slide9999 is 2 bytes for
// about 80 KB), and still linear in the store's size.
constexpr int64_t MaxNameBytesPerStoreByte = 64;
// The floor governs for a limit under 16,384 bytes, where 64 times the limit is the smaller
// number.
constexpr int64_t MaxNameBytesFloor = 1 << 20;

TByteString GuidName() { return StringToByteString(GUID2Str(CreateGUID())); }

// Splits the trailing ASCII digits off Name; false when it has none.
bool SplitTrailingNumber(const TByteString& Name, int32_t& PrefixLen) {
  const int32_t Len = Name.GetLen();
  int32_t P = Len;
  while (P > 0 && Name.GetChar(P - 1) >= '0' && Name.GetChar(P - 1) <= '9') --P;
  // Set even when the result is false: "Slide12" gives 5 and true, "12" gives 0 and true, "Slide"
  // gives 5 and false.
  PrefixLen = P;
  return P < Len;
}

// The name after Prev in a run: its prefix followed by its trailing number
// plus one, without sign or leading zeros. False when Prev has no number.
bool NextRunName(const TByteString& Prev, TByteString& Out) {
  int32_t PrefixLen = 0;
  if (!SplitTrailingNumber(Prev, PrefixLen)) return false;
  // For "Slide099" the digits are cut to "99", the carry makes them "00" and a '1' goes in front:
  // "Slide100". "Slide007" is followed by "Slide8", so SaveTo stores a padded "Slide008" in full.
  const std::string_view All = Prev.View();
  std::string Digits(All.substr(size_t(PrefixLen)));
  const size_t NonZero = Digits.find_first_not_of('0');
  Digits = NonZero == std::string::npos ? std::string("0") : Digits.substr(NonZero);
  // Decimal increment of any length: no overflow for long digit tails.
  size_t I = Digits.size();
  for (;;) {
    if (I == 0) {
      Digits.insert(Digits.begin(), '1');
      break;
    }
    --I;
    if (Digits[I] == '9') {
      Digits[I] = '0';
      continue;
    }
    ++Digits[I];
    break;
  }
  std::string Text(All.substr(0, size_t(PrefixLen)));
  Text += Digits;
  Out = Data2ByteString(Text);
  return true;
}

void WriteBytes(TStream* Stream, const uint8_t* P, int32_t Len) {
  // A short write raises, so that StoreCurrentPoint takes its failure path instead of counting a
  // cut record as stored.
  if (Len > 0 && Stream->WriteBuffer(P, Len) != Len) throw EStreamWriteError();
}

// The length of a packed number is known only after decoding, so this reads ahead up to MaxBytes
// and then seeks to just behind the P bytes used: a two-byte value at 100 leaves the position at
// 102. On failure it returns -1 with the position back at the start.
int64_t ReadPacked(TStream* Stream, int32_t MaxBytes) {
  const int64_t Start = Stream->GetPosition();
  uint8_t Buf[9];
  const int32_t Got = Stream->ReadBuffer(Buf, MaxBytes);
  int32_t P = 0;
  int64_t Result = -1;
  if (MaxBytes <= 4) {
    uint32_t V = 0;
    if (Got > 0 && ReadPackUInt32(Buf, P, Got, V)) Result = V;
  } else {
    uint64_t V = 0;
    if (Got > 0 && ReadPackUInt64(Buf, P, Got, V) && V <= uint64_t(INT64_MAX)) Result = int64_t(V);
  }
  Stream->SetPosition(Result < 0 ? Start : Start + P);
  return Result;
}

// Leaves the position behind the four bytes; LoadRecord relies on that to read the record length
// right after the header length.
uint32_t ReadDWordAt(TStream* Stream, int64_t Pos) {
  Stream->SetPosition(Pos);
  return Stream->ReadDWord();
}

// Frees the items no point needs any more.
void FreeUnused(std::vector<TIniUndoItem*>& Items) {
  for (TIniUndoItem* It : Items)
    if (!It->InUse) It->Free();
  // Only pointers are dropped here. The items still marked InUse live on in the list the caller is
  // about to install.
  Items.clear();
}

}  // namespace

// ---- helpers ----

TByteString GetUndoID(TIniSection* Section) {
  if (!Section) return TByteString();
  return TIniItem::GetData(Section->FindIdent(UndoIDKey));
}

void SetUndoID(TIniSection* Section, const TByteString& Id) {
  if (!Section) return;
  // An empty Id takes the key away instead of storing an empty value.
  if (Id.IsEmpty()) {
    if (TIniItem* Key = Section->FindIdent(UndoIDKey)) {
      Key->Remove();
      Key->Free();
    }
    return;
  }
  Section->GetIdent(UndoIDKey)->SetData(Id);
}

TByteString Pos2ID(int64_t Pos) { return Int64ToByteString(Pos); }

// Value has to be 0 or more: for a negative one nothing is written, and a reader would take the
// next field for this one.
void WritePackUInt(TStream* Stream, int64_t Value) {
  if (Value < 0) return;  // 2^63 or more
  uint8_t Buf[9];
  int32_t P = 0;
  if (!WritePackUInt64(Buf, P, 9, uint64_t(Value))) return;
  WriteBytes(Stream, Buf, P);
}

int64_t ReadPackUInt(TStream* Stream) { return ReadPacked(Stream, 9); }

int32_t ReadPackLen(TStream* Stream) { return int32_t(ReadPacked(Stream, 4)); }

// ---- TIniSectionList ----

void TIniSectionList::Add(TIniSection* Section) {
  // The vector's size is the capacity (16, 32, 64 and so on) and Count the used part, so loops
  // over Sections have to stop at Count.
  if (Sections.size() <= size_t(Count)) Sections.resize(Sections.empty() ? 16 : Sections.size() * 2);
  Sections[size_t(Count++)] = Section;
}

void TIniSectionList::Clear() {
  Sections.clear();
  Count = 0;
  // Goes back together with the table; left where it was, FindByUndoID would skip the sections
  // added next.
  ScanIndex = 0;
  UndoIDs.Clear();
}

TIniSection* TIniSectionList::FindByUndoID(const TByteString& Id) {
  if (Id.IsEmpty() || Count == 0) return nullptr;
  // Each section's id is read once, by the first search after it was added, and ScanIndex
  // remembers how far that got. An id changed later goes unnoticed until Clear.
  for (; ScanIndex < Count; ++ScanIndex) {
    TIniSection* S = Sections[size_t(ScanIndex)];
    const TByteString SId = GetUndoID(S);
    if (!SId.IsEmpty()) UndoIDs.Add(SId, S);
  }
  return static_cast<TIniSection*>(UndoIDs.Get(Id, false));
}

// ---- TIniUndoItem ----

TIniUndoItem::TIniUndoItem() : Section(new TIniSection(true)) {}

void TIniUndoItem::Clear() {
  // -1 means that the snapshot has no blob in the store, so the next WriteSnapshot writes one.
  StoredPos = -1;
  Section->Clear();
}

void TIniUndoItem::Dispose() {
  TRefObject::Free(Section);
  Section = nullptr;
  TRefObject::Dispose();
}

// ---- TSectionNameList ----

int32_t TSectionNameList::IndexOf(const String& Name) const {
  for (size_t I = 0; I < Entries.size(); ++I)
    if (Entries[I].Name.CompareStringFoldCase(Name) == 0) return int32_t(I);
  return -1;
}

void TSectionNameList::AssignSectionList(TIniFile* Ini) {
  const int32_t N = TObjectList::GetCount(Ini->Sections);
  for (int32_t I = 0; I < N; ++I) {
    TIniSection* S = Ini->Sections->GetItem(I);
    if (size_t(I) < Entries.size()) {
      if (!(Entries[size_t(I)].Name == S->ID)) {
        Entries[size_t(I)].Name = S->ID;
        NamesChanged = true;
      }
    } else {
      Entries.push_back(TEntry{S->ID});
      NamesChanged = true;
    }
    TEntry& E = Entries[size_t(I)];
    E.UndoIDItem = nullptr;
    E.Changed = false;
    E.Section = S;
  }
  if (Entries.size() > size_t(N)) {
    Entries.resize(size_t(N));
    NamesChanged = true;
  }
}

void TSectionNameList::SaveTo(TStream* Stream) {
  if (Entries.empty()) {
    // Position 0 stands for "no names". A list with names cannot start there, since the first
    // record then begins with a section's blob.
    StoredPos = 0;
    return;
  }
  StoredPos = Stream->GetPosition();
  // A name is its packed length and bytes; a zero byte and a count stand for that many names
  // following on from the one before; two zero bytes are an empty name. Slide1, Slide2, Slide3 and
  // an empty name give 4, 6 "Slide1", 0 2, 0 0.
  WritePackUInt(Stream, int64_t(Entries.size()));
  int64_t Run = 0;
  auto CloseRun = [&] {
    if (Run == 0) return;
    Stream->WriteByte(0);
    WritePackUInt(Stream, Run);
    Run = 0;
  };
  const TEntry* Prev = nullptr;
  TByteString Generated;
  for (const TEntry& E : Entries) {
    if (Prev && NextRunName(Prev->Name, Generated) && Generated == E.Name) {
      ++Run;
    } else {
      // The pending run comes before this name in the order, so it has to be written first.
      CloseRun();
      if (E.Name.IsEmpty()) {
        const uint8_t Empty[2] = {0, 0};
        WriteBytes(Stream, Empty, 2);
      } else {
        WritePackUInt(Stream, E.Name.GetLen());
        WriteBytes(Stream, E.Name.Data(), E.Name.GetLen());
      }
    }
    Prev = &E;
  }
  CloseRun();
}

bool TSectionNameList::Decode(TStream* Stream, int64_t Pos, int64_t Limit, int32_t Expected,
                              std::vector<TEntry>& Out) {
  // Expected is the record's item count, because names and items pair up by index. After a false
  // result Out may be half filled and must not be used.
  Out.clear();
  if (Pos == 0) return Expected == 0;
  if (Pos < 0 || Pos >= Limit) return false;
  Stream->SetPosition(Pos);
  const int32_t Count = ReadPackLen(Stream);
  if (Count != Expected || Count <= 0) return false;
  const int64_t MaxNameBytes = std::max(Limit * MaxNameBytesPerStoreByte, MaxNameBytesFloor);
  int64_t NameBytes = 0;
  // LoadRecord has already held the count to the bytes left in its header, so a damaged number
  // cannot ask for an unbounded reserve.
  Out.reserve(size_t(Count));
  while (int32_t(Out.size()) < Count) {
    if (Stream->GetPosition() >= Limit) return false;
    const int64_t At = Stream->GetPosition();
    const uint8_t First = Stream->ReadByte();
    if (First != 0) {
      // A first byte other than zero belongs to a packed length, so step back and read that length
      // whole.
      Stream->SetPosition(At);
      const int32_t Len = ReadPackLen(Stream);
      if (Len <= 0 || Stream->GetPosition() + Len > Limit) return false;
      TByteStringBuf* Buf = TByteStringBuf::Alloc(Len);
      TByteString Name = TByteString::AdoptBuf(Buf);
      if (Stream->ReadBuffer(Buf->Bytes(), Len) != Len) return false;
      NameBytes += Len;
      Out.push_back(TEntry{std::move(Name)});
      continue;
    }
    const int32_t RunLen = ReadPackLen(Stream);
    if (RunLen < 0 || Stream->GetPosition() > Limit) return false;
    if (RunLen == 0) {
      Out.push_back(TEntry{});
      continue;
    }
    // A run needs a name to go on from and may not give more names than are still due: with 3
    // expected and 1 read, at most 2.
    if (Out.empty() || RunLen > Count - int32_t(Out.size())) return false;
    for (int32_t I = 0; I < RunLen; ++I) {
      TByteString Next;
      if (!NextRunName(Out.back().Name, Next)) return false;
      NameBytes += Next.GetLen();
      // Tested inside the loop, because a run of a few bytes could otherwise fill memory before
      // the limit is looked at.
      if (NameBytes > MaxNameBytes) return false;
      Out.push_back(TEntry{std::move(Next)});
    }
  }
  return NameBytes <= MaxNameBytes;
}

// ---- TIniUndo ----

TIniUndo::TIniUndo(TStream* AStore, bool AOwnsStore)
    : Store(AStore), OwnsStore(AOwnsStore && AStore), Names(new TSectionNameList) {}

void TIniUndo::Dispose() {
  for (TIniUndoItem* It : Items) It->Free();
  Items.clear();
  Hash.clear();
  TRefObject::Free(Names);
  Names = nullptr;
  TRefObject::Free(Saver);
  Saver = nullptr;
  // The store goes before its file is deleted, since a platform may refuse to delete a file that
  // is still open.
  if (OwnsStore) TRefObject::Free(Store);
  Store = nullptr;
  if (!StoreFileName.empty()) {
    try {
      FileDelete(StoreFileName);
    } catch (...) {
      // The temporary-folder service removes what is left.
    }
  }
  TRefObject::Dispose();
}

TByteString TIniUndo::NextUndoID() { return Int64ToByteString(++UndoIDCounter); }

void TIniUndo::RebuildUndoHash() {
  // One bucket per item, chained through Next. The bucket number depends on the number of items,
  // so the table has to be rebuilt whenever Items is replaced.
  Hash.assign(Items.size(), nullptr);
  if (Items.empty()) return;
  for (TIniUndoItem* It : Items) {
    const size_t B = It->UndoID.GetUTF8Hash() % Items.size();
    It->Next = Hash[B];
    Hash[B] = It;
  }
}

TIniUndoItem* TIniUndo::FindItemByUndoID(const TByteString& Id) const {
  // Without items there are no buckets, and the modulus below would be a division by zero.
  if (Items.empty() || Id.IsEmpty()) return nullptr;
  for (TIniUndoItem* It = Hash[Id.GetUTF8Hash() % Items.size()]; It; It = It->Next)
    if (It->UndoID == Id) return It;
  return nullptr;
}

TIniUndoItem* TIniUndo::GetReuseItem(size_t& From) {
  // From moves on across calls, so one sweep over Items serves a whole point. The caller must
  // first mark the items it keeps as InUse, as any other is cleared here for new contents.
  while (From < Items.size()) {
    TIniUndoItem* It = Items[From++];
    if (It->InUse) continue;
    It->Clear();
    It->InUse = true;
    return It;
  }
  TIniUndoItem* It = new TIniUndoItem;
  It->InUse = true;
  return It;
}

// Appends one record: the blobs not stored yet, the names if they changed, the header, and the two
// lengths. Blobs and names of earlier records are referred to by position, so a point costs little
// more than what changed.
int64_t TIniUndo::WriteSnapshot(TStream* Stream) {
  const int64_t RecordStart = Stream->GetPosition();
  if (!Saver) Saver = new TBytesTextSaver;
  int64_t Min = -1;
  for (TIniUndoItem* It : Items) {
    if (It->StoredPos == -1) {
      Saver->Reset();
      if (!SaveIniListEx(Saver, It->Section)) throw EIniLineBreak(u"A section cannot be kept for undo");
      // Set before the bytes are written: if the write throws, this position is not below EndPos,
      // and DropStoredBeyondEnd turns it back to -1.
      It->StoredPos = Stream->GetPosition();
      WritePackUInt(Stream, Saver->GetUsed());
      WriteBytes(Stream, Saver->GetBuffer(), Saver->GetUsed());
      // Read again from the section, because GetStoredSectionByUndoID may have given the snapshot
      // a new id.
      It->UndoID = GetUndoID(It->Section);
    }
    if (Min < 0 || It->StoredPos < Min) Min = It->StoredPos;
  }
  if (Names->NamesChanged) {
    Names->NamesChanged = false;
    Names->SaveTo(Stream);
  }
  const int64_t HeaderPos = Stream->GetPosition();
  WritePackUInt(Stream, CurrentPoint);
  WritePackUInt(Stream, Names->StoredPos);
  WritePackUInt(Stream, int64_t(Items.size()));
  if (!Items.empty()) {
    // Blobs at 120, 500 and 90 give the base 90 and the offsets 30, 410 and 0, which keeps the
    // numbers small deep in a large store.
    WritePackUInt(Stream, Min);
    for (TIniUndoItem* It : Items) WritePackUInt(Stream, It->StoredPos - Min);
  }
  // Both lengths run to the end of the record, themselves included: 35 bytes of blobs and names
  // and a 17-byte header store 25 and 60. From the end of a record a reader can so find its header
  // and its start.
  Stream->WriteDWord(uint32_t(Stream->GetPosition() + 8 - HeaderPos));
  Stream->WriteDWord(uint32_t(Stream->GetPosition() + 4 - RecordStart));
  return HeaderPos;
}

void TIniUndo::DropStoredBeyondEnd() {
  // EndPos must already be the end that is to stay. Blobs before it belong to records that are
  // kept and remain shared; the rest is to be written again.
  for (TIniUndoItem* It : Items)
    if (It->StoredPos >= EndPos) It->StoredPos = -1;
  if (Names->StoredPos >= EndPos) {
    Names->NamesChanged = true;
    Names->StoredPos = -1;
  }
}

void TIniUndo::StoreCurrentPoint() {
  try {
    Store->SetPosition(EndPos);
    // Bytes left behind the new record would put something other than its length at the end of the
    // store, where ResumeFromStore starts walking back.
    if (Store->GetSize() > EndPos) Store->SetSize(EndPos);
    WriteSnapshot(Store);
    EndPos = Store->GetPosition();
  } catch (...) {
    // Whatever reached the store beyond the end is garbage now: the next
    // record writes those blobs and the names again.
    DropStoredBeyondEnd();
    // WriteSnapshot clears this flag before the names are out, so it is set again whatever their
    // stored position says.
    Names->NamesChanged = true;
    throw;
  }
}

void TIniUndo::MarkChanges(TIniSectionList& Changes) {
  for (int32_t I = 0; I < Changes.Count; ++I) {
    TIniSection* S = Changes.Sections[size_t(I)];
    // A listed section that has left the file has no entry to mark.
    if (!S || S->Owner != Ini) continue;
    const int32_t At = S->ObjIndex;
    if (At >= 0 && size_t(At) < Names->Entries.size() && Names->Entries[size_t(At)].Section == S)
      Names->Entries[size_t(At)].Changed = true;
  }
}

void TIniUndo::InstallItems(std::vector<TIniUndoItem*>&& NewItems) {
  // Items that stand in both lists must be marked InUse beforehand, or they are freed here while
  // NewItems still points at them.
  FreeUnused(Items);
  Items = std::move(NewItems);
  RebuildUndoHash();
}

void TIniUndo::FreeItems() {
  for (TIniUndoItem* It : Items) It->Free();
  Items.clear();
  Hash.clear();
}

void TIniUndo::CreateUndoPoint(TIniSectionList& Changes) {
  // The point held in Items goes to the store first, since its snapshots are reused for the new
  // one below. Changes must name every section changed since the last point: one that is left out
  // and still has its undo id keeps its old snapshot.
  if (!Ready()) return;
  if (CurrentPoint >= 0) {
    if (RedoLengths) {
      // The redo region goes: later points cannot come back.
      DropStoredBeyondEnd();
      RedoLengths.reset();
      // With points 0 to 4 and point 2 current, 3 points remain and the new one becomes point 3.
      // The record of point 2 started at EndPos and goes too, so StoreCurrentPoint writes it
      // again.
      PointCount = CurrentPoint + 1;
    }
    StoreCurrentPoint();
  } else {
    EndPos = 0;
  }
  ++CurrentPoint;
  PointCount = CurrentPoint + 1;

  Names->AssignSectionList(Ini);
  MarkChanges(Changes);
  // Unchanged sections claim their snapshots in a pass of their own. In a single loop, a changed
  // section could overwrite a snapshot that a later section still needs.
  for (TIniUndoItem* It : Items) It->InUse = false;
  const size_t N = Names->Entries.size();
  std::vector<TIniUndoItem*> NewItems(N, nullptr);
  for (size_t I = 0; I < N; ++I) {
    TSectionNameList::TEntry& E = Names->Entries[I];
    TIniItem* Key = E.Section->GetIdent(UndoIDKey);
    E.UndoIDItem = Key;
    if (Key->Data.IsEmpty()) {
      Key->SetData(NextUndoID());
      continue;
    }
    TIniUndoItem* It = FindItemByUndoID(Key->Data);
    // A second section carrying the same id (a copied section) is new.
    if (It && !E.Changed && !It->InUse) {
      It->InUse = true;
      NewItems[I] = It;
    } else {
      // An id stands for one state of the contents. Older points still hold the old id, so changed
      // contents need a new one.
      Key->SetData(NextUndoID());
    }
  }
  size_t From = 0;
  for (size_t I = 0; I < N; ++I) {
    if (NewItems[I]) continue;
    const TSectionNameList::TEntry& E = Names->Entries[I];
    TIniUndoItem* It = GetReuseItem(From);
    It->UndoID = E.UndoIDItem->Data;
    It->Section->Clear();
    // The ids were set in the first pass, so the copy includes the undoid key, and sections
    // RestoreIni creates from it carry the right id.
    It->Section->AssignIniList(E.Section);
    NewItems[I] = It;
  }
  InstallItems(std::move(NewItems));
}

bool TIniUndo::CanUndo(bool Redo) const {
  if (!Ready()) return false;
  return Redo ? CurrentPoint < PointCount - 1 : CurrentPoint > 0;
}

bool TIniUndo::Undo(bool Redo, TIniSectionList& Changes) {
  if (!CanUndo(Redo)) return false;
  return LoadUndoPoint(Redo ? CurrentPoint + 1 : CurrentPoint - 1, Changes);
}

bool TIniUndo::CanLoadUndoPoint(int32_t Index) const { return Index >= 0 && Index < PointCount; }

bool TIniUndo::LoadUndoPoint(int32_t Index, TIniSectionList& Changes) {
  if (!Ready() || !CanLoadUndoPoint(Index)) return false;
  // For the current point no record is read; RestoreIni alone puts back the sections listed as
  // changed.
  if (Index != CurrentPoint) {
    const int64_t SavedEnd = EndPos;
    const std::optional<std::vector<uint32_t>> SavedRedo = RedoLengths;
    const int32_t SavedCurrent = CurrentPoint;
    auto Rollback = [&] {
      // Without saved redo lengths, the current point's record was written by this very call and
      // lies past the restored end, so its positions have to be forgotten.
      const bool Wrote = !SavedRedo;
      EndPos = SavedEnd;
      RedoLengths = SavedRedo;
      CurrentPoint = SavedCurrent;
      if (Wrote) DropStoredBeyondEnd();
    };
    try {
      if (!RedoLengths) {
        // Until now the current point was only in memory; without a record there would be nothing
        // to redo to. After the increment CurrentPoint is the number of records before EndPos, as
        // LoadRecord expects.
        StoreCurrentPoint();
        ++CurrentPoint;
        RedoLengths.emplace();
      }
      if (!LoadRecord(Index)) {
        Rollback();
        return false;
      }
    } catch (...) {
      Rollback();
      throw;
    }
  }
  RestoreIni(Changes);
  return true;
}

bool TIniUndo::LoadRecord(int32_t Index) {
  // Moves EndPos to the end of record Index, reads the record, and on success steps back to its
  // start. Before the commit only EndPos, CurrentPoint and RedoLengths change, and the callers set
  // those again when this fails.
  const int64_t Size = Store->GetSize();
  if (EndPos > Size) return false;
  std::vector<uint32_t>& Redo = *RedoLengths;
  // RedoLengths is a stack with the nearest record on top. With point 2 just stored, CurrentPoint
  // is 3; loading point 1 pushes the length of record 2 here and that of record 1 at the commit. A
  // redo to point 2 pops both and walks forward.
  while (Index + 1 < CurrentPoint) {
    if (EndPos < MinRecordSize) return false;
    const uint32_t Len = ReadDWordAt(Store, EndPos - 4);
    if (Len < MinRecordSize || Len > EndPos) return false;
    Redo.push_back(Len);
    EndPos -= Len;
    --CurrentPoint;
  }
  while (Index + 1 > CurrentPoint) {
    if (Redo.empty()) return false;
    const uint32_t Len = Redo.back();
    if (EndPos + Len > Size) return false;
    Redo.pop_back();
    EndPos += Len;
    ++CurrentPoint;
  }
  if (EndPos < MinRecordSize) return false;
  const int64_t RecordEnd = EndPos;
  const uint32_t HeaderLen = ReadDWordAt(Store, RecordEnd - 8);
  const uint32_t RecordLen = Store->ReadDWord();
  if (RecordLen < MinRecordSize || RecordLen > RecordEnd || HeaderLen < MinRecordSize || HeaderLen > RecordLen)
    return false;
  const int64_t HeaderPos = RecordEnd - HeaderLen;
  const int64_t HeaderEnd = RecordEnd - 8;

  // The header, into locals first: a damaged record changes nothing.
  Store->SetPosition(HeaderPos);
  const int64_t PointIndex = ReadPackUInt(Store);
  const int64_t NamesPos = ReadPackUInt(Store);
  const int32_t Count = ReadPackLen(Store);
  // A record refers only to what was written before its header. Each offset takes at least a byte,
  // so the bytes left bound the count before memory is asked for.
  if (PointIndex < 0 || NamesPos < 0 || (NamesPos != 0 && NamesPos >= HeaderPos) || Count < 0 ||
      Count > HeaderEnd - Store->GetPosition())
    return false;
  std::vector<int64_t> Positions(static_cast<size_t>(Count));
  if (Count > 0) {
    const int64_t Min = ReadPackUInt(Store);
    if (Min < 0) return false;
    for (int64_t& P : Positions) {
      const int64_t Offset = ReadPackUInt(Store);
      if (Offset < 0 || Offset >= HeaderPos - Min) return false;
      P = Min + Offset;
    }
  }
  if (Store->GetPosition() > HeaderEnd) return false;

  std::vector<TSectionNameList::TEntry> NewNames;
  // Names from the same position are already in memory. Position 0 holds no list, so it goes to
  // Decode, which accepts it only for a count of 0.
  const bool SameNames = NamesPos == Names->StoredPos && NamesPos != 0;
  if (SameNames) {
    if (Names->GetCount() != Count) return false;
  } else if (!TSectionNameList::Decode(Store, NamesPos, HeaderPos, Count, NewNames)) {
    return false;
  }

  // Items the current point shares with the loaded one are kept; the others
  // are read from their blobs into new items.
  std::unordered_map<int64_t, TIniUndoItem*> ByPos;
  for (TIniUndoItem* It : Items)
    if (It->StoredPos >= 0) ByPos.emplace(It->StoredPos, It);
  std::vector<TIniUndoItem*> NewItems(static_cast<size_t>(Count), nullptr);
  std::vector<TIniUndoItem*> Loaded;
  auto Fail = [&] {
    for (TIniUndoItem* It : Loaded) It->Free();
    return false;
  };
  for (size_t I = 0; I < size_t(Count); ++I) {
    auto Found = ByPos.find(Positions[I]);
    if (Found != ByPos.end()) {
      NewItems[I] = Found->second;
      // A snapshot fills one place only. A second reference to its position is read into an item
      // of its own, so that no item stands in Items twice and is freed twice.
      ByPos.erase(Found);
      continue;
    }
    Store->SetPosition(Positions[I]);
    const int32_t Len = ReadPackLen(Store);
    if (Len < 0 || Store->GetPosition() + Len > HeaderPos) return Fail();
    TIniUndoItem* It = new TIniUndoItem;
    Loaded.push_back(It);
    if (Len > 0 && !LoadIniList(It->Section, Store, Len)) return Fail();
    if (Len == 0) It->Section->Clear();
    It->StoredPos = Positions[I];
    It->UndoID = GetUndoID(It->Section);
    NewItems[I] = It;
  }

  // Undo ids name sections across points: a point whose sections share one
  // is damaged (the next point would take one section for the other).
  std::unordered_set<std::string_view> Ids;
  for (TIniUndoItem* It : NewItems)
    if (!It->UndoID.IsEmpty() && !Ids.insert(It->UndoID.View()).second) return Fail();

  // Commit.
  Redo.push_back(RecordLen);
  EndPos -= RecordLen;
  --CurrentPoint;
  if (!SameNames) {
    Names->Entries = std::move(NewNames);
    Names->StoredPos = NamesPos;
  }
  Names->NamesChanged = false;
  // All marks are cleared before the new list is marked, so InstallItems frees just the old items
  // that the loaded point does not share.
  for (TIniUndoItem* It : Items) It->InUse = false;
  for (TIniUndoItem* It : NewItems) It->InUse = true;
  InstallItems(std::move(NewItems));
  return true;
}

void TIniUndo::RestoreIni(TIniSectionList& Changes) {
  // Live holds the sections whose id is not among Changes; they count as equal to the snapshot
  // with that id and are kept, or moved and renamed. A changed one is built anew from its
  // snapshot, which pushes the old copy back until it lies past place N and is removed at the end.
  std::unordered_map<std::string, TIniSection*> Live;
  const int32_t FileCount = TObjectList::GetCount(Ini->Sections);
  for (int32_t K = 0; K < FileCount; ++K) {
    TIniSection* S = Ini->Sections->GetItem(K);
    const TByteString Id = GetUndoID(S);
    if (!Id.IsEmpty() && !Changes.FindByUndoID(Id)) Live.emplace(std::string(Id.View()), S);
  }
  const int32_t N = int32_t(Items.size());
  for (int32_t I = 0; I < N; ++I) {
    TIniUndoItem* It = Items[size_t(I)];
    const TByteString& Name = Names->Entries[size_t(I)].Name;
    TIniSection* S = nullptr;
    if (auto Found = Live.find(std::string(It->UndoID.View())); Found != Live.end()) {
      S = Found->second;
      Live.erase(Found);
    }
    if (S && S->ObjIndex == I && S->ID == Name) continue;
    if (!S) {
      S = new TIniSection(false);
      S->AssignIniList(It->Section);
    } else {
      S->Remove();
    }
    if (!(S->ID == Name)) {
      // Another section in a place not restored yet may carry the name.
      for (int32_t K = I; K < TObjectList::GetCount(Ini->Sections); ++K) {
        TIniSection* Other = Ini->Sections->GetItem(K);
        if (Other->ID == Name) Other->SetID(GuidName());
      }
      S->SetID(Name);
    }
    TIniSection* At = Ini->Sections ? Ini->Sections->GetItem(I) : nullptr;
    Ini->Insert(At ? At->Index : Ini->GetCount(), S);
  }
  // Backwards, so that a removal does not shift the sections still to be looked at.
  for (int32_t K = TObjectList::GetCount(Ini->Sections) - 1; K >= N; --K) {
    TIniSection* S = Ini->Sections->GetItem(K);
    S->Remove();
    S->Free();
  }
}

void TIniUndo::Reset() {
  if (!Ready()) return;
  Store->SetPosition(0);
  Store->SetSize(0);
  EndPos = 0;
  FreeItems();
  RedoLengths.reset();
  Names->Entries.clear();
  // Right for a file without sections too: AssignSectionList then finds no change, and the record
  // has to say "no names".
  Names->StoredPos = 0;
  Names->NamesChanged = false;
  // At -1, CreateUndoPoint stores no record and takes point 0 from the file as it stands.
  // UndoIDCounter runs on, so ids already in the sections are not handed out again.
  CurrentPoint = -1;
  PointCount = 0;
  TIniSectionList NoChanges;
  CreateUndoPoint(NoChanges);
}

void TIniUndo::RaiseUndoIDCounter(int64_t Limit) {
  // New ids must not meet ids of stored sections: take the largest number
  // written after "undoid=" anywhere in the store.
  static const std::string_view Key = "undoid=";
  // Windows overlap by 27 bytes, more than the key's 7 and 18 digits: in a large store the first
  // covers 65,563 bytes and the second starts at 65,536. A number cut off at the end of a window
  // counts there as a smaller one and is read whole in the next.
  std::vector<uint8_t> Buf(size_t(std::min<int64_t>(Limit, 1 << 16)) + Key.size() + 20);
  int64_t Pos = 0;
  while (Pos < Limit) {
    Store->SetPosition(Pos);
    const int32_t Want = int32_t(std::min<int64_t>(int64_t(Buf.size()), Limit - Pos));
    const int32_t Got = Store->ReadBuffer(Buf.data(), Want);
    if (Got <= 0) break;
    const std::string_view Text(reinterpret_cast<const char*>(Buf.data()), size_t(Got));
    for (size_t At = Text.find(Key); At != std::string_view::npos; At = Text.find(Key, At + 1)) {
      int64_t V = 0;
      size_t D = At + Key.size();
      // Eighteen digits stay below 2^63, so V cannot overflow.
      for (int Digits = 0; D < Text.size() && Text[D] >= '0' && Text[D] <= '9' && Digits < 18; ++D, ++Digits)
        V = V * 10 + (Text[D] - '0');
      UndoIDCounter = std::max(UndoIDCounter, V);
    }
    if (Pos + Got >= Limit) break;
    Pos += Got - int64_t(Key.size() + 20);  // overlap so no key is cut in two
  }
}

bool TIniUndo::ResumeFromStore() {
  if (!Ready()) return false;
  const int64_t Size = Store->GetSize();
  FreeItems();
  Names->Entries.clear();
  // No stored position equals -1, so LoadRecord decodes the names instead of taking the emptied
  // list for the current one.
  Names->StoredPos = -1;
  Names->NamesChanged = false;
  RedoLengths.reset();
  CurrentPoint = -1;
  PointCount = 0;
  EndPos = 0;
  int32_t Count = 0;
  // Hops back from record to record by their trailing lengths, which must add up to the size
  // exactly: 180 bytes with lengths 60, 50 and 70 from the end give 120, 70, 0 and a count of 3.
  for (int64_t Pos = Size; Pos > 0; ++Count) {
    if (Pos < MinRecordSize || Count == INT32_MAX - 1) return false;
    const uint32_t Len = ReadDWordAt(Store, Pos - 4);
    if (Len < MinRecordSize || Len > Pos) return false;
    Pos -= Len;
  }
  if (Count == 0) return false;
  RaiseUndoIDCounter(Size);
  EndPos = Size;
  RedoLengths.emplace();
  // The same state as right after storing the newest point in LoadUndoPoint, with one record per
  // point before EndPos.
  CurrentPoint = Count;
  PointCount = Count;
  if (!LoadRecord(Count - 1)) {
    RedoLengths.reset();
    CurrentPoint = -1;
    PointCount = 0;
    EndPos = 0;
    return false;
  }
  TIniSectionList NoChanges;
  // With no changes listed, a live section that has the id of a stored one keeps its contents.
  RestoreIni(NoChanges);
  return true;
}

TIniSection* TIniUndo::GetStoredSection(const String& Name) {
  if (!Ready()) return nullptr;
  return GetStoredSectionByUndoID(GetUndoID(Ini->FindSection(Name)));
}

TIniSection* TIniUndo::GetStoredSectionByUndoID(const TByteString& Id) {
  if (!Ready()) return nullptr;
  TIniUndoItem* It = FindItemByUndoID(Id);
  if (!It) return nullptr;
  if (It->StoredPos != -1) {
    // The caller may edit the snapshot. Marked as unwritten, it gets a blob of its own in the next
    // record, and earlier points keep the old one; the new id tells the two states apart. A second
    // call finds -1 and uses up no further id.
    It->StoredPos = -1;
    SetUndoID(It->Section, NextUndoID());
  }
  return It->Section;
}

TIniUndo* AllocIniUndo(bool InMemory) {
  if (!InMemory) {
    // One private folder for every store of the process, asked again when
    // it has gone (the temporary folders were released meanwhile). Stores
    // are made on any thread: the name is read and replaced under a lock,
    // and replaced only while it is still the one found gone, so threads
    // that find it gone together share the one folder the first asks for.
    static std::mutex DirLock;
    static String SharedDir;
    String Gone;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      try {
        String Dir;
        {
          const std::lock_guard<std::mutex> Hold(DirLock);
          if (SharedDir.empty() || (Attempt > 0 && SharedDir == Gone)) SharedDir = AllocTempDir(true, false);
          Dir = SharedDir;
        }
        const String FileName = Dir + GUID2Str(CreateGUID()) + u".dat";
        if (TStream* S = WriteFile(FileName, true)) {
          TIniUndo* Undo = new TIniUndo(S, true);
          Undo->StoreFileName = FileName;
          return Undo;
        }
        // No stream is taken as a sign that the folder has gone, so the second attempt replaces it
        // unless another thread has done so already.
        Gone = Dir;
      } catch (const Exception&) {
        break;
      }
    }
    // No temporary folder: the history is kept in memory instead.
  }
  return new TIniUndo(new TMemoryStream, true);
}

// ---- ReorderIniPart ----

void ReorderIniPart(TIniFile* Ini, const String& Prefix, int32_t First, int32_t Last, TIniSectionList& List) {
  if (!Ini) return;
  // Gives the numbers from First on to the sections with List's undo ids, in List's order. With id
  // A in Slide1, B in Slide2 and B, A wanted, A is detached, B becomes Slide1, and A returns from
  // Removed as Slide2.
  const int32_t N = List.Count;
  std::vector<TIniSection*> Removed;  // detached; this function holds their references
  auto Detach = [&](TIniSection* S) {
    S->Remove();
    S->SetID(TByteString());
    Removed.push_back(S);
  };
  // Counted in 64 bits, so that neither the sum nor the step past a Last of INT32_MAX overflows.
  for (int64_t K = int64_t(First) + N; K <= Last; ++K)
    if (TIniSection* S = Ini->FindSectionNum(Prefix, int32_t(K))) Detach(S);

  int32_t InsertAt = Ini->GetCount();
  bool MapBuilt = false;
  std::unordered_map<std::string, TIniSection*> ById;
  auto MapSection = [&](TIniSection* S) {
    if (!S) return;
    if (TIniItem* Key = S->FindIdent(UndoIDKey)) ById.emplace(std::string(Key->Data.View()), S);
  };
  for (int32_t I = 0; I < N; ++I) {
    TIniSection* S = Ini->FindSectionNum(Prefix, First + I);
    const TByteString W = GetUndoID(List.Sections[size_t(I)]);
    if (S && !W.IsEmpty() && GetUndoID(S) == W) {
      InsertAt = S->Index + 1;
      continue;
    }
    if (!MapBuilt) {
      MapBuilt = true;
      MapSection(S);
      for (int32_t J = I + 1; J < N; ++J) MapSection(Ini->FindSectionNum(Prefix, First + J));
      for (TIniSection* R : Removed) MapSection(R);
    }
    if (S) {
      // The place has to be read while S is still in the file.
      InsertAt = S->Index;
      Detach(S);
    }
    TIniSection* T = nullptr;
    if (!W.IsEmpty())
      if (auto Found = ById.find(std::string(W.View())); Found != ById.end()) T = Found->second;
    // Inserting hands a reference over: a new section gives its own, a
    // section taken off the file the list's; one on the removed list keeps
    // the list's reference there and is given another.
    bool FromRemoved = false;
    if (!T) {
      T = new TIniSection(true);
      if (!W.IsEmpty()) SetUndoID(T, W);
    } else if (T->Owner == Ini) {
      if (T->Index != InsertAt) {
        // Taking T out from before the insertion place moves that place down by one: with T at 2,
        // 5 becomes 4.
        if (T->Index < InsertAt) --InsertAt;
        T->Remove();
      }
    } else {
      FromRemoved = true;
    }
    T->SetID(StringToByteString(Prefix + IntToStr(First + I)));
    if (T->Owner != Ini) {
      if (FromRemoved) TRefObject::AddRef(T);
      Ini->Insert(InsertAt, T);
    }
    ++InsertAt;
  }
  // Sections reused above stay in the file; the others go.
  for (TIniSection* R : Removed) R->Free();
}
