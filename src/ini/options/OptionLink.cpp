#include "ini/options/OptionLink.h"

#include "ini/options/OptionsStore.h"

TOptionLink::TOptionLink(TOptionsStore* AStore, const String& APath)
    : Store(TRef<TOptionsStore>::Share(AStore)), Path(APath) {}

TByteString TOptionLink::GetData() { return Store ? Store->GetData(Path) : TByteString(); }
void TOptionLink::SetData(const TByteString& Value) {
  if (Store) Store->SetData(Path, Value);
}
String TOptionLink::GetValue() { return Store ? Store->GetString(Path) : String(); }
void TOptionLink::SetValue(const String& Value) {
  if (Store) Store->SetString(Path, Value);
}
int32_t TOptionLink::ToInt() { return Store ? Store->GetInt(Path) : 0; }
double TOptionLink::ToFloat() { return Store ? Store->GetFloat(Path) : 0.0; }
bool TOptionLink::ToBool() { return Store && Store->GetBool(Path); }
void TOptionLink::SetInt(int32_t Value) {
  if (Store) Store->SetInt(Path, Value);
}
void TOptionLink::SetFloat(double Value) {
  if (Store) Store->SetFloat(Path, Value);
}
void TOptionLink::SetBool(bool Value) {
  if (Store) Store->SetBool(Path, Value);
}
