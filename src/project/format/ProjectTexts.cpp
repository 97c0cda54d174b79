/*
 * Parses and builds the short strings that name objects, references and sizes in a project, with
 * no state kept between calls. Two splitting rules are in use: SplitKeepingLastDelimiter leaves a
 * delimiter at the very end inside the last piece, while ReadCommaStringsEx counts an empty piece
 * after it. Functions that fill a caller's vector don't resize it, so the returned count can
 * exceed the room given. Integers are read through TryReadInt32 and the aspect rectangle through
 * ReadFloatRect. Some functions are pairs whose two sides must change together, such as the aspect
 * getter and setter or the two identifier-name conversions.
 */
#include "project/format/ProjectTexts.h"

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"

namespace {

// Pieces separated by Delim; a Delim in the last position is not a separator.
// Every piece but the last is reported; the last only when not empty.
template <class Add>
void SplitKeepingLastDelimiter(const String& Text, char16_t Delim, const Add& AddPiece) {
  size_t Start = 0;
  // The last character is not tested, so Start stays below Text.size() for a non-empty text:
  // "a:b:" split at ':' gives "a" and "b:", and ":" gives ":".
  for (size_t I = 0; I + 1 < Text.size(); ++I) {
    if (Text[I] != Delim) continue;
    AddPiece(Text.substr(Start, I - Start));
    Start = I + 1;
  }
  if (Start < Text.size()) AddPiece(Text.substr(Start));
}

// The field from Start (from 1) up to the first of "().:".
String ContainerField(const String& Name, size_t Start) {
  if (Start < 1 || Start > Name.size()) return String();
  const size_t E = Name.find_first_of(u"().:", Start - 1);
  return Name.substr(Start - 1, E == String::npos ? String::npos : E - (Start - 1));
}

// A character that is no hex digit counts as 0, so IdentNameToString still decodes a damaged
// escape to some character instead of failing.
int32_t HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return 0;
}

}  // namespace

TDataTag* AllocDataTag(TRefObject* Obj, const String& Text) {
  TDataTag* Tag = new TDataTag();
  Tag->Obj = Obj;
  Tag->Text = Text;
  return Tag;
}

String ReplaceSharp2Value(const String& Template, const String& Value) {
  const size_t P = Template.find(CSharp);
  if (P == String::npos) return Template;
  size_t E = P;
  while (E < Template.size() && Template[E] == CSharp) ++E;
  // Only the first run of '#' decides: "Slide ##" with "5" gives "Slide 5", while "###" and "# ##"
  // come back unchanged.
  if (E - P != 2) return Template;
  return Template.substr(0, P) + Value + Template.substr(E);
}

bool StrSize2Double(const String& Text, double& Value) {
  // Set before the checks so that a false return leaves 4/3; "16:9" then replaces it with about
  // 1.778.
  Value = 4.0 / 3.0;
  const size_t C = Text.find(u':');
  if (C == String::npos) return false;
  int32_t W = 0, H = 0;
  if (!TryReadInt32(Text.substr(0, C), W) || !TryReadInt32(Text.substr(C + 1), H) || H == 0) return false;
  Value = double(W) / double(H);
  return true;
}

bool GetImageAspectParams(TIniList* Object, double& Left, double& Top, TFloatPoint& Size) {
  if (!Object || !TIniItem::ToBool(Object->FindIdent(u"EnableAspect"), false)) return false;
  TIniItem* Params = Object->FindIdent(u"AspectParams");
  if (!Params) return false;
  // A list without exactly four items reads as all zeros, and the result is still true. Left is
  // taken as it stands while the others are percentages: "10,20,50,40" gives Left 10, Top 0.2 and
  // Size 0.5 by 0.4.
  const TFloatRect R = ReadFloatRect(Params, TFloatRect{0, 0, 0, 0});
  Left = R.Left;
  Top = R.Top * 0.01f;
  Size = {R.Right * 0.01f, R.Bottom * 0.01f};
  return true;
}

