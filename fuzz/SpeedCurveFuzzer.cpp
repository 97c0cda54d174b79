// libFuzzer target of a clip's speed curve: the "Speeds" text is read into a
// speed map, which must map times both ways and answer the clip's timing
// questions without faults.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "media/sources/SpeedHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TIniList> Ini = MakeRef<TIniList>();
  Ini->SetString(u"UseSpeeds", u"1");
  Ini->SetString(u"Duration", u"5000");
  Ini->SetString(u"Speeds", Data2ByteString(fuzz::Bytes(Data, Size)).ToString());
  TRef<TSpeedHelper> H = MakeRef<TSpeedHelper>(Ini.Get());
  for (double T : {-1000.0, 0.0, 1.0, 250.0, 1000.0, 1e6}) {
    (void)H->PresTime2SrcTime(T);
    (void)H->SrcTime2PresTime(T);
  }
  (void)H->GetStartVideoTime();
  (void)H->GetDuration();
  // Loading the same text again keeps the curve.
  const int32_t Count = H->Speeds.GetCount();
  H->Load(Ini.Get());
  FUZZ_CHECK(H->Speeds.GetCount() == Count);
  return 0;
}
