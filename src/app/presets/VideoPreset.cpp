/*
 * Reads a preset description from XML into three item trees (properties, keys, synchronisation
 * items) and moves property values between them and INI blocks. LoadPreset unpacks an archive into
 * a temporary folder, AllocXMLPreset parses the XML there, and the TXMLVideoPreset constructor
 * builds the trees. The items read attributes from the XML element the preset owns, so they are
 * usable only while that element lives. Template lookups go back to the project file in the
 * folder, which therefore has to last as long as the preset; a shared holder sees to that.
 */
#include "app/presets/VideoPreset.h"

#include <string>

#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "base/Exception.h"
#include "files/FileStream.h"
#include "files/FileUnzipper.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "ini/XMLElement.h"
#include "ini/XMLTokenizer.h"
#include "project/format/IniQueries.h"

namespace {

bool SameFold(const TByteString& A, const TByteString& B) { return A.CompareFoldCase(B) == 0; }
bool SameFold(const TByteString& A, const char* B) { return SameFold(A, Data2ByteString(B)); }

// A null element reads as empty text, so the result of Child can be passed on without a check.
TByteString Attr(TXMLElement* E, const String& Name) {
  return E ? StringToByteString(E->ReadAttribute(Name)) : TByteString();
}

// The first direct child element of that name (case counts).
TXMLElement* Child(TXMLElement* E, const char16_t* Name) { return E ? E->FindFirst(Name) : nullptr; }

template <class T>
void FreeItems(std::vector<T*>& Items) {
  for (T* I : Items) TRefObject::Free(I);
  Items.clear();
}

template <class T>
T* ItemAt(const std::vector<T*>& Items, int32_t Index) {
  return Index >= 0 && Index < int32_t(Items.size()) ? Items[size_t(Index)] : nullptr;
}

class TXMLJXPropItem : public TJXPropItem {
public:
  // Building one item builds its whole subtree: each "prop" child makes a further item with this
  // one as its parent.
  TXMLJXPropItem(TJXPropItem* AParent, TKIVVideoPreset* APreset, TXMLElement* AElement)
      : TJXPropItem(AParent, APreset), Element(AElement) {
    for (TXMLElement* C = Child(Element, u"prop"); C; C = Element->FindNext(u"prop", C))
      Items.push_back(new TXMLJXPropItem(this, Preset, C));
  }
  TXMLElement* Element;  // not owned
  TByteString PropParam(const String& Name) override { return Attr(Element, Name); }
};

class TXMLJXKeyItem : public TJXKeyItem {
public:
  TXMLJXKeyItem(TJXKeyItem* AParent, TXMLElement* AElement) : TJXKeyItem(AParent), Element(AElement) {
    for (TXMLElement* C = Child(Element, u"key"); C; C = Element->FindNext(u"key", C))
      Items.push_back(new TXMLJXKeyItem(this, C));
  }
  TXMLElement* Element;
  TByteString KeyParam(const String& Name) override { return Attr(Element, Name); }
};

class TXMLJXSyncItem : public TJXSyncItem {
public:
  TXMLJXSyncItem(TJXSyncItem* AParent, TKIVVideoPreset* APreset, TXMLElement* AElement)
      : TJXSyncItem(AParent, APreset), Element(AElement) {
    // These three are copied at construction, while GetField reads "fields" from the element at
    // each call.
    Source = Attr(Element, u"source");
    Dest = Attr(Element, u"dest");
    Value = Attr(Element, u"value");
    for (TXMLElement* C = Child(Element, u"sync"); C; C = Element->FindNext(u"sync", C))
      Items.push_back(new TXMLJXSyncItem(this, Preset, C));
  }
  TXMLElement* Element;
  TByteString GetField() override { return Attr(Element, u"fields"); }
};

// An empty Value means "not set", so the whole subtree falls back to its defaults.
void ClearProp(TJXPropItem* P) {
  P->Value = TByteString();
  for (TJXPropItem* I : P->Items) ClearProp(I);
}

// Copies the values of From onto To, pairwise by position. A value that is
// not set is not copied, so the copy keeps standing on its default (and a
// list on its items).
void CopyValues(TJXPropItem* From, TJXPropItem* To) {
  if (!From->Value.IsEmpty()) To->SetPropValue(From->Value);
  // Pairing by position relies on both trees coming from the same description; items without a
  // partner are left alone.
  for (int32_t I = 0; I < From->GetCount() && I < To->GetCount(); ++I) CopyValues(From->Items[size_t(I)], To->Items[size_t(I)]);
}

// Writes the block of P into Owner; false (and no block) when nothing in it
// is stored.
bool SaveProp(TJXPropItem* P, TIniList* Owner) {
  TByteString Type = P->PropType();
  if (Type.IsEmpty()) Type = Data2ByteString("propitem");
  // The block is made first because the children's blocks nest inside it; it is freed again below
  // if nothing was stored.
  auto* Block = new TIniObject(Owner, P->ID().ToString(), Type.ToString());
  bool Stored = false;
  // OwnValue, not PropValue, so that a missing value can be told from a default and the default
  // written under its own name.
  TByteString V = P->OwnValue();
  if (V.IsEmpty()) {
    const TByteString D = P->PropParam(u"default");
    if (!D.IsEmpty()) {
      Block->SetString(u"default", D.ToString());
      V = D;
    } else if (!P->PropType().IsEmpty()) {
      // Without a stated default the first item supplies one: its ID for an enum or list, its
      // "value" for a checkbox. An unset enum whose first item has the ID "a" is saved with both
      // default and value "a".
      TJXPropItem* First = P->GetItems(0);
      const TByteString Sub = P->PropType();
      if (SameFold(Sub, "enum") || SameFold(Sub, "list"))
        V = First ? First->ID() : TByteString();
      else if (SameFold(Sub, "checkbox"))
        V = First ? First->PropParam(u"value") : TByteString();
      if (!V.IsEmpty()) Block->SetString(u"default", V.ToString());
    }
  }
  // V may be the default by now, so a property the user never touched is stored too, and loading
  // it back makes the default an explicit value.
  if (!V.IsEmpty()) {
    Block->SetString(u"value", V.ToString());
    Stored = true;
  }
  // SaveProp has to run for every child; skipping the call once Stored is true would lose the
  // later siblings.
  for (TJXPropItem* I : P->Items)
    if (SaveProp(I, Block)) Stored = true;
  if (!Stored) TRefObject::Free(Block);
  return Stored;
}

void LoadProp(TJXPropItem* P, TIniList* Block, bool KeepUndefined) {
  const TByteString S = TIniItem::GetData(Block ? Block->FindIdent(u"Value") : nullptr);
  // With KeepUndefined the marker leaves the property's present value alone; otherwise it is
  // stored like any other text. A property without a block is still written, so a value from an
  // earlier load does not linger.
  if (!KeepUndefined || !SameFold(S, "NoDefine")) P->SetPropValue(S);
  for (TJXPropItem* I : P->Items)
    LoadProp(I, Block ? Block->FindObject(I->ID().ToString()) : nullptr, KeepUndefined);
}

template <class Key, class Match>
Key* FindKeyDepthFirst(Key* K, const Match& M) {
  // The key itself is tested before its children, so an outer key wins over a nested one with the
  // same binding.
  if (M(K)) return K;
  for (Key* C : K->Items)
    if (Key* R = FindKeyDepthFirst(C, M)) return R;
  return nullptr;
}

// A temporary folder released when the last preset using it goes.
class TPresetFolder : public TRefObject {
public:
  explicit TPresetFolder(const String& ADir) : Dir(ADir) {}
  String Dir;

protected:
  void Dispose() override {
    ReleaseTempDir(Dir);
    TRefObject::Dispose();
  }
};

}  // namespace

