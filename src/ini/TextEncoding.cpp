#include "ini/TextEncoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/UTF8.h"

// ---------------------------------------------------------------------------
// Statistical UTF-16 test

int32_t IsTextUnicode(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, int32_t Mask) {
  if (Start < 0) Start = 0;
  if (Start > int32_t(Bytes.size())) Start = int32_t(Bytes.size());
  Count = std::min<int32_t>(Count, int32_t(Bytes.size()) - Start);
  const uint8_t* B = Bytes.data() + Start;
  if (Count < 2 || (Count == 2 && B[0] != 0 && B[1] == 0)) return 0;

  int32_t Len = Count;
  if (Len > 2 && Len % 2 == 0 && B[Len - 1] == 0) Len -= 2;  // a terminating zero character
  const int32_t Examined = std::min<int32_t>(Len, 512);
  const int32_t Words = Examined / 2;

  int32_t Controls = 0, Reversed = 0, Illegal = 0, Zeros = 0, CrLf = 0;
  int32_t HiDiff = 0, LoDiff = 0;
  int32_t PrevLo = 0, PrevHi = 0;
  for (int32_t I = 0; I < Words; ++I) {
    const int32_t Lo = B[2 * I], Hi = B[2 * I + 1];
    const int32_t W = Lo | (Hi << 8);
    switch (W) {
      case 0x000A: case 0x000D: case 0x0009: case 0x0020: case 0x3000: ++Controls; break;
      case 0x0A00: case 0x0D00: case 0x0900: case 0x2000: ++Reversed; break;
      case 0xFFFF: case 0x0A0D: ++Illegal; break;
      default: break;
    }
    if (W == 0) ++Zeros;
    if (Lo == 0) ++Zeros;
    if (Hi == 0) ++Zeros;
    if (I > 0 && ((PrevHi == 13 && Lo == 10) || (PrevHi == 10 && Lo == 13))) ++CrLf;
    HiDiff += std::abs(Hi - PrevHi);
    LoDiff += std::abs(Lo - PrevLo);
    PrevLo = Lo;
    PrevHi = Hi;
  }
  if (Words > 0) {
    if ((PrevLo == 13 && PrevHi == 10) || (PrevLo == 10 && PrevHi == 13)) ++CrLf;
    if (PrevHi == 0 && Zeros > 0) --Zeros;
    if (PrevHi == 26) ++CrLf;
  }

  int32_t Flags = 0;
  if (HiDiff == 0 && LoDiff < 127) Flags |= IS_TEXT_UNICODE_ASCII16;
  if (LoDiff == 0 && HiDiff < 127) Flags |= IS_TEXT_UNICODE_REVERSE_ASCII16;
  if (3 * HiDiff < LoDiff) Flags |= IS_TEXT_UNICODE_STATISTICS;
  if (3 * LoDiff < HiDiff) Flags |= IS_TEXT_UNICODE_REVERSE_STATISTICS;
  if (Controls > 0) Flags |= IS_TEXT_UNICODE_CONTROLS;
  if (Reversed > 0) Flags |= IS_TEXT_UNICODE_REVERSE_CONTROLS;
  if (Illegal > 0 || Zeros > 0 || (CrLf > 0 && CrLf >= (Start + Examined) / 40))
    Flags |= IS_TEXT_UNICODE_ILLEGAL_CHARS;
  if ((Start + Examined) % 2 != 0) Flags |= IS_TEXT_UNICODE_ODD_LENGTH;
  if (Zeros > 0) Flags |= IS_TEXT_UNICODE_NULL_BYTES;
  if (B[0] == 0xFF && B[1] == 0xFE) Flags |= IS_TEXT_UNICODE_SIGNATURE;
  if (B[0] == 0xFE && B[1] == 0xFF) Flags |= IS_TEXT_UNICODE_REVERSE_SIGNATURE;

  int32_t Result;
  if (Flags & 0x0008)
    Result = Flags & 0x000F;
  else if (Flags & 0x0080)
    Result = Flags & 0x00F0;
  else if (!(Flags & 0x0F00) && (Flags & 0xF00F))
    Result = Flags & 0x000F;
  else if (!(Flags & 0x0F00) && (Flags & 0xF0F0))
    Result = Flags & 0x00F0;
  else
    Result = 0;
  if (Mask & 0xFF) Result &= Mask;
  return Result;
}

// ---------------------------------------------------------------------------
// Converters

void TCustomConverter::Clear() {
  Position = NullTextPos;
  BufPos = 0;
  BufLen = 0;
  OnRead = nullptr;
}

