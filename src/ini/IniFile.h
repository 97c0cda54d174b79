#pragma once
// The extended INI tree: the in-memory form of every settings, task, preset,
// language and project file.
//
// A TIniFile (the root) holds leading items followed by TIniSection nodes;
// every list node (TIniList: sections, objects, the file) holds an ordered
// sequence of TIniItem nodes; a TIniObject is a named, typed, nested list.
// Names and values are UTF-8 byte strings; the UTF-16 operations convert.
//
// Ownership: a list holds one reference to each of its items. Inserting hands
// the creator's reference over; Delete and Remove give it back to the caller
// without releasing it; releasing the last reference of an item still in a
// list removes it from that list. Lookups return borrowed pointers.
//
// Names compare with Unicode case folding through a per-list hash table built
// at the first lookup and kept up to date by insertions and deletions; of
// several items with one name the last in list order is found. New plain keys
// go to IdentEnd, just after the last key, so they stay before the objects
// and the separator line of a section.
//
// Member operations need a live receiver; the static forms taking the node
// as first argument accept nil and give the default (so lookups can chain:
// TIniItem::ToInt(Sect ? Sect->FindIdent(u"x") : nullptr, 5)).
//
// A tree has no locks: one thread uses it at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/ByteStringList.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"

// Class tests of the lookups: an item matches a class when it is an instance
// of it (ic_Item matches everything).
enum TIniClass : uint8_t { ic_Item, ic_List, ic_Object, ic_Section, ic_File };

// Blocks for plain items taken from the item pool in batches, so a parser
// that makes many items pays for the pool's lock once per batch. Blocks not
// handed out go back to the pool when this goes. One thread only.
class TIniItemBlocks {
public:
  TIniItemBlocks() = default;
  TIniItemBlocks(const TIniItemBlocks&) = delete;
  TIniItemBlocks& operator=(const TIniItemBlocks&) = delete;
  ~TIniItemBlocks();
  // A block of sizeof(TIniItem) bytes for TIniItem::NewIn.
  void* Take();
  void Give(void* P);

private:
  static constexpr int32_t BatchSize = 64;
  void* Blocks[BatchSize];
  int32_t Count = 0;
};

// Keys whose values name files of a show, letters compared without case:
// its pictures, clips and sounds ("ImageName", "FileName", "Picture",
// "Sound", the pre-5.0 keys ending in "PictureFN", "opt_bfn",
// "opt_logo_fn") and the project's own path and resource folder
// ("ProjectFilePath", "OverlapResourcePath").
bool IsIniFileNameKey(const TByteString& ID);

class TTextWriter : public TRefObject {
public:
  virtual void Write(TTextSaver* Saver) = 0;
};

class TIniItem : public TTextWriter {
public:
  // A detached plain item.
  TIniItem() = default;
  TIniItem(TByteString AID, TByteString AData);

  TByteString ID;    // name; empty for a text line
  TByteString Data;  // value; whole line for text; type for an object
  TIniList* Owner = nullptr;
  int32_t Index = 0;
  // Fold-case hash of ID, set whenever the item is linked into its owner's
  // hash table; lookups compare names only when it matches.
  uint32_t NameHash = 0;
  TIniItem* HashNext = nullptr;

  void Write(TTextSaver* Saver) override;
  virtual void WriteEx(TTextSaver* Saver, int32_t Indent);
  virtual bool IsParentOf(const TIniItem* Item) const;
  virtual void OwnerChange(bool Attached);
  // A new detached copy (deep for lists); the caller owns it.
  virtual TIniItem* Dup() const;
  // A plain item with a name (always false for lists).
  virtual bool IsIdent() const;

  // Plain items come from a process-wide pool of fixed-size blocks that is
  // kept for reuse (a project is reloaded on every undo); lists and other
  // sizes use the ordinary allocation.
  static void* operator new(std::size_t Size);
  static void operator delete(void* P, std::size_t Size) noexcept;
  // A new detached plain item in a block of Blocks; the caller owns it.
  static TIniItem* NewIn(TIniItemBlocks& Blocks, TByteString AID, TByteString AData);

  // True when the item is an instance of Class.
  bool IsA(TIniClass Class) const;
  TIniClass GetClass() const { return FClass; }

