// libFuzzer target of the HEIF box walk: the rotation and the stream that
// hides clean-aperture properties, which must pass every other byte through;
// and the readers of the sizes a coded stream states (the AV1 sequence
// headers in a run of OBUs or an "av1C", the HEVC sequence parameter sets
// in an "hvcC" or a run of length-prefixed NAL units), which must answer
// each size once, cropped to at most what it codes.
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
  // Every size a reader finds is met once, and crops to at most what it codes.
  const auto Check = [](const std::vector<TCodedPictureSize>& Sizes) {
    for (size_t I = 0; I < Sizes.size(); ++I) {
      const TCodedPictureSize& C = Sizes[I];
      if (C.Width < 1 || C.Height < 1 || C.Width > C.CodedWidth || C.Height > C.CodedHeight) std::abort();
      for (size_t J = 0; J < I; ++J)
        if (Sizes[J] == C) std::abort();
    }
  };
  for (int Reader = 0; Reader < 4; ++Reader) {
    std::vector<TCodedPictureSize> Sizes;
    const TCodedStreamRead Read = CodedBytesReader(Data, Size);
    switch (Reader) {
      case 0: ReadAv1SequenceSizes(Read, Size, Sizes); break;
      case 1: ReadAv1ConfigSizes(Data, Size, Sizes); break;
      case 2: ReadHevcConfigSizes(Data, Size, Sizes); break;
      default: ReadHevcNalSizes(Read, Size, Sizes); break;
    }
    Check(Sizes);
  }
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return HeifFuzzOne(Data, Size); }
#endif
