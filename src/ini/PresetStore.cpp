#include "ini/PresetStore.h"

#include <algorithm>

#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "files/NaturalOrder.h"
#include "files/PathVariables.h"
#include "ini/IniFile.h"

String LocalStorePath;
String GlobalStorePath;
String StoreFileExt = u".ini";

namespace {

const String& KeyOf(TPresetDataType T) {
  static const String Name = u"name", Data = u"data";
  return T == pdt_Name ? Name : Data;
}

String NewGUIDText() { return GUID2Str(CreateGUID()); }

// A new preset (empty type) after the last object of the section.
TIniObject* AddPreset(TIniSection* Section, const String& ID, const String& Name) {
  TIniObject* O = new TIniObject(Section, ID, String());
  O->SetString(u"name", Name);
  return O;
}

}  // namespace

// ---- TPresetList ----

int32_t TPresetList::GetCount() const { return List ? TObjectList::GetCount(List->Objects) : 0; }

TIniObject* TPresetList::GetObject(int32_t Index) const {
  return List && List->Objects ? static_cast<TIniObject*>(List->Objects->GetItem(Index)) : nullptr;
}

String TPresetList::GetID(int32_t Index) const { return TIniItem::GetName(GetObject(Index)); }

String TPresetList::GetName(int32_t Index) const { return GetString(Index, pdt_Name); }

TByteString TPresetList::GetData(int32_t Index, TPresetDataType DataType) const {
  return TIniItem::GetData(TIniList::FindIdent(GetObject(Index), KeyOf(DataType)));
}

String TPresetList::GetString(int32_t Index, TPresetDataType DataType) const {
  return GetData(Index, DataType).ToString();
}

int32_t TPresetList::Find(const String& ID) const {
  TIniObject* O = List ? List->FindObject(ID) : nullptr;
  return O ? O->ObjIndex : -1;
}

int32_t TPresetList::FindByName(const String& Name) const {
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (GetName(I) == Name) return I;
  return -1;
}

bool TPresetList::SetID(int32_t Index, const String& ID) {
  TIniObject* O = GetObject(Index);
  if (!O) return false;
  O->SetName(ID);
  return true;
}

bool TPresetList::GetItem(const String& Name, int32_t& Index) {
  Index = -1;
  if (!List) return false;
  Index = FindByName(Name);
  if (Index >= 0) return false;
  Index = AddPreset(List, NewGUIDText(), Name)->ObjIndex;
  return true;
}

// ---- TPresetStore ----

TPresetStore::TPresetStore(const String& LocalFile, const String& GlobalFile) {
  const String* Files[2] = {&LocalFile, &GlobalFile};
  for (int G = 1; G >= 0; --G) {
    FileNames[G] = *Files[G];
    if (FileNames[G].empty()) continue;
    Inis[G] = new TIniFile();
    if (FileExists(FileNames[G])) (void)Inis[G]->LoadFromFile(FileNames[G]);  // unreadable: empty store
  }
}

void TPresetStore::Dispose() {
  Save();
  for (TIniFile*& F : Inis) {
    TRefObject::Free(F);
    F = nullptr;
  }
  TRefObject::Dispose();
}

bool TPresetStore::_Save(bool Global) {
  if (!Modified[Global] || !Inis[Global]) return false;
  const String Folder = ExtractFilePath(FileNames[Global], false);
  if (!Folder.empty() && !FolderExists(Folder) && !ForceCreateFolder(Folder)) return false;
  if (!Inis[Global]->SaveToFile(FileNames[Global])) return false;
  Modified[Global] = false;
  return true;
}

bool TPresetStore::Save() {
  const bool G = _Save(true);
  const bool L = _Save(false);
  return G || L;
}

TPresetList TPresetStore::_GetList(bool Global, const String& Section, bool Create) {
  TPresetList L;
  TIniFile* F = Inis[Global];
  if (F) L.Init(Create ? F->GetSection(Section) : F->FindSection(Section));
  return L;
}

TPresetList TPresetStore::GetList(bool Global, const String& Section) { return _GetList(Global, Section, false); }

