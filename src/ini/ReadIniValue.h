#pragma once
// Reads one key of one section straight from INI text, without building a
// tree and without decoding the text: every byte is one character (bytes 128
// to 255 become U+0080 to U+00FF). Project conversion uses it to learn a
// project's version before choosing a converter.
//
// Matching: section and key names compare with ASCII-only case folding and
// no trimming ("[ main ]" is not main); only the first section of that name
// is searched; the scan knows nothing of objects.

#include <cstdint>

#include "base/Types.h"
#include "files/Forward.h"
#include "ini/TextReader.h"

// Reads a stream byte by byte and hands out each byte as the UTF-16
// character of the same value. The reader's text starts at the stream
// position it was created at.
class TAsciiTextReader : public TTextReader {
public:
  TAsciiTextReader(TStream* AStream, bool AOwnsStream, int32_t BufferSize);

  bool Reset() override;
  int32_t ReadEx(String& Text, int32_t Start, int32_t Count) override;
  void Skip(int32_t Count) override;
  // The stream position of the next byte.
  void StorePosition(int64_t& ID) override;
  bool RestorePosition(int64_t ID) override;
  int64_t PosID2Position(int64_t ID) override { return ID - StartPos; }

protected:
  void Dispose() override;

private:
  bool Fill();

  TStream* Stream = nullptr;
  bool OwnsStream = false;
  TByteArray Buffer;
  int32_t BufPos = 0, BufLen = 0;
  int64_t StartPos = 0;
};

// The value of Key in Section, read from the stream's position; Default when
// the section or key is missing. A key without '=' gives an empty value.
// Never raises on any content.
void ReadIniValue(String& Value, TStream* Stream, const String& Section, const String& Key,
                  const String& Default);
// The same over a file; Default when it is missing, cannot be opened or
// reading raises.
void ReadIniValueFromFile(String& Value, const String& FileName, const String& Section, const String& Key,
                          const String& Default);
