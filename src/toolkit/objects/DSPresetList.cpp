/*
 * Turns an ini file into a list of named drop shadows, shows that list as a menu and carries out
 * the menu's commands. The constructor reads the file and then builds the menu; adding or deleting
 * changes the list in memory and rebuilds the menu, and disposal writes the file again. Positions
 * tie the parts together: BuildMenu sorts the list, and the menu entries, the delete entries and
 * the click indexes all count in that order. Code that changes the list therefore has to call
 * BuildMenu before the next click is handled.
 */
#include "toolkit/objects/DSPresetList.h"

#include <algorithm>

#include "base/Localization.h"
#include "base/Sorter.h"
#include "files/NaturalOrder.h"
#include "ini/IniFile.h"
#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/services/FrameDialogForm.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/InputBoxFrame.h"

TSpreadTableFunc SPREADCURVETABLE = nullptr;
String RootShadowsIni = u"apr_shadows.ini";

void SetRootShadowsIni(const String& Path) { RootShadowsIni = Path; }

namespace {

const char16_t* const PresetLng = u"DropShadowPreset";

String IndexText(int32_t I) { return IntToByteString(I).ToString(); }

}  // namespace

// ---- The shadow values ----------------------------------------------------------------

void TDropShadowValues::SetSpreadIndex(int32_t Index) {
  // Dropping the free curve here keeps the two forms apart: a value has either a named spread or
  // curve keys.
  SpreadIndex = Index >= 0 && Index < SPREADCOUNT ? Index : -1;
  CurveCount = -1;
  CurveKeys.clear();
}

bool TDropShadowValues::LoadCurve(TIniList* Section) {
  if (!Section) return false;
  const int32_t Count = TIniItem::ToInt(Section->FindIdent(u"cdCount"), 0);
  if (Count == -1) {
    SetSpreadIndex(TIniItem::ToInt(Section->FindIdent(u"cdIndex"), -1));
    return true;
  }
  // A missing "cdCount" was read as 0 and fails here, before any field has changed.
  if (Count < 2 || Count > 255) return false;
  SpreadIndex = -1;
  CurveCount = Count;
  CurveKeys.clear();
  for (int32_t I = 0; I < Section->GetCount(); ++I) {
    TIniItem* It = Section->GetItem(I);
    if (!It || !It->IsIdent()) continue;
    const String N = It->GetName();
    // The prefix matches in either case, and the values stay as read, so SaveCurve can write them
    // back without interpreting them. The count is left out because CurveCount holds it.
    if (N.size() > 2 && (N[0] == u'c' || N[0] == u'C') && (N[1] == u'd' || N[1] == u'D') && N != u"cdCount")
      CurveKeys.emplace_back(N, It->GetValue());
  }
  return true;
}

void TDropShadowValues::SaveCurve(TIniList* Section) const {
  if (!Section) return;
  // With no named spread and a count below 2 this writes -1 for both keys, which LoadCurve accepts
  // and reads back as no named spread.
  if (SpreadIndex >= 0 || CurveCount < 2) {
    Section->GetIdent(u"cdCount")->SetInt(-1);
    Section->GetIdent(u"cdIndex")->SetInt(SpreadIndex);
    return;
  }
  Section->GetIdent(u"cdCount")->SetInt(CurveCount);
  for (const auto& [K, V] : CurveKeys) Section->GetIdent(K)->SetValue(V);
}

// ---- One preset ---------------------------------------------------------------------

bool TDSPreset::ReadFromIni(TIniFile* Ini, int32_t Index) {
  const String S = IndexText(Index);
  TIniSection* Sec = Ini ? Ini->FindSection(S) : nullptr;
  if (!Sec) return false;
  Name = Ini->ReadString(S, u"Name", u"");
  // The casts here and in WriteToIni keep all 32 bits: 0xFF000000 is stored as -16777216 and comes
  // back unchanged.
  Shadow.Color = TFColorA::FromValue(uint32_t(Ini->ReadInteger(S, u"Color", 0)));
  Shadow.Angle = Ini->ReadFloat(S, u"Angle", 45);
  Shadow.Distance = Ini->ReadFloat(S, u"Distance", 15);
  Shadow.Size = Ini->ReadFloat(S, u"Size", 16);
  return Shadow.LoadCurve(Sec);
}

void TDSPreset::WriteToIni(TIniFile* Ini, int32_t Index) const {
  const String S = IndexText(Index);
  Ini->WriteString(S, u"Name", Name);
  Ini->WriteInteger(S, u"Color", int32_t(Shadow.Color.Value()));
  Ini->WriteFloat(S, u"Angle", Shadow.Angle);
  Ini->WriteFloat(S, u"Distance", Shadow.Distance);
  Ini->WriteFloat(S, u"Size", Shadow.Size);
  Shadow.SaveCurve(Ini->GetSection(S));
}

// ---- The list -----------------------------------------------------------------------

TDSPresetList::TDSPresetList(TFrameDialogForm* AOwner) : FileName(RootShadowsIni), Owner(AOwner) {
  Menu = new TMenuDesc(u"PresetSelect");
  // BuildMenu only clears the entries of this menu, so the callback is added once. The delete
  // sub-menu is made anew on each build and gets its callback there.
  if (Owner) Menu->AddCallback(Owner, false, MENU_CLICK_EVENT);
  ReadFromIni();
  BuildMenu();
}

void TDSPresetList::Dispose() {
  // The file must be written before Clear empties the list, or it would be saved with no presets.
  // DeleteMenu is only reset, since it belongs to Menu.
  WriteToIni();
  Clear();
  if (Menu) Menu->Free();
  Menu = nullptr;
  DeleteMenu = nullptr;
  TRefObject::Dispose();
}

