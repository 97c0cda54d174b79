#pragma once
// The user-interface languages: the current language and its loaded tree,
// the English tree that every lookup falls back on, the default language
// chosen from the system language, and the lookup routines.
//
// A language is one INI file in the resources folder named after it
// ("English.ini", "German.ini", ...), with a section per window or topic and
// one key per text. The trees are loaded by the program data and the
// slideshow engine settings; this module only holds and reads them.
//
// The names of this module live in namespace LangTypes, apart from the base
// runtime's lookup functions Lang and Lng (which go through Translate).
// Lookups read the trees without a lock: the trees change only on the main
// thread while no lookup from another thread runs.

#include <vector>

#include "base/Types.h"

class TIniFile;
class TIniSection;

namespace LangTypes {
// Name of the current language, such as "English" or "Chinese Simplified".
extern String Lang;
// The current language's tree and the English tree, owned by this module
// (nil until loaded). Replace them only through SetLanguageTree and
// SetEnglishTree.
extern TIniFile* Lng;
extern TIniFile* Lng_Eng;
}  // namespace LangTypes

// Texts that several modules share; empty until a module fills them.
struct TKivLngConsts {
  String Caption_Confirm;
  String Caption_Info;
  String Caption_Error;
};
extern TKivLngConsts LngConst;

// Takes over Tree (may be nil) as the current tree, freeing the previous one.
void SetLanguageTree(TIniFile* Tree);
// Takes over Tree as the English tree, freeing the previous one.
void SetEnglishTree(TIniFile* Tree);
// Frees both trees and empties the current language name.
void FreeLanguageTrees();
// Loads the language file of Name from Folder (a resources folder) as the
// current tree; when it is missing, "English.ini" and the current language
// name "English". Loads the English tree when there is none yet.
void LoadLanguageFromFolder(const String& Folder, const String& Name);

// The language name that matches the system's user-interface language
// (LanguageName and SubLanguage of the base runtime).
String GetDefLang();
// The rule behind GetDefLang for a language name and its variant: one of the
// twelve known single names, "Chinese Simplified" or "Chinese Traditional",
// else "English".
String DefLangOf(const String& Name, const String& Variant);
// The file name of a language without ".ini": the name, or "English" when it
// is empty or no plain name (the settings' name is joined to the resources
// folder: a separator, a leading dot or a control character would reach
// outside it or name no language).
String GetLanguageFileName(const String& Name);
String GetDefLanguageFileName();

// The text of Key in Section of the current language, else of English, else
// Default. A key present with an empty value gives the empty text; the value
// "-errornostring-" counts as missing. Empty Section and Key give the current
// language name (Default when that is empty). "Ctrl+" is kept as written:
// this platform has no command-key sign.
String ReadLng(const String& Section, const String& Key, const String& Default);
// ReadLng with the first '&' (menu mnemonic) removed.
String ReadLngEx(const String& Section, const String& Key, const String& Default);
// The section of the current tree, else of the English tree; nil when
// neither has it.
TIniSection* GetLangSection(const String& Name);
// Replaces the first "%1", "%2", ... by Values[0], Values[1], ...; further
// occurrences of a placeholder and placeholders without a value stay.
String ReplaceSubsts(const String& Text, const std::vector<String>& Values);
