#pragma once
// A small read-mostly XML tree built from the tokens of a TAnalyzer
// (XMLTokenizer.h): elements with attributes, text, CDATA and comment nodes,
// child lookup by name, attribute reading with entity expansion, traversal,
// copying and editing. There is no writer.
//
// An element owns its children: freeing a node first removes it from its
// parent; freeing an element frees its children. Names compare exactly.
// Entity references are kept in the text and expanded when read (GetValue,
// ReadAttribute); a reference that is not known stays as it stands.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/HashList.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TAnalyzer;
class TXMLEntity;
class TXMLText;

struct TAttribute {
  String Name;
  String Value;
};

class TXMLElement;
// Sender; TraversInside (preset true) to walk the node's children next.
// False ends the walk of that sibling list.
using TOnFindElement = std::function<bool(TXMLElement* Sender, bool& TraversInside)>;

class TXMLElement : public TRefObject {
public:
  virtual TXMLElement* GetChild(int32_t /*Index*/) { return nullptr; }
  virtual int32_t GetChildCount() { return 0; }
  virtual int32_t GetAttributeCount() { return AttrCount; }
  virtual TXMLElement* GetNext() { return Next; }
  virtual TXMLElement* GetPrev() { return Prev; }
  virtual String GetName() = 0;
  // A new child element for Name, or nil when this node makes none.
  virtual TXMLElement* AllocateElement(const String& /*Name*/) { return nullptr; }
  virtual bool CheckedElement(const String& /*Name*/) { return true; }
  // The entity for the reference S[Index..Index+Count) (1-based, "&" and
  // ";" included), or nil.
  virtual TXMLEntity* FindEntity(const String& S, int32_t Index, int32_t Count);
  virtual bool InsertChildInt(int32_t Index, TXMLElement* Child) = 0;
  virtual bool RemoveChildInt(TXMLElement* Child) = 0;
  virtual bool SetParseEmptyFlag(bool Value) = 0;
  // Negative when the node refuses attributes.
  virtual int32_t AllocAttribute() { return 0; }
  virtual bool CheckAttribute(const String& /*Name*/, const String& /*Value*/) { return true; }
  virtual String FindDefAttribute(const String& /*Name*/) { return String(); }
  // The values of all children concatenated (a text node: its text, expanded).
  virtual String GetValue();
  // Appends a text child holding S (nothing for an empty S).
  virtual void SetValue(const String& S);
  virtual void SetStartElement(int64_t /*Pos*/) {}
  virtual bool ParseEmptyElement(TAnalyzer* A);
  virtual bool ParseElement(TAnalyzer* A);
  // The content loop: takes tokens until the level ends.
  virtual bool Parse(TAnalyzer* A);
  virtual void SetContent(TAnalyzer* A);
  virtual void SetComment(TAnalyzer* A);
  virtual void SetCDATA(TAnalyzer* A);
  virtual bool GetFinished() { return false; }
  virtual void SetFinished(bool /*Value*/) {}
  virtual void BuildElement(TXMLElement* /*Child*/) {}
  // A new child made by AllocateElement and inserted at Index; nil when
  // either step fails. The tree owns the child.
  virtual TXMLElement* InsertChild(int32_t Index, const String& Name);
  virtual TXMLElement* AddChild(const String& Name) { return InsertChild(GetChildCount(), Name); }
  // A new empty node of the same kind (one reference for the caller).
  virtual TXMLElement* DuplicateXML() = 0;
  virtual void Assign(TXMLElement* Source);

  // The attribute's value with entities expanded; FindDefAttribute when absent.
  String ReadAttribute(const String& Name);
  void WriteAttribute(String Name, String Value);
  // Index of the last attribute of that name, -1 when none.
  int32_t FindAttribute(const String& Name) const;
  bool RemoveAttribute(const String& Name);
  void SetAttrCount(int32_t N);
  // Index in 0..AttrCount-1; nil outside.
  const TAttribute* GetAttributeByIndex(int32_t Index) const;
  TXMLElement* FindFirst(const String& Name) { return FindNext(Name, nullptr); }
  // The first direct child after After (or from the first) named Name.
  TXMLElement* FindNext(const String& Name, TXMLElement* After);
  // Removes the first direct child of that name, freeing it when FreeIt.
  bool DeleteChild(const String& Name, bool FreeIt);
  // False only when OnFind is not set.
  bool Traverse(const TOnFindElement& OnFind);

