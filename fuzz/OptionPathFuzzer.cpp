// Option paths: the first line is a path, the rest an INI text the store is
// bound to. Reading never raises; a path that is not valid reads empty and
// writes nothing; a plain key reads back what was written through it.
#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "ini/options/OptionPath.h"
#include "ini/options/OptionsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view In = fuzz::Bytes(Data, Size);
  const size_t Eol = In.find('\n');
  const String Path = Data2ByteString(In.substr(0, Eol)).ToString();
  const std::string_view Body = Eol == std::string_view::npos ? std::string_view() : In.substr(Eol + 1);
  TRef<TIniFile> File = MakeRef<TIniFile>();
  File->LoadFromText(Data2ByteString(Body));
  TRef<TIniOptionsStore> Store = MakeRef<TIniOptionsStore>();
  Store->IniFile = File.Get();

  TOptionPath P;
  const bool Valid = ParseOptionPath(Path, P);
  const TByteString Before = Store->GetData(Path);
  if (!Valid) FUZZ_CHECK(Before.IsEmpty());
  (void)Store->GetInt(Path);
  (void)Store->GetFloat(Path);
  (void)Store->GetBool(Path);
  (void)GetPropDefInt(Path);

  const TByteString Value = Data2ByteString("v1");
  Store->SetData(Path, Value);
  if (Valid && !P.IsChoice && !P.Key.empty()) FUZZ_CHECK(Store->GetData(Path) == Value);
  Store->SetBool(Path, true);
  if (Valid && P.IsChoice && !P.Key.empty()) FUZZ_CHECK(Store->GetData(Path) == OptionTrueText() || P.Choice.empty());
  Store->InitDef(Path);
  return 0;
}