  String GetName() const;
  void SetName(const String& Name);
  void SetID(const TByteString& NewID);
  // The value decoded from UTF-8; empty when it is not UTF-8, except under
  // a key that names a file (IsIniFileNameKey): there each byte that begins
  // no well-formed character (a name written in a code page, "caf\xE9.jpg")
  // reads as its system escape (SysByteEscapeBase in base/UTF8.h), as names
  // from the file system do, so the file is still found and messages show
  // "\xE9".
  String GetValue() const;
  // The stored UTF-8 form of Value; under a key that names a file, a text
  // holding such escapes is written in the system's form, each escape as the
  // byte it stands for, and a name read and written again keeps its bytes.
  void SetValue(const String& Value);
  const TByteString& GetData() const { return Data; }
  void SetData(const TByteString& Value) { Data = Value; }

  int32_t ToInt(int32_t Default) const;
  int64_t ToInt64(int64_t Default) const;
  double ToFloat(double Default) const;
  bool ToBool(bool Default) const;
  void SetInt(int32_t V);
  void SetInt64(int64_t V);
  // Fixed notation with 16 decimals, trailing zeros and point dropped.
  void SetFloat(double V);
  void SetBool(bool V);
  bool IsEqual(const String& Text, bool CaseSensitive) const;
  // Index of the first text equal to the value (folded when IgnoreCase), or
  // Default.
  int32_t Select(const TDynStringArray& Texts, bool IgnoreCase, int32_t Default) const;
  TCommaList GetCommaList(uint8_t Separator = ',') const;
  // Detaches the item without releasing it; true when it was in a list.
  bool Remove();

  // Nil-tolerant forms.
  static String GetName(const TIniItem* I) { return I ? I->GetName() : String(); }
  static String GetValue(const TIniItem* I) { return I ? I->GetValue() : String(); }
  static TByteString GetData(const TIniItem* I) { return I ? I->Data : TByteString(); }
  static int32_t ToInt(const TIniItem* I, int32_t Default) { return I ? I->ToInt(Default) : Default; }
  static int64_t ToInt64(const TIniItem* I, int64_t Default) { return I ? I->ToInt64(Default) : Default; }
  static double ToFloat(const TIniItem* I, double Default) { return I ? I->ToFloat(Default) : Default; }
  static bool ToBool(const TIniItem* I, bool Default) { return I ? I->ToBool(Default) : Default; }
  static bool IsEqual(const TIniItem* I, const String& Text, bool CaseSensitive) {
    return I && I->IsEqual(Text, CaseSensitive);
  }
  static int32_t Select(const TIniItem* I, const TDynStringArray& Texts, bool IgnoreCase, int32_t Default) {
    return I ? I->Select(Texts, IgnoreCase, Default) : Default;
  }
  static TCommaList GetCommaList(const TIniItem* I, uint8_t Separator = ',') {
    return I ? I->GetCommaList(Separator) : EmptyCommaList();
  }

protected:
  explicit TIniItem(TIniClass AClass) : FClass(AClass) {}
  // Removes the item from its owner before it goes.
  void Dispose() override;

private:
  TIniClass FClass = ic_Item;
};

class TObjectList : public TRefObject {
public:
  int32_t GetCount() const { return Count; }
  static int32_t GetCount(const TObjectList* L) { return L ? L->Count : 0; }
  // Nil outside the list.
  TIniList* GetItem(int32_t I) const { return I >= 0 && I < Count ? Items[size_t(I)] : nullptr; }
  // Places the node by its Index (ascending) and renumbers ObjIndex.
  void Insert(TIniList* Node);
  void Delete(int32_t I);
  void Clear() { Count = 0; }

private:
  std::vector<TIniList*> Items;  // length = capacity
  int32_t Count = 0;
};

class TSectionList : public TObjectList {
public:
  TIniSection* GetItem(int32_t I) const;
};

class TIniList : public TIniItem {
public:
  TIniList() : TIniItem(ic_List) {}

  std::vector<TIniItem*> Items;  // length = capacity
  int32_t Count = 0;
  std::vector<TIniItem*> Hash;  // bucket heads; empty or a power of two >= 16
  // Set once Hash is complete. Lookups build the table on first use, and
  // threads may look up in one tree at once (an encode reads the project on
  // its render thread while the main thread opens the output), so the table
  // is built under a lock and published through this flag.
  std::atomic<bool> HashBuilt{false};
  int32_t NamedCount = 0;
  int32_t IdentEnd = 0;
  TObjectList* Objects = nullptr;
  // Position in the owner's Objects (or the file's Sections).
  int32_t ObjIndex = 0;

