// libFuzzer target of the WAV reader: the header walk, then the opened source
// converted to 16-bit stereo at 44100 Hz and read for a while.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/WavAudioSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  TWavInfo Info;
  const int32_t Tag = ReadWavInfo(S, Info);
  if (Tag == 0) {
    FUZZ_CHECK(S->GetPosition() == 0);
  } else {
    FUZZ_CHECK(Info.DataOffset + Info.DataSize <= int64_t(Size));
    FUZZ_CHECK(Info.DataSize >= 0);
    FUZZ_CHECK(S->GetPosition() == Info.DataOffset);
  }
  S->SetPosition(0);
  TAudioSource* A = LoadAudio(S, u"f.wav", false, 0);
  FUZZ_CHECK(!A || Tag == 1);
  if (A) {
    // The raw source never delivers more than its "data" chunk.
    std::vector<uint8_t> Buf(65536);
    int64_t Total = 0;
    for (int I = 0; I < 8; ++I) {
      const int32_t Got = A->GetData(Buf.data(), int32_t(Buf.size()));
      FUZZ_CHECK(Got <= int32_t(Buf.size()));
      if (Got <= 0) break;
      Total += Got;
    }
    FUZZ_CHECK(Total <= Info.DataSize);
    S->SetPosition(0);
    TAudioSource* C = ConvertAudioSource(LoadAudio(S, u"f.wav", false, 0), DefAudioFormat);
    for (int I = 0; C && I < 4; ++I) {
      const int32_t Got = C->GetData(Buf.data(), int32_t(Buf.size()));
      FUZZ_CHECK(Got <= int32_t(Buf.size()));
      if (Got <= 0) break;
    }
    TRefObject::Free(C);
    A->Free();
  }
  S->Free();
  return 0;
}
