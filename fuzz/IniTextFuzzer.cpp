// INI text: any bytes load; what is saved loads back to a tree that saves the same.
#include "FuzzSupport.h"
#include "ini/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> In = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<TIniFile> F = MakeRef<TIniFile>();
  if (!F->LoadFromStream(In.Get())) return 0;
  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  FUZZ_CHECK(F->SaveToStream(Out.Get(), true));
  const std::string Saved = fuzz::TextOf(Out.Get());
  TRef<TMemoryStream> Again = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(Saved));
  TRef<TIniFile> G = MakeRef<TIniFile>();
  FUZZ_CHECK(G->LoadFromStream(Again.Get()));
  TRef<TMemoryStream> Out2 = MakeRef<TMemoryStream>();
  FUZZ_CHECK(G->SaveToStream(Out2.Get(), true));
  FUZZ_CHECK(fuzz::TextOf(Out2.Get()) == Saved);
  return 0;
}