// ---- TJXPropItem ----

void TJXPropItem::Dispose() {
  FreeItems(Items);
  TRefObject::Dispose();
}

TJXPropItem* TJXPropItem::GetItems(int32_t Index) const { return ItemAt(Items, Index); }

TJXPropItem* TJXPropItem::FindItem(const TByteString& AID) const {
  for (TJXPropItem* I : Items)
    if (SameFold(I->ID(), AID)) return I;
  return nullptr;
}

// A list's items have already put their own defaults into OwnValue, so the list's default counts
// only when the joined text is empty.
TByteString TJXPropItem::PropValue() {
  const TByteString V = OwnValue();
  if (V.IsEmpty()) {
    const TByteString D = PropParam(u"default");
    if (!D.IsEmpty()) return D;
  }
  return V;
}

// A list ignores its own Value and is always joined from its items.
TByteString TJXPropItem::OwnValue() {
  TByteString V;
  if (SameFold(PropType(), "list")) {
    TByteString Sep = PropParam(u"separator");
    if (Sep.IsEmpty()) Sep = Data2ByteString(",");
    std::string Text;
    for (TJXPropItem* I : Items) {
      // The separator depends on the text so far, not on the position: items "", "a", "", "b" give
      // "a,,b", so leading empty items vanish but later ones keep their place.
      if (!Text.empty()) Text += Sep.View();
      Text += I->PropValue().View();
    }
    V = Data2ByteString(Text);
  } else {
    V = Value;
  }
  return V;
}

