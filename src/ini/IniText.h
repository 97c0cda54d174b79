#pragma once
// The INI text format: line grammar, escaping of values, and the text of
// single lists.
//
// On disk the text is UTF-8 after the byte-order mark EF BB BF, lines ended
// by CR LF; reading also takes UTF-16LE with FF FE and text without a mark,
// and LF, CR and LF CR line ends. Leading blanks are dropped on reading and
// regenerated on writing (two blanks per object level), so a file this
// system wrote loads and saves back byte for byte.
//
//   ; comment                 text line, kept verbatim
//   [Section]                 section header
//   Key=Value                 key (duplicates are kept in order)
//   object Name:Type          nested typed object, closed by
//   end

#include <cstdint>

#include "base/ByteString.h"
#include "base/Exception.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"

// Writing a name, value or header that holds a CR or LF: written as it is,
// the break would end the line there and the rest would be read as keys or
// sections of their own. The writers raise it instead; SaveToFile and
// SaveToStream then fail without touching the file.
VC_DECLARE_EXCEPTION(EIniLineBreak, TCommonException);

enum TIniLineType { ilt_Text, ilt_Ident, ilt_Section, ilt_Object, ilt_ObjectEnd };

class TIniStringCache;
class TIniItemBlocks;

// Object levels a text may nest. The files of this system nest a few; the
// parse (and every walk over the tree after it) recurses once per level, so a
// deeper text is taken as damaged and refused whole.
inline constexpr int32_t MaxIniObjectDepth = 256;

// The parser's cursor, shared by all nested levels of one parse.
struct TIniParserParams {
  int32_t IdStart = 0, IdLen = 0;
  int32_t DataStart = 0, DataLen = 0;
  TByteString Text;
  int32_t Pos = 0;
  int32_t End = 0;
  int32_t LineStart = 0;
  int32_t Indent = 0;
  // 0 end of text, 1 CR LF, 2 LF CR, 3 CR alone, 4 LF alone.
  int32_t LineEnd = 0;
  // Optional: shares one buffer among equal short names and values of one
  // parse (keys repeat on every slide), saving memory and allocations.
  TIniStringCache* Strings = nullptr;
  // Optional: where plain items are allocated (batched pool blocks).
  TIniItemBlocks* Blocks = nullptr;
  // Objects open around the line being parsed; TooDeep once an object would
  // open past MaxIniObjectDepth (the parse stops there).
  int32_t Depth = 0;
  bool TooDeep = false;

  TByteString GetID() const { return Text.Copy(IdStart, IdLen); }
  String GetIDString() const { return Text.ToString(IdStart, IdLen); }
  uint32_t GetIDHash() const { return Text.GetUTF8HashFoldCase(IdStart, IdLen); }
  TByteString GetData() const { return Text.Copy(DataStart, DataLen); }
  String GetDataString() const { return Text.ToString(DataStart, DataLen); }
};

// A new name beside FileName for a save to go through,
// "<name>.~<pid>-<n>.tmp", n counting the names given in this process.
// SaveToFile creates it exclusively (never through a link or a file already
// there) and takes the next name when one stands there.
String IniSaveTempName(const String& FileName);

// Why a text that fails to parse was refused (objects nested too deep).
String IniNestingProblem();

// Classifies the line at Params.Pos, fills the ranges and moves Pos to the
// next line.
TIniLineType ParseIniLine(TIniParserParams& Params);

// The rest of the stream as UTF-8 (byte-order marks handled); Text is empty
// on failure. FreeStream releases the stream in every case.
[[nodiscard]] bool LoadTextFromStream(TStream* Stream, bool FreeStream, TByteString& Text);
[[nodiscard]] bool LoadTextFromFile(const String& FileName, TByteString& Text);

// Escapes text into one value line: '\' doubled, a line break ('\r', '\n',
// CR LF or LF CR) as '\' 'n', other control characters dropped.
TByteString Text2IniValue(const String& Text);
// Undoes Text2IniValue (a break comes back as CR LF); empty for an invalid
// escape.
String IniValue2Text(const TByteString& Value);
TByteString IniValue2Text2(const TByteString& Value, int32_t Start = 0, int32_t Count = INT32_MAX);
// As IniValue2Text2, reporting an invalid escape by false.
[[nodiscard]] bool UnescapeIniValue(const TByteString& Value, int32_t Start, int32_t Count, TByteString& Out);

// The items of one list as text without a header (undo snapshots store
// sections this way). A text nesting objects past MaxIniObjectDepth loads
// nothing (false).
[[nodiscard]] bool LoadIniList(TIniList* List, TStream* Stream, int64_t MaxBytes);
[[nodiscard]] bool LoadIniListEx(TIniList* List, const TByteString& Bytes, int32_t Start, int32_t Count);
[[nodiscard]] bool SaveIniListEx(TTextSaver* Saver, TIniList* List);
[[nodiscard]] bool SaveIniList(TStream* Stream, TIniList* List);
