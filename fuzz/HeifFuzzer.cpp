// libFuzzer target of the HEIF box walk: the rotation and the stream that
// hides clean-aperture properties, which must pass every other byte through;
// and the readers of the size a coded stream states (an AV1 sequence header
// in a run of OBUs or an "av1C", an HEVC sequence parameter set in an
// "hvcC"), which must answer a size they crop to at most what they code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/MemoryStream.h"
#include "graphics/formats/CodedPictureSize.h"
#include "graphics/formats/HeifClapProxyStream.h"
#include "graphics/formats/HeifRotation.h"

int HeifFuzzOne(const uint8_t* Data, size_t Size) {
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  S->SetPosition(0);
  const int32_t R = ReadHeifRotation(S);
  if (R % 90 != 0 || R < 0 || R > 270 || S->GetPosition() != 0) std::abort();
  THeifClapProxyStream* P = WrapStreamWithClapProxy(S, u"f.heic", false);
  std::vector<uint8_t> Got(Size);
  P->SetPosition(0);
  const int32_t N = Size ? P->ReadBuffer(Got.data(), int32_t(Size)) : 0;
  if (N != int32_t(Size)) std::abort();
  for (int64_t Off : P->ClapOffsets) {
    if (Off < 0 || Off + 4 > int64_t(Size) || std::memcmp(Got.data() + Off, "clA0", 4) != 0) std::abort();
    std::memcpy(Got.data() + Off, Data + Off, 4);
  }
  if (Size && std::memcmp(Got.data(), Data, Size) != 0) std::abort();
  TRefObject::Free(P);
  TRefObject::Free(S);
  for (auto Read : {&ReadAv1SequenceSize, &ReadAv1ConfigSize, &ReadHevcConfigSize}) {
    TCodedPictureSize C;
    if (!Read(Data, Size, C)) continue;
    if (C.Width < 1 || C.Height < 1 || C.Width > C.CodedWidth || C.Height > C.CodedHeight) std::abort();
  }
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return HeifFuzzOne(Data, Size); }
#endif
