#pragma once
// Helpers the fuzz targets share. Each target defines LLVMFuzzerTestOneInput;
// a target stops the run (abort) when an invariant of its parser breaks, so
// libFuzzer and the replay both report it as a crash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/MemoryStream.h"

#define FUZZ_CHECK(Condition)                                                           \
  do {                                                                                  \
    if (!(Condition)) {                                                                 \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #Condition); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace fuzz {

inline std::string_view Bytes(const uint8_t* Data, size_t Size) {
  return std::string_view(reinterpret_cast<const char*>(Data), Size);
}

// A new memory stream holding the bytes, at position 0.
inline TMemoryStream* StreamOf(std::string_view Bytes) {
  auto* S = new TMemoryStream();
  if (!Bytes.empty()) S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  S->SetPosition(0);
  return S;
}

inline std::string TextOf(TMemoryStream* S) {
  const TByteArray B = S->ToBytes();
  return std::string(B.begin(), B.end());
}

}  // namespace fuzz
