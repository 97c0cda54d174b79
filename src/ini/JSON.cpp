/*
 * Edits JSON trees, finds or creates members by dotted path, and writes a tree out as text. A
 * container passes member work to its list, which owns the members, while each member keeps a back
 * pointer and its position there; adding and removing must update both sides. Names sit in a table
 * that may be shorter than the member list, and that table plus a flag decides whether a container
 * counts as object or array. The writer walks the tree recursively into a buffer that grows in
 * memory or empties into a stream, and with a stream it needs a final flush.
 */
#include "ini/JSON.h"

#include <algorithm>
#include <cstring>

#include "files/Stream.h"

// Lookups read this at call time, and AddID relies on the lookup to keep names unique, so the
// value in force when a member is added decides whether "A" replaces "a".
bool JSON_IGNORECASE = false;

// ---------------------------------------------------------------------------
// Nodes

TJSONItem* TJSONItem::CloneInt() { return new TJSONItem; }

void TJSONItem::Dispose() {
  // A node freed while still listed takes itself out first, so its list keeps no dangling pointer.
  // Code that already took the node out clears Parent beforehand, which makes this a no-op.
  Remove();
  TRefObject::Dispose();
}

bool TJSONItem::IsArray() {
  const TJSONItemTip T = GetTip();
  return T == jit_Array || (T == jit_Object && GetItems()->GetCount() == 0);
}

bool TJSONItem::IsObject() {
  const TJSONItemTip T = GetTip();
  return T == jit_Object || (T == jit_Array && GetItems()->GetCount() == 0);
}

// Relies on Index being current, which is why the list renumbers its members after each shift.
TByteString TJSONItem::GetID() const { return Parent ? Parent->GetID(Index) : TByteString(); }

TJSONItem* TJSONItem::FindID(const TByteString& Name) {
  TJSONList* L = GetItems();
  return L ? L->GetItem(L->IndexOfID(Name)) : nullptr;
}

namespace {

// Calls F for every non-empty "."-separated segment; stops when F is false.
template <class Fn>
bool ForSegments(std::string_view Path, Fn F) {
  size_t I = 0;
  while (I <= Path.size()) {
    size_t Dot = Path.find('.', I);
    if (Dot == std::string_view::npos) Dot = Path.size();
    if (Dot > I && !F(Path.substr(I, Dot - I))) return false;
    I = Dot + 1;
  }
  return true;
}

}  // namespace

TJSONItem* TJSONItem::Find(std::string_view Path) {
  TJSONItem* Cur = this;
  const bool Ok = ForSegments(Path, [&](std::string_view Seg) {
    // A scalar in mid-path has no list, so FindID gives nil for it and the walk stops there, as it
    // does for a missing name.
    Cur = Cur->FindID(Data2ByteString(Seg));
    return Cur != nullptr;
  });
  return Ok ? Cur : nullptr;
}

TJSONItem* TJSONItem::GetObject(std::string_view Path) {
  if (!GetItems()) return nullptr;
  TJSONItem* Cur = this;
  ForSegments(Path, [&](std::string_view Seg) {
    const TByteString Name = Data2ByteString(Seg);
    // L is not nil here: the start node was checked above, and Cur moves on only to nodes that
    // have a list.
    TJSONList* L = Cur->GetItems();
    const int32_t I = L->IndexOfID(Name);
    if (I >= 0) {
      TJSONItem* It = L->GetItem(I);
      if (It->GetItems()) {
        Cur = It;
        return true;
      }
      // A scalar is in the way. It is taken out before being freed, and the new object is then
      // appended, so the member loses its old position.
      TRefObject::Free(L->RemoveItem(I));
    }
    TJSONObject* O = JSONObject();
    L->AddID(Name, O);
    Cur = O;
    return true;
  });
  return Cur;
}

TJSONItem* ParseJSONPath(TJSONItem* Item, std::string_view& Path) {
  if (!Item) return nullptr;
  const size_t Dot = Path.rfind('.');
  if (Dot == std::string_view::npos) return Item;
  TJSONItem* Parent = Item->GetObject(Path.substr(0, Dot));
  // Path is narrowed in place and still points into the caller's text. "a.b.c" asks GetObject for
  // "a.b" and leaves "c"; a path without a dot stays whole and belongs to Item itself.
  Path = Path.substr(Dot + 1);
  return Parent;
}

TJSONItem* TJSONItem::SetValue(std::string_view Path, TJSONItem* AValue) {
  std::string_view Last = Path;
  TJSONItem* P = ParseJSONPath(this, Last);
  if (P && !Last.empty() && P->GetItems() && AValue) {
    P->GetItems()->AddID(Data2ByteString(Last), AValue);
    return AValue;
  }
  TRefObject::Free(AValue);
  return nullptr;
}