// Mirrors the scaling of GetImageAspectParams: Left is written as it is, the other three times
// 100. With at most three decimals of a percentage, fractions finer than 0.00001 are lost.
void SetImageAspectParams(TIniList* Object, double Left, double Top, const TFloatPoint& Size) {
  if (!Object) return;
  Object->SetString(u"EnableAspect", u"1");
  Object->SetString(u"AspectParams", FloatToStr(Left, 3) + u"," + FloatToStr(Top * 100, 3) + u"," +
                                         FloatToStr(Size.X * 100.0f, 3) + u"," + FloatToStr(Size.Y * 100.0f, 3));
}

bool IsPresetedMask(const String& Name) {
  static constexpr char16_t Lower[] = u"presetedmask:";
  if (Name.size() < 13) return false;
  // Each character may match either spelling, so mixed case passes too; the length check above
  // keeps the index inside Name.
  for (size_t I = 0; I < 13; ++I)
    if (Name[I] != CPresetedMaskPrefix[I] && Name[I] != Lower[I]) return false;
  return true;
}

bool ParseReferenceName(const String& Name, int32_t& A, int32_t& B) {
  if (Name.size() < 11 || !CompareFold(Name.substr(0, 11), u"%reference%")) return false;
  const size_t C = Name.find(u',', 11);
  // A is stored before B is read, so a false return caused by B has already changed A.
  if (!TryReadInt32(Name.substr(11, C == String::npos ? String::npos : C - 11), A)) return false;
  const String Rest = C == String::npos ? String() : Name.substr(C + 1);
  // "%reference%12" and "%reference%12," both give A = 12 and B = 0.
  if (Rest.empty()) {
    B = 0;
    return true;
  }
  return TryReadInt32(Rest, B);
}

bool ParseContainerName(const String& Name, int32_t& Index, TReferenceType& Type) {
  if (!CompareFold(ContainerField(Name, 1), u"container")) return false;
  // Positions are fixed: "container" takes 1 to 9, one separator 10, and the type starts at 11. In
  // "container.Image(3)" the type fills 11 to 15, the bracket is 16 and the index starts at 17;
  // the other index starts follow from the length of their type word in the same way.
  const String TypeName = ContainerField(Name, 11);
  size_t IndexStart = 0;
  if (CompareFold(TypeName, u"Image")) {
    Type = rtImage;
    IndexStart = 17;
  } else if (CompareFold(TypeName, u"Text")) {
    Type = rtText;
    IndexStart = 16;
  } else if (CompareFold(TypeName, u"ViewPort")) {
    Type = rtViewPort;
    IndexStart = 20;
  } else if (CompareFold(TypeName, u"Video")) {
    Type = rtVideo;
    return false;
  } else {
    Type = rtUnknown;
    return false;
  }
  // Type is already set here, so it holds the recognised type even when the index does not parse
  // and the result is false.
  return TryReadInt32(ContainerField(Name, IndexStart), Index);
}

String RefType2WStr(TReferenceType Type) {
  switch (Type) {
    case rtImage: return u"Image";
    case rtViewPort: return u"ViewPort";
    case rtVideo: return u"Video";
    case rtText: return u"Text";
    case rtUnknown: break;
  }
  return String();
}

int32_t ParseIniObject_ImageName(const String& Text, std::vector<String>& Pieces) {
  int32_t Count = 0;
  SplitKeepingLastDelimiter(Text, CIniDelimiter, [&](const String& Piece) {
    // Pieces beyond the vector's size are counted but dropped: "a:b:c" with two slots stores "a"
    // and "b" and returns 3. Slots past the count keep their old text.
    if (size_t(Count) < Pieces.size()) Pieces[size_t(Count)] = Piece;
    ++Count;
  });
  return Count;
}

// With "Root:Video:Key", First 6 and Last 14 give "Video". A Last beyond the end of Path is
// harmless, as the loop also stops there.
String ExtractObjName(const String& Path, int32_t First, int32_t Last) {
  if (First < 1) First = 1;
  String R;
  for (int32_t I = First; I <= Last && I <= int32_t(Path.size()); ++I) {
    if (Path[size_t(I - 1)] == CIniDelimiter) break;
    R += Path[size_t(I - 1)];
  }
  return R;
}