int32_t TCustomConverter::ReadNextBlock() {
  if (!OnRead) return 0;
  const int32_t Kept = BufLen - BufPos;
  if (Kept > 0 && BufPos > 0) std::memmove(Buffer.data(), Buffer.data() + BufPos, size_t(Kept));
  BufLen = Kept;
  BufPos = 0;
  const int32_t Room = BufferSize - Kept;
  int32_t Got = Room > 0 ? OnRead(Buffer, Kept, Room) : 0;
  if (Got < 0) Got = 0;
  BufLen += Got;
  return Got;
}

namespace {

// The payload bits of a lead byte that begins a sequence of Len bytes.
inline uint32_t LeadBits(uint8_t B, int32_t Len) {
  switch (Len) {
    case 1: return B;
    case 2: return B & 0x1F;
    case 3: return B & 0x0F;
    default: return B & 0x07;
  }
}

// Both UTF-16 converters: whole byte pairs become code units in the given
// byte order; a lone last byte is never delivered.
template <bool BigEndian>
bool ConvertUTF16(TCustomConverter& C, std::span<char16_t> Units, int32_t& Filled, int32_t Limit) {
  Limit = std::min<int32_t>(Limit, int32_t(Units.size()));
  if (!C.OnRead) return true;
  while (Filled < Limit) {
    if (C.BufLen - C.BufPos < 2 && C.ReadNextBlock() == 0) break;
    if (C.BufLen - C.BufPos < 2) continue;
    const int32_t N = std::min((C.BufLen - C.BufPos) / 2, Limit - Filled);
    const uint8_t* P = C.Buffer.data() + C.BufPos;
    for (int32_t I = 0; I < N; ++I)
      Units[size_t(Filled + I)] =
          BigEndian ? char16_t((P[2 * I] << 8) | P[2 * I + 1]) : char16_t(P[2 * I] | (P[2 * I + 1] << 8));
    Filled += N;
    C.BufPos += 2 * N;
    C.Position.CharPos += N;
    C.Position.BytePos += 2 * N;
  }
  return true;
}

}  // namespace

bool TUnicodeConverter::Convert(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) {
  return ConvertUTF16<false>(*this, Units, Filled, Limit);
}

bool TBEConverter::Convert(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) {
  return ConvertUTF16<true>(*this, Units, Filled, Limit);
}