// A parent with an empty path adds no colon: under a root without a guid, "w" inside "size" gives
// "size:w". Such paths start below the root, where FindProp starts as well.
TByteString TJXPropItem::FullID() {
  if (!Parent) return ID();
  const TByteString P = Parent->FullID();
  if (P.IsEmpty()) return ID();
  return Data2ByteString(std::string(P.View()) + ":" + std::string(ID().View()));
}

// ---- TJXKeyItem, TJXSyncItem ----

void TJXKeyItem::Dispose() {
  FreeItems(Items);
  TRefObject::Dispose();
}

TJXKeyItem* TJXKeyItem::GetItems(int32_t Index) const { return ItemAt(Items, Index); }

void TJXSyncItem::Dispose() {
  FreeItems(Items);
  TRefObject::Dispose();
}

TJXSyncItem* TJXSyncItem::GetItems(int32_t Index) const { return ItemAt(Items, Index); }

// The search begins at the item itself, so its own text overrides what it would inherit. GetValue
// has no such fallback.
TByteString TJXSyncItem::GetSource() const {
  for (const TJXSyncItem* I = this; I; I = I->Parent)
    if (!I->Source.IsEmpty()) return I->Source;
  return TByteString();
}

TByteString TJXSyncItem::GetDest() const {
  for (const TJXSyncItem* I = this; I; I = I->Parent)
    if (!I->Dest.IsEmpty()) return I->Dest;
  return TByteString();
}

// ---- TKIVVideoPreset ----

void TKIVVideoPreset::Dispose() {
  TRefObject::Free(Props);
  TRefObject::Free(Keys);
  TRefObject::Free(Syncs);
  Props = nullptr;
  Keys = nullptr;
  Syncs = nullptr;
  TRefObject::Dispose();
}

// Each part of the path goes one level down from the root, and the first part without a match ends
// the search.
TJXPropItem* TKIVVideoPreset::FindProp(const TByteString& Path) const {
  if (!Props) return nullptr;
  const TCommaList Parts = CommaList(Path, ':');
  TJXPropItem* P = Props;
  for (int32_t I = 0; I < Parts.GetCount(); ++I) {
    P = P->FindItem(Parts.GetByteString(I));
    if (!P) return nullptr;
  }
  return P;
}

TJXKeyItem* TKIVVideoPreset::FindKeyByProp(TJXPropItem* Prop) const {
  if (!Prop || !Keys) return nullptr;
  // The path is compared as a whole and with case, whereas FindProp ignores case. The root of the
  // key tree is not tested itself.
  const TByteString ID = Prop->FullID();
  for (TJXKeyItem* K : Keys->Items)
    if (TJXKeyItem* R = FindKeyDepthFirst(K, [&](TJXKeyItem* X) { return X->PropID() == ID; })) return R;
  return nullptr;
}

void TKIVVideoPreset::Clear() {
  if (Props)
    for (TJXPropItem* P : Props->Items) ClearProp(P);
}

// ---- TXMLVideoPreset ----

