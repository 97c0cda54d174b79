#include "ini/TextScanner.h"

#include <algorithm>
#include <climits>

#include "base/UTF8.h"
#include "files/Stream.h"
#include "ini/TextEncoding.h"

namespace qzTextScanner2 {

TTextScanner::TTextScanner(TStream* AStream, bool AOwnsStream, int64_t AOrigin)
    : Stream(AStream), OwnsStream(AOwnsStream), Origin(AOrigin) {}

void TTextScanner::Dispose() {
  if (OwnsStream) TRefObject::Free(Stream);
  Stream = nullptr;
  TRefObject::Dispose();
}

void TTextScanner::SetError(const char* Message) {
  ErrorText.clear();
  for (const char* P = Message; *P; ++P) ErrorText.push_back(char16_t(uint8_t(*P)));
}

int32_t TTextScanner::GetData(int64_t Pos, std::span<uint8_t> Buffer, int32_t Start, int32_t Count) {
  if (!Stream) return 0;
  Stream->SetPosition(Pos);
  int64_t Reached = Stream->GetPosition();
  const int64_t Size = Stream->GetSize();
  if (Size >= 0) Reached = std::min(Reached, Size);  // a seek beyond the end still ends there
  if (Reached < Pos) return int32_t(-std::min<int64_t>(Pos - Reached, INT32_MAX));
  Count = std::min<int32_t>(Count, int32_t(Buffer.size()) - Start);
  if (Count <= 0) return 0;
  return std::max(Stream->Read(Buffer, Start, Count), 0);
}

bool TTextScanner::Move(int64_t Delta) {
  const int64_t Old = GetSrcPos();
  SetSrcPos(Old + Delta);
  if (GetSrcPos() != Old + Delta) {
    SetSrcPos(Old);
    return false;
  }
  return true;
}

String TTextScanner::GetTextFrom(int64_t Pos) {
  const int64_t Cur = GetSrcPos();
  String Text;
  if (Pos >= Cur || Cur - Pos > INT32_MAX) return Text;
  if (!GetText(Pos, int32_t(Cur - Pos), Text)) Text.clear();
  return Text;
}

bool TTextScanner::GetTextU(int64_t Pos, int32_t Count, TUTF8String& Bytes) {
  String Text;
  Bytes.clear();
  if (!GetText(Pos, Count, Text)) return false;
  Bytes = WideStringToUTF8(Text);
  return true;
}

}  // namespace qzTextScanner2

// ---------------------------------------------------------------------------
// TBufferedScanner

bool TBufferedScanner::ReadBuffer(int64_t Pos) {
  BufPos = 0;
  BufStart = std::max(Pos, Origin);
  if (Buffer.empty()) Buffer.resize(size_t(FBufferSize));
  int32_t N = GetData(BufStart, Buffer, 0, int32_t(Buffer.size()));
  while (N < 0) {
    BufStart = std::max(BufStart + N, Origin);  // the stream ends before: read at its end
    N = GetData(BufStart, Buffer, 0, int32_t(Buffer.size()));
    if (N < 0 && BufStart == Origin) N = 0;
  }
  BufLen = N;
  Eof = N == 0;
  return N > 0;
}

void TBufferedScanner::SetSrcPos(int64_t Pos) {
  if (Pos >= BufStart && Pos < BufStart + BufLen)
    BufPos = int32_t(Pos - BufStart);
  else
    ReadBuffer(Pos);
}

bool TBufferedScanner::Reset() {
  Failed = false;
  return ReadBuffer(Origin);
}

void TBufferedScanner::SetBufferSize(int32_t Size) {
  Size = std::max(Size, 256);
  if (Size == FBufferSize) return;
  const int64_t Pos = GetSrcPos();
  FBufferSize = Size;
  Buffer.clear();
  Buffer.shrink_to_fit();
  BufLen = 0;
  BufPos = 0;
  BufStart = Pos;
}

