// Number readers: whatever a reader accepts, the value's own text reads back
// to exactly that value.
#include <charconv>
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "base/ByteString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TByteString S = Data2ByteString(fuzz::Bytes(Data, Size));
  const int32_t I32 = S.ToIntDef(-7);
  // A result of -7 counts as refused, so the text "-7" is skipped too; the second default differs,
  // so a failed read back of 5 gives -8, not 5.
  if (I32 != -7) FUZZ_CHECK(IntToByteString(I32).ToIntDef(-8) == I32);
  const int64_t I64 = S.ToInt64Def(-7);
  if (I64 != -7) FUZZ_CHECK(Int64ToByteString(I64).ToInt64Def(-8) == I64);
  if (I32 != -7) FUZZ_CHECK(I64 == I32);
  (void)S.HexToIntDef(-7);
  const double X = S.ToFloatDef(-7.5);
  if (std::isfinite(X)) {
    char Buf[64];
    // Without a precision, to_chars writes the shortest text that restores X exactly, with no
    // terminating NUL.
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, X);
    const double Back = Data2ByteString(std::string_view(Buf, size_t(R.ptr - Buf))).ToFloatDef(-8.5);
    // Bytes must match, except that 0 and -0 count as equal.
    FUZZ_CHECK(std::memcmp(&Back, &X, sizeof X) == 0 || (Back == 0 && X == 0));
  }
  // Beyond 2^53 double(I64) may round, and the float reader must round alike.
  if (I64 != -7) FUZZ_CHECK(X == double(I64));
  return 0;
}
