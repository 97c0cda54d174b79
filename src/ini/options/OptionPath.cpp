#include "ini/options/OptionPath.h"

namespace {

bool IsOptionBlank(char16_t C) { return C <= 32; }

}  // namespace

bool ParseOptionPath(const String& Text, TOptionPath& Path) {
  // At most three cuts: a fourth makes five fields, too many.
  size_t Cuts[3];
  int32_t NCuts = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != u':') continue;
    if (NCuts == 3) return false;
    Cuts[NCuts++] = I;
  }
  if (NCuts < 2 || Cuts[0] != 0) return false;
  TOptionPath R;
  R.Section = Text.substr(1, Cuts[1] - 1);
  const size_t KeyEnd = NCuts == 3 ? Cuts[2] : Text.size();
  String Key = Text.substr(Cuts[1] + 1, KeyEnd - Cuts[1] - 1);
  if (NCuts == 3) R.Default = Text.substr(Cuts[2] + 1);
  const size_t Eq = Key.find(u'=');
  if (Eq != String::npos) {
    size_t NameEnd = Eq;
    while (NameEnd > 0 && IsOptionBlank(Key[NameEnd - 1])) --NameEnd;
    size_t ValueStart = Eq + 1;
    while (ValueStart < Key.size() && IsOptionBlank(Key[ValueStart])) ++ValueStart;
    R.IsChoice = true;
    R.Choice = Key.substr(ValueStart);
    Key.resize(NameEnd);
  }
  R.Key = std::move(Key);
  Path = std::move(R);
  return true;
}

TByteString GetPropDefData(const String& Path) {
  TOptionPath P;
  if (!ParseOptionPath(Path, P)) return TByteString();
  return StringToByteString(P.Default);
}

String GetPropDefString(const String& Path) { return GetPropDefData(Path).ToString(); }

int32_t GetPropDefInt(const String& Path) { return GetPropDefData(Path).ToInt(); }

bool GetPropDefBool(const String& Path) { return GetPropDefData(Path).ToBool(); }