TJSONItem* TJSONItem::Remove() {
  if (Parent) {
    // The list is changed only if it really holds this node at Index; otherwise just the back
    // pointer is dropped, so another member is not removed by mistake.
    if (Parent->GetItem(Index) == this)
      Parent->RemoveItem(Index);
    else
      Parent = nullptr;
  }
  return this;
}

TJSONObject::TJSONObject() { Items = new TJSONList(this); }

void TJSONObject::Dispose() {
  if (Items) {
    // The members are released here and not left to the list's own Dispose, so they go even if
    // something else still holds a reference to the list.
    Items->Clear();
    Items->Free();
    Items = nullptr;
  }
  TJSONItem::Dispose();
}

TJSONItemTip TJSONObject::GetTip() {
  // One named member is enough to make an object. RemoveItem trims trailing empty names, so
  // without the Named flag the container turns back into an array once its last named member is
  // gone.
  return Items && (Items->Named || Items->IDs.GetCount() > 0) ? jit_Object : jit_Array;
}

TJSONItem* TJSONObject::CloneInt() {
  auto* O = new TJSONObject;
  O->Assign(this);
  return O;
}

void TJSONObject::Assign(TJSONItem* Source) {
  if (Source == this) return;  // clearing first would lose the members to copy
  Items->Clear();
  TJSONList* S = Source ? Source->GetItems() : nullptr;
  if (!S) return;
  const bool Named = Source->GetTip() == jit_Object;
  // The flag is copied because empty names add nothing to IDs; a clone of {"":0} would otherwise
  // become an array.
  Items->Named = Named;
  for (int32_t I = 0; I < S->GetCount(); ++I) {
    TJSONItem* C = S->GetItem(I)->CloneInt();
    if (Named)
      Items->AddID(S->GetID(I), C);
    else
      Items->AddItem(C);
  }
}

// ---------------------------------------------------------------------------
// Lists

void TJSONList::Dispose() {
  Clear();
  TRefObject::Dispose();
}

void TJSONList::Renumber(int32_t From) {
  // Positions before From are unaffected by an insertion or removal at From, so they are left
  // alone.
  for (int32_t I = std::max(From, 0); I < Count; ++I) Items[size_t(I)]->Index = I;
}

int32_t TJSONList::IndexOfID(const TByteString& Name) {
  if (Name.IsEmpty()) return -1;
  // IDs ends at the last named member, so this can be less than Count; members past it are
  // unnamed.
  const int32_t Named = IDs.GetCount();
  if (!JSON_IGNORECASE && Named <= 8) {
    // Small objects: a byte compare beats building the hash index, and names
    // are unique in a list, so the first match is the only one.
    for (int32_t I = 0; I < Named && I < Count; ++I)
      if (IDs.Get(I) == Name) return I;
    return -1;
  }
  const int32_t I = IDs.Find(Name, JSON_IGNORECASE, false);
  return I < Count ? I : -1;
}

int32_t TJSONList::IndexOf(const String& Name) { return IndexOfID(StringToByteString(Name)); }

int32_t TJSONList::AddID(const TByteString& Name, TJSONItem* Item) {
  if (!Item) {
    const int32_t I = IndexOfID(Name);
    if (I < 0) return -1;
    TRefObject::Free(RemoveItem(I));
    return I;
  }
  // Detaching comes before the lookup because Item may already be in this list, and its removal
  // shifts later positions. Adding an item again under its own name therefore moves it to the end.
  Item->Remove();
  const int32_t I = IndexOfID(Name);
  if (I >= 0) {
    TJSONItem* Old = Items[size_t(I)];
    // With Parent cleared, the old node's Dispose does not call back into RemoveItem and erase the
    // slot that is about to be reused.
    Old->Parent = nullptr;
    Old->Free();
    Items[size_t(I)] = Item;
    Item->Parent = this;
    Item->Index = I;
    return I;
  }
  if (Items.size() == Items.capacity()) Items.reserve(std::max<size_t>(8, Items.capacity() * 2));
  Items.push_back(Item);
  ++Count;
  Item->Parent = this;
  Item->Index = Count - 1;
  // Names are matched to members by position, so unnamed members before this one need empty
  // entries first. Adding "x" after three unnamed members to an empty table stores three empty
  // names and then "x" at position 3.
  if (!Name.IsEmpty()) {
    while (IDs.GetCount() < Count - 1) IDs.Add(EmptyStr);
    IDs.Add(Name);
  }
  return Count - 1;
}