void TDSPresetList::Clear() {
  for (TDSPreset* P : Items) P->Free();
  Items.clear();
  Current = nullptr;
}

void TDSPresetList::ReadFromIni() {
  Clear();
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(FileName)) Ini->Clear();
  const int32_t N = Ini->ReadInteger(u"General", u"Count", 0);
  ItemsCount = Ini->ReadInteger(u"General", u"ItemsCount", 10);
  for (int32_t I = 0; I < N; ++I) {
    auto* P = new TDSPreset;
    // The first section that fails ends the list, even when "Count" promises more.
    if (!P->ReadFromIni(Ini.Get(), I)) {
      P->Free();
      break;
    }
    Items.push_back(P);
  }
}

void TDSPresetList::WriteToIni() {
  auto Ini = MakeRef<TIniFile>();
  Ini->WriteInteger(u"General", u"Count", int32_t(Items.size()));
  Ini->WriteInteger(u"General", u"ItemsCount", ItemsCount);
  try {
    for (size_t I = 0; I < Items.size(); ++I) Items[I]->WriteToIni(Ini.Get(), int32_t(I));
  } catch (...) {
    // What was written so far is saved all the same.
  }
  (void)Ini->SaveToFile(FileName);
}

int32_t TDSPresetList::ComparePresets(int32_t I, int32_t J) {
  return CmpNames(Items[size_t(I)]->Name, Items[size_t(J)]->Name);
}

void TDSPresetList::ExchangePresets(int32_t I, int32_t J) { std::swap(Items[size_t(I)], Items[size_t(J)]); }

void TDSPresetList::BuildMenu() {
  Menu->Clear();
  DeleteMenu = nullptr;
  Menu->AddItem(Lng(PresetLng, u"0"), String(u"save"));
  if (!Items.empty()) Menu->AddItem(Lng(PresetLng, u"6"), String(u"delete"));
  Menu->AddDiv();
  // Sorting moves only the pointers, so Current still points to the same preset afterwards.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TDSPreset* A, const TDSPreset* B) { return CmpNames(A->Name, B->Name) < 0; });
  String S;
  int32_t Listed = 0;
  for (size_t I = 0; I < Items.size(); ++I) {
    // The first preset is listed even when ItemsCount is 0 or negative. S is therefore filled
    // whenever there are presets, and the pop_back below has a trailing comma to remove.
    if (Listed > 0 && Listed >= ItemsCount) break;
    Menu->AddItem(Items[I]->Name, IndexText(int32_t(I)));
    S += Items[I]->Name + u"|item" + IndexText(int32_t(I)) + u",";
    ++Listed;
  }
  if (!Items.empty()) {
    S.pop_back();
    DeleteMenu = MakeMenu(u"", S);
    if (DeleteMenu && Owner) DeleteMenu->AddCallback(Owner, false, MENU_CLICK_EVENT);
    Menu->SetSubmenuTo(String(u"delete"), DeleteMenu);
  }
}

void TDSPresetList::MenuClick(int32_t Index) {
  // With two presets the indexes 0, 3 and 4 pass, and 4 chooses Items[1]. With none, only 0
  // passes.
  if (Index < 0 || Index >= int32_t(Items.size()) + 3 || Index == 1 || Index == 2) return;
  if (Index == 0) {
    AddClick();
    return;
  }
  Current = Items[size_t(Index - 3)];
  if (OnSetDropShadow) OnSetDropShadow(Current->Shadow);
}

bool TDSPresetList::AskName(String& Name) {
  TFormServices* S = Owner ? FindFormServices(Owner) : nullptr;
  return ShowFrameInputBox(S, Name, {}, Lng(PresetLng, u"3"), Lng(PresetLng, u"2"), u"", u"", false);
}

bool TDSPresetList::Confirm(const String& Text) {
  TFormServices* S = Owner ? FindFormServices(Owner) : nullptr;
  // Only the result 0, the position of the OK caption, counts as consent.
  return ShowFrameMessageBox(S, Text, Lng(u"Messages", u"Caption_Confirm"),
                             {Lng(u"Common", u"BtnOK"), Lng(u"Common", u"BtnCancel")}, 0, GetDlgIcon(dit_Question),
                             1) == 0;
}

void TDSPresetList::AddClick() {
  // The suggestion is the current preset's name, which leads to replacing it, or a numbered one:
  // with two presets and no current one, "Preset 3".
  String Name = Current ? Current->Name : u"Preset " + IndexText(int32_t(Items.size()) + 1);
  if (!AskName(Name) || Name.empty()) return;
  if (Current && Name == Current->Name) {
    if (!Confirm(Lng(PresetLng, u"AskReplace"))) return;
    // The old preset leaves the list before it is freed. Current has to be an element of Items
    // here, because the result of the search is erased unchecked.
    Items.erase(std::find(Items.begin(), Items.end(), Current));
    Current->Free();
    Current = nullptr;
  }
  auto* P = new TDSPreset;
  P->Name = Name;
  // Without a handler the new preset keeps the default values of TDropShadowValues.
  if (OnGetDropShadow) OnGetDropShadow(P->Shadow);
  Items.push_back(P);
  Current = P;
  BuildMenu();
}

void TDSPresetList::DelClick(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Items.size())) return;
  if (!Confirm(Lng(PresetLng, u"AskDelete"))) return;
  TDSPreset* P = Items[size_t(Index)];
  Items.erase(Items.begin() + Index);
  // Current must not outlive the preset it points to; AddClick and MenuClick would otherwise use
  // freed memory.
  if (Current == P) Current = nullptr;
  P->Free();
  BuildMenu();
}
