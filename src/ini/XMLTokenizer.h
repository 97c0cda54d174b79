#pragma once
// The XML tokenizer: reads XML text one token at a time through a growing
// window of UTF-16 code units and serves the token interface TAnalyzer
// through which the document model (XMLElement.h) builds its tree.
//
// It is lenient: it checks only what it needs to cut tokens, skips
// declarations and document type declarations, and leaves entity references
// in the text. The encoding comes from the bytes (TStreamReader), never from
// the XML declaration. A token is never cut by a window refill; every token
// consumes at least one unit, so a parse always advances.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TXMLElement;
class TXMLText;

enum TTokenType : uint8_t {
  ttEmpty,         // end of input, an end tag, "/>", or an unclassifiable character
  ttElement,       // a start tag's opening (with ">" when it follows at once)
  ttEmptyElement,  // "<name/>" or "<name />"
  ttAttribute,     // name = quoted value inside an open start tag
  ttText,          // character data up to the next "<"
  ttComment,       // "<!--" ... "-->", delimiters included
  ttCDATA,         // "<![CDATA[" ... "]]>", delimiters included
  ttDTD,           // "<!NAME ... >" with any internal subset
  ttDeclaration,   // "<?" ... "?>"
};

enum TAnalyzeResult { ar_Success, ar_ConverterError, ar_XMLParseError, ar_InvalidParams };

// Appends decoded characters to Buffer after its first Pos units, up to Size;
// Pos becomes the new count.
using TReadBuffer = std::function<bool(std::span<char16_t> Buffer, int32_t& Pos, int32_t Size)>;
using TOnProgress = std::function<void(TRefObject* Sender, int32_t Position, int32_t MaxValue)>;

class TAnalyzer : public TRefObject {
public:
  virtual int64_t GetTokenPos() = 0;
  virtual int64_t GetTokenSize() = 0;
  virtual TTokenType GetNextToken() = 0;
  // The name of the element the last token opened; false when it opened none.
  virtual bool OpenElement(String& Name) = 0;
  // True when the last token closed the element Name.
  virtual bool CloseElement(const String& Name) = 0;
  // The current attribute token's name and value, as they stand.
  virtual bool GetAttribute(String& Name, String& Value) = 0;
  virtual void GetContent(TXMLText* Text) = 0;
  virtual void GetComment(TXMLText* Text) = 0;
  virtual void GetCDATA(TXMLText* Text) = 0;
  // Parses the whole input into Element.
  virtual bool Analize(TXMLElement* Element);

  TOnProgress OnProgress;
};

class TXMLAnalyzer : public TAnalyzer {
public:
  static constexpr int32_t InitialWindow = 65536;

  int64_t GetTokenPos() override { return BaseOffset + TokenStart; }
  int64_t GetTokenSize() override { return TokenSize; }
  TTokenType GetNextToken() override;
  bool OpenElement(String& Name) override;
  bool CloseElement(const String& Name) override;
  // False for a malformed attribute (a name without "=" and a quoted value):
  // Name and Value are then empty and the document model skips it.
  bool GetAttribute(String& Name, String& Value) override;
  void GetContent(TXMLText* Text) override;
  void GetComment(TXMLText* Text) override;
  void GetCDATA(TXMLText* Text) override;
  void Progress(TRefObject* Sender, int32_t Position, int32_t MaxValue);
  // The current token's characters.
  String GetTokenText() const;

  std::vector<char16_t> Buffer;
  int32_t Pos = 0;
  int32_t Count = 0;
  bool InTag = false;
  TReadBuffer ReadBuffer;
  String ElementName;
  int64_t BaseOffset = 0;
  int32_t TokenStart = 0;
  int32_t TokenSize = 0;
  TTokenType LastToken = ttEmpty;

private:
  bool ReadNext();
  // True when the unit at Pos + Off exists (refilling as needed).
  bool Has(int32_t Off) { return Pos + Off < Count || Fill(Off); }
  bool Fill(int32_t Off);
  char16_t At(int32_t Off) { return Has(Off) ? Buffer[size_t(Pos + Off)] : char16_t(0); }
  int32_t SkipBlanks(int32_t Off);
  int32_t NameLength(int32_t Off);
  int32_t FindSeq(int32_t Off, char16_t A, char16_t B, char16_t C);
  int32_t SkipComment(int32_t Off);
  int32_t SkipDeclaration(int32_t Off);
  TTokenType Token(int32_t Len, TTokenType T);
  TTokenType ReadTag();
  TTokenType ReadText();
  TTokenType ReadAttribute();
};

// Recognises the stream's encoding and parses it into Element.
TAnalyzeResult AnalyzeXMLStream(TStream* Stream, TXMLElement* Element);