TXMLVideoPreset::TXMLVideoPreset(const String& AFolder, TXMLElement* AElement)
    : Folder(AddPathDelimiter(AFolder)), Element(AElement) {
  TXMLElement* Body = Child(Element, u"body");
  // Without a body all three trees stay null, and the counting getters then return 0.
  if (!Body) return;
  if (TXMLElement* Properties = Child(Body, u"properties")) SetXMLProp(Properties);
  TXMLElement* Slide = Child(Body, u"slide");
  // Keys and synchronisation items come from the first slide only; Child passes a null Slide
  // through.
  if (TXMLElement* Subst = Child(Slide, u"subst")) Keys = new TXMLJXKeyItem(nullptr, Subst);
  if (TXMLElement* Sync = Child(Slide, u"synchronize")) Syncs = new TXMLJXSyncItem(nullptr, this, Sync);
}

void TXMLVideoPreset::Dispose() {
  // The element goes before the item trees that point into it, so the items' Dispose must not read
  // attributes.
  TRefObject::Free(Element);
  Element = nullptr;
  FolderHolder.Reset();
  TKIVVideoPreset::Dispose();
}

// Setting the same element again keeps the chosen values. Another element replaces the tree, so
// item pointers taken earlier must not be used afterwards.
void TXMLVideoPreset::SetXMLProp(TXMLElement* Properties) {
  if (Properties == PropsElement) return;
  PropsElement = Properties;
  TRefObject::Free(Props);
  Props = new TXMLJXPropItem(nullptr, this, Properties);
}

String TXMLVideoPreset::GetName() { return Element->ReadAttribute(u"name"); }

TKIVVideoPreset* TXMLVideoPreset::Duplicate() {
  TXMLElement* Copy = Element->DuplicateXML();
  Copy->Assign(Element);
  auto* Result = new TXMLVideoPreset(Folder, Copy);
  // Sharing the holder keeps the unpacked template available to the copy after the original is
  // gone.
  Result->FolderHolder = FolderHolder;
  // The constructor has rebuilt the trees from the copied XML; the values live outside the XML and
  // have to be carried over.
  for (int32_t I = 0; I < GetPropCount() && I < Result->GetPropCount(); ++I) CopyValues(GetProps(I), Result->GetProps(I));
  return Result;
}

String TXMLVideoPreset::TemplateFileName() {
  const String Name = Element->ReadAttribute(u"filename");
  if (Name.empty() || Name[0] == u'/' || Name[0] == u'\\') return String();
  // No component may climb out of the preset folder.
  size_t Start = 0;
  while (Start <= Name.size()) {
    size_t End = Name.find_first_of(u"/\\", Start);
    if (End == String::npos) End = Name.size();
    // Whole components are compared: "a/../b" is refused, while "a..b/c" passes.
    if (Name.compare(Start, End - Start, u"..") == 0) return String();
    Start = End + 1;
  }
  return Folder + Name;
}

TIniFile* TXMLVideoPreset::LoadTemplate() {
  const String Name = TemplateFileName();
  if (Name.empty()) return nullptr;
  TStream* S = ReadFile(Name);
  if (!S) return nullptr;
  // A template that is there but does not load is said as what it is: the
  // project built without it would be refused for a reason that misleads
  // ("names no format").
  TByteString Text;
  if (!LoadTextFromStream(S, true, Text)) throw Exception(Name + u": the preset template cannot be read");
  // The reference holder frees the project if loading raises; Detach hands it to the caller on
  // success.
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromText(Text)) throw Exception(Name + u": " + IniNestingProblem());
  return Ini.Detach();
}

TIniSection* TXMLVideoPreset::GetSection(const String& Name) {
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(LoadTemplate());
  if (!Ini) return nullptr;
  TIniSection* S = Ini->FindSection(Name);
  // The loaded project is released on return, so the section needs a reference of its own, which
  // the caller gives back.
  TRefObject::AddRef(S);
  return S;
}

TIniSection* TXMLVideoPreset::GetSlideIni(int32_t Index) {
  TXMLElement* Body = Child(Element, u"body");
  TXMLElement* Slide = Child(Body, u"slide");
  // Index counts from 0. Past the last slide Slide becomes null and the result is nil; a negative
  // Index gives the first slide.
  for (int32_t I = 0; I < Index && Slide; ++I) Slide = Body->FindNext(u"slide", Slide);
  TXMLElement* Link = Child(Slide, u"sectionlink");
  if (!Link) return nullptr;
  return GetSection(Link->ReadAttribute(u"section"));
}

