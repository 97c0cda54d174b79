// UTF-8 and UTF-16: every UTF-16 string survives the stored form; decoded
// bytes never hold an overlong or out-of-range character, and decoding what
// was decoded and encoded again changes nothing; names from the system come
// back as their own bytes.
#include "FuzzSupport.h"
#include "base/SysString.h"
#include "base/UTF8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> Bytes(Data, Size);
  // The bytes as UTF-16 units.
  String Units(Size / 2, u'\0');
  for (size_t I = 0; I < Units.size(); ++I) Units[I] = char16_t(Data[2 * I] | (Data[2 * I + 1] << 8));
  FUZZ_CHECK(UTF8ToWideString(WideStringToUTF8(Units)) == Units);
  FUZZ_CHECK(int(WideStringToUTF8(Units).size()) == UTF8Size(Units));
  const String Sys = SysPathToString(StringToSysPath(Units));
  FUZZ_CHECK(SysPathToString(StringToSysPath(Sys)) == Sys);

  // The bytes as UTF-8.
  const std::string Text(fuzz::Bytes(Data, Size));
  String Strict;
  const bool Valid = UTF8ToWideStringBErr(Bytes, 0, int(Size), Strict);
  FUZZ_CHECK(Strict == UTF8ToWideString(Text));
  if (Valid) {
    int Pos = 0, Count = 0;
    UTF8Scan(Bytes, Pos, Count, int(Size));
    FUZZ_CHECK(Count == int(Strict.size()));
    FUZZ_CHECK(Strict == DecodeString(Bytes));
  }
  // A name from the system goes back as the same bytes, unless it holds the
  // system's 3+3-byte form of a pair (which comes back as 4 bytes).
  const String Name = SysPathToString(Text);
  bool ThreePlusThree = false;
  for (size_t I = 0; I + 1 < Size; ++I) ThreePlusThree |= Data[I] == 0xED && Data[I + 1] >= 0xA0 && Data[I + 1] <= 0xAF;
  if (!ThreePlusThree) FUZZ_CHECK(StringToSysPath(Name) == Text);
  FUZZ_CHECK(SysPathToString(StringToSysPath(Name)) == Name);
  const String Lenient = DecodeString(Bytes);
  FUZZ_CHECK(UTF8ToWideString(WideStringToUTF8(Lenient)) == Lenient);
  FUZZ_CHECK(DecodeString(StringToUTF8(Lenient)) == Lenient);
  for (int Pos = 1; Pos <= int(Size);) {
    const int Before = Pos;
    const uint32_t C = UCharOrd(Text, Pos);
    FUZZ_CHECK(Pos > Before && C <= 0x10FFFF);
  }
  (void)UTF8UpperCase(Text);
  (void)UTF8LowerCase(Text);
  return 0;
}
