/*
 * Converts single project values between their stored text and typed values, with no state kept
 * between calls. The fixed-size readers share one path: ItemData turns a missing item into empty
 * bytes, CommaItems splits them and checks the count, and each component is then read with its own
 * default. Colours go through one colour parser and font styles through ReadStyleWords instead. In
 * the number lists position alone tells the fields apart, so a writer must keep the order its
 * reader expects.
 */
#include "project/format/ValueCodecs.h"

#include "base/ByteStringList.h"
#include "base/StringList.h"
#include "ini/IniFile.h"

namespace {

TByteString ItemData(const TIniItem* Item) { return Item ? Item->Data : TByteString(); }

// The item list of a value when it has exactly N items; otherwise the count
// is wrong and the caller returns its whole default.
bool CommaItems(const TIniItem* Item, int32_t N, TCommaList& L) {
  L = CommaList(ItemData(Item));
  return L.GetCount() == N;
}

// The list works in double, so the default is widened for the call and the result narrowed back to
// float.
float FloatItem(const TCommaList& L, int32_t Index, float Default) {
  return float(L.ToFloat(Index, double(Default)));
}

// The index of a word is its TFontStyle value, here and in the old words below. Reordering either
// table would change which style a stored word means.
constexpr const char16_t* CFontStyleWords[4] = {u"Bold", u"Italic", u"Underline", u"StrikeOut"};
constexpr const char16_t* COldFontStyleWords[4] = {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"};

TFontStyleSet ReadStyleWords(const TIniItem* Item, const char16_t* const (&Words)[4]) {
  const TCommaList L = CommaList(ItemData(Item));
  TFontStyleSet Set = 0;
  for (int32_t I = 0, N = L.GetCount(); I < N; ++I) {
    const String Word = L.GetItem(I);
    // Words are joined by OR, so their order and repeats do not matter, and a word that matches no
    // entry adds nothing.
    for (int32_t S = 0; S < 4; ++S)
      if (Word == Words[S]) Set |= FontStyleBit(TFontStyle(S));
  }
  return Set;
}

}  // namespace

bool TryReadInt32(const TByteString& Text, int32_t& Value) {
  // The parser answers its default for unreadable text: two different
  // defaults agree only on a number that was read.
  const int32_t A = Text.ToIntDef(INT32_MIN), B = Text.ToIntDef(INT32_MAX);
  // The limits themselves still read correctly: for "-2147483648" both calls return INT32_MIN and
  // agree, while unreadable text gives INT32_MIN and INT32_MAX.
  if (A != B) return false;
  Value = A;
  return true;
}

bool TryReadInt32(const String& Text, int32_t& Value) { return TryReadInt32(StringToByteString(Text), Value); }

String Bool2Str_(bool Value) { return Value ? u"1" : u"0"; }

bool Str2Bool_(const String& Text) { return Text == u"1"; }

String Float2Str_(double Value) { return FloatToStr(Value, 6); }

float Str2Float_(const String& Text) {
  String S = Text;
  const int32_t Len = int32_t(S.size());
  int32_t Counted = 0;
  int32_t I = 0;
  for (; I < Len; ++I) {
    if (S[size_t(I)] == u',' || S[size_t(I)] == u'.') S[size_t(I)] = u'.';
    // Counted starts at 1 on the point and then rises with each character. In "3,14159" it reaches
    // 3 at index 3, so Keep becomes 5 and "3.141" is parsed. If the text ends before that, it is
    // kept whole.
    if (Counted > 0 || S[size_t(I)] == u'.') ++Counted;
    if (Counted >= 3) break;
  }
  // Keep up to the character after the last one walked.
  const int32_t Keep = I < Len ? I + 2 : Len;
  const TByteString Kept = StringToByteString(S.substr(0, size_t(Keep < Len ? Keep : Len)));
  return float(Kept.ToFloatDef(0.0));
}

int32_t ReadVertLineList(const String& Text, TStringList* List) {
  if (!List) return 0;
  List->Clear();
  if (Text.empty()) return 0;
  // The added '|' closes the last name, so the search for its end succeeds. Runs of '|' are
  // skipped, so "a||b|" gives "a" and "b" and returns 2.
  const String S = Text + u"|";
  int32_t Count = 0;
  size_t P = 0;
  while (P < S.size()) {
    while (P < S.size() && S[P] == u'|') ++P;
    if (P >= S.size()) break;
    const size_t E = S.find(u'|', P);
    List->Add(S.substr(P, E - P));
    ++Count;
    P = E + 1;
  }
  return Count;
}

// Skips empty entries just as ReadVertLineList does, so the position matches the index in the list
// that function fills: "b" in "a||b" is at 1. An empty Name gives -1, because no entry is empty.
int32_t GetPosInVertLineList(const String& Name, const String& Text) {
  int32_t Index = 0;
  size_t P = 0;
  const String S = Text + u"|";
  while (P < S.size()) {
    while (P < S.size() && S[P] == u'|') ++P;
    if (P >= S.size()) break;
    const size_t E = S.find(u'|', P);
    if (S.compare(P, E - P, Name) == 0) return Index;
    ++Index;
    P = E + 1;
  }
  return -1;
}

// "10,x" with the default 1 by 2 gives 10 by 2, but "10" or "10,20,30" gives 1 by 2, as the count
// is checked before the items are read.
TSize ReadSize(const TIniItem* Item, const TSize& Default) {
  TCommaList L;
  if (!CommaItems(Item, 2, L)) return Default;
  return {L.ToInt(0, Default.cx), L.ToInt(1, Default.cy)};
}

TPoint ReadPoint(TIniList* List, const String& Key, const TPoint& Default) {
  TCommaList L;
  if (!CommaItems(TIniList::FindIdent(List, Key), 2, L)) return Default;
  return {L.ToInt(0, Default.X), L.ToInt(1, Default.Y)};
}

TFloatPoint ReadFloatPoint(TIniList* List, const String& Key, const TFloatPoint& Default) {
  TCommaList L;
  if (!CommaItems(TIniList::FindIdent(List, Key), 2, L)) return Default;
  return {FloatItem(L, 0, Default.X), FloatItem(L, 1, Default.Y)};
}

T3DPoint Read3DPoint(const TIniItem* Item, const T3DPoint& Default) {
  TCommaList L;
  if (!CommaItems(Item, 3, L)) return Default;
  return {FloatItem(L, 0, Default.X), FloatItem(L, 1, Default.Y), FloatItem(L, 2, Default.Z)};
}

TFloatRect ReadFloatRect(const TIniItem* Item, const TFloatRect& Default) {
  TCommaList L;
  if (!CommaItems(Item, 4, L)) return Default;
  return {FloatItem(L, 0, Default.Left), FloatItem(L, 1, Default.Top), FloatItem(L, 2, Default.Right),
          FloatItem(L, 3, Default.Bottom)};
}

TBaseSlideTimes ReadBaseSlideTimes(const TIniItem* Item, const TBaseSlideTimes& Default) {
  TCommaList L;
  if (!CommaItems(Item, 3, L)) return Default;
  return {L.ToInt(0, Default.SlideTime), L.ToInt(1, Default.EffectTime), L.ToInt(2, Default.NextEffectTime)};
}

// Must write the three fields in the order ReadBaseSlideTimes takes them; a fourth field here
// would make that reader return its whole default.
String BaseSlideTimes2Str(const TBaseSlideTimes& Times) {
  return IntToStr(Times.SlideTime) + u"," + IntToStr(Times.EffectTime) + u"," + IntToStr(Times.NextEffectTime);
}

// Shares the parser of ReadRGBA: the default gets an alpha of 255 only to fit it, and Color()
// drops the alpha again.
TFColor ReadRGB(const TIniItem* Item, const TFColor& Default) {
  return ByteStrToFColorA(ItemData(Item), FColorToFColorA(Default, 255)).Color();
}

TFColorA ReadRGBA(const TIniItem* Item, const TFColorA& Default) { return ByteStrToFColorA(ItemData(Item), Default); }

TFontStyleSet ReadFontStyle(const TIniItem* Item, TFontStyleSet /*Default*/) {
  return ReadStyleWords(Item, CFontStyleWords);
}

TFontStyleSet ReadOldFontStyle(TIniList* List, const String& Key, TFontStyleSet /*Default*/) {
  return ReadStyleWords(TIniList::FindIdent(List, Key), COldFontStyleWords);
}

// Only the four bits that have a word are written; other bits of Style are lost. ReadFontStyle
// turns the result back into the same four bits.
String FontStyle2Str(TFontStyleSet Style) {
  String R;
  for (int32_t S = 0; S < 4; ++S) {
    if (!(Style & FontStyleBit(TFontStyle(S)))) continue;
    if (!R.empty()) R += u',';
    R += CFontStyleWords[S];
  }
  return R;
}

TFColor IntToColor(int32_t Value) { return IntToFColor(Value); }

String IntsToString(const std::vector<int32_t>& Values) {
  if (Values.empty()) return String();
  // K ends on the first element of the trailing run. For [1,2,3,3,3] it goes from 4 to 2, so
  // "1,2,3" is written. The text no longer tells how long the array was.
  size_t K = Values.size() - 1;
  while (K > 0 && Values[K - 1] == Values[K]) --K;
  String R;
  for (size_t I = 0; I <= K; ++I) {
    if (I > 0) R += u',';
    R += IntToStr(Values[I]);
  }
  return R;
}

// Text comes last and unescaped, which lets it contain ':'; String2TextAndSize takes everything
// after the second size field as text.
String TextAndSize2String(const String& Text, const TSize& Size) {
  return u"TextWithSize:" + IntToStr(Size.cx) + u":" + IntToStr(Size.cy) + u":" + Text;
}

String String2TextAndSize(const String& Ident, TSize& Size) {
  // The length of "TextWithSize:", which must stay equal to the prefix TextAndSize2String writes.
  // A shorter Ident skips the loop and leaves Size untouched.
  constexpr size_t PrefixLen = 13;
  const String S = Ident + u":";
  size_t P = PrefixLen;
  for (int32_t Field = 1; P < S.size(); ++Field) {
    while (P < S.size() && S[P] == u' ') ++P;
    // Taken from Ident and not from S, so the ':' added to close the last size field does not end
    // up in the text. "TextWithSize:120:40:a:b" gives 120 by 40 and "a:b". Blanks at the start of
    // the text have been skipped by now, as for the sizes.
    if (Field == 3) return P < Ident.size() ? Ident.substr(P) : String();
    const size_t E = S.find(u':', P);
    if (E == String::npos) break;
    int32_t V = 0;
    if (!TryReadInt32(S.substr(P, E - P), V)) V = 0;
    (Field == 1 ? Size.cx : Size.cy) = V;
    P = E + 1;
  }
  return String();
}