bool TBufferedScanner::GetText(int64_t Pos, int32_t Count, String& Text) {
  Text.clear();
  if (Count <= 0) return Bytes2WideString(Buffer, 0, 0, Text);
  if (Pos >= BufStart && Pos + Count <= BufStart + BufLen)
    return Bytes2WideString(Buffer, int32_t(Pos - BufStart), Count, Text);
  TByteArray Scratch(size_t(std::max(Count, 1025)));
  const int32_t N = std::max(GetData(Pos, Scratch, 0, Count), 0);
  return Bytes2WideString(Scratch, 0, N, Text);
}

// ---------------------------------------------------------------------------
// 8-bit and UTF-8 scanners

template <bool Want>
bool TAnsiScanner::Scan(const TAsciiChars& Chars) {
  if (Eof) return false;
  for (;;) {
    const uint8_t* B = Buffer.data();
    while (BufPos < BufLen) {
      const uint8_t C = B[BufPos];
      if ((C < 128 && Chars.Contains(C)) == Want) return true;
      ++BufPos;
    }
    if (!ReadBuffer(GetSrcPos())) return false;
  }
}

bool TAnsiScanner::ScanTo(const TAsciiChars& Chars) { return Scan<true>(Chars); }
bool TAnsiScanner::ScanWhile(const TAsciiChars& Chars) { return Scan<false>(Chars); }

uint8_t TAnsiScanner::GetCharA() {
  if (Eof || BufPos >= BufLen) return 0;
  return Buffer[size_t(BufPos)];
}

bool TAnsiScanner::Bytes2WideString(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, String& Text) {
  Text.clear();
  if (Count <= 0) return true;
  // The system's 8-bit code page is UTF-8: bytes it cannot convert are left
  // off from the end until the rest converts.
  if (UTF8ToWideStringBErr(Bytes, Start, Count, Text)) return true;
  int32_t P = Start, Units = 0;
  UTF8Scan(Bytes, P, Units, Start + Count);
  int32_t N = P - Start;
  while (N > 0 && !UTF8ToWideStringBErr(Bytes, Start, N, Text)) --N;
  if (N == 0) Text.clear();
  return false;
}

bool TUTF8Scanner::Bytes2WideString(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, String& Text) {
  Text.clear();
  int32_t P = Start;
  if (!UTF8Bytes2WideString(Bytes, P, Start + Count, Text)) {
    Failed = true;
    SetError("TUTF8Scanner.GetText: Invalid Input Data Char");
    return false;
  }
  if (P < Start + Count) {
    Failed = true;
    SetError("TUTF8Scanner.GetText: Not Enought Data for Text Conversion");
    return false;
  }
  return true;
}

bool TUTF8Scanner::GetTextU(int64_t Pos, int32_t Count, TUTF8String& Bytes) {
  Bytes.clear();
  if (!Stream || Count <= 0) return Count == 0;
  const int64_t Size = Stream->GetSize();
  if (Size >= 0) Count = int32_t(std::clamp<int64_t>(Size - Pos, 0, Count));
  TByteArray Buf(size_t(std::max(Count, 1)));
  const int32_t N = GetData(Pos, Buf, 0, Count);
  if (N > 0) Bytes.assign(reinterpret_cast<const char*>(Buf.data()), size_t(N));
  return N == Count;
}

// ---------------------------------------------------------------------------
// UTF-16 scanner

template <bool Want>
bool TUTF16Scanner::Scan(const TAsciiChars& Chars) {
  if (Eof) return false;
  for (;;) {
    const uint8_t* B = Buffer.data();
    while (BufPos + 1 < BufLen) {
      const uint32_t U = BigEndian ? (B[BufPos] << 8) | B[BufPos + 1] : B[BufPos] | (B[BufPos + 1] << 8);
      if ((U < 128 && Chars.Contains(uint8_t(U))) == Want) return true;
      BufPos += 2;
    }
    if (!ReadBuffer(GetSrcPos())) return false;
    if (BufLen - BufPos < 2) {
      // A lone last byte never forms a code unit: it ends the text.
      Eof = true;
      return false;
    }
  }
}

bool TUTF16Scanner::ScanTo(const TAsciiChars& Chars) { return Scan<true>(Chars); }
bool TUTF16Scanner::ScanWhile(const TAsciiChars& Chars) { return Scan<false>(Chars); }

