#include "ini/CharScanner.h"

#include <algorithm>

namespace qzTextScanner {

TTextScanner::TTextScanner(TTextReader* AReader, bool AOwnsReader, int32_t BufferSize)
    : Reader(AReader), OwnsReader(AOwnsReader) {
  Buffer.assign(size_t(std::max(BufferSize, 1)), u'\0');
  Reset();
}

void TTextScanner::Dispose() {
  if (OwnsReader) TRefObject::Free(Reader);
  Reader = nullptr;
  TRefObject::Dispose();
}

void TTextScanner::Reset() {
  Cur = 1;
  BufEnd = 0;
  Consumed = 0;
  Eof = false;
  TokenStart = 0;
  TokenPrefix.clear();
  if (Reader) Reader->Reset();
  ReadBuffer();
}

bool TTextScanner::ReadBuffer() {
  if (Eof) return false;
  if (TokenStart > 0) {
    TokenPrefix.append(Buffer, size_t(TokenStart - 1), size_t(std::max(0, Cur - TokenStart)));
    TokenStart = 1;
  }
  Consumed += Cur - 1;
  Cur = 1;
  BufEnd = Reader ? Reader->ReadEx(Buffer, 1, int32_t(Buffer.size())) : 0;
  if (BufEnd <= 0) {
    BufEnd = 0;
    Eof = true;
    return false;
  }
  return true;
}

bool TTextScanner::NextChar() {
  if (Eof) return false;
  ++Cur;
  if (Cur > BufEnd) return ReadBuffer();
  return true;
}

bool TTextScanner::ScanWhile(const TAnsiChars& Chars) {
  while (!Eof) {
    while (Cur <= BufEnd) {
      if (!InSet(Chars, Buffer[size_t(Cur - 1)])) return true;
      ++Cur;
    }
    ReadBuffer();
  }
  return false;
}

bool TTextScanner::ScanTo(const TAnsiChars& Chars) {
  while (!Eof) {
    while (Cur <= BufEnd) {
      if (InSet(Chars, Buffer[size_t(Cur - 1)])) return true;
      ++Cur;
    }
    ReadBuffer();
  }
  return false;
}

void TTextScanner::StartToken() {
  if (TokenStart > 0 || Eof) return;
  TokenStart = Cur;
  TokenPrefix.clear();
}

String TTextScanner::EndToken() {
  if (TokenStart <= 0) return String();
  String R = std::move(TokenPrefix);
  TokenPrefix.clear();
  const int32_t End = std::min(Cur, BufEnd + 1);
  if (End > TokenStart) R.append(Buffer, size_t(TokenStart - 1), size_t(End - TokenStart));
  TokenStart = 0;
  return R;
}

bool TTextScanner::CancelToken() {
  if (TokenStart <= 0) return false;
  TokenStart = 0;
  TokenPrefix.clear();
  return true;
}

}  // namespace qzTextScanner
