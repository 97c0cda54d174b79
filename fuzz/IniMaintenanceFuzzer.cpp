// The INI upkeep over outside files: the input is two INI texts split at the
// first NUL byte (a user's toolbar or language file, and the new default or
// base one). The toolbar merge adds no section the user lacks; subtracting a
// file from itself keeps every section; the preview macros leave no macro in
// a text object.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "project/format/IniQueries.h"
#include "project/model/IniMaintenance.h"

namespace {

TIniFile* LoadIniText(std::string_view Text) {
  TRef<TMemoryStream> In = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(Text));
  auto* F = new TIniFile;
  if (!F->LoadFromStream(In.Get())) {
    F->Free();
    return nullptr;
  }
  return F;
}

bool HasMacro(TIniList* List) {
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"KeyPoint")) continue;
    if (IsIniObjectType(O, u"Text")) {
      String T = IniValue2Text(O->GetIdent(u"Text")->Data);
      for (char16_t& C : T)
        if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
      if (T.find(u"<%slideindex%>") != String::npos || T.find(u"<%slidescount%>") != String::npos) return true;
    }
    if (HasMacro(O)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view All = fuzz::Bytes(Data, Size);
  const size_t Split = All.find('\0');
  const std::string_view A = All.substr(0, Split), B = Split == std::string_view::npos ? "" : All.substr(Split + 1);
  TRef<TIniFile> User = TRef<TIniFile>::Adopt(LoadIniText(A));
  TRef<TIniFile> Default = TRef<TIniFile>::Adopt(LoadIniText(B));
  if (!User || !Default) return 0;

  TRef<TIniFile> M = TRef<TIniFile>::Adopt(ImportToolbarIni(User.Get(), Default.Get()));
  for (const char16_t* Name : ToolbarSections)
    if (M->FindSection(Name)) FUZZ_CHECK(User->FindSection(Name) != nullptr);

  TRef<TIniFile> Copy = MakeRef<TIniFile>();
  Copy->Assign(User.Get());
  const int32_t Sections = Copy->GetCount();
  SubstractLngIni(Copy.Get(), User.Get());
  FUZZ_CHECK(Copy->GetCount() == Sections);

  for (int32_t I = 0; I < User->GetCount(); ++I)
    if (auto* S = dynamic_cast<TIniSection*>(User->GetItem(I))) {
      ReplaceMacrosForPreviewPresentation(S, 12, 3);
      FUZZ_CHECK(!HasMacro(S));
    }
  return 0;
}
