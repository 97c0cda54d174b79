#include "project/model/IniMaintenance.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/BasicTypes.h"
#include "base/SysString.h"
#include "base/Types.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "project/format/IniQueries.h"

namespace {

String ItemKey(int32_t N) { return u"item" + IntToStr(N); }

// The values of "item1", "item2", ... up to the first missing one.
std::vector<String> ReadToolbarItems(TIniSection* Section, bool Strip) {
  std::vector<String> R;
  if (!Section) return R;
  for (int32_t N = 1;; ++N) {
    TIniItem* I = Section->FindIdent(ItemKey(N));
    if (!I) break;
    String V = I->GetValue();
    if (Strip) V = V.size() >= 2 ? V.substr(0, V.size() - 2) : String();
    R.push_back(V);
  }
  return R;
}

String StripSetting(const String& V) { return V.size() >= 2 ? V.substr(0, V.size() - 2) : String(); }

bool Contains(const std::vector<String>& List, const String& S) {
  return std::find(List.begin(), List.end(), S) != List.end();
}

char16_t FoldAscii(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

// Every occurrence of the ASCII Macro in Text, case ignored, becomes Number.
// Compared unit by unit where the text stands: a folded copy of the whole
// text can differ in length (a dotted capital I folds to two units) and put
// the match in the wrong place. One pass finds them all, as searching from
// the start after each replacement would: a number never holds a macro's
// characters, so a replacement never forms a new one.
void ReplaceMacro(String& Text, const String& Macro, const String& Number) {
  String Out;
  size_t I = 0;
  while (I < Text.size()) {
    size_t K = 0;
    while (K < Macro.size() && I + K < Text.size() && FoldAscii(Text[I + K]) == FoldAscii(Macro[K])) ++K;
    if (K == Macro.size()) {
      Out += Number;
      I += K;
    } else {
      Out += Text[I++];
    }
  }
  Text = std::move(Out);
}

}  // namespace

TIniFile* ImportToolbarIni(TIniFile* User, TIniFile* Default) {
  auto* Result = new TIniFile;
  if (User) Result->Assign(User);
  std::vector<String> U, D, S;
  std::vector<std::vector<String>> UserParts, DefaultParts;
  for (const char16_t* Name : ToolbarSections) {
    UserParts.push_back(ReadToolbarItems(Result->FindSection(Name), true));
    DefaultParts.push_back(ReadToolbarItems(Default ? Default->FindSection(Name) : nullptr, false));
    U.insert(U.end(), UserParts.back().begin(), UserParts.back().end());
    for (const String& V : DefaultParts.back()) {
      D.push_back(V);
      S.push_back(StripSetting(V));
    }
  }
  for (size_t K = 0; K < std::size(ToolbarSections); ++K) {
    TIniSection* Section = Result->FindSection(ToolbarSections[K]);
    if (!Section) continue;
    int32_t Count = int32_t(UserParts[K].size());
    for (const String& Full : DefaultParts[K])
      if (!Contains(U, StripSetting(Full))) Section->SetString(ItemKey(++Count), Full);
    for (int32_t I = int32_t(UserParts[K].size()) - 1; I >= 0; --I) {
      if (Contains(S, UserParts[K][size_t(I)])) continue;
      // Item I + 1 goes; the ones after it move one number down.
      for (int32_t N = I + 1; N < Count; ++N) Section->SetString(ItemKey(N), Section->GetString(ItemKey(N + 1), u""));
      if (TIniItem* Last = Section->FindIdent(ItemKey(Count))) Last->Remove(), Last->Free();
      --Count;
    }
  }
  return Result;
}

void SubstractLngIni(TIniFile* Language, TIniFile* Base) {
  if (!Language || !Base) return;
  std::vector<TIniItem*> Doomed;
  for (int32_t SI = 0; SI < Language->GetCount(); ++SI) {
    auto* Section = dynamic_cast<TIniSection*>(Language->GetItem(SI));
    if (!Section) continue;
    TIniSection* BaseSection = Base->FindSection(Section->GetName());
    if (!BaseSection) continue;
    for (int32_t I = 0; I < Section->GetCount(); ++I) {
      TIniItem* Item = Section->GetItem(I);
      if (!Item->IsIdent()) continue;
      TIniItem* B = BaseSection->FindIdent(Item->GetName());
      if (B && B->Data == Item->Data) Doomed.push_back(Item);
    }
  }
  for (TIniItem* Item : Doomed)
    if (Item->Remove()) Item->Free();
}

void ReplaceMacrosForPreviewPresentation(TIniList* List, int32_t SlideCount, int32_t SlideIndex) {
  if (!List) return;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"KeyPoint")) continue;
    if (IsIniObjectType(O, u"Text")) {
      TIniItem* T = O->GetIdent(u"Text");
      // Taken as it will be stored: the stored form drops control
      // characters other than line breaks, which would join the halves of a
      // macro split by one after the macros were filled.
      String Text = IniValue2Text(Text2IniValue(IniValue2Text(T->Data)));
      ReplaceMacro(Text, u"<%SlideIndex%>", IntToStr(SlideIndex));
      ReplaceMacro(Text, u"<%SlidesCount%>", IntToStr(SlideCount));
      T->Data = Text2IniValue(Text);
    }
    ReplaceMacrosForPreviewPresentation(O, SlideCount, SlideIndex);
  }
}
