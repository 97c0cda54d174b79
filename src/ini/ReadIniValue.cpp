#include "ini/ReadIniValue.h"

#include <algorithm>
#include <cstring>

#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Stream.h"

namespace {

// Peeks and takes characters of a TAsciiTextReader through a small buffer.
class TByteReader {
public:
  explicit TByteReader(TAsciiTextReader* R) : Reader(R), Buf(1024, u'\0') {}
  // The next character, or -1 at the end.
  int Peek() {
    if (Pos < Len) return Buf[size_t(Pos)];
    if (Reader->Eof) return -1;
    Len = Reader->ReadEx(Buf, 1, int32_t(Buf.size()));
    Pos = 0;
    return Len > 0 ? Buf[0] : -1;
  }
  int Next() {
    const int C = Peek();
    if (C >= 0) ++Pos;
    return C;
  }

private:
  TAsciiTextReader* Reader;
  String Buf;
  int32_t Pos = 0, Len = 0;
};

inline bool IsScanBlank(int C) { return C >= 0 && C <= 32 && C != 10 && C != 11 && C != 13; }
inline bool IsLineEnd(int C) { return C == 10 || C == 13; }

// Same length, letters A to Z equal to a to z, everything else exact.
bool SameAsciiFold(const String& A, const String& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char16_t X = A[I], Y = B[I];
    if (X >= u'A' && X <= u'Z') X = char16_t(X + 32);
    if (Y >= u'A' && Y <= u'Z') Y = char16_t(Y + 32);
    if (X != Y) return false;
  }
  return true;
}

// Scans for the first section named Section, then for Key in it. True when
// the key was found; the reader is then just after the key's name.
bool FindKey(TByteReader& R, const String& Section, const String& Key) {
  for (;;) {
    int C;
    while ((C = R.Next()) >= 0 && C != '[') {
    }
    if (C < 0) return false;
    String Name;
    while ((C = R.Next()) >= 0 && C != ']') Name.push_back(char16_t(C));
    if (C < 0) return false;
    if (SameAsciiFold(Name, Section)) break;
  }
  for (;;) {
    int C;
    while ((C = R.Peek()) >= 0 && !IsLineEnd(C)) R.Next();
    while (IsLineEnd(R.Peek())) R.Next();
    while (IsScanBlank(R.Peek())) R.Next();
    C = R.Peek();
    if (C < 0 || C == '[') return false;
    String Name;
    while ((C = R.Peek()) >= 0 && C > 32 && C != '=') {
      Name.push_back(char16_t(C));
      R.Next();
    }
    if (SameAsciiFold(Name, Key)) return true;
    if (C < 0) return false;
  }
}

}  // namespace

// ---- TAsciiTextReader ----

TAsciiTextReader::TAsciiTextReader(TStream* AStream, bool AOwnsStream, int32_t BufferSize)
    : Stream(AStream), OwnsStream(AStream != nullptr && AOwnsStream) {
  Buffer.resize(size_t(std::max(BufferSize, 1)));
  StartPos = Stream ? Stream->GetPosition() : 0;
  Eof = Stream == nullptr;
}

void TAsciiTextReader::Dispose() {
  if (OwnsStream) TRefObject::Free(Stream);
  Stream = nullptr;
  TTextReader::Dispose();
}

bool TAsciiTextReader::Fill() {
  if (BufPos < BufLen) return true;
  BufPos = BufLen = 0;
  if (!Stream || Eof) return false;
  const int32_t N = Stream->Read(std::span<uint8_t>(Buffer), 0, int32_t(Buffer.size()));
  if (N <= 0) {
    Eof = true;
    return false;
  }
  BufLen = N;
  return true;
}

bool TAsciiTextReader::Reset() { return RestorePosition(StartPos); }

int32_t TAsciiTextReader::ReadEx(String& Text, int32_t Start, int32_t Count) {
  if (Start < 1) Start = 1;
  Count = std::min<int32_t>(Count, int32_t(Text.size()) - Start + 1);
  int32_t Done = 0;
  while (Done < Count && Fill()) {
    const int32_t N = std::min(Count - Done, BufLen - BufPos);
    for (int32_t I = 0; I < N; ++I) Text[size_t(Start - 1 + Done + I)] = char16_t(Buffer[size_t(BufPos + I)]);
    BufPos += N;
    Done += N;
  }
  return Done;
}

void TAsciiTextReader::Skip(int32_t Count) {
  while (Count > 0 && Fill()) {
    const int32_t N = std::min(Count, BufLen - BufPos);
    BufPos += N;
    Count -= N;
  }
}

void TAsciiTextReader::StorePosition(int64_t& ID) { ID = Stream ? Stream->GetPosition() - (BufLen - BufPos) : 0; }

bool TAsciiTextReader::RestorePosition(int64_t ID) {
  BufPos = BufLen = 0;
  if (!Stream) return false;
  Stream->SetPosition(ID);
  const int64_t Size = Stream->GetSize();
  Eof = Size >= 0 && Stream->GetPosition() >= Size;
  return !Eof;
}

void ReadIniValue(String& Value, TStream* Stream, const String& Section, const String& Key,
                  const String& Default) {
  Value = Default;
  if (!Stream) return;
  try {
    const int64_t Start = Stream->GetPosition();
    uint8_t Head[3];
    const int32_t Got = Stream->Read(std::span<uint8_t>(Head, 3), 0, 3);
    if (!(Got == 3 && Head[0] == 0xEF && Head[1] == 0xBB && Head[2] == 0xBF)) Stream->SetPosition(Start);
    TRef<TAsciiTextReader> Reader = MakeRef<TAsciiTextReader>(Stream, false, 1024);
    TByteReader R(Reader.Get());
    if (!FindKey(R, Section, Key)) return;
    Value.clear();
    int C;
    while ((C = R.Next()) >= 0 && !IsLineEnd(C) && C != '=') {
    }
    if (C < 0) return;
    while (IsScanBlank(R.Peek())) R.Next();
    if (R.Peek() < 0) return;
    while ((C = R.Peek()) >= 0 && !IsLineEnd(C)) {
      Value.push_back(char16_t(C));
      R.Next();
    }
    size_t L = Value.size();
    while (L > 0 && Value[L - 1] <= 32) --L;
    Value.resize(L);
  } catch (...) {
    Value = Default;
  }
}

void ReadIniValueFromFile(String& Value, const String& FileName, const String& Section, const String& Key,
                          const String& Default) {
  Value = Default;
  if (!FileExists(FileName)) return;
  TFileStream* S = nullptr;
  try {
    S = new TFileStream(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
    ReadIniValue(Value, S, Section, Key, Default);
  } catch (...) {
    Value = Default;
  }
  TRefObject::Free(S);
}