bool TUTF8Converter::Convert(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) {
  Limit = std::min<int32_t>(Limit, int32_t(Units.size()));
  if (!OnRead) return true;
  while (Filled < Limit) {
    if (BufPos >= BufLen && ReadNextBlock() == 0) break;
    if (BufPos >= BufLen) continue;
    const uint8_t Lead = Buffer[BufPos];
    if (Lead < 0x80 && !Position.PendingLow) {
      // Runs of ASCII are the common case: copy them without the sequence logic.
      int32_t P = BufPos;
      const int32_t End = BufPos + std::min(BufLen - BufPos, Limit - Filled);
      while (P < End && Buffer[P] < 0x80) Units[Filled++] = char16_t(Buffer[P++]);
      const int32_t N = P - BufPos;
      BufPos = P;
      Position.CharPos += N;
      Position.BytePos += N;
      continue;
    }
    const int32_t Len = UCharLen(Lead);
    if (Len == 0) return false;
    while (BufLen - BufPos < Len && ReadNextBlock() > 0) {
    }
    const int32_t Avail = std::min(Len, BufLen - BufPos);
    uint32_t Code = LeadBits(Lead, Len);
    for (int32_t I = 1; I < Avail; ++I) {
      const uint8_t C = Buffer[BufPos + I];
      if ((C & 0xC0) != 0x80) return false;
      Code = (Code << 6) | (C & 0x3F);
    }
    if (Avail < Len || !IsUTF8CodeValid(Code, Len)) Code = 0xFFFD;
    if (Code >= 0x10000) {
      char16_t High, Low;
      ExtractSurrogates(Code, High, Low);
      if (Position.PendingLow) {
        Units[Filled++] = Low;
        Position.PendingLow = 0;
        Position.CharPos += 1;
      } else if (Filled + 1 < Limit) {
        Units[Filled++] = High;
        Units[Filled++] = Low;
        Position.CharPos += 2;
      } else {
        // Only one unit fits: deliver the high one and decode the sequence
        // again on the next call for the low one.
        Units[Filled++] = High;
        Position.PendingLow = 1;
        Position.CharPos += 1;
        return true;
      }
    } else {
      Units[Filled++] = char16_t(Code);
      Position.CharPos += 1;
      Position.PendingLow = 0;
    }
    BufPos += Avail;
    Position.BytePos += Avail;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Class records and recognition

namespace {

int32_t RecognizeUnicode(std::span<const uint8_t> Bytes, int32_t Start, int32_t End) {
  return (IsTextUnicode(Bytes, Start, End - Start, 0xFF0F) & 0xFF) != 0 ? 2 : 0;
}

int32_t RecognizeBE(std::span<const uint8_t> Bytes, int32_t Start, int32_t End) {
  return (IsTextUnicode(Bytes, Start, End - Start, 0x00F0) & 0xFF) != 0 ? 2 : 0;
}

int32_t RecognizeUTF8(std::span<const uint8_t> Bytes, int32_t Start, int32_t End) {
  Start = std::max(Start, 0);
  End = std::min<int32_t>(End, int32_t(Bytes.size()));
  if (End <= Start) return 0;
  if (End - Start >= 3 && Bytes[Start] == 0xEF && Bytes[Start + 1] == 0xBB && Bytes[Start + 2] == 0xBF) return 2;
  int32_t Controls = 0;
  bool High = false;
  int32_t P = Start;
  while (P < End) {
    const uint8_t B = Bytes[P];
    if (B < 0x80) {
      if (B <= 8 || (B >= 14 && B <= 25) || B == 27) ++Controls;
      ++P;
      continue;
    }
    const int32_t Len = UCharLen(B);
    if (Len == 0) return 0;
    High = true;
    for (int32_t I = 1; I < Len && P + I < End; ++I)
      if ((Bytes[P + I] & 0xC0) != 0x80) return 0;
    P += Len;
  }
  if (double(Controls) / double(End - Start) >= 0.005) return 0;
  return High ? 2 : 1;
}

TCommonConverter* NewUnicode() { return new TUnicodeConverter; }
TCommonConverter* NewBE() { return new TBEConverter; }
TCommonConverter* NewUTF8() { return new TUTF8Converter; }

}  // namespace

const TConverterClassRec TUnicodeConverter::ClassRec{"TUnicodeConverter", NewUnicode, RecognizeUnicode};
const TConverterClassRec TBEConverter::ClassRec{"TBEConverter", NewBE, RecognizeBE};
const TConverterClassRec TUTF8Converter::ClassRec{"TUTF8Converter", NewUTF8, RecognizeUTF8};

int32_t TRegisterConverter::RegisterClass(TConverterClass Class) {
  for (size_t I = 0; I < Classes.size(); ++I)
    if (Classes[I] == Class) {
      if (!Excluded[I]) return -1;
      Excluded[I] = false;
      return int32_t(I);
    }
  Classes.push_back(Class);
  Excluded.push_back(false);
  return int32_t(Classes.size()) - 1;
}

int32_t TRegisterConverter::FindClass(TConverterClass Class) const {
  for (size_t I = 0; I < Classes.size(); ++I)
    if (Classes[I] == Class) return Excluded[I] ? -1 : int32_t(I);
  return -1;
}

bool TRegisterConverter::ExcludeClass(TConverterClass Class) {
  for (size_t I = 0; I < Classes.size(); ++I)
    if (Classes[I] == Class) {
      Excluded[I] = true;
      return true;
    }
  return false;
}

bool TRegisterConverter::IncludeClass(TConverterClass Class) {
  for (size_t I = 0; I < Classes.size(); ++I)
    if (Classes[I] == Class) {
      Excluded[I] = false;
      return true;
    }
  return false;
}

void TRegisterConverter::InclDeAll() { std::fill(Excluded.begin(), Excluded.end(), false); }

TConverterClass TRegisterConverter::GetItems(int32_t Index) const {
  return Index >= 0 && Index < int32_t(Classes.size()) ? Classes[size_t(Index)] : nullptr;
}

namespace {

// The registry and the shared instances, released at shutdown.
struct TConverterState {
  TRegisterConverter* Registry = nullptr;
  std::vector<TCommonConverter*> Instances;
  TConverterState() {
    Registry = new TRegisterConverter;
    Registry->RegisterClass(&TUTF8Converter::ClassRec);
  }
  ~TConverterState() {
    for (TCommonConverter* C : Instances) TRefObject::Free(C);
    Instances.clear();
    TRefObject::Free(Registry);
    Registry = nullptr;
  }
};

TConverterState& State() {
  static TConverterState S;
  return S;
}

}  // namespace

TRegisterConverter* GetConverterRegistry() { return State().Registry; }

bool RegisterConverter(TConverterClass Class) {
  TRegisterConverter* R = GetConverterRegistry();
  return R && Class && R->RegisterClass(Class) >= 0;
}

bool ExcludeConverter(TConverterClass Class) {
  TRegisterConverter* R = GetConverterRegistry();
  return R && R->ExcludeClass(Class);
}

bool IncludeConverter(TConverterClass Class) {
  TRegisterConverter* R = GetConverterRegistry();
  return R && R->IncludeClass(Class);
}

bool IncludeAllConverter() {
  TRegisterConverter* R = GetConverterRegistry();
  if (!R) return false;
  R->InclDeAll();
  return true;
}

TCommonConverter* GetConverterInstance(TConverterClass Class) {
  if (!Class) return nullptr;
  auto& S = State();
  for (TCommonConverter* C : S.Instances)
    if (C->GetClass() == Class) return C;
  TCommonConverter* C = Class->Create();
  S.Instances.push_back(C);
  return C;
}

TConverterClass RecognizeBufEx(std::span<const TConverterClass> Classes, std::span<const uint8_t> Bytes,
                               int32_t Start, int32_t Count) {
  TConverterClass Possible = nullptr;
  const int32_t End = Start + Count;
  for (TConverterClass C : Classes) {
    if (!C) continue;
    const int32_t Answer = C->Recognize(Bytes, Start, End);
    if (Answer == 2) return C;
    if (Answer == 1 && !Possible) Possible = C;
  }
  return Possible;
}

TCommonConverter* RecognizeBuf(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count) {
  const int32_t Flags = IsTextUnicode(Bytes, Start, Count, 0);
  TConverterClass Class = nullptr;
  if (Flags & 0x000F) {
    Class = &TUnicodeConverter::ClassRec;
  } else if (!(Flags & 0x00F0)) {
    if (TRegisterConverter* R = GetConverterRegistry()) {
      std::vector<TConverterClass> Included;
      for (int32_t I = 0; I < R->GetCount(); ++I)
        if (!R->Excluded[size_t(I)]) Included.push_back(R->Classes[size_t(I)]);
      Class = RecognizeBufEx(Included, Bytes, Start, Count);
    }
  } else {
    Class = &TBEConverter::ClassRec;
  }
  TCommonConverter* C = GetConverterInstance(Class);
  if (C) C->Init(Bytes, Start, Count);
  return C;
}

// ---------------------------------------------------------------------------
// Stand-alone UTF-8 functions

void ExtractSurrogates(uint32_t Code, char16_t& High, char16_t& Low) {
  const uint32_t V = Code - 0x10000;
  High = char16_t(0xD800 | ((V >> 10) & 0x3FF));
  Low = char16_t(0xDC00 | (V & 0x3FF));
}

bool GetUTF8Length(std::span<const uint8_t> Bytes, int32_t& Pos, int32_t End, int32_t& Units) {
  End = std::min<int32_t>(End, int32_t(Bytes.size()));
  Units = 0;
  if (Pos < 0) Pos = 0;
  while (Pos < End) {
    const int32_t Len = UCharLen(Bytes[Pos]);
    if (Len == 0) return false;
    if (Pos + Len > End) break;
    Units += Len == 4 ? 2 : 1;
    Pos += Len;
  }
  return true;
}

bool UTF8Bytes2WideString(std::span<const uint8_t> Bytes, int32_t& Pos, int32_t End, String& Text) {
  End = std::min<int32_t>(End, int32_t(Bytes.size()));
  if (Pos < 0) Pos = 0;
  int32_t P = Pos, Units = 0;
  const bool LengthsValid = GetUTF8Length(Bytes, P, End, Units);
  const int32_t Stop = P;
  Text.clear();
  Text.reserve(size_t(Units));
  while (Pos < Stop) {
    const uint8_t Lead = Bytes[Pos];
    const int32_t Len = UCharLen(Lead);
    uint32_t Code = LeadBits(Lead, Len);
    for (int32_t I = 1; I < Len; ++I) {
      const uint8_t C = Bytes[Pos + I];
      if ((C & 0xC0) != 0x80) break;
      Code = (Code << 6) | (C & 0x3F);
    }
    if (!IsUTF8CodeValid(Code, Len)) Code = 0xFFFD;
    if (Code >= 0x10000) {
      char16_t H, L;
      ExtractSurrogates(Code, H, L);
      Text.push_back(H);
      Text.push_back(L);
    } else {
      Text.push_back(char16_t(Code));
    }
    Pos += Len;
  }
  return LengthsValid;
}
