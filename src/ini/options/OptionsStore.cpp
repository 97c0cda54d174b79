#include "ini/options/OptionsStore.h"

#include "base/BasicTypes.h"
#include "ini/IniFile.h"
#include "ini/options/OptionCell.h"
#include "ini/options/OptionPath.h"

const TByteString& OptionTrueText() {
  static const TByteString T = Data2ByteString("1");
  return T;
}

const TByteString& OptionFalseText() {
  static const TByteString F = Data2ByteString("0");
  return F;
}

TByteString OptionFloatText(double Value) { return FloatToByteString(Value, 16); }

TByteString TOptionsStore::GetData(const String& Path) {
  TOptionPath P;
  if (!ParseOptionPath(Path, P)) return TByteString();
  const TByteString Stored = GetDataInt(P.Section, P.Key);
  if (Stored.IsEmpty()) return StringToByteString(P.Default);
  if (!P.IsChoice) return Stored;
  return Stored == StringToByteString(P.Choice) ? OptionTrueText() : OptionFalseText();
}

void TOptionsStore::SetData(const String& Path, const TByteString& Value) {
  TOptionPath P;
  if (!ParseOptionPath(Path, P)) return;
  if (P.IsChoice) {
    if (Value == OptionTrueText()) SetDataInt(P.Section, P.Key, StringToByteString(P.Choice));
    return;
  }
  SetDataInt(P.Section, P.Key, Value);
}

String TOptionsStore::GetString(const String& Path) { return GetData(Path).ToString(); }

int32_t TOptionsStore::GetInt(const String& Path) { return GetData(Path).ToInt(); }

double TOptionsStore::GetFloat(const String& Path) { return GetData(Path).ToFloat(); }

bool TOptionsStore::GetBool(const String& Path) { return GetData(Path).ToBool(); }

void TOptionsStore::SetString(const String& Path, const String& Value) {
  SetData(Path, StringToByteString(Value));
}

void TOptionsStore::SetInt(const String& Path, int32_t Value) { SetData(Path, IntToByteString(Value)); }

void TOptionsStore::SetFloat(const String& Path, double Value) { SetData(Path, OptionFloatText(Value)); }

void TOptionsStore::SetBool(const String& Path, bool Value) {
  SetData(Path, Value ? OptionTrueText() : OptionFalseText());
}

void TOptionsStore::InitDef(const String& Path) { SetData(Path, GetPropDefData(Path)); }

void TOptionsStore::GetProp(TOptionCell* Cell, bool& Stop) {
  (void)Stop;
  const String ID = Cell->GetCellID();
  if (!ID.empty()) SetString(ID, Cell->GetCellValue());
}

void TOptionsStore::SetProp(TOptionCell* Cell, bool& Stop) {
  (void)Stop;
  const String ID = Cell->GetCellID();
  if (!ID.empty()) Cell->SetCellValue(GetString(ID));
}

void TOptionsStore::CheckProp(TOptionCell* Cell, bool& Stop) {
  const String ID = Cell->GetCellID();
  if (!ID.empty() && GetString(ID) != Cell->GetCellValue()) Stop = true;
}

void TOptionsStore::CopyPropsToList(TOptionCellList* List) {
  if (List) List->EnumValueCells([this](TOptionCell* C, bool& Cancel) { SetProp(C, Cancel); });
}

void TOptionsStore::AssignPropsFromList(TOptionCellList* List) {
  if (List) List->EnumValueCells([this](TOptionCell* C, bool& Cancel) { GetProp(C, Cancel); });
}

bool TOptionsStore::IsListPropsChanged(TOptionCellList* List) {
  if (!List) return false;
  return !List->EnumValueCells([this](TOptionCell* C, bool& Cancel) { CheckProp(C, Cancel); });
}

TByteString TIniOptionsStore::GetDataInt(const String& Section, const String& Key) {
  if (!IniFile || Key.empty()) return TByteString();
  TIniSection* S = IniFile->FindSection(Section);
  return S ? TIniItem::GetData(S->FindIdent(Key)) : TByteString();
}

void TIniOptionsStore::SetDataInt(const String& Section, const String& Key, const TByteString& Value) {
  // An empty key names nothing: no section is made for it.
  if (!IniFile || Key.empty()) return;
  if (TIniItem* I = IniFile->GetSection(Section)->GetIdent(Key)) I->SetData(Value);
}

TByteString TItemOptionsStore::GetDataInt(const String& Section, const String& Key) {
  if (!IniItem || !Section.empty() || Key.empty()) return TByteString();
  return TIniItem::GetData(IniItem->FindIdent(Key));
}

void TItemOptionsStore::SetDataInt(const String& Section, const String& Key, const TByteString& Value) {
  if (!IniItem || !Section.empty() || Key.empty()) return;
  if (TIniItem* I = IniItem->GetIdent(Key)) I->SetData(Value);
}