bool TJSONList::InsertItem(int32_t AIndex, TJSONItem* Item) {
  if (!Item || AIndex < 0 || AIndex > Count) return false;
  Item->Remove();
  // Moving the first of three members to index 3 leaves Count at 2, so the index is cut to 2 and
  // the item lands at the end.
  if (AIndex > Count) AIndex = Count;  // the removal may have shortened this list
  Items.insert(Items.begin() + AIndex, Item);
  ++Count;
  Item->Parent = this;
  Renumber(AIndex);
  // An empty name is inserted so that later names stay with their members. Past the end of IDs no
  // entry is needed. A member moved within its list loses its name this way.
  if (AIndex < IDs.GetCount()) IDs.Insert(AIndex, EmptyStr);
  return true;
}

TJSONItem* TJSONList::RemoveItem(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count) return nullptr;
  TJSONItem* It = Items[size_t(AIndex)];
  Items.erase(Items.begin() + AIndex);
  --Count;
  Renumber(AIndex);
  if (AIndex < IDs.GetCount()) IDs.Delete(AIndex);
  // Names end at the last named member, so a container whose named members
  // are all gone is an array again.
  while (IDs.GetCount() > 0 && IDs.Get(IDs.GetCount() - 1).IsEmpty()) IDs.Delete(IDs.GetCount() - 1);
  // Index keeps its old value; with Parent nil it has no meaning until the node is listed again.
  It->Parent = nullptr;
  return It;
}

bool TJSONList::Delete(const TByteString& Name) {
  const int32_t I = IndexOfID(Name);
  if (I < 0) return false;
  TRefObject::Free(RemoveItem(I));
  return true;
}

void TJSONList::Clear() {
  std::vector<TJSONItem*> Old;
  // The list is emptied before the first Free, so whatever a member's disposal triggers sees a
  // consistent empty list. Named is not reset, so a cleared object is still an object.
  Old.swap(Items);
  const int32_t N = Count;
  Count = 0;
  IDs.Clear();
  for (int32_t I = 0; I < N; ++I) {
    Old[size_t(I)]->Parent = nullptr;
    Old[size_t(I)]->Free();
  }
}

// ---------------------------------------------------------------------------
// Constructors

TJSONItem* JSONNull() { return new TJSONItem; }
TJSONObject* JSONObject() {
  auto* O = new TJSONObject;
  O->Items->Named = true;  // an empty object stays an object: written "{}"
  return O;
}
TJSONObject* JSONArray() { return new TJSONObject; }
TJSONValue* JSONString(const String& S) { return new TJSONValue(StringToByteString(S), jit_String); }
TJSONValue* JSONValue(const TByteString& Bytes, TJSONItemTip Tip) { return new TJSONValue(Bytes, Tip); }
TJSONValue* JSONInt(int32_t I) { return new TJSONValue(IntToByteString(I), jit_Int); }
TJSONValue* JSONInt64(int64_t I) { return new TJSONValue(Int64ToByteString(I), jit_Int); }
TJSONValue* JSONFloat(double Value, int32_t Digits) {
  return new TJSONValue(FloatToByteString(Value, Digits), jit_Float);
}
TJSONValue* JSONBool(bool B) {
  // Byte strings are immutable and shared, so every Boolean can hold one of two texts.
  static const TByteString True = Data2ByteString("1"), False = Data2ByteString("0");
  return new TJSONValue(B ? True : False, jit_Bool);
}

// ---------------------------------------------------------------------------
// Writer

void TJSONWriter::Init(TJSONWriteOptions AOptions, TStream* AStream, int32_t BufSize) {
  Options = AOptions;
  Stream = AStream;
  Fill = 0;
  Level = 0;
  Buffer.clear();
  // A stream needs at least one byte of buffer, or AddBytes could not make progress. In memory
  // mode the buffer stays empty until the first write sizes it.
  if (Stream) Buffer.resize(size_t(std::max(BufSize, 1)));
}

void TJSONWriter::AddBytes(const void* Data, int32_t Count) {
  if (Count <= 0) return;
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  if (Buffer.empty()) Buffer.resize(size_t(std::max(64, Count)));
  while (Count > 0) {
    int32_t Room = int32_t(Buffer.size()) - Fill;
    // A full buffer is emptied into the stream or doubled, then the loop tries again. With a
    // 4096-byte stream buffer, 10000 bytes cause two flushes and leave 1808 bytes waiting.
    if (Room == 0) {
      if (Stream)
        Flush();
      else
        Buffer.resize(Buffer.size() * 2);
      continue;
    }
    const int32_t N = std::min(Room, Count);
    std::memcpy(Buffer.data() + Fill, P, size_t(N));
    Fill += N;
    P += N;
    Count -= N;
  }
}