uint8_t TUTF16Scanner::GetCharA() {
  if (Eof || BufLen - BufPos < 2) return 0;
  const uint8_t* B = Buffer.data() + BufPos;
  const uint32_t U = BigEndian ? (B[0] << 8) | B[1] : B[0] | (B[1] << 8);
  return U < 128 ? uint8_t(U) : 255;
}

bool TUTF16Scanner::Bytes2WideString(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, String& Text) {
  Text.clear();
  if (Count % 2 != 0) {
    SetError("TUTF16Scanner.GetText: Invalid Text Conversion Len");
    return false;
  }
  Text.resize(size_t(Count / 2));
  const uint8_t* B = Bytes.data() + Start;
  for (int32_t I = 0; I < Count / 2; ++I)
    Text[size_t(I)] = BigEndian ? char16_t((B[2 * I] << 8) | B[2 * I + 1]) : char16_t(B[2 * I] | (B[2 * I + 1] << 8));
  return true;
}

// ---------------------------------------------------------------------------
// Factory and lines

qzTextScanner2::TTextScanner* AllocTextReaderByPrefix(TStream* Stream, bool OwnsStream) {
  uint8_t Head[3] = {0, 0, 0};
  Stream->SetPosition(0);
  const int32_t N = Stream->Read(std::span<uint8_t>(Head, 3), 0, 3);
  if (N == 3 && Head[0] == 0xEF && Head[1] == 0xBB && Head[2] == 0xBF) return new TUTF8Scanner(Stream, OwnsStream, 3);
  if (N >= 2 && Head[0] == 0xFF && Head[1] == 0xFE) return new TUTF16Scanner(Stream, OwnsStream, 2, false);
  if (N >= 2 && Head[0] == 0xFE && Head[1] == 0xFF) return new TUTF16Scanner(Stream, OwnsStream, 2, true);
  return new TAnsiScanner(Stream, OwnsStream, 0);
}

TAllocTextReaderFunc AllocTextReader = AllocTextReaderByPrefix;

qzTextScanner2::TTextScanner* AllocTextReaderFormStream(TStream* Stream, bool OwnsStream) {
  if (!Stream) return nullptr;
  qzTextScanner2::TTextScanner* S = AllocTextReader ? AllocTextReader(Stream, OwnsStream) : nullptr;
  if (!S && OwnsStream) Stream->Free();
  return S;
}

bool GetTextLine(qzTextScanner2::TTextScanner* Scanner, int64_t& Pos, int32_t& Len) {
  if (!Scanner || Scanner->Eof || Scanner->Failed) return false;
  Pos = Scanner->GetSrcPos();
  if (!Scanner->ScanTo(LF)) {
    Len = int32_t(Scanner->GetSrcPos() - Pos);
    // Nothing before the end: only a lone last byte of UTF-16 text was left.
    return Len > 0 || !Scanner->Eof;
  }
  Len = int32_t(Scanner->GetSrcPos() - Pos);
  const uint8_t End = Scanner->GetCharA();
  if (Scanner->Move(Scanner->CharSize())) {
    const uint8_t Next = Scanner->GetCharA();
    if ((Next == 13 || Next == 10) && Next != End) Scanner->Move(Scanner->CharSize());
  }
  return true;
}

TPoint TextPosition2CarretPos(qzTextScanner2::TTextScanner* Scanner, int64_t Pos, bool Restore) {
  TPoint R;
  if (!Scanner) return R;
  const int64_t Saved = Restore ? Scanner->GetSrcPos() : 0;
  if (Scanner->Reset()) {
    int64_t LPos = 0;
    int32_t Len = 0;
    bool Found = false;
    while (GetTextLine(Scanner, LPos, Len)) {
      if (LPos + Len >= Pos) {
        R.X = int32_t(Pos - LPos);
        Found = true;
        break;
      }
      ++R.Y;
    }
    if (!Found) R.X = 0;
  }
  if (Restore) Scanner->SetSrcPos(Saved);
  return R;
}
