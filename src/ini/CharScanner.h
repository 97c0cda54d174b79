#pragma once
// The character scanner: walks the characters a TTextReader delivers through
// a buffer, scans to or over sets of 8-bit character codes and collects
// tokens across buffer refills. A character of code 256 or more is in no set.
//
// Two scanner classes carry the name TTextScanner; this one lives in the
// namespace qzTextScanner, the byte-position file scanner in qzTextScanner2
// (TextScanner.h).

#include <cstdint>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/TextReader.h"

using TAnsiChars = TCodeSet;

namespace qzTextScanner {

class TTextScanner : public TRefObject {
public:
  // Allocates a buffer of BufferSize characters (at least 1) and resets.
  TTextScanner(TTextReader* AReader, bool AOwnsReader, int32_t BufferSize);

  // Back to the start of the text and the first filling.
  void Reset();
  // 0-based index of the current character in the whole text.
  int64_t GetPosition() const { return Consumed + Cur - 1; }
  // Advance while the current character is in Chars; true when stopped on
  // another character, false at the end of the text.
  bool ScanWhile(const TAnsiChars& Chars);
  // Advance until the current character is in Chars; false at the end.
  bool ScanTo(const TAnsiChars& Chars);
  // Steps one character; false at the end.
  bool NextChar();
  // The current character, 0 at the end.
  char16_t GetChar() const { return Eof || Cur > BufEnd ? char16_t(0) : Buffer[size_t(Cur - 1)]; }
  void StartToken();
  // The text from the token start to the current character; closes the token.
  String EndToken();
  bool CancelToken();

  TTextReader* Reader = nullptr;
  bool OwnsReader = false;
  bool Eof = false;
  String Buffer;
  int64_t Consumed = 0;
  int32_t Cur = 1;
  int32_t BufEnd = 0;
  int32_t TokenStart = 0;
  String TokenPrefix;

protected:
  void Dispose() override;
  bool ReadBuffer();

private:
  static bool InSet(const TAnsiChars& Chars, char16_t C) { return C < 256 && Chars.Contains(uint8_t(C)); }
};

}  // namespace qzTextScanner