TIniItem* TXMLVideoPreset::FindSrc(const String& Path) {
  // The first slide's "subst" names the section, and Path is looked up inside that section's
  // "container" object.
  TXMLElement* Subst = Child(Child(Child(Element, u"body"), u"slide"), u"subst");
  if (!Subst) return nullptr;
  // A single value looked up (a property row's default): a damaged
  // template has none; the project's build says why it cannot be made.
  TRef<TIniFile> Ini;
  try {
    Ini = TRef<TIniFile>::Adopt(LoadTemplate());
  } catch (const Exception&) {
    return nullptr;
  }
  if (!Ini) return nullptr;
  TIniSection* S = Ini->FindSection(Subst->ReadAttribute(u"section"));
  TIniObject* Container = S ? S->FindObject(u"container") : nullptr;
  TIniItem* Item = Container ? FindIniItem(Container, Path, false) : nullptr;
  TRefObject::AddRef(Item);
  return Item;
}

// ---- loading and values ----

TKIVVideoPreset* AllocXMLPreset(const String& FileName) {
  TRef<TFileStream> Stream = MakeRef<TFileStream>(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  TRef<TXMLElement> Root = TRef<TXMLElement>::Adopt(AllocNamedXMLElement(u"root"));
  if (AnalyzeXMLStream(Stream.Get(), Root.Get()) != ar_Success) return nullptr;
  TXMLElement* Template = Root->FindFirst(u"template");
  if (!Template) return nullptr;
  // Template is detached, not freed: the preset takes it over, while Root is released on return.
  Root->DeleteChild(u"template", false);
  return new TXMLVideoPreset(ExtractFilePath(FileName, true), Template);
}

TKIVVideoPreset* LoadPreset(const String& Name, const String& Folder) {
  const String FileName = AddPathDelimiter(Folder) + Name + PresetFileExt;
  if (!FileExists(FileName)) return nullptr;
  const String Temp = AllocTempDir(true, true);
  // The holder exists before anything is unpacked, so each early return or exception below
  // releases the folder.
  TRef<TRefObject> Holder = MakeRef<TPresetFolder>(Temp);
  const String Dest = Temp + GUID2Str(CreateGUID()) + u"/";
  ForceCreateFolder(Dest);
  {
    TRef<TFileUnzipper> Unzipper = MakeRef<TFileUnzipper>();
    // Presets are small: an archive that would unpack to more is refused
    // before it fills the disk, and the error names the limit.
    Unzipper->MaxEntrySize = PresetMaxEntrySize;
    // Four entries at the full 64 MiB reach the 256 MiB total, so this limit bounds archives of
    // many entries.
    Unzipper->MaxTotalSize = PresetMaxTotalSize;
    Unzipper->Unpack(FileName, Dest);
  }
  const String XMLName = Dest + PresetXMLName;
  if (!FileExists(XMLName)) return nullptr;
  TKIVVideoPreset* Preset = AllocXMLPreset(XMLName);
  // A failed parse gives null, which the cast passes through; the folder then goes with Holder.
  if (auto* X = dynamic_cast<TXMLVideoPreset*>(Preset)) X->FolderHolder = Holder;
  return Preset;
}

void SaveValues(TKIVVideoPreset* Preset, TIniList* Ini) {
  // Old blocks are removed first, as a property with nothing to store writes none and would leave
  // its old one behind.
  Ini->Clear();
  for (int32_t I = 0; I < Preset->GetPropCount(); ++I) SaveProp(Preset->GetProps(I), Ini);
}

void LoadValues(TKIVVideoPreset* Preset, TIniList* Ini, bool KeepUndefined) {
  for (int32_t I = 0; I < Preset->GetPropCount(); ++I) {
    TJXPropItem* P = Preset->GetProps(I);
    LoadProp(P, Ini ? Ini->FindObject(P->ID().ToString()) : nullptr, KeepUndefined);
  }
}
