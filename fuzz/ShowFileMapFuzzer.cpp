// libFuzzer target: a show's file map and picture turns.
//
// The input is a project INI text. Its [FileMap] and [RotationState] items
// are read into a mapped file source whose file system is replaced by a
// counter, then every mapped name is opened. Every mapping read must be found
// again in any letter case, every open must end (chains of redirections, also
// cycles, stop at the depth limit), and a turn code is one of 1, 3, 6 or 8.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "base/SysString.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "slideshow/player/MappedFileSource.h"

namespace {

class TCountingMappedSource : public TMappedFileSource {
public:
  int32_t Opens = 0;

protected:
  TStream* OpenUnmapped(const String&) override {
    ++Opens;
    return nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) Size = 1 << 16;
  auto* Ini = new TIniFile;
  Ini->LoadFromText(Data2ByteString(Data, int32_t(Size)));
  auto* Src = new TCountingMappedSource;
  TIniSection* Map = Ini->FindSection(u"FileMap");
  TIniSection* Turns = Ini->FindSection(u"RotationState");
  Src->LoadFileMappings(Map);
  Src->LoadRotations(Turns);
  FUZZ_CHECK(Src->HasRotations() == bool(Src->LoadFilter));

  for (int32_t I = 0; Map && I < Map->GetCount(); ++I) {
    String Key, Value;
    if (!TMappedFileSource::ParseFileMapItem(TIniItem::GetValue(Map->GetItem(I)), Key, Value)) continue;
    FUZZ_CHECK(!Key.empty() && !Value.empty());
    FUZZ_CHECK(Src->FindMapping(Key) != nullptr);
    FUZZ_CHECK(Src->FindMapping(WideLowerCase(Key)) != nullptr);
    const int32_t Before = Src->Opens;
    TStream* S = Src->GetStream(Key);
    FUZZ_CHECK(S == nullptr);
    // A chain ends either in one open of an unmapped name or at the limit.
    FUZZ_CHECK(Src->Opens - Before == 1 || !Src->MapError.empty());
    Src->MapError.clear();
  }
  for (int32_t I = 0; Turns && I < Turns->GetCount(); ++I) {
    String Name;
    int32_t Code = 0;
    if (!TMappedFileSource::ParseRotationItem(TIniItem::GetValue(Turns->GetItem(I)), Name, Code)) continue;
    FUZZ_CHECK(Code == 1 || Code == 3 || Code == 6 || Code == 8);
    TImageParams P;
    P.FileName = Name;
    P.Size = {3, 5};
    const TBitmapFilter F = Src->LoadFilter(P);
    const int32_t Stored = Src->GetRotation(Name);
    FUZZ_CHECK(Stored == 1 || Stored == 3 || Stored == 6 || Stored == 8);
    FUZZ_CHECK((Stored == 6 || Stored == 8) == (P.Size.cx == 5));
    FUZZ_CHECK((Stored == 1) == (F == nullptr));
  }
  Src->Free();
  Ini->Free();
  return 0;
}
