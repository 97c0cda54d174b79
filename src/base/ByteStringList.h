#pragma once
// Small structures over byte strings: separated values, lines, interning,
// byte-string lists and "name: value;" property texts.
//
// TCommaList is how the system reads sizes, points, colours, ranges and id
// lists out of INI values: a read-only view that records where the separator
// bytes of a shared byte string lie and reads items in place. Up to five
// separators, all before position 63, are packed into one integer, so short
// lists cost no allocation. All structures here are values owned by one user
// at a time, without locks.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"

// Lines of a text: FirstLine(S, 0, Len), then NextLine until it gives false.
// CR LF and LF CR are one break, CR CR and LF LF two; a text ending in a break
// has a last, empty line.
//
// True when Start lies inside S; Len runs from Start to the first CR or LF or
// the end.
bool FirstLine(const TByteString& S, int32_t Start, int32_t& Len);
// Steps over the break ending the line (Start, Len) and finds the next line;
// true when a break was stepped over.
bool NextLine(const TByteString& S, int32_t& Start, int32_t& Len);

struct TCommaList {
  TByteString Str;              // the text being split (shared)
  int32_t Divs = 0;             // 0: none; negative: packed positions; positive: count in DivArr
  std::vector<int32_t> DivArr;  // separator positions once the packed form is outgrown

  // Number of items: 0 for an empty text, otherwise the separators + 1.
  int32_t GetCount() const;
  int32_t GetDivCount() const;
  // Position of separator I, or -1.
  int32_t GetDiv(int32_t I) const;
  // Byte range of item Index; true when the item is not empty.
  bool GetItemPos(int32_t Index, int32_t& Pos, int32_t& Len) const;
  // The item decoded; empty when empty or missing.
  String GetItem(int32_t Index) const;
  String ToString(int32_t Index, const String& Default) const;
  // The item as a new byte string, or EmptyStr.
  TByteString GetByteString(int32_t Index) const;
  // The item read as a number; Default when empty, missing or unreadable.
  int32_t ToInt(int32_t Index, int32_t Default) const;
  int64_t ToInt64(int32_t Index, int64_t Default) const;
  double ToFloat(int32_t Index, double Default) const;
  // '0' false, '1' true, anything else Default.
  bool ToBool(int32_t Index, bool Default) const;

  // Records a separator; positions come in ascending order.
  void AddDiv(int32_t Pos);
};

TCommaList CommaList(const TByteString& S, uint8_t Sep = ',');
// As CommaList, but position Start (when inside S) counts as the first
// separator whatever byte stands there, and the search begins after it; a
// Start at or beyond the end gives a list without separators.
TCommaList CommaListEx(const TByteString& S, int32_t Start, uint8_t Sep = ',');
TCommaList StringToCommaList(const String& S, uint8_t Sep = ',');
TCommaList EmptyCommaList();

// Replaces item Index of the separated text S with Value, adding separators
// when S has fewer items. False only for a negative Index.
bool ReplaceCommaListValue(TByteString& S, int32_t Index, const TByteString& Value, uint8_t Sep = ',');

// A hash set of byte strings: interning gives one shared copy per text.
// Byte-string, UTF-16 and byte-array keys hash and compare alike.
struct TStringIntern {
  struct TEntry {
    TByteString Str;
    int32_t Next = 0;  // index + 1 of the next entry of the bucket, 0 at the end
  };
  std::vector<TEntry> Items;      // length = capacity, a power of two
  std::vector<int32_t> Buckets;   // index + 1 of each chain's first entry
  int32_t Count = 0;

  void Clear();
  int32_t GetCount() const { return Count; }
  // Room for at least N entries; returns the capacity.
  int32_t SetCapacity(int32_t N);

  // Store without looking; return the new entry's index.
  int32_t Add(const TByteString& S, int32_t Start = 0, int32_t Count = ByteStrMaxCount);
  int32_t AddString(const String& S, int32_t Start = 1, int32_t Count = ByteStrMaxCount);
  int32_t AddBytes(const TByteArray& Bytes, int32_t Start = 0, int32_t Count = ByteStrMaxCount);
  // Stores S under a hash the caller computed (GetUTF8Hash of S).
  int32_t AddHash(const TByteString& S, uint32_t Hash);

