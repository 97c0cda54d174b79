#pragma once
// A small JSON tree whose values are UTF-8 byte strings, with member lookup
// by dotted paths, path-based creation of nested objects, cloning, and a
// writer for compact or indented text.
//
// One container class serves objects and arrays: a container is an object
// once a member has a name or it was read as one, an array otherwise (so an
// empty container is both). Lists own their items; adding or setting a node moves it out of any
// former list. Absence is reported by nil and empty results.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteString.h"
#include "base/IDList.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

enum TJSONItemTip : uint8_t { jit_Null, jit_Bool, jit_String, jit_Int, jit_Float, jit_Array, jit_Object };

// Write options as bits of a set.
enum TJSONWriteOption : uint8_t { jwo_Multiline = 1, jwo_NoQuotesIdents = 2 };
using TJSONWriteOptions = uint8_t;

// Member names compare byte for byte while this is false.
extern bool JSON_IGNORECASE;

class TJSONList;

// The base node and the null value.
class TJSONItem : public TRefObject {
public:
  virtual TJSONList* GetItems() { return nullptr; }
  virtual TJSONItemTip GetTip() { return jit_Null; }
  // A new node equal to this one (one reference for the caller).
  virtual TJSONItem* CloneInt();

  String ToString() const { return Value.ToString(); }
  int32_t ToInt(int32_t Default) const { return Value.ToIntDef(Default); }
  int64_t ToInt64(int64_t Default) const { return Value.ToInt64Def(Default); }
  double ToFloat(double Default) const { return Value.ToFloatDef(Default); }
  bool ToBool(bool Default) const { return Value.ToBoolDef(Default); }
  // True for arrays and for objects without members (and the reverse).
  bool IsArray();
  bool IsObject();
  // The node's member name in its parent; empty when unnamed or a root.
  TByteString GetID() const;
  String GetKey() const { return GetID().ToString(); }
  TJSONItem* FindID(const TByteString& Name);
  // Walks the "."-separated path (empty segments skipped); nil when a
  // segment is missing; an empty path gives the node itself.
  TJSONItem* Find(std::string_view Path);
  // Like Find for containers, creating what is missing; a member on the way
  // that is not a container is freed and replaced by a new one at the end.
  TJSONItem* GetObject(std::string_view Path);
  // Stores AValue under the path (created as by GetObject) and returns it;
  // otherwise frees AValue and returns nil. Takes over AValue in every case.
  TJSONItem* SetValue(std::string_view Path, TJSONItem* AValue);
  // Detaches the node from its list and returns it, not freed.
  TJSONItem* Remove();
  TJSONItem* Clone() { return CloneInt(); }

  TJSONList* Parent = nullptr;
  int32_t Index = 0;
  TByteString Value;

protected:
  void Dispose() override;
};

class TJSONValue : public TJSONItem {
public:
  TJSONValue() = default;
  TJSONValue(const TByteString& AValue, TJSONItemTip ATip) : Tip(ATip) { Value = AValue; }
  TJSONItemTip GetTip() override { return Tip; }
  TJSONItem* CloneInt() override { return new TJSONValue(Value, Tip); }

  TJSONItemTip Tip = jit_Null;
};

class TJSONObject : public TJSONItem {
public:
  TJSONObject();
  TJSONList* GetItems() override { return Items; }
  TJSONItemTip GetTip() override;
  TJSONItem* CloneInt() override;
  // Replaces the members by clones of Source's (names kept for an object).
  void Assign(TJSONItem* Source);

  TJSONList* Items = nullptr;

protected:
  void Dispose() override;
};

class TJSONList : public TRefObject {
public:
  explicit TJSONList(TJSONItem* AOwner) : Owner(AOwner) {}