void TJSONWriter::AddByte(uint8_t B) {
  if (Fill < int32_t(Buffer.size())) {
    Buffer[size_t(Fill++)] = B;
    return;
  }
  AddBytes(&B, 1);
}

void TJSONWriter::Flush() {
  if (Stream && Fill > 0) Stream->WriteBuffer(Buffer.data(), Fill);
  // Without a stream this discards the collected text, so memory users must read the buffer
  // without flushing.
  Fill = 0;
}

TStream* TJSONWriter::CloseStream() {
  Flush();
  TStream* S = Stream;
  Stream = nullptr;
  return S;
}

int32_t TJSONWriter::GetBufBytes(uint8_t* Dest, int32_t Max) const {
  const int32_t N = std::clamp(Max, 0, Fill);
  if (N > 0) std::memcpy(Dest, Buffer.data(), size_t(N));
  return N;
}

TByteString TJSONWriter::GetByteString() const { return Data2ByteString(Buffer.data(), Fill); }

void TJSONWriter::Indent(int32_t Depth) {
  static const char Blanks[65] = "                                                                ";
  int32_t N = 2 * Depth;
  while (N > 0) {
    // Two blanks per level, copied in runs of up to 64; depth 40 needs 80 blanks, written as 64
    // and 16.
    const int32_t Run = std::min(N, 64);
    AddBytes(Blanks, Run);
    N -= Run;
  }
}

void TJSONWriter::AddEscaped(const TByteString& S) {
  // Standard JSON: the quote, the backslash and control characters escaped
  // (\b \t \n \f \r, else \u00XX); a character beyond the BMP, stored as
  // two encoded surrogates, written as its 4-byte UTF-8 form; a surrogate
  // without its partner as a \uXXXX escape.
  static const char Hex[] = "0123456789abcdef";
  const uint8_t* P = S.Data();
  const int32_t N = S.GetLen();
  auto IsSurrogate = [&](int32_t I, uint8_t Low, uint8_t High) {
    return I + 2 < N && P[I] == 0xED && P[I + 1] >= Low && P[I + 1] <= High && (P[I + 2] & 0xC0) == 0x80;
  };
  // From marks the start of the bytes not yet written. Plain bytes just extend that run, and it is
  // copied in one piece when something needs rewriting or the text ends.
  int32_t From = 0;
  for (int32_t I = 0; I < N; ++I) {
    const uint8_t B = P[I];
    if (B >= 32 && B != '"' && B != '\\' && B != 0xED) continue;
    if (B == 0xED) {
      if (!IsSurrogate(I, 0xA0, 0xBF)) continue;  // a character below the surrogates
      AddBytes(P + From, I - From);
      const uint32_t Hi = uint32_t(P[I + 1] & 0x3F) << 6 | (P[I + 2] & 0x3F);  // unit minus D000 hex
      if (P[I + 1] <= 0xAF && IsSurrogate(I + 3, 0xB0, 0xBF)) {
        const uint32_t Lo = uint32_t(P[I + 4] & 0x3F) << 6 | (P[I + 5] & 0x3F);
        // For the stored pair D83D DE00, Hi is 83D and Lo is E00 hex, giving 10000 + F400 + 200 =
        // 1F600, which is written as F0 9F 98 80.
        const uint32_t Code = 0x10000 + ((Hi - 0x800) << 10) + (Lo - 0xC00);
        const uint8_t U[4] = {uint8_t(0xF0 | Code >> 18), uint8_t(0x80 | (Code >> 12 & 0x3F)),
                              uint8_t(0x80 | (Code >> 6 & 0x3F)), uint8_t(0x80 | (Code & 0x3F))};
        AddBytes(U, 4);
        // Together with the loop's own step this passes the six bytes of the pair; the lone
        // surrogate below passes three.
        I += 5;
      } else {
        const uint32_t Unit = 0xD000 + Hi;
        const char E[6] = {'\\', 'u', Hex[Unit >> 12], Hex[Unit >> 8 & 15], Hex[Unit >> 4 & 15], Hex[Unit & 15]};
        AddBytes(E, 6);
        I += 2;
      }
      From = I + 1;
      continue;
    }
    AddBytes(P + From, I - From);
    From = I + 1;
    AddByte('\\');
    switch (B) {
      case 8: AddByte('b'); break;
      case 9: AddByte('t'); break;
      case 10: AddByte('n'); break;
      case 12: AddByte('f'); break;
      case 13: AddByte('r'); break;
      case '"':
      case '\\': AddByte(B); break;
      default: {
        const char E[5] = {'u', '0', '0', Hex[B >> 4], Hex[B & 15]};
        AddBytes(E, 5);
      }
    }
  }
  AddBytes(P + From, N - From);
}

