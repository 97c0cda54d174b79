/*
 * Loads language INI files into two shared trees, one for the current language and one for
 * English, and answers text lookups from them. A key missing in the current tree is sought in the
 * English one, then replaced by the caller's default. Loading also switches the program-wide
 * decimal separator. Key lookups give only defaults until both trees are set.
 */
#include "app/core/LangTypes.h"

#include <algorithm>
#include <utility>

#include "base/BasicTypes.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"

namespace LangTypes {
String Lang;
TIniFile* Lng = nullptr;
TIniFile* Lng_Eng = nullptr;
}  // namespace LangTypes

TKivLngConsts LngConst;

namespace {

// The value of a key that a language file must never hold: it stands for
// "not translated".
constexpr const char16_t* NoStringMarker = u"-errornostring-";

constexpr const char16_t* SingleLanguages[] = {
    u"English", u"Russian", u"Nederlands", u"Italian", u"Hungarian", u"Slovenian",
    u"German",  u"French",  u"Spanish",    u"Polish",  u"Korean",    u"Japanese",
};

}  // namespace

// The new pointer is in place before the old tree is released; null just empties the slot.
void SetLanguageTree(TIniFile* Tree) { TRefObject::Free(std::exchange(LangTypes::Lng, Tree)); }

void SetEnglishTree(TIniFile* Tree) { TRefObject::Free(std::exchange(LangTypes::Lng_Eng, Tree)); }

void FreeLanguageTrees() {
  SetLanguageTree(nullptr);
  SetEnglishTree(nullptr);
  LangTypes::Lang.clear();
}

void LoadLanguageFromFolder(const String& Folder, const String& Name) {
  const String Dir = AddPathDelimiter(Folder);
  String FileName = GetLanguageFileName(Name) + u".ini";
  // A rejected name such as "../x" has already become "English" here, so the language name must
  // follow it.
  if (!Name.empty() && FileName != Name + u".ini") LangTypes::Lang = u"English";
  if (!FileExists(Dir + FileName)) {
    FileName = u"English.ini";
    LangTypes::Lang = u"English";
  }
  // A file that cannot be read gives an empty tree: every lookup its default.
  auto* Tree = new TIniFile;
  (void)Tree->LoadFromFile(Dir + FileName);
  SetLanguageTree(Tree);
  // Numbers the program writes for people (sizes, speeds in the edits)
  // take the language's decimal separator when its file names one
  // ([Common] DecimalSeparator), else the system's.
  static bool Overridden = false;
  // Separator in force before the first override, put back once a language names none.
  static char16_t SystemSeparator = u'.';
  const String Sep = Tree->ReadString(u"Common", u"DecimalSeparator", String());
  if (!Sep.empty()) {
    // Saved only on the first override; saving again between two overriding languages would store
    // the former language's separator as the system's.
    if (!Overridden) SystemSeparator = DecimalSeparator;
    Overridden = true;
    DecimalSeparator = Sep[0];
  } else if (Overridden) {
    Overridden = false;
    DecimalSeparator = SystemSeparator;
  }
  // Loaded once and kept across later language changes.
  if (!LangTypes::Lng_Eng) {
    auto* Eng = new TIniFile;
    (void)Eng->LoadFromFile(Dir + u"English.ini");
    SetEnglishTree(Eng);
  }
}

// Matching is exact: "Chinese" with an empty variant gives "Chinese Simplified", while
// "Portuguese" gives "English".
String DefLangOf(const String& Name, const String& Variant) {
  for (const char16_t* L : SingleLanguages)
    if (Name == L) return Name;
  if (Name == u"Chinese") {
    const String V = (Variant == u"Simplified" || Variant == u"Traditional") ? Variant : String(u"Simplified");
    return Name + u" " + V;
  }
  return u"English";
}

String GetDefLang() { return DefLangOf(LanguageName(), SubLanguage()); }

String GetLanguageFileName(const String& Name) {
  const bool Plain = !Name.empty() && Name.front() != u'.' && std::none_of(Name.begin(), Name.end(), [](char16_t C) {
    return C == u'/' || C == u'\\' || IsControlChar(C);
  });
  return Plain ? Name : String(u"English");
}

String GetDefLanguageFileName() { return GetLanguageFileName(GetDefLang()); }

String ReadLng(const String& Section, const String& Key, const String& Default) {
  // Answered before the tree check, so the language name is available with no trees loaded.
  if (Section.empty() && Key.empty()) return LangTypes::Lang.empty() ? Default : LangTypes::Lang;
  if (!LangTypes::Lng || !LangTypes::Lng_Eng) return Default;
  // The marker serves as default, which tells a missing key from one present with an empty value.
  String Result = LangTypes::Lng->ReadString(Section, Key, NoStringMarker);
  if (Result == NoStringMarker) Result = LangTypes::Lng_Eng->ReadString(Section, Key, Default);
  return Result;
}

String ReadLngEx(const String& Section, const String& Key, const String& Default) {
  String S = ReadLng(Section, Key, Default);
  // "&Open" becomes "Open"; a later '&' stays.
  const size_t P = S.find(u'&');
  if (P != String::npos) S.erase(P, 1);
  return S;
}

// The fallback is by whole section: one found in the current tree hides the English one, even if
// it lacks keys.
TIniSection* GetLangSection(const String& Name) {
  TIniSection* S = LangTypes::Lng ? LangTypes::Lng->FindSection(Name) : nullptr;
  if (!S && LangTypes::Lng_Eng) S = LangTypes::Lng_Eng->FindSection(Name);
  return S;
}

String ReplaceSubsts(const String& Text, const std::vector<String>& Values) {
  String S = Text;
  for (size_t I = 0; I < Values.size(); ++I) {
    // Placeholders count from 1: "%1 of %2" with "3" and "7" gives "3 of 7".
    const String Placeholder = u"%" + IntToStr(int32_t(I + 1));
    const size_t P = S.find(Placeholder);
    if (P != String::npos) S.replace(P, Placeholder.size(), Values[I]);
  }
  return S;
}
