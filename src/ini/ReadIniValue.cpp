#include "ini/ReadIniValue.h"

#include <cstring>

#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Stream.h"

namespace {

// Hands out the stream's bytes one at a time through a 1024-byte buffer.
class TByteReader {
public:
  explicit TByteReader(TStream* S) : Stream(S) {}
  // The next byte, or -1 at the end.
  int Peek() {
    if (Pos < Len) return Buf[Pos];
    if (Eof) return -1;
    Len = Stream->Read(std::span<uint8_t>(Buf, sizeof Buf), 0, int32_t(sizeof Buf));
    Pos = 0;
    if (Len <= 0) {
      Len = 0;
      Eof = true;
      return -1;
    }
    return Buf[0];
  }
  int Next() {
    const int C = Peek();
    if (C >= 0) ++Pos;
    return C;
  }

private:
  TStream* Stream;
  uint8_t Buf[1024];
  int32_t Pos = 0, Len = 0;
  bool Eof = false;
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

void ReadIniValue(String& Value, TStream* Stream, const String& Section, const String& Key,
                  const String& Default) {
  Value = Default;
  if (!Stream) return;
  try {
    const int64_t Start = Stream->GetPosition();
    uint8_t Head[3];
    const int32_t Got = Stream->Read(std::span<uint8_t>(Head, 3), 0, 3);
    if (!(Got == 3 && Head[0] == 0xEF && Head[1] == 0xBB && Head[2] == 0xBF)) Stream->SetPosition(Start);
    TByteReader R(Stream);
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
