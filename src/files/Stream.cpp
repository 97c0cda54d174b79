#include "files/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kCopyBufSize = 32768;
constexpr int32_t kStringChunk = 2048;
constexpr int32_t kWideReadChunk = 1024;  // bytes

uint16_t LoadLE16(const uint8_t* B) { return uint16_t(B[0] | (B[1] << 8)); }
uint16_t LoadBE16(const uint8_t* B) { return uint16_t((B[0] << 8) | B[1]); }
uint32_t LoadLE32(const uint8_t* B) {
  return uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) | (uint32_t(B[3]) << 24);
}
uint32_t LoadBE32(const uint8_t* B) {
  return (uint32_t(B[0]) << 24) | (uint32_t(B[1]) << 16) | (uint32_t(B[2]) << 8) | uint32_t(B[3]);
}
uint64_t LoadLE64(const uint8_t* B) { return uint64_t(LoadLE32(B)) | (uint64_t(LoadLE32(B + 4)) << 32); }

void StoreLE16(uint8_t* B, uint16_t V) {
  B[0] = uint8_t(V);
  B[1] = uint8_t(V >> 8);
}
void StoreLE32(uint8_t* B, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[I] = uint8_t(V >> (8 * I));
}
void StoreLE64(uint8_t* B, uint64_t V) {
  for (int I = 0; I < 8; ++I) B[I] = uint8_t(V >> (8 * I));
}

TStream* NoReadFile(const String&) { return nullptr; }
TStream* NoWriteFile(const String&, bool) { return nullptr; }

}  // namespace

TReadFileFunc ReadFile = NoReadFile;
TWriteFileFunc WriteFile = NoWriteFile;

int64_t TStream::GetCount() { return GetSize() - GetPosition(); }

void TStream::Clear() {
  SetPosition(0);
  SetSize(0);
}

int64_t TStream::Copy(TStream* Source, int64_t Count) {
  uint8_t Buf[kCopyBufSize];
  int64_t Total = 0;
  while (Count > 0) {
    const int32_t Want = int32_t(std::min<int64_t>(Count, kCopyBufSize));
    const int32_t Got = Source->Read(std::span<uint8_t>(Buf, kCopyBufSize), 0, Want);
    if (Got <= 0) break;
    Count -= Got;
    const int32_t Put = Write(std::span<const uint8_t>(Buf, kCopyBufSize), 0, Got);
    Total += std::max(Put, 0);
    if (Put < Got) throw EStreamWriteError();
  }
  return Total;
}

void TStream::Assign(TStream* Source) {
  Clear();
  const int64_t SourcePos = Source->GetPosition();
  try {
    Source->SetPosition(0);
    const int64_t Size = Source->GetSize();
    if (Size != -1) {
      SetSize(Size);
      if (Copy(Source, Size) != Size) throw EStreamError();
    } else {
      Copy(Source, std::numeric_limits<int64_t>::max());
    }
  } catch (...) {
    Source->SetPosition(SourcePos);
    SetPosition(0);
    throw;
  }
  Source->SetPosition(SourcePos);
  SetPosition(0);
}

int32_t TStream::ReadBuffer(void* Buf, int32_t Count) {
  if (Count <= 0) return 0;
  return Read(std::span<uint8_t>(static_cast<uint8_t*>(Buf), size_t(Count)), 0, Count);
}

int32_t TStream::WriteBuffer(const void* Buf, int32_t Count) {
  if (Count <= 0) return 0;
  return Write(std::span<const uint8_t>(static_cast<const uint8_t*>(Buf), size_t(Count)), 0, Count);
}

void TStream::ReadExact(void* Buf, int32_t N) {
  if (ReadBuffer(Buf, N) != N) throw EStreamReadError();
}

void TStream::WriteExact(const void* Buf, int32_t N) {
  if (WriteBuffer(Buf, N) != N) throw EStreamWriteError();
}