String ExtractObjectPath(const String& Path, int32_t First, int32_t Last, bool WithDelimiter) {
  if (First < 1) First = 1;
  if (Last > int32_t(Path.size())) Last = int32_t(Path.size());
  // Searches backwards so that only the final name is cut off: "Root:Video:Key" over its full
  // length gives "Root:Video", or "Root:Video:" with the delimiter.
  for (int32_t I = Last; I >= First; --I)
    if (Path[size_t(I - 1)] == CIniDelimiter)
      return Path.substr(size_t(First - 1), size_t(I - First + (WithDelimiter ? 1 : 0)));
  return String();
}

int32_t ReadCommaStrings(const String& Text, std::vector<String>& Pieces) {
  return ReadCommaStringsEx(Text, Pieces, CComma);
}

int32_t ReadCommaStringsEx(const String& Text, std::vector<String>& Pieces, char16_t Delimiter) {
  // The added delimiter closes the last piece like the others, so the search below finds an end
  // for it: "a, b" gives "a" and "b", and "a," gives "a" and an empty piece. The blank skip stops
  // at Delimiter itself, which keeps empty pieces apart when the delimiter is a blank or a tab.
  const String S = Text + Delimiter;
  int32_t Count = 0;
  size_t P = 0;
  while (P < S.size()) {
    while (P < S.size() && (S[P] == u' ' || S[P] == u'\t') && S[P] != Delimiter) ++P;
    const size_t E = S.find(Delimiter, P);
    if (E == String::npos) break;
    if (size_t(Count) < Pieces.size()) Pieces[size_t(Count)] = S.substr(P, E - P);
    ++Count;
    P = E + 1;
  }
  return Count;
}

String TruncSpace(const String& Text) {
  size_t B = 0, E = Text.size();
  while (B < E && Text[B] < 33) ++B;
  while (E > B && Text[E - 1] < 33) --E;
  return Text.substr(B, E - B);
}

String Strings2WideString(TStringList* List) {
  String R;
  const int32_t N = List ? List->GetCount() : 0;
  for (int32_t I = 0; I < N; ++I) {
    // Entries are not escaped, so one that contains '|' comes back from WideString2Strings as
    // several.
    if (I > 0) R += CVerticalLine;
    R += List->GetString(I);
  }
  return R;
}

void WideString2Strings(const String& Text, TStringList* List) {
  if (!List) return;
  List->Clear();
  SplitKeepingLastDelimiter(Text, CVerticalLine, [&](const String& Piece) { List->Add(Piece); });
}

String StringToIdentName(const String& Text) {
  static constexpr char16_t Hex[] = u"0123456789ABCDEF";
  String R;
  R.reserve(Text.size());
  for (const char16_t C : Text) {
    if (C == u' ') {
      R += CUnderline;
    } else if (C < 32 || C == u'&' || C == u';' || C == u'=' || C == u'[' || C == u'_') {
      // '_' must be escaped because it stands for a blank, and '&' because it opens an escape;
      // otherwise the way back would be ambiguous. "a_b c" becomes "a&005Fb_c".
      R += u'&';
      R += Hex[(C >> 12) & 15];
      R += Hex[(C >> 8) & 15];
      R += Hex[(C >> 4) & 15];
      R += Hex[C & 15];
    } else {
      R += C;
    }
  }
  return R;
}

String IdentNameToString(const String& Text) {
  String R;
  R.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C == u'&') {
      int32_t Code = 0;
      for (size_t K = 1; K <= 4 && I + K < Text.size(); ++K) Code = Code * 16 + HexDigit(Text[I + K]);
      R += char16_t(Code);
      // Lands on the last of the four digits, and the loop's own step moves past it. An escape cut
      // short by the end of the text uses the digits it has: a final "&3B" gives ';'.
      I += 4;
    } else {
      R += C == CUnderline ? u' ' : C;
    }
  }
  return R;
}
