#pragma once
// The system's list of UTF-16 strings, each with an optional attached object.
//
// A list keeps its strings in insertion order or, with Sorted, in the order of
// CompareStr (exact code units, or Unicode comparison ignoring case with
// IgnoreCase) and finds them by binary search. Each place holds a small item
// object created on first access, so SetCount can size a list in one step and
// the places are filled later; a place never accessed orders before every
// item. Attached objects are not owned by the list (ClearEx frees them on
// request).
//
// `IStrings` is the interface through which lists are handed to code that only
// reads or appends lines; `TStrings` is a thin owner of a TStringList handed
// out through it. Both share the object's one reference count.

#include <cstdint>

#include "base/ByteString.h"
#include "base/List.h"
#include "base/RefObject.h"
#include "base/Sorter.h"
#include "base/Types.h"

class IStrings {
public:
  // The reference count of the implementing object.
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

  virtual int32_t GetCount() = 0;
  virtual void SetCount(int32_t N) = 0;
  virtual void Clear() = 0;
  virtual int32_t Add(const String& S) = 0;
  virtual bool Insert(int32_t Index, const String& S) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void AssignStrings(IStrings* Source) = 0;
  virtual String GetString(int32_t Index) = 0;
  virtual void SetString(int32_t Index, const String& S) = 0;

protected:
  ~IStrings() = default;
};

// Declared for callers that name it; nothing implements it.
class IStrings2 : public IStrings {
protected:
  ~IStrings2() = default;
};

class TStringItem : public TRefObject {
public:
  String Text;
  TRefObject* Obj = nullptr;  // not owned

  virtual void SetText(const String& S) { Text = S; }
  virtual void SetObj(TRefObject* O) { Obj = O; }
  // Copies Text and Obj from Source (nil reads as empty).
  virtual void Assign(const TStringItem* Source);
};

class TStringList : public TSorter, public IStrings {
public:
  TStringList();

  int32_t _AddRef() override { return TRefObject::_AddRef(); }
  int32_t _Release() override { return TRefObject::_Release(); }

  bool GetSorted() const { return FSorted; }
  // Turning it on sorts at once.
  void SetSorted(bool Value);
  bool GetIgnoreCase() const { return FIgnoreCase; }
  // A change re-sorts a sorted list with the new comparison.
  void SetIgnoreCase(bool Value);

  // Sorter: the elements are the places; a search key is a `const String*`.
  int32_t GetCount() override;
  int32_t Compare(int32_t Index1, int32_t Index2) override;
  int32_t Compare(const void* Key, int32_t Index) override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  void Sort() override;
  // Clamps L and R to the list first.
  void Sort(int32_t L, int32_t R) override;

  // Creates the item for place Index of List; returns a new reference. A
  // descendant list may create a descendant item.
  virtual TStringItem* AllocString(TStringList* List, int32_t Index);
  virtual bool IsEqualStr(const String& A, const String& B);
  // -1, 0 or 1.
  virtual int32_t CompareStr(const String& A, const String& B);
  // Shrinking frees the items of the dropped places; growing adds places
  // without items.
  void SetCount(int32_t N) override;
  // The item at Index, created first for a place that has none; nil outside.
  virtual TStringItem* GetItem(int32_t Index);
  // Empty outside the list.
  String GetString(int32_t Index) override;
  // Ignored outside the list; a sorted list is sorted again afterwards, so
  // the string may move.
  void SetString(int32_t Index, const String& S) override;
  TRefObject* GetObject(int32_t Index);
  void SetObject(int32_t Index, TRefObject* Obj);
  // Frees all items, not their objects.
  void Clear() override;
  // With FreeObjects, first detaches every attached object and drops one
  // reference of it; then Clear.
  virtual void ClearEx(bool FreeObjects);
  // Copies count, texts and objects of Source.
  virtual void Assign(TStringList* Source);
  // Takes count and texts of Source; objects of kept places stay.
  void AssignStrings(IStrings* Source) override;
  // Appends copies (texts and objects); a sorted list is sorted once after.
  virtual void AddStrings(TStringList* Source);
  // Appends the texts; a sorted list is sorted once after.
  virtual void AddStrings(IStrings* Source);
  int32_t Add(const String& S) override { return AddEx(S, nullptr); }
  // Sorted: inserts where Find reports (before an equal string); otherwise
  // appends. Duplicates are accepted. Returns the position, -1 when full.
  virtual int32_t AddEx(const String& S, TRefObject* Obj);
  // Index in 0..Count; a sorted list is sorted again afterwards.
  bool Insert(int32_t Index, const String& S) override;
  void Delete(int32_t Index) override { DeleteEx(Index); }
  // Removes the place and frees its item; returns the attached object (not
  // freed), or nil.
  virtual TRefObject* DeleteEx(int32_t Index);
  // Unsorted: first equal place (a place without item equals only the empty
  // string). Sorted: the position Find reports. -1 when absent.
  virtual int32_t IndexOf(const String& S);
  // Binary search over the whole list (see TSorter::Find for Index).
  virtual bool Find(const String& S, int32_t& Index);
  // The same over L..R clamped to the list.
  virtual bool Find(const String& S, int32_t L, int32_t R, int32_t& Index);
  // The sorter's searches by key stay reachable beside the text ones; a
  // literal text still means the text search, not a key pointer.
  using TSorter::Find;
  bool Find(const char16_t* S, int32_t& Index) { return Find(String(S), Index); }
  bool Find(const char16_t* S, int32_t L, int32_t R, int32_t& Index) { return Find(String(S), L, R, Index); }

  // All texts joined by CR LF (none after the last) in UTF-8.
  TByteString GetByteString();
  // Clear, then one string per line of Text (lines end at CR, LF, CR LF or
  // LF CR; a text ending in a break gives a last, empty line).
  void SetByteString(const TByteString& Text);

protected:
  void Dispose() override;

private:
  TStringItem* RawItem(int32_t Index) const { return static_cast<TStringItem*>(FList->GetItems(Index)); }
  TStringItem* NewItem(int32_t Index, const String& S, TRefObject* Obj);

  TList* FList = nullptr;  // of TStringItem, owned; places may be nil
  bool FIgnoreCase = false;
  bool FSorted = false;
};

// Owns a TStringList and hands it out as IStrings.
class TStrings : public TRefObject, public IStrings {
public:
  TStrings();

  int32_t _AddRef() override { return TRefObject::_AddRef(); }
  int32_t _Release() override { return TRefObject::_Release(); }

  TStringList* GetList() const { return FList; }

  int32_t GetCount() override { return FList->GetCount(); }
  void SetCount(int32_t N) override { FList->SetCount(N); }
  void Clear() override { FList->Clear(); }
  int32_t Add(const String& S) override { return FList->Add(S); }
  bool Insert(int32_t Index, const String& S) override { return FList->Insert(Index, S); }
  void Delete(int32_t Index) override { FList->Delete(Index); }
  // Appends the source's strings (unlike TStringList::AssignStrings).
  void AssignStrings(IStrings* Source) override { FList->AddStrings(Source); }
  String GetString(int32_t Index) override { return FList->GetString(Index); }
  void SetString(int32_t Index, const String& S) override { FList->SetString(Index, S); }

protected:
  void Dispose() override;

private:
  TStringList* FList = nullptr;  // owned
};
