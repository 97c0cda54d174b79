#pragma once
// Text files read line by line in whatever encoding their byte-order mark
// names, and lines appended to UTF-8 files. Opening failures give nil or
// false; no exception from opening leaves these functions.

#include "base/Types.h"
#include "files/Forward.h"
#include "ini/TextScanner.h"

class TStringList;

// A scanner owning the file stream (opened for reading, others may read);
// nil when the file does not exist or cannot be opened.
qzTextScanner2::TTextScanner* OpenTextFile(const String& FileName);
// Appends every line of the text to List; the stream stays the caller's.
// False when Stream is nil or a line fails to convert (earlier lines stay).
[[nodiscard]] bool ReadStringList(TStream* Stream, TStringList* List);
[[nodiscard]] bool ReadStringListFromFile(const String& FileName, TStringList* List);
// Rewrites SourceFile as UTF-8 with a byte-order mark and CR LF line ends.
[[nodiscard]] bool ConvertText(const String& SourceFile, const String& DestFile);
// Writes Text in UTF-8 and CR LF at the stream's position, preceded by the
// UTF-8 byte-order mark when the stream is empty and WithPrefix is set. True
// when the line end was written; a write exception gives false.
bool AppedTextLineToStream(TStream* Stream, const String& Text, bool WithPrefix);
// Appends a line to the file, creating it when missing.
bool AppedTextLineToFileEx(const String& FileName, const String& Text, bool WithPrefix);
bool AppedTextLineToFile(const String& FileName, const String& Text);