namespace {

// The N raw bytes of one typed value.
template <int32_t N>
struct TRaw {
  uint8_t B[N];
};

template <int32_t N>
TRaw<N> ReadRaw(TStream* S) {
  TRaw<N> R;
  if (S->ReadBuffer(R.B, N) != N) throw EStreamReadError();
  return R;
}

}  // namespace

uint8_t TStream::ReadByte() { return ReadRaw<1>(this).B[0]; }
char TStream::ReadAnsiChar() { return char(ReadByte()); }
bool TStream::ReadBoolean() { return ReadByte() != 0; }
char16_t TStream::ReadWideChar() { return char16_t(ReadWord()); }
uint16_t TStream::ReadWord() { return LoadLE16(ReadRaw<2>(this).B); }
uint16_t TStream::ReadWordBE() { return LoadBE16(ReadRaw<2>(this).B); }
int16_t TStream::ReadSmallInt() { return int16_t(ReadWord()); }
int16_t TStream::ReadSmallIntBE() { return int16_t(ReadWordBE()); }
uint32_t TStream::ReadDWord() { return LoadLE32(ReadRaw<4>(this).B); }
uint32_t TStream::ReadDWordBE() { return LoadBE32(ReadRaw<4>(this).B); }
int32_t TStream::ReadInteger() { return int32_t(ReadDWord()); }
int64_t TStream::ReadInt64() { return int64_t(LoadLE64(ReadRaw<8>(this).B)); }
float TStream::ReadSingle() { return std::bit_cast<float>(ReadDWord()); }
double TStream::ReadDouble() { return std::bit_cast<double>(uint64_t(ReadInt64())); }

TGUID TStream::ReadGUID() {
  TGUID G;
  G.D1 = ReadDWord();
  G.D2 = ReadWord();
  G.D3 = ReadWord();
  ReadExact(G.D4, 8);
  return G;
}

void TStream::WriteByte(uint8_t V) { WriteExact(&V, 1); }
void TStream::WriteAnsiChar(char V) { WriteByte(uint8_t(V)); }
void TStream::WriteBoolean(bool V) { WriteByte(V ? 1 : 0); }
void TStream::WriteWideChar(char16_t V) { WriteWord(uint16_t(V)); }

void TStream::WriteWord(uint16_t V) {
  uint8_t B[2];
  StoreLE16(B, V);
  WriteExact(B, 2);
}

void TStream::WriteSmallInt(int16_t V) { WriteWord(uint16_t(V)); }

void TStream::WriteDWord(uint32_t V) {
  uint8_t B[4];
  StoreLE32(B, V);
  WriteExact(B, 4);
}

void TStream::WriteWordBE(uint16_t V) {
  const uint8_t B[2] = {uint8_t(V >> 8), uint8_t(V)};
  WriteExact(B, 2);
}