TIniObject* TPresetStore::FindPreset(bool Global, const String& Section, const String& ID) {
  TIniFile* F = Inis[Global];
  if (!F) return nullptr;
  // An empty section name is the file's leading items, as for the lists.
  return TIniList::FindObject(F->FindSection(Section), ID);
}

void TPresetStore::GetData(TByteString& Data, const String& Section, const String& ID, TPresetDataType DataType) {
  Data = TByteString();
  for (bool Global : {true, false}) {
    if (TIniObject* O = FindPreset(Global, Section, ID)) {
      Data = TIniItem::GetData(O->FindIdent(KeyOf(DataType)));
      return;
    }
  }
}

String TPresetStore::GetString(const String& Section, const String& ID, TPresetDataType DataType) {
  TByteString D;
  GetData(D, Section, ID, DataType);
  return D.ToString();
}

bool TPresetStore::NewItem(bool Global, const String& Section, const String& ID, const String& Name) {
  TIniFile* F = Inis[Global];
  if (!F) return false;
  TIniSection* S = F->GetSection(Section);
  if (TIniObject* O = S->FindObject(ID))
    O->SetString(u"name", Name);
  else
    AddPreset(S, ID, Name);
  Modified[Global] = true;
  return true;
}

String TPresetStore::NewItemID(bool Global, const String& Section, const String& Name) {
  if (!Inis[Global]) return String();
  TPresetList L = _GetList(Global, Section, true);
  const String ID = NewGUIDText();
  const int32_t I = L.FindByName(Name);
  if (I < 0)
    AddPreset(L.List, ID, Name);
  else
    L.SetID(I, ID);
  // A renamed preset is a change too: without the mark it would be written
  // only together with some later change.
  Modified[Global] = true;
  return ID;
}

bool TPresetStore::SetData(bool Global, const String& Section, const String& ID, TPresetDataType DataType,
                           const TByteString& Data) {
  return SetDataEx(Global, Section, ID, KeyOf(DataType), Data);
}

bool TPresetStore::SetDataEx(bool Global, const String& Section, const String& ID, const String& Key,
                             const TByteString& Data) {
  TIniObject* O = FindPreset(Global, Section, ID);
  if (!O) return false;
  TIniItem* K = O->GetIdent(Key);
  if (!K) return false;
  K->Data = Data;
  Modified[Global] = true;
  return true;
}

bool TPresetStore::RemoveItem(bool Global, const String& Section, const String& ID) {
  TIniObject* O = FindPreset(Global, Section, ID);
  if (!O) return false;
  O->Remove();
  O->Free();
  Modified[Global] = true;
  return true;
}

String GetBasePath(const String& Name, bool Global) {
  return SmartConcatPath(RestorePath(Global ? GlobalStorePath : LocalStorePath), Name) + StoreFileExt;
}

TPresetStore* GetPresetStore(const String& Name) {
  return new TPresetStore(GetBasePath(Name, false), GetBasePath(Name, true));
}

// ---- TPresetListSorter ----

TPresetListSorter::TPresetListSorter(const TPresetList& AList) : List(AList) {
  FCount = List.GetCount();
  Order.resize(size_t(FCount));
  for (int32_t I = 0; I < FCount; ++I) Order[size_t(I)] = I;
}

void TPresetListSorter::Sort() {
  std::vector<String> Names(static_cast<size_t>(FCount));
  for (int32_t I = 0; I < FCount; ++I) Names[size_t(I)] = List.GetName(I);
  std::sort(Order.begin(), Order.end(), [&](int32_t A, int32_t B) {
    const int32_t C = CmpNames(Names[size_t(A)], Names[size_t(B)]);
    return C != 0 ? C < 0 : A < B;
  });
}

String TPresetListSorter::GetName(int32_t I) const {
  return I >= 0 && I < FCount ? List.GetName(Order[size_t(I)]) : String();
}

String TPresetListSorter::GetID(int32_t I) const {
  return I >= 0 && I < FCount ? List.GetID(Order[size_t(I)]) : String();
}
