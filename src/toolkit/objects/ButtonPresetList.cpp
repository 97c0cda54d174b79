/*
 * Keeps button styles as parsed JSON trees, looks them up by case-folded name and moves them to
 * and from an ini file. Loading turns stored text into trees and saving turns trees back into
 * text, each through an ini object that lives only for the call. The list takes over the trees it
 * is given, so a caller must not free a tree after handing it in, and a pointer from GetItems is
 * good only while the list keeps that preset, unless the borrower adds a reference.
 */
#include "toolkit/objects/ButtonPresetList.h"

#include <algorithm>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/CaseFolding.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

const char16_t* const CBUTTONTHEMEFILENAME = u"ButtonTheme.ini";
const char16_t* const CSECTION_BUTTONPRESET = u"ButtonThemes";

String STOREPATH_READONLY;
String STOREPATH_USER;
TButtonStoreFoldersProc BUTTONSTOREFOLDERS = nullptr;

void SetButtonStoreFolders(const String& ReadOnlyFolder, const String& UserFolder) {
  STOREPATH_READONLY = ReadOnlyFolder;
  STOREPATH_USER = UserFolder;
}

// For a folder "data" this gives "data/ButtonThemes/ButtonTheme.ini", provided AddPathDelimiter
// adds a slash. An empty folder must stay empty, or the result would be a path relative to the
// current directory.
String ButtonPresetFileName(const String& Folder) {
  if (Folder.empty()) return {};
  return AddPathDelimiter(Folder) + CSECTION_BUTTONPRESET + u"/" + CBUTTONTHEMEFILENAME;
}

namespace {

const char16_t* const PresetObjectName = u"button";
const char16_t* const PresetObjectType = u"description";

// Accepts nil, which lets GetName pass on whatever GetItems returns for an index outside the list.
String PresetNameOf(TJSONItem* Item) {
  TJSONItem* N = Item ? Item->Find("Name") : nullptr;
  return N ? N->ToString() : String();
}

bool SamePresetName(const String& A, const String& B) { return FoldCase(A) == FoldCase(B); }

}  // namespace

TButtonPresetList::TButtonPresetList(bool AReadOnly, const String& AFileName)
    : ReadOnly(AReadOnly), FileName(AFileName) {}

void TButtonPresetList::Dispose() {
  Clear();
  TRefObject::Dispose();
}

void TButtonPresetList::Clear() {
  for (TJSONItem* I : Items) I->Free();
  Items.clear();
}

TJSONItem* TButtonPresetList::GetItems(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Items[size_t(Index)] : nullptr;
}

String TButtonPresetList::GetName(int32_t Index) const { return PresetNameOf(GetItems(Index)); }

bool TButtonPresetList::AddItemEx(const String& Text) {
  TJSONItem* Tree = ParseJSON(StringToByteString(Text));
  if (!Tree) return false;
  Items.push_back(Tree);
  return true;
}

void TButtonPresetList::AddItem(TJSONItem* Item) {
  if (!Item) return;
  const String Name = PresetNameOf(Item);
  // A preset without a name skips the search: IndexOf would match an empty name with another
  // nameless preset, and that one would be replaced.
  const int32_t I = Name.empty() ? -1 : IndexOf(Name);
  if (I >= 0) {
    // The list owns its presets: the replaced one goes.
    if (Items[size_t(I)] != Item) Items[size_t(I)]->Free();
    Items[size_t(I)] = Item;
    return;
  }
  Items.push_back(Item);
}

int32_t TButtonPresetList::IndexOf(const String& Name) const {
  for (size_t I = 0; I < Items.size(); ++I)
    if (SamePresetName(PresetNameOf(Items[I]), Name)) return int32_t(I);
  return -1;
}

bool TButtonPresetList::RemoveItem(TJSONItem* Item) {
  auto It = std::find(Items.begin(), Items.end(), Item);
  if (!Item || It == Items.end()) return false;
  // The entry leaves the vector before the tree is freed, so Items never holds a pointer to a
  // freed preset.
  Items.erase(It);
  Item->Free();
  return true;
}

void TButtonPresetList::DeleteItem(int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return;
  TJSONItem* I = Items[size_t(Index)];
  Items.erase(Items.begin() + Index);
  I->Free();
}

void TButtonPresetList::DeleteItemEx(const String& Name) { DeleteItem(IndexOf(Name)); }

void TButtonPresetList::SetItems(int32_t Index, TJSONItem* Item, bool FreeOld) {
  if (Index < 0 || Index >= GetCount()) {
    // The caller has already given Item away, so a bad index has to free it here or it would leak.
    if (Item) Item->Free();
    return;
  }
  TJSONItem* Old = Items[size_t(Index)];
  Items[size_t(Index)] = Item;
  // Putting the same tree back at its own index must not free it.
  if (FreeOld && Old && Old != Item) Old->Free();
}

void TButtonPresetList::LoadFromIni(TIniList* Ini) {
  Clear();
  if (!Ini || !Ini->Objects) return;
  for (int32_t I = 0; I < Ini->Objects->GetCount(); ++I) {
    TIniList* O = Ini->Objects->GetItem(I);
    if (!O || !SamePresetName(O->GetName(), PresetObjectName)) continue;
    TIniItem* V = O->FindIdent(u"value");
    if (!V || V->GetData().IsEmpty()) continue;
    // Appended directly, not through AddItem, so presets of equal name in the file all stay;
    // IndexOf then finds the first of them.
    if (TJSONItem* Tree = ParseJSON(V->GetData())) Items.push_back(Tree);
  }
}

void TButtonPresetList::SaveToIni(TIniList* Ini) const {
  if (!Ini) return;
  for (TJSONItem* Item : Items) {
    auto* O = new TIniObject(Ini, PresetObjectName, PresetObjectType);
    O->GetIdent(u"Value")->SetValue(JSONItemToText(Item, jwo_NoQuotesIdents).ToString());
  }
}

void TButtonPresetList::LoadFromFile() {
  Clear();
  if (FileName.empty()) return;
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(FileName)) return;
  LoadFromIni(Ini.Get());
}

bool TButtonPresetList::SaveToFile() const {
  if (FileName.empty()) return false;
  // Starts from an empty ini object, not from the file on disk, so the saved file holds just this
  // list's presets.
  auto Ini = MakeRef<TIniFile>();
  SaveToIni(Ini.Get());
  const String Folder = ExtractFilePath(FileName, false);
  if (!Folder.empty() && !ForceCreateFolder(Folder)) return false;
  return Ini->SaveToFile(FileName);
}

// With "Red" and "red1" in the list, "Red" gives "Red2", because the comparison ignores case. The
// loop ends since a finite list cannot hold every numbered name.
String TButtonPresetList::ProposeName(const String& Name) const {
  if (IndexOf(Name) < 0) return Name;
  for (int32_t N = 1;; ++N) {
    const String S = Name + IntToStr(N);
    if (IndexOf(S) < 0) return S;
  }
}