void TStream::WriteDWordBE(uint32_t V) {
  const uint8_t B[4] = {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
  WriteExact(B, 4);
}

void TStream::WriteInteger(int32_t V) { WriteDWord(uint32_t(V)); }

void TStream::WriteInt64(int64_t V) {
  uint8_t B[8];
  StoreLE64(B, uint64_t(V));
  WriteExact(B, 8);
}

void TStream::WriteSingle(float V) { WriteDWord(std::bit_cast<uint32_t>(V)); }
void TStream::WriteDouble(double V) { WriteInt64(int64_t(std::bit_cast<uint64_t>(V))); }

void TStream::WriteGUID(const TGUID& V) {
  WriteDWord(V.D1);
  WriteWord(V.D2);
  WriteWord(V.D3);
  WriteExact(V.D4, 8);
}

void TStream::WriteAnsiString(const std::string& S) { WriteAnsiStringEx(S, 1, std::numeric_limits<int32_t>::max()); }

void TStream::WriteAnsiStringEx(const std::string& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  const int64_t Avail = int64_t(S.size()) - (Index - 1);
  if (Count <= 0 || Avail <= 0) return;
  int64_t Left = std::min<int64_t>(Count, Avail);
  const uint8_t* P = reinterpret_cast<const uint8_t*>(S.data()) + (Index - 1);
  while (Left > 0) {
    const int32_t N = int32_t(std::min<int64_t>(Left, kStringChunk));
    WriteExact(P, N);
    P += N;
    Left -= N;
  }
}

void TStream::WriteWideString(const String& S) { WriteWideStringEx(S, 1, std::numeric_limits<int32_t>::max()); }

void TStream::WriteWideStringEx(const String& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  const int64_t Avail = int64_t(S.size()) - (Index - 1);
  if (Count <= 0 || Avail <= 0) return;
  int64_t Left = std::min<int64_t>(Count, Avail);
  size_t Src = size_t(Index - 1);
  uint8_t Buf[kStringChunk];
  while (Left > 0) {
    const int32_t Units = int32_t(std::min<int64_t>(Left, kStringChunk / 2));
    for (int32_t I = 0; I < Units; ++I) StoreLE16(Buf + 2 * I, uint16_t(S[Src + size_t(I)]));
    WriteExact(Buf, Units * 2);
    Src += size_t(Units);
    Left -= Units;
  }
}

int32_t TStream::ReadAnsiChars(std::string& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  const int64_t Room = int64_t(S.size()) - (Index - 1);
  if (Count <= 0 || Room <= 0) return 0;
  int64_t Left = std::min<int64_t>(Count, Room);
  uint8_t* P = reinterpret_cast<uint8_t*>(S.data()) + (Index - 1);
  int32_t Total = 0;
  while (Left > 0) {
    const int32_t Want = int32_t(std::min<int64_t>(Left, kStringChunk));
    const int32_t Got = std::max(ReadBuffer(P, Want), 0);
    Total += Got;
    if (Got < Want) break;
    P += Got;
    Left -= Got;
  }
  return Total;
}

int32_t TStream::ReadWideChars(String& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  const int64_t Room = int64_t(S.size()) - (Index - 1);
  if (Count <= 0 || Room <= 0) return 0;
  int64_t Left = std::min<int64_t>(Count, Room);
  size_t Dst = size_t(Index - 1);
  uint8_t Buf[kWideReadChunk];
  int32_t Total = 0;
  while (Left > 0) {
    const int32_t Want = int32_t(std::min<int64_t>(Left * 2, kWideReadChunk));
    const int32_t Got = std::max(ReadBuffer(Buf, Want), 0);
    const int32_t Units = Got / 2;  // an odd last byte is dropped
    for (int32_t I = 0; I < Units; ++I) S[Dst + size_t(I)] = char16_t(LoadLE16(Buf + 2 * I));
    Total += Units;
    if (Got < Want) break;
    Dst += size_t(Units);
    Left -= Units;
  }
  return Total;
}

bool ReadBytesFromFile(const String& FileName, TByteArray& Bytes) {
  TStream* S = ReadFile(FileName);
  if (!S) return false;
  bool Ok = false;
  try {
    const int64_t Size = S->GetSize();
    if (Size >= 0 && Size <= std::numeric_limits<int32_t>::max()) {
      Bytes.resize(size_t(Size));
      // Large reads may come back in pieces; keep reading until the stream
      // has delivered everything or runs dry.
      int32_t Done = 0;
      while (Done < int32_t(Size)) {
        const int32_t Got = S->Read(Bytes, Done, int32_t(Size) - Done);
        if (Got <= 0) break;
        Done += Got;
      }
      Ok = Done == int32_t(Size);
    }
  } catch (...) {
    Ok = false;
  }
  TRefObject::Free(S);
  return Ok;
}

bool WriteBytesToFile(const String& FileName, const TByteArray& Bytes) {
  if (Bytes.size() > size_t(std::numeric_limits<int32_t>::max())) return false;
  TStream* S = WriteFile(FileName, true);
  if (!S) return false;
  bool Ok = false;
  try {
    const int32_t N = int32_t(Bytes.size());
    Ok = S->Write(Bytes, 0, N) == N;
  } catch (...) {
    Ok = false;
  }
  TRefObject::Free(S);
  return Ok;
}