  // A new empty node of the receiver's class; the caller owns it.
  virtual TIniList* Alloc() const;
  virtual void Clear();
  virtual void Assign(TTextWriter* Source);
  TIniItem* Dup() const override;
  bool IsIdent() const override { return false; }
  bool IsParentOf(const TIniItem* Item) const override;

  TIniItem* GetItem(int32_t I) const { return I >= 0 && I < Count ? Items[size_t(I)] : nullptr; }
  int32_t GetCount() const { return Count; }

  // Lookups: the last item in list order with that name (folded) that is an
  // instance of Class; nil for an empty name.
  TIniItem* Find(const String& Name, TIniClass Class = ic_Item);
  // The name is Count units of Text from Start (from 1).
  TIniItem* FindEx(const String& Text, int32_t Start, int32_t Count, TIniClass Class = ic_Item);
  TIniItem* FindBytes(const TByteString& Bytes, int32_t Start, int32_t Count, TIniClass Class);
  TIniItem* FindIdent(const String& Name);
  TIniItem* FindIdentEx(const TByteString& Bytes, int32_t Start, int32_t Count);
  // The last plain item with that name, or a new one at IdentEnd.
  TIniItem* GetIdent(const String& Name);
  TIniItem* GetIdentEx(const TByteString& Bytes, int32_t Start, int32_t Count);
  // Name immediately followed by the digits of Number (Slide3).
  TIniItem* FindNum(const String& Name, int32_t Number, TIniClass Class = ic_Item);
  TIniItem* FindIdentNum(const String& Name, int32_t Number);
  TIniItem* GetIdentNum(const String& Name, int32_t Number);
  String GetString(const String& Name, const String& Default);
  void SetString(const String& Name, const String& Value);
  bool GetBool(const String& Name, bool Default);
  TIniObject* FindObject(const String& Name);
  // The last object of that name whose type equals Type (folded).
  TIniObject* FindObjectEx(const String& Name, const String& Type);
  // The first object in list order of that type.
  TIniObject* FindObjectByType(const String& Type);
  TIniObject* FindFirstObject() const;
  // The object after Object in Object's owner.
  static TIniObject* FindNextObject(const TIniObject* Object);
  TIniItem* ParsePath(const String& Path);

  // Inserting takes over the caller's reference; a node already in a list is
  // moved. Refused for nil, an index past the end, or a list placed inside
  // itself.
  int32_t Add(TIniItem* Item);
  bool Insert(int32_t AIndex, TIniItem* Item);
  // Removes and returns the item (the caller gets the list's reference).
  TIniItem* Delete(int32_t AIndex);
  // Builds the hash table when missing; returns its length (0 without names).
  // Safe while other threads look up in the same list; not while any thread
  // changes it.
  int32_t NeedHash();
  // Appends a deep copy of each item of Source.
  void AssignIniList(const TIniList* Source);

  // Text form: every item written with WriteEx(Saver, Indent).
  void WriteItems(TTextSaver* Saver, int32_t Indent);
  // Reads lines from Params.Pos to Params.End; File is the root being
  // loaded (section headers are honoured only then), nil otherwise.
  void Parse(TIniParserParams& Params, TIniFile* File);

  // Nil-tolerant forms.
  static TIniItem* FindIdent(TIniList* L, const String& Name) { return L ? L->FindIdent(Name) : nullptr; }
  static TIniObject* FindObject(TIniList* L, const String& Name) { return L ? L->FindObject(Name) : nullptr; }
  static String GetString(TIniList* L, const String& Name, const String& Default) {
    return L ? L->GetString(Name, Default) : Default;
  }
  static bool GetBool(TIniList* L, const String& Name, bool Default) {
    return L ? L->GetBool(Name, Default) : Default;
  }
  static TIniObject* FindFirstObject(const TIniList* L) { return L ? L->FindFirstObject() : nullptr; }

protected:
  explicit TIniList(TIniClass AClass) : TIniItem(AClass) {}
  void Dispose() override;
  // Insert(Count, Item) for the parser: Item is a new detached TIniItem,
  // TIniObject or TIniSection, so the checks and moves of Insert that cannot
  // apply are left out; the result is the same.
  void AppendParsed(TIniItem* Item);

private:
  template <class Match>
  TIniItem* Lookup(uint32_t H, const Match& M);
  void HashLink(TIniItem* Item, uint32_t H);
  void HashUnlink(TIniItem* Item);
  // Forgets the table (a change made it stale or too small).
  void DropHash();
};