  int32_t GetCount() const { return Count; }
  TJSONItem* GetItem(int32_t I) const { return I >= 0 && I < Count ? Items[size_t(I)] : nullptr; }
  TByteString GetID(int32_t I) const { return IDs.Get(I); }
  String GetKey(int32_t I) const { return GetID(I).ToString(); }
  // Position of the member of that name; -1 when absent or the name is empty.
  int32_t IndexOf(const String& Name);
  int32_t IndexOfID(const TByteString& Name);
  // Stores Item under Name: in place of a member of that name (freed), else
  // appended. A nil Item deletes the member. Returns the position used, -1
  // when nothing was found to delete.
  int32_t AddID(const TByteString& Name, TJSONItem* Item);
  int32_t Add(const String& Name, TJSONItem* Item) { return AddID(StringToByteString(Name), Item); }
  // Index in 0..Count; false outside (Item is then not taken over).
  bool InsertItem(int32_t AIndex, TJSONItem* Item);
  int32_t AddItem(TJSONItem* Item) { return InsertItem(Count, Item) ? Count - 1 : -1; }
  // Takes the item out and returns it unfreed; nil outside the range.
  TJSONItem* RemoveItem(int32_t AIndex);
  bool Delete(const TByteString& Name);
  void Clear();

  TJSONItem* Owner = nullptr;
  std::vector<TJSONItem*> Items;
  int32_t Count = 0;
  TIDList IDs;
  // Set for a container read or copied as an object: it stays an object
  // when every member name is empty ({"":0}) or it has none ({}).
  bool Named = false;

protected:
  void Dispose() override;

private:
  void Renumber(int32_t From);
};

// Nil-tolerant accessors.
inline const TByteString& _GetValue(const TJSONItem* I) { return I ? I->Value : EmptyStr; }
inline TJSONList* _GetItems(TJSONItem* I) { return I ? I->GetItems() : nullptr; }
inline TJSONItemTip _GetTip(TJSONItem* I) { return I ? I->GetTip() : jit_Null; }
inline TJSONItem* _Clone(TJSONItem* I) { return I ? I->CloneInt() : nullptr; }

// Splits Path at its last "."; returns Item.GetObject(part before) and
// leaves the last segment in Path. Without a "." returns Item.
TJSONItem* ParseJSONPath(TJSONItem* Item, std::string_view& Path);

// Constructors: each returns a new node with one reference.
TJSONItem* JSONNull();
TJSONObject* JSONObject();
TJSONObject* JSONArray();
TJSONValue* JSONString(const String& S);
TJSONValue* JSONValue(const TByteString& Bytes, TJSONItemTip Tip);
TJSONValue* JSONInt(int32_t I);
TJSONValue* JSONInt64(int64_t I);
// Fixed-point with Digits decimals, trailing zeros and a bare point removed.
TJSONValue* JSONFloat(double Value, int32_t Digits);
TJSONValue* JSONBool(bool B);

// Appends JSON text to a growing buffer, or to a stream through a buffer.
struct TJSONWriter {
  TByteArray Buffer;
  int32_t Fill = 0;
  TStream* Stream = nullptr;
  TJSONWriteOptions Options = 0;
  int32_t Level = 0;

  void Init(TJSONWriteOptions AOptions, TStream* AStream, int32_t BufSize);
  void AddBytes(const void* Data, int32_t Count);
  void AddByte(uint8_t B);
  void Add(const TByteString& Bytes) { AddBytes(Bytes.Data(), Bytes.GetLen()); }
  void Add(std::string_view Text) { AddBytes(Text.data(), int32_t(Text.size())); }
  void Flush();
  // Flushes and hands the stream back.
  TStream* CloseStream();
  int32_t GetBufSize() const { return Fill; }
  int32_t GetBufBytes(uint8_t* Dest, int32_t Max) const;
  TByteString GetByteString() const;
  // False when a node of no known kind is met.
  bool Write(TJSONItem* Item);

private:
  void AddEscaped(const TByteString& S);
  void Indent(int32_t Depth);
};

// Stream write errors pass on to the caller.
bool JSONItemToStream(TStream* Stream, TJSONItem* Item, TJSONWriteOptions Options);
bool JSONItemToFile(const String& FileName, TJSONItem* Item, TJSONWriteOptions Options);
TByteString JSONItemToText(TJSONItem* Item, TJSONWriteOptions Options);
// Compact text with unquoted member names; empty on failure.
std::string JSONItemToCompactStr(TJSONItem* Item);
