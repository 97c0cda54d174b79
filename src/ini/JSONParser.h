#pragma once
// A recursive-descent reader of JSON text held as UTF-8 bytes, reporting to
// a builder. The grammar is lenient: member names without quotes, a leading
// "+", numbers such as ".5" or "5.", trailing commas, any byte up to 32 as
// white space, and literals in any letter case. Bytes after the first
// complete value are not examined. Nesting deeper than JSONMaxDepth levels
// is refused ("Nesting Too Deep") so no input can exhaust the stack.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/JSON.h"

enum TJSONValueTip : uint8_t { jvt_Null, jvt_Bool, jvt_String, jvt_Int, jvt_Float };

inline constexpr int32_t JSONMaxDepth = 512;

class TCustomJSONBuilder : public TRefObject {
public:
  // A container starts; returns the nesting depth before it.
  virtual int32_t NewList(const TByteString& Name, bool IsObject) = 0;
  virtual void EndList() = 0;
  // Name is the member name inside objects, empty elsewhere.
  virtual void NewValue(const TByteString& Name, const TByteString& Value, TJSONValueTip Tip) = 0;
  void NewStrValue(const TByteString& Name, const String& S, TJSONValueTip Tip) {
    NewValue(Name, StringToByteString(S), Tip);
  }
};

// Builds the nodes of JSON.h.
class TJSONBuilder : public TCustomJSONBuilder {
public:
  int32_t NewList(const TByteString& Name, bool IsObject) override;
  void EndList() override;
  void NewValue(const TByteString& Name, const TByteString& Value, TJSONValueTip Tip) override;
  // Frees Root and starts again.
  void Clear();
  // Hands Root to the caller.
  TJSONItem* DetachRoot();

  TJSONList* Current = nullptr;
  TJSONItem* Root = nullptr;
  int32_t Depth = 0;

protected:
  void Dispose() override;

private:
  void AddNode(const TByteString& Name, TJSONItem* Node);
};

// Prints the events as an indented outline to standard output.
class TJSONDebugBuilder : public TCustomJSONBuilder {
public:
  int32_t NewList(const TByteString& Name, bool IsObject) override;
  void EndList() override;
  void NewValue(const TByteString& Name, const TByteString& Value, TJSONValueTip Tip) override;

  std::string IndentText;
  std::string Kinds;  // "O" or "A" per open container, innermost first

private:
  void PrintName(const TByteString& Name);
};

struct TJSONParser {
  TByteString Text;
  int32_t Pos = 0;
  int32_t Len = 0;
  TCustomJSONBuilder* Builder = nullptr;
  String Error;

  void SetText(const TByteString& Bytes);
  void SetString(const String& S);
  void Reset();
  // Parses one value; false with Error set on a syntax error.
  bool Parse(TCustomJSONBuilder* ABuilder);

  bool SkipSpaces();
  uint8_t CurChar() const { return Pos < Len ? Text.Data()[Pos] : 0; }
  bool IsEof() const { return Pos >= Len; }
  bool SetError(const char* Message);
  bool GetIdent(TByteString& Ident);
  bool GetString(TByteString& S);
  // IsFloat is set when the number has a point or an exponent.
  bool GetNum(TByteString& Num, bool& IsFloat);
  bool ParseValue(const TByteString& Name);

private:
  // Count bytes of Text from Start, shared with an equal recent slice.
  TByteString Slice(int32_t Start, int32_t Count);

  int32_t FDepth = 0;
  TByteString FRecent[64];
};

// The tree of the text, or nil (the error text is not passed on). The
// caller owns the result.
TJSONItem* ParseJSON(const TByteString& Text);
TJSONItem* ParseJSONStr(const std::string& S);
// Reads from the current position to the end.
TJSONItem* ReadJSONFromStream(TStream* Stream);
TJSONItem* ReadJSONFromFile(const String& FileName);
