// libFuzzer target: time texts typed into the time edit.
//
// The input is read as UTF-8 text. A text that reads as a time must be
// written back in normal form (with and without trimmed milliseconds) as a
// text that reads as the same time; a refused text must name a position
// inside it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "toolkit/options/FrameTimeEdit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  const String S = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int(Size));
  TTimeComponents T;
  bool Negative = false;
  const int32_t Error = ParseTimeText(S, T, Negative);
  if (Error != 0) {
    FUZZ_CHECK(Error >= 1 && size_t(Error) <= S.size());
    return 0;
  }
  FUZZ_CHECK(T.Minute < 60 && T.Second < 60 && T.Milliseconds < 1000);
  for (const uint8_t Flags : {uint8_t(14), uint8_t(12), uint8_t(0), uint8_t(15)})
    for (const bool Trim : {false, true}) {
      const String Text = FormatTimeText(T, Negative, Flags, Trim);
      TTimeComponents Back;
      bool BackNegative = false;
      FUZZ_CHECK(ParseTimeText(Text, Back, BackNegative) == 0);
      FUZZ_CHECK(TimeComponentsToMs(Back) == TimeComponentsToMs(T));
      FUZZ_CHECK(BackNegative == Negative);
    }
  return 0;
}
