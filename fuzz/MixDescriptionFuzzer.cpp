// libFuzzer target of the mix description reader: the text (marker added when
// missing) is read, written again and read back, which must give the same
// mix; then a mixer is built from it and one block mixed without files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "media/audio/CompositeAudioSource.h"
#include "media/audio/CompositeParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String Text = Data2ByteString(fuzz::Bytes(Data, Size)).ToString();
  if (!IsCompositeName(Text)) Text = String(CompositeMarker) + Text;
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  const bool Ok = P->SetParamStr(Text);
  const String Again = P->GetParamStr();
  TRef<TCompositeParams> Q = MakeRef<TCompositeParams>();
  FUZZ_CHECK(Q->SetParamStr(Again) == Ok);
  FUZZ_CHECK(Q->GetCount() == P->GetCount());
  FUZZ_CHECK(Q->Duration == P->Duration);
  FUZZ_CHECK(Q->GetParamStr() == Again);
  TCompositeAudioSource* M =
      GetCompositeAudioSource(Text, 44100, [](const String&, double) -> TAudioSource* { return nullptr; }, 0);
  if (M) {
    std::vector<uint8_t> Buf(4096);
    FUZZ_CHECK(M->GetData(Buf.data(), int32_t(Buf.size())) == int32_t(Buf.size()));
    M->Free();
  }
  return 0;
}