  // Index of a stored entry equal to the range, or -1.
  int32_t IsInterned(const TByteString& S, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  int32_t IsInternedString(const String& S, int32_t Start = 1, int32_t Count = ByteStrMaxCount) const;
  int32_t IsInternedBytes(const TByteArray& Bytes, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  int32_t IsInternedHash(const TByteString& S, int32_t Start, int32_t Count, uint32_t Hash) const;
  int32_t IsInternedStringHash(const String& S, int32_t Start, int32_t Count, uint32_t Hash) const;
  int32_t IsInternedBytesHash(const TByteArray& Bytes, int32_t Start, int32_t Count, uint32_t Hash) const;

  // The stored entry equal to the range, storing the range first when there
  // is none. A range covering all of S stores S itself (shared).
  TByteString Intern(const TByteString& S, int32_t Start = 0, int32_t Count = ByteStrMaxCount);
  TByteString InternString(const String& S, int32_t Start = 1, int32_t Count = ByteStrMaxCount);
  TByteString InternBytes(const TByteArray& Bytes, int32_t Start = 0, int32_t Count = ByteStrMaxCount);

private:
  int32_t Store(TByteString S, uint32_t Hash);
  void Rehash(int32_t NewCapacity);
  template <class Eq>
  int32_t Lookup(uint32_t Hash, const Eq& Equal) const;
};

struct TByteStringList {
  TByteStringArray Items;  // length = capacity
  int32_t Count = 0;

  void Clear();
  int32_t GetCount() const { return Items.empty() ? 0 : Count; }
  // A new empty slot at the end; returns its index.
  int32_t AllocItem();
  int32_t Add(const TByteString& S);
  // False when Index is outside 0 to Count.
  bool Insert(int32_t Index, const TByteString& S);
  // The removed item, or EmptyStr outside the list.
  TByteString Delete(int32_t Index);
  // Removes the empty items, keeping the order of the rest; returns how many
  // went.
  int32_t Pack();
  // First item equal to S byte for byte, or -1.
  int32_t IndexOf(const TByteString& S) const;
  int32_t ToInt(int32_t Index, int32_t Default) const;
  double ToFloat(int32_t Index, double Default) const;
};

// A reference-counted holder of a TByteStringList.
class TByteStringListClass : public TRefObject {
public:
  using TCompareFunc = std::function<int32_t(TByteStringListClass& List, int32_t I, int32_t J)>;

  TByteStringList List;

  // Takes a copy of the record (sharing its byte strings).
  void SetList(const TByteStringList& L) { List = L; }
  // The item, or the empty byte string outside the list.
  TByteString GetItemDef(int32_t Index) const;
  int32_t Add(const TByteString& S) { return List.Add(S); }
  bool Insert(int32_t Index, const TByteString& S) { return List.Insert(Index, S); }
  TByteString Delete(int32_t Index) { return List.Delete(Index); }
  int32_t IndexOf(const TByteString& S) const { return List.IndexOf(S); }
  void Exchange(int32_t I, int32_t J);
  // Code-point order of item I against item J.
  int32_t DefCmpFunc(int32_t I, int32_t J);
  // Sorts items Lo..Hi (clipped to the list) with CompareFunc, or by code
  // point without one.
  void Sort(const TCompareFunc& CompareFunc = nullptr, int32_t Lo = 0, int32_t Hi = INT32_MAX);
};

// Reads property texts such as "name: Speed; id: speed; type: String".
// Names must come in the order their fields were registered; a field may be
// left out or repeated (the later value wins).
struct TPListParser {
  TByteStringList Fields;    // registered names, UTF-8
  std::vector<int32_t> Ids;  // value slot of each field; empty while every slot is the position

  void AddField(const String& Name, int32_t Id);
  // Fills Values (one slot per field id) from S and returns the number of
  // pairs read, or -1 - (position of the offending name) for a malformed
  // text, after storing the values read before it.
  int32_t Parse(TByteStringArray& Values, const TByteString& S, uint8_t NameEnd = ':',
                uint8_t ValueEnd = ';') const;

private:
  int32_t FieldSlot(int32_t Field) const;
};