class TIniObject : public TIniList {
public:
  // Name and type empty, detached.
  TIniObject() : TIniList(ic_Object) {}
  // With an owner the object goes after the owner's last object, or to its
  // IdentEnd when it has none; the owner then holds the reference.
  TIniObject(TIniList* AOwner, const String& Name, const String& Type);

  void WriteEx(TTextSaver* Saver, int32_t Indent) override;
  void OwnerChange(bool Attached) override;
  TIniList* Alloc() const override;
};

class TIniSection : public TIniList {
public:
  // With AddSeparator one empty text item is added; new keys go before it.
  explicit TIniSection(bool AddSeparator = false);

  void WriteEx(TTextSaver* Saver, int32_t Indent) override;
  void OwnerChange(bool Attached) override;
  TIniList* Alloc() const override;

protected:
  explicit TIniSection(TIniClass AClass) : TIniList(AClass) {}
};

class TIniFile : public TIniSection {
public:
  TIniFile();

  TSectionList* Sections = nullptr;

  void WriteEx(TTextSaver* Saver, int32_t Indent) override;
  TIniList* Alloc() const override;
  void Clear() override;
  void Assign(TTextWriter* Source) override;

  // For an empty name the file itself (its leading items).
  TIniSection* FindSection(const String& Name);
  TIniSection* FindSectionNum(const String& Name, int32_t Number);
  // FindSection, or a new section (with separator line) at the end.
  TIniSection* GetSection(const String& Name);
  TIniSection* GetSectionNum(const String& Name, int32_t Number);

  // Reads never create anything.
  String ReadString(const String& Section, const String& Key, const String& Default);
  int32_t ReadInteger(const String& Section, const String& Key, int32_t Default);
  int64_t ReadInt64(const String& Section, const String& Key, int64_t Default);
  double ReadFloat(const String& Section, const String& Key, double Default);
  bool ReadBool(const String& Section, const String& Key, bool Default);
  TCommaList ReadCommaList(const String& Section, const String& Key, uint8_t Separator = ',');
  // Writes create the section and the key; an empty key writes nothing.
  void WriteString(const String& Section, const String& Key, const String& Value);
  void WriteInteger(const String& Section, const String& Key, int32_t Value);
  void WriteInt64(const String& Section, const String& Key, int64_t Value);
  void WriteFloat(const String& Section, const String& Key, double Value);
  void WriteBool(const String& Section, const String& Key, bool Value);

  // Loading clears the tree first; a failed load leaves it empty. A text
  // nesting objects deeper than MaxIniObjectDepth is damaged and fails to
  // load (LoadFromFile logs it, naming the file).
  [[nodiscard]] bool LoadFromStream(TStream* Stream);
  [[nodiscard]] bool LoadFromFile(const String& FileName);
  // Parses UTF-8 text (no byte-order mark handling) as a whole file; false
  // (the tree empty) for a text nested too deep. Callers parsing their own
  // texts may leave the result unread.
  bool LoadFromText(const TByteString& Text);
  // False for a nil stream or when writing raised.
  [[nodiscard]] bool SaveToStream(TStream* Stream, bool WithPrefix);
  // UTF-8 with byte-order mark, CR LF. The file is replaced atomically: the
  // text goes to a temporary file beside it, is flushed to disk and renamed
  // over the target, so no reader ever sees a half-written file.
  [[nodiscard]] bool SaveToFile(const String& FileName);
  // The whole file as one escaped value, and back.
  bool SaveToValueString(TByteString& Value);
  [[nodiscard]] bool LoadFromValueString(const TByteString& Value);

protected:
  void Dispose() override;
};

// The fold-case hash lists use for names (GetUTF8HashFoldCase of the bytes).
uint32_t IniNameHash(const uint8_t* P, int32_t Len);

// Resolves Path (names cut at Separator) through the tree; see ParsePath.
// With MakeMissing, missing sections, objects and the final key are created.
TIniItem* ParseIniPath(TIniList* List, const String& Path, char16_t Separator, bool MakeMissing);
// A new file loaded from FileName, or nil.
TIniFile* OpenIni(const String& FileName);
