// libFuzzer target: tone curves read from preset files and shadow presets.
//
// The input is read as a point curve, as a table curve, as both curve sets
// and as INI text holding the curve keys. Every loaded table is a table of a
// valid curve: a failed point load leaves the identity, a loaded one meets
// its last point, a failed table load leaves the table as it was.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "slideshow/imagery/CurvesData.h"

namespace {

void CheckPoints(const TCurvesData& C) {
  for (const TCurvePoint& P : C.Points) FUZZ_CHECK(P.X >= 0 && P.X <= 255 && P.Y >= 0 && P.Y <= 255);
  // The last point is stored last (points out of order may overwrite the
  // others' levels).
  FUZZ_CHECK(C.Data[size_t(C.LastPoint.X)] == C.LastPoint.Y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  auto Stream = [&] {
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
    S->WriteBuffer(Data, int32_t(Size));
    S->SetPosition(0);
    return S;
  };
  {
    TCurvesData C;
    C.SetSpreadIndex(7);
    if (C.LoadACV(Stream().Get())) CheckPoints(C);
    else FUZZ_CHECK(C.IsNilData() && C.Points.empty());
  }
  {
    TCurvesData C;
    C.SetSpreadIndex(1);
    const auto Before = C.Data;
    if (!C.LoadAMP(Stream().Get())) FUZZ_CHECK(C.Data == Before);
  }
  {
    TCurvesData A, B, C, D;
    TCurvesData* Set[4] = {&A, &B, &C, &D};
    LoadACVSet(Stream().Get(), Set);
    LoadAMPSet(Stream().Get(), Set);
  }
  {
    TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(new TIniFile);
    Ini->LoadFromText(Data2ByteString(Data, int32_t(Size)));
    TCurvesData C;
    if (C.LoadIni(Ini.Get(), u"Shadow") && C.DataType == cdtACV) CheckPoints(C);
  }
  return 0;
}