  TXMLElement* Next = nullptr;
  TXMLElement* Prev = nullptr;
  TXMLElement* Parent = nullptr;
  std::vector<TAttribute> Attributes;
  int32_t AttrCount = 0;

protected:
  void Dispose() override;
  void AppendText(TXMLText* Node);
  TXMLElement* OpenChild(TAnalyzer* A, String& Name);
};

class TBaseXMLElement : public TXMLElement {
public:
  TXMLElement* GetChild(int32_t Index) override;
  int32_t GetChildCount() override { return ChildCount; }
  String GetName() override { return String(); }
  // Index is clamped to 0..ChildCount.
  bool InsertChildInt(int32_t Index, TXMLElement* Child) override;
  bool RemoveChildInt(TXMLElement* Child) override;
  bool SetParseEmptyFlag(bool Value) override;
  TXMLElement* DuplicateXML() override { return new TBaseXMLElement; }
  void Assign(TXMLElement* Source) override;
  // Frees the children from the last, then empties the attributes.
  void Clear();

  int32_t ChildCapacity = 0;
  std::vector<TXMLElement*> Children;
  int32_t ChildCount = 0;
  bool ParseEmpty = false;

protected:
  void Dispose() override;
};

class TNamedXMLElement : public TBaseXMLElement {
public:
  TNamedXMLElement() = default;
  explicit TNamedXMLElement(const String& AName) : Name(AName) {}
  String GetName() override { return Name; }
  TXMLElement* AllocateElement(const String& AName) override;
  TXMLElement* DuplicateXML() override { return new TNamedXMLElement; }
  void Assign(TXMLElement* Source) override;

  String Name;
};

class TXMLText : public TXMLElement {
public:
  TXMLText() = default;
  explicit TXMLText(const String& AText) : Text(AText) {}
  int32_t GetAttributeCount() override { return 0; }
  String GetName() override { return u"#text"; }
  bool InsertChildInt(int32_t, TXMLElement*) override { return false; }
  bool RemoveChildInt(TXMLElement*) override { return false; }
  bool SetParseEmptyFlag(bool) override { return false; }
  int32_t AllocAttribute() override { return -1; }
  String GetValue() override;
  void SetValue(const String& S) override { Text = S; }
  bool Parse(TAnalyzer*) override { return false; }
  TXMLElement* DuplicateXML() override { return new TXMLText; }
  void Assign(TXMLElement* Source) override;

  String Text;
};

class TXMLCDATA : public TXMLText {
public:
  String GetName() override { return u"#CDATA"; }
  TXMLElement* DuplicateXML() override { return new TXMLCDATA; }
};

class TXMLComments : public TXMLText {
public:
  String GetName() override { return u"#comment"; }
  TXMLElement* DuplicateXML() override { return new TXMLComments; }
};

class TXMLEntity : public TRefObject {
public:
  TXMLEntity(const String& AName, const String& AValue) : Name(AName), Value(AValue) {}
  String Name;
  String Value;
};

// Entities by name (one per key) plus a cache of character references, one
// entry per UTF-16 code unit, filled on first use without a lock.
class TEntityStorage : public THashList {
public:
  explicit TEntityStorage(int32_t TableSize) : THashList(TableSize) {}
  // Adds an entity or replaces the value of an existing one.
  bool AddEntity(const String& Name, const String& Value);
  void DeleteEntity(const String& Name);
  TXMLEntity* GetEntity(const String& Name);
  // Name the decimal number, Value the one character.
  TXMLEntity* GetCharRef(char16_t Code);

protected:
  void Dispose() override;

private:
  std::vector<TXMLEntity*> FCharRefs;
};

// The five predefined entities ("&lt;" ... "&quot;"); nil after finalisation.
extern TEntityStorage* StandardEntity;

// Elements nested deeper than this fail the parse.
inline constexpr int32_t XMLMaxDepth = 1000;

TNamedXMLElement* AllocNamedXMLElement(const String& Name);
// Removes all attributes; frees the children of an element.
void ClearXMLElement(TXMLElement* E);
// Inserts Child into Parent at Index unless it is refused or already there.
bool InsertXMLElement(int32_t Index, TXMLElement* Parent, TXMLElement* Child);
// S with entity references expanded through E's FindEntity.
String ExtractText(TXMLElement* E, const String& S);
// The same on Count units of S from the 1-based Index.
String ExtractTextEx(TXMLElement* E, const String& S, int32_t Index, int32_t Count);
