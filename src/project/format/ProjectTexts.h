#pragma once
// Text routines for values stored in project files: "##" placeholders, size
// ratios, aspect parameters of pictures, preset-mask, reference and
// container names, paths of object names, comma and '|' lists, and the
// identifier-safe form of names. Positions count from 1.

#include <cstdint>
#include <vector>

#include "base/Forward.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "ini/Forward.h"

inline constexpr char16_t CVerticalLine = u'|';
inline constexpr char16_t CIniDelimiter = u':';
inline constexpr char16_t CEqual = u'=';
inline constexpr char16_t COpenBracket = u'(';
inline constexpr char16_t CCloseBracket = u')';
inline constexpr char16_t CSemicolon = u';';
inline constexpr char16_t CComma = u',';
inline constexpr char16_t CQuote = u'"';
inline constexpr char16_t CDot = u'.';
inline constexpr char16_t CUnderline = u'_';
inline constexpr char16_t CResolutionDelim = u'x';
inline constexpr char16_t CSharp = u'#';

inline constexpr const char16_t* CPresetedMaskPrefix = u"PRESETEDMASK:";

enum TReferenceType : uint8_t { rtUnknown, rtImage, rtViewPort, rtVideo, rtText };

// A text and an object reference (not owned) that list entries carry.
class TDataTag : public TRefObject {
public:
  String Text;
  TRefObject* Obj = nullptr;
};
// A new tag; the caller owns it.
TDataTag* AllocDataTag(TRefObject* Obj, const String& Text);

// The value in place of the first run of '#' when that run is exactly "##";
// any other template comes back unchanged.
String ReplaceSharp2Value(const String& Template, const String& Value);
// "W:H" as W / H; false (Value 4/3) for an unreadable text or a zero H.
bool StrSize2Double(const String& Text, double& Value);
// Aspect parameters of a picture with "EnableAspect" = "1" and
// "AspectParams" (left, top %, width %, height %); false leaves the outputs.
bool GetImageAspectParams(TIniList* Object, double& Left, double& Top, TFloatPoint& Size);
void SetImageAspectParams(TIniList* Object, double Left, double Top, const TFloatPoint& Size);
// The first 13 characters are "PRESETEDMASK:" in any letter case.
bool IsPresetedMask(const String& Name);
// "%reference%A,B" (prefix in any case; B optional).
bool ParseReferenceName(const String& Name, int32_t& A, int32_t& B);
// "containerImage(3)", "containerText.2", "containerViewPort:1"...: the type
// and index of a container name. A "Video" container sets the type and gives
// false (its names carry no index).
bool ParseContainerName(const String& Name, int32_t& Index, TReferenceType& Type);
String RefType2WStr(TReferenceType Type);
// Splits at ':' into Pieces as far as it has room; returns the number of
// pieces found. A ':' at the very end stays in the last piece; an empty last
// piece is not counted.
int32_t ParseIniObject_ImageName(const String& Text, std::vector<String>& Pieces);
// From First up to the first ':' or up to Last inclusive.
String ExtractObjName(const String& Path, int32_t First, int32_t Last);
// From First up to the last ':' between First and Last (included with
// WithDelimiter); empty without one.
String ExtractObjectPath(const String& Path, int32_t First, int32_t Last, bool WithDelimiter);
// Pieces of a ',' list with leading blanks and tabs skipped (ends kept);
// returns the count, 1 for an empty text.
int32_t ReadCommaStrings(const String& Text, std::vector<String>& Pieces);
int32_t ReadCommaStringsEx(const String& Text, std::vector<String>& Pieces, char16_t Delimiter);
// Removes characters below 33 from both ends.
String TruncSpace(const String& Text);
String Strings2WideString(TStringList* List);
void WideString2Strings(const String& Text, TStringList* List);
// Blank to '_'; control characters and "&;=[_" to '&' and four upper-case hex
// digits (';' gives "&003B"); IdentNameToString reverses it.
String StringToIdentName(const String& Text);
String IdentNameToString(const String& Text);
