/*
 * Looks texts up in the language file with a marker as the read's default, so an empty text that
 * the file returns counts as found and stops the fallback to "Common".
 */
#include "app/windows/Translator.h"

#include "app/core/ProgramData.h"
#include "base/Localization.h"
#include "ini/IniFile.h"

namespace {

// What a language file never holds: marks a key it lacks.
inline constexpr char16_t MissingText[] = u"_Error_";

}  // namespace

String TTranslator::GetLocalValue(const String& Section, const String& Key, const String& Default) {
  TIniFile* Ini = Prog()->GetLangIni();
  if (!Ini) return Default;
  String V = Ini->ReadString(Section, Key, MissingText);
  if (V == MissingText) V = Ini->ReadString(u"Common", Key, MissingText);
  return V == MissingText ? Default : V;
}

void InstallTranslator() { Translate = &TTranslator::GetLocalValue; }
