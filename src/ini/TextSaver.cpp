#include "ini/TextSaver.h"

#include <algorithm>
#include <cstring>

#include "base/UTF8.h"
#include "files/Stream.h"
#include "ini/IniFile.h"

namespace {

constexpr int32_t SpaceRun = 96;
constexpr char Spaces[SpaceRun + 1] =
    "                                                                                                ";
constexpr int32_t StreamBufferSize = 32768;

}  // namespace

void TTextSaver::Dispose() {
  try {
    Close();
  } catch (...) {
    // A release never raises; callers that must know call Close first.
  }
  TRefObject::Dispose();
}

void TTextSaver::Assign(TTextWriter* Writer) {
  if (Writer) Writer->Write(this);
}

void TTextSaver::WriteRaw(const uint8_t* P, int32_t Len) {
  while (Len > 0) {
    if (Used >= Capacity) NeedSpace();
    const int32_t N = std::min(Len, Capacity - Used);
    std::memcpy(Buffer.data() + Used, P, size_t(N));
    Used += N;
    P += N;
    Len -= N;
  }
}

void TTextSaver::WritePrefix() { WriteRaw(UTF8_PREF, 3); }

void TTextSaver::WriteSpaces(int32_t Count) {
  while (Count > 0) {
    const int32_t N = std::min(Count, SpaceRun);
    WriteRaw(reinterpret_cast<const uint8_t*>(Spaces), N);
    Count -= N;
  }
}

void TTextSaver::WriteString(const String& Text, int32_t Start, int32_t Count) {
  if (Start < 1) Start = 1;
  const int32_t Len = int32_t(Text.size());
  if (Start > Len || Count <= 0) return;
  Count = std::min(Count, Len - Start + 1);
  while (Count > 0) {
    if (Capacity - Used < 3) NeedSpace();
    int Pos = Used;
    const int Done = WideStringToUTF8B(Text, Start, Count, std::span<uint8_t>(Buffer.data(), Buffer.size()), Pos,
                                       Capacity);
    Used = Pos;
    if (Done == 0) {
      // Not even one character fitted: make room on the next round.
      NeedSpace();
      continue;
    }
    Start += Done;
    Count -= Done;
  }
}

void TTextSaver::WriteLine(const String& Text) {
  WriteString(Text, 1, int32_t(Text.size()));
  WriteLF();
}

void TTextSaver::WriteLF() {
  if (Capacity - Used >= 2) {
    Buffer[size_t(Used)] = 13;
    Buffer[size_t(Used) + 1] = 10;
    Used += 2;
    return;
  }
  static constexpr uint8_t CrLf[2] = {13, 10};
  WriteRaw(CrLf, 2);
}

void TTextSaver::WriteBytes(const TByteString& Bytes, int32_t Start, int32_t Count) {
  const int32_t N = Bytes.GetSubLen(Start, Count);
  if (N > 0) WriteRaw(Bytes.Data() + std::max(Start, 0), N);
}

// ---- TStreamTextSaver ----

TStreamTextSaver::TStreamTextSaver(TStream* AStream, bool AOwnsStream)
    : Stream(AStream), OwnsStream(AStream != nullptr && AOwnsStream) {
  Buffer.resize(StreamBufferSize);
  Capacity = StreamBufferSize;
}

void TStreamTextSaver::FlushBuffer() {
  if (Used > 0 && Stream) {
    const int32_t N = Used;
    Used = 0;
    const int32_t Written = Stream->Write(std::span<const uint8_t>(Buffer.data(), size_t(N)), 0, N);
    if (Written != N) throw EStreamWriteError();
  }
  Used = 0;
}

void TStreamTextSaver::NeedSpace() { FlushBuffer(); }

void TStreamTextSaver::Close() {
  TStream* S = Stream;
  try {
    FlushBuffer();
  } catch (...) {
    if (OwnsStream) TRefObject::Free(S);
    Stream = nullptr;
    OwnsStream = false;
    throw;
  }
  if (OwnsStream) TRefObject::Free(S);
  Stream = nullptr;
  OwnsStream = false;
}

// ---- TBytesTextSaver ----

void TBytesTextSaver::NeedSpace() {
  const int32_t NewCap = Capacity == 0 ? 4096 : Capacity * 2;
  Buffer.resize(size_t(NewCap));
  Capacity = NewCap;
}

void TBytesTextSaver::Close() {
  Buffer.resize(size_t(Used));
  Used = 0;
  Capacity = 0;
}

void TBytesTextSaver::Reset() {
  Capacity = int32_t(Buffer.size());
  Used = 0;
}

TByteString TBytesTextSaver::GetBytes() const {
  // After Close the whole buffer is the text; before it, the used part.
  const int32_t N = Capacity == 0 ? int32_t(Buffer.size()) : Used;
  return Data2ByteString(Buffer.data(), N);
}

// ---- TValueTextSaver ----

void TValueTextSaver::WriteBytesOld(const TByteString& Bytes, int32_t Start, int32_t Count) {
  TTextSaver::WriteBytes(Bytes, Start, Count);
}

void TValueTextSaver::WriteBytes(const TByteString& Bytes, int32_t Start, int32_t Count) {
  const int32_t N = Bytes.GetSubLen(Start, Count);
  if (N <= 0) return;
  const uint8_t* P = Bytes.Data() + std::max(Start, 0);
  int32_t Run = 0;
  for (int32_t I = 0; I < N; ++I) {
    if (P[I] == '\\') {
      WriteRaw(P + Run, I + 1 - Run);  // the backslash itself, then once more
      Run = I;
    }
  }
  WriteRaw(P + Run, N - Run);
}

void TValueTextSaver::WriteString(const String& Text, int32_t Start, int32_t Count) {
  WriteBytes(StringToByteString(Text, Start, Count));
}

void TValueTextSaver::WriteLF() {
  static constexpr uint8_t Escaped[2] = {'\\', 'n'};
  WriteRaw(Escaped, 2);
}
