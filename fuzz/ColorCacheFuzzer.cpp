// The recent colours section of the settings file: whatever its text, the
// cache loads at most 16 colours, and the next accepted colour comes first
// in a list of at most 16 entries whose stored "Count" matches them.
#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "toolkit/colors/ColorCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto* Ini = new TIniFile;
  const std::string_view B = fuzz::Bytes(Data, Size);
  Ini->LoadFromText(Data2ByteString(B));
  TIniSection* Sec = Ini->GetSection(u"ColorCache");
  auto* Cache = new TColorCache;
  Cache->SetIniSec(Sec);
  FUZZ_CHECK(Cache->Count >= 0 && Cache->Count <= CCOLORCACHEMAX);
  FUZZ_CHECK(Cache->Colors.size() <= size_t(CCOLORCACHEMAX));
  const TFColorA Red = CLA_RED;
  Cache->AddColor(Red, 16);
  FUZZ_CHECK(Cache->Count >= 1 && Cache->Count <= CCOLORCACHEMAX);
  FUZZ_CHECK(Cache->GetColor(0) == Red);
  FUZZ_CHECK(TIniItem::ToInt64(Sec->FindIdent(u"Count"), -1) == Cache->Count);
  Cache->Free();
  Ini->Free();
  return 0;
}
