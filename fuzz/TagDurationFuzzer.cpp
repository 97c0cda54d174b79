// libFuzzer target: the "DURATION" tag a Matroska track states its length in.
//
// The input is read as UTF-8 text. A text that reads as a length must be made
// of three fields of digits split by colons, with an optional fraction after
// a point, and its length must be the fields' (worked out here in 128 bits,
// the fraction cut after its sixth digit); written back as
// "H:MM:SS.ffffff" it must read back to the same length.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "media/ffmpeg/FFmpegUtils.h"

namespace {

// The digits at Pos as a number (Count: how many); Pos moves past them.
__int128 Digits(const String& S, size_t& Pos, size_t& Count) {
  __int128 V = 0;
  Count = 0;
  for (; Pos < S.size() && S[Pos] >= u'0' && S[Pos] <= u'9'; ++Pos, ++Count)
    if (Count < 30) V = V * 10 + (S[Pos] - u'0');
  return V;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  const String S = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int(Size));
  const int64_t Us = TagDurationUs(S);
  if (Us < 0) {
    FUZZ_CHECK(Us == -1);
    return 0;
  }
  size_t Pos = 0, Count = 0;
  __int128 Fields[3];
  for (int K = 0; K < 3; ++K) {
    Fields[K] = Digits(S, Pos, Count);
    FUZZ_CHECK(Count >= 1 && Count <= 9);
    if (K < 2) FUZZ_CHECK(Pos < S.size() && S[Pos++] == u':');
  }
  FUZZ_CHECK(Fields[1] < 60 && Fields[2] < 60);
  __int128 Fraction = 0;
  if (Pos < S.size()) {
    FUZZ_CHECK(S[Pos++] == u'.');
    const size_t FractionStart = Pos;
    Digits(S, Pos, Count);
    FUZZ_CHECK(Pos == S.size());
    for (size_t I = 0; I < 6; ++I)
      Fraction = Fraction * 10 + (FractionStart + I < S.size() ? S[FractionStart + I] - u'0' : 0);
  }
  FUZZ_CHECK(__int128(Us) == ((Fields[0] * 60 + Fields[1]) * 60 + Fields[2]) * 1000000 + Fraction);

  const int64_t Seconds = Us / 1000000;
  char Micro[8];
  std::snprintf(Micro, sizeof Micro, "%06d", int(Us % 1000000));
  char MinSec[8];
  std::snprintf(MinSec, sizeof MinSec, "%02d:%02d", int(Seconds / 60 % 60), int(Seconds % 60));
  const std::string Back = std::to_string(Seconds / 3600) + ":" + MinSec + "." + Micro;
  FUZZ_CHECK(TagDurationUs(UTF8ToWideString(Back)) == Us);
  return 0;
}
