#pragma once
// Double-brace templates: "{{name}}" asks for a value, "{{#name}}" ...
// "{{/name}}" shows its body when the section is true ("{{^name}}" when it
// is false), "{{! ...}}" vanishes. The template and the output are UTF-8.
//
// Values are inserted exactly as the handler returns them, unescaped: a
// caller that builds HTML escapes its values itself (EscapeHTML). Sections
// nest to any depth without recursion, so no template can exhaust the
// stack.

#include <cstdint>
#include <functional>

#include "base/ByteString.h"
#include "base/ByteStringBuilder.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TMustacheParser;
using TMustacheValueEvent = std::function<String(TMustacheParser* Sender, const String& Name)>;
using TMustacheSectionEvent = std::function<bool(TMustacheParser* Sender, const String& Name)>;

class TMustacheParser : public TRefObject {
public:
  // The handler's answer; empty without a handler.
  virtual String DoGetValue(const String& Name);
  // The handler's answer; false without a handler.
  virtual bool DoGetSection(const String& Name);

  void SetData(const String& S) { Data = StringToByteString(S); }
  String GetData() const { return Data.ToString(); }
  String GetOutputData() const { return Output.ToString(); }
  TByteString GetOutputBytes() const { return Output.ToByteString(); }
  // Data starts with the UTF-8 byte-order mark.
  bool IsUTF8Prefix() const;
  // All bytes from the current position; false (Data empty) when short.
  [[nodiscard]] bool LoadFromStream(TStream* Stream);
  [[nodiscard]] bool LoadFromFile(const String& FileName);
  // The byte-order mark when the template has one, then the output.
  [[nodiscard]] bool SaveToStream(TStream* Stream);
  [[nodiscard]] bool SaveToFile(const String& FileName);
  // Expands Data from byte Start into Output (a negative Start skips the
  // byte-order mark).
  void Replace(int32_t Start = -1);

  // The next tag from Pos + Len: Pos its "{{", Len its whole length,
  // TagStart/TagLen the trimmed text between the braces. False (Pos at the
  // end) when no complete tag follows.
  bool NextToken(int32_t& Pos, int32_t& Len, int32_t& TagStart, int32_t& TagLen);
  // Expands from Pos until the end tag of SectionName (nil: to the end).
  void ReplaceInt(int32_t& Pos, const TByteString* SectionName, bool DoOutput);

  TByteString Data;
  TByteStringBuilder Output;
  TMustacheValueEvent OnGetValue;
  TMustacheSectionEvent OnGetSection;
};

// The text with &, <, >, " and ' replaced by entity references.
String EscapeHTML(const String& S);
