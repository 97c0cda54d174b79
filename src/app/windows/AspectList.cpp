/*
 * Supplies the fixed list of output sizes by parsing its INI text anew on each call, so callers
 * share no parsed copy. Copying, lookup and counting all go through LoadBuiltin and cope with a
 * section that is not found.
 */
#include "app/windows/AspectList.h"

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "ini/IniFile.h"

const char BUILTINASPECTLIST[] =
    "[AspectList]\r\n"
    "item1=Auto\r\n"
    "item2=800x600\r\n"
    "item3=1024x768\r\n"
    "item4=1280x720\r\n"
    "item5=1280x960\r\n"
    "item6=1440x1080\r\n"
    "item7=1920x1080\r\n"
    "item8=3840x2160\r\n"
    "item9=Custom\r\n";

namespace {

// The section comes back as a bare pointer into the file Ini holds, so the caller keeps Ini while
// reading it.
TIniSection* LoadBuiltin(TRef<TIniFile>& Ini) {
  Ini = TRef<TIniFile>::Adopt(new TIniFile);
  Ini->LoadFromText(Data2ByteString(BUILTINASPECTLIST));
  return Ini->FindSection(u"AspectList");
}

}  // namespace

void CopyBuiltinAspectList(TIniFile* Ini) {
  if (!Ini) return;
  TRef<TIniFile> Builtin;
  TIniSection* From = LoadBuiltin(Builtin);
  TIniSection* To = Ini->GetSection(u"AspectList");
  To->Clear();
  // Duplicates go in because the parsed file is released on return.
  for (int32_t I = 0; From && I < From->GetCount(); ++I)
    if (TIniItem* Item = From->GetItem(I)) To->Add(Item->Dup());
}

String BuiltinAspectValue(int32_t Index) {
  TRef<TIniFile> Builtin;
  TIniSection* S = LoadBuiltin(Builtin);
  int32_t N = 0;
  for (int32_t I = 0; S && I < S->GetCount(); ++I) {
    TIniItem* Item = S->GetItem(I);
    if (!Item || Item->GetName().empty()) continue;
    // Only named items are counted: Index 1 gives "800x600", while 9 or -1 matches none.
    if (N++ == Index) return Item->GetValue();
  }
  return String();
}

int32_t BuiltinAspectCount() {
  TRef<TIniFile> Builtin;
  TIniSection* S = LoadBuiltin(Builtin);
  int32_t N = 0;
  for (int32_t I = 0; S && I < S->GetCount(); ++I)
    if (TIniItem* Item = S->GetItem(I); Item && !Item->GetName().empty()) ++N;
  return N;
}