namespace {

// A name the reader takes back without quotes: "$", "_", letters and bytes
// from 128 up, digits after the first byte. Any other name is quoted even
// when quotes are not asked for, and so is a name holding an encoded
// surrogate (quoted, it is written in standard UTF-8).
bool IsPlainIdent(const TByteString& Name) {
  const uint8_t* P = Name.Data();
  const int32_t N = Name.GetLen();
  if (N == 0) return false;
  for (int32_t I = 0; I < N; ++I) {
    const uint8_t B = P[I];
    if (B == 0xED && I + 1 < N && P[I + 1] >= 0xA0) return false;
    // So "item2" is written bare, while "2item" and "my-key" are quoted.
    const bool Ok = B == '$' || B == '_' || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B >= 128 ||
                    (I > 0 && B >= '0' && B <= '9');
    if (!Ok) return false;
  }
  return true;
}

}  // namespace

bool TJSONWriter::Write(TJSONItem* Item) {
  if (!Item) return false;
  switch (Item->GetTip()) {
    case jit_Null:
      Add(std::string_view("null"));
      return true;
    case jit_Bool:
      Add(std::string_view(Item->ToBool(false) ? "true" : "false"));
      return true;
    case jit_Int:
    case jit_Float:
      // The stored text goes out unchanged, so a number node must already hold valid JSON number
      // text.
      Add(Item->Value);
      return true;
    case jit_String:
      AddByte('"');
      AddEscaped(Item->Value);
      AddByte('"');
      return true;
    case jit_Array:
    case jit_Object: {
      TJSONList* L = Item->GetItems();
      if (!L || L->GetCount() == 0) {
        Add(std::string_view(Item->GetTip() == jit_Object ? "{}" : "[]"));
        return true;
      }
      const bool IsObj = Item->GetTip() == jit_Object;
      const bool Multi = Options & jwo_Multiline;
      AddByte(IsObj ? '{' : '[');
      if (Multi) AddByte('\n');
      ++Level;
      for (int32_t I = 0; I < L->GetCount(); ++I) {
        if (I > 0) {
          AddByte(',');
          if (Multi) AddByte('\n');
        }
        if (Multi) Indent(Level);
        if (IsObj) {
          // A member without a name inside an object gets the empty name, written as "".
          const TByteString Name = L->GetID(I);
          if ((Options & jwo_NoQuotesIdents) && IsPlainIdent(Name)) {
            Add(Name);
          } else {
            AddByte('"');
            AddEscaped(Name);
            AddByte('"');
          }
          AddByte(':');
        }
        // A failure stops at once and leaves the text so far in the buffer and Level raised; Init
        // resets both.
        if (!Write(L->GetItem(I))) return false;
      }
      --Level;
      if (Multi) {
        AddByte('\n');
        Indent(Level);
      }
      AddByte(IsObj ? '}' : ']');
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Whole documents

bool JSONItemToStream(TStream* Stream, TJSONItem* Item, TJSONWriteOptions Options) {
  if (!Stream) return false;
  TJSONWriter W;
  W.Init(Options, Stream, 4096);
  const bool Ok = W.Write(Item);
  // Flushed even after a failed write, so the stream may hold partial text when the result is
  // false.
  W.Flush();
  return Ok;
}

bool JSONItemToFile(const String& FileName, TJSONItem* Item, TJSONWriteOptions Options) {
  TRef<TStream> S = TRef<TStream>::Adopt(WriteFile ? WriteFile(FileName, true) : nullptr);
  if (!S) return false;
  return JSONItemToStream(S.Get(), Item, Options);
}

TByteString JSONItemToText(TJSONItem* Item, TJSONWriteOptions Options) {
  if (!Item) return TByteString();
  TJSONWriter W;
  W.Init(Options, nullptr, 0);
  // Partial text is dropped on failure, so a caller does not receive a cut-off document.
  if (!W.Write(Item)) return TByteString();
  return W.GetByteString();
}

std::string JSONItemToCompactStr(TJSONItem* Item) {
  // The text is copied into the result because the temporary byte string behind the view ends with
  // this statement.
  return std::string(JSONItemToText(Item, jwo_NoQuotesIdents).View());
}
