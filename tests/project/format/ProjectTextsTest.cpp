/*
 * Pins the small text parsers and formatters used for project values: aspect ratios, mask and
 * reference names, object paths, separated lists and escaped key names. Most checks feed a literal
 * in and compare the result, with weight on malformed input and on what the output arguments hold
 * after a failure. The aspect and key name tests also go both ways, so the writing and the reading
 * side must change together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ProjectTestUtil.h"
#include "base/StringList.h"
#include "project/format/ProjectTexts.h"

namespace {

TEST(ReplaceSharp2Value, OnlyAnExactPairIsReplaced) {
  EXPECT_EQ(ReplaceSharp2Value(u"Slide ## of", u"3"), u"Slide 3 of");
  EXPECT_EQ(ReplaceSharp2Value(u"a##b##c", u"X"), u"aXb##c");
  // A run of three is no pair and stays whole. In the next case the lone # comes first, and the
  // exact pair after it is left alone too.
  EXPECT_EQ(ReplaceSharp2Value(u"a###b", u"X"), u"a###b");
  EXPECT_EQ(ReplaceSharp2Value(u"a#b##", u"X"), u"a#b##");
  EXPECT_EQ(ReplaceSharp2Value(u"plain", u"X"), u"plain");
  EXPECT_EQ(ReplaceSharp2Value(u"##", u""), u"");
}

TEST(StrSize2Double, RatioOrFourThirds) {
  double V = 0;
  EXPECT_TRUE(StrSize2Double(u"16:9", V));
  EXPECT_DOUBLE_EQ(V, 16.0 / 9.0);
  for (const char16_t* Bad : {u"", u"16", u"16:0", u"a:9", u"16:9x", u":9"}) {
    // Reset on each pass, or the 4/3 left by the previous bad text would satisfy the check even if
    // the function stopped writing its fallback.
    V = 0;
    EXPECT_FALSE(StrSize2Double(Bad, V)) << U8(Bad);
    EXPECT_DOUBLE_EQ(V, 4.0 / 3.0);
  }
}

TEST(ImageAspectParams, WrittenAsPercentAndReadBack) {
  TRef<TIniObject> O = MakeRef<TIniObject>();
  double L = -1, T = -1;
  TFloatPoint S{-1, -1};
  EXPECT_FALSE(GetImageAspectParams(O.Get(), L, T, S));
  EXPECT_FALSE(GetImageAspectParams(nullptr, L, T, S));
  // The first number is stored as given and the other three as fractions times 100: 12.5, 0.25,
  // 0.5 and 0.125 become "12.5,25,50,12.5". Reading divides those three again.
  SetImageAspectParams(O.Get(), 12.5, 0.25, TFloatPoint{0.5f, 0.125f});
  EXPECT_EQ(O->GetString(u"EnableAspect", u""), u"1");
  EXPECT_EQ(O->GetString(u"AspectParams", u""), u"12.5,25,50,12.5");
  ASSERT_TRUE(GetImageAspectParams(O.Get(), L, T, S));
  EXPECT_DOUBLE_EQ(L, 12.5);
  EXPECT_FLOAT_EQ(float(T), 0.25f);
  EXPECT_FLOAT_EQ(S.X, 0.5f);
  EXPECT_FLOAT_EQ(S.Y, 0.125f);
  // Switching the flag off is enough to make reading fail, though AspectParams is still there, and
  // the output keeps its earlier value.
  O->SetString(u"EnableAspect", u"0");
  L = -1;
  EXPECT_FALSE(GetImageAspectParams(O.Get(), L, T, S));
  EXPECT_EQ(L, -1);
}

TEST(IsPresetedMask, PrefixInEitherCasePerLetter) {
  EXPECT_TRUE(IsPresetedMask(u"PRESETEDMASK:circle"));
  EXPECT_TRUE(IsPresetedMask(u"PresetedMask:"));
  EXPECT_TRUE(IsPresetedMask(u"presetedMASK:x"));
  // The colon belongs to the prefix; a name may be empty after it, but not lack it.
  EXPECT_FALSE(IsPresetedMask(u"PRESETEDMASK"));
  EXPECT_FALSE(IsPresetedMask(u"PRESETEDMASKS:x"));
}

TEST(ParseReferenceName, PrefixNumbersAndOptionalSecond) {
  int32_t A = -1, B = -1;
  EXPECT_TRUE(ParseReferenceName(u"%Reference%12,3", A, B));
  EXPECT_EQ(A, 12);
  EXPECT_EQ(B, 3);
  EXPECT_TRUE(ParseReferenceName(u"%reference%7", A, B));
  EXPECT_EQ(A, 7);
  // A missing second number sets B to 0 and doesn't leave the 3 from the call before.
  EXPECT_EQ(B, 0);
  EXPECT_TRUE(ParseReferenceName(u"%reference%8,", A, B));
  EXPECT_EQ(B, 0);
  EXPECT_FALSE(ParseReferenceName(u"%reference%x,1", A, B));
  EXPECT_FALSE(ParseReferenceName(u"%reference%1,y", A, B));
  EXPECT_FALSE(ParseReferenceName(u"%ref%1", A, B));
}

// Dots, colons and parentheses all serve as separators, and letter case is ignored. A failure may
// still report a type: "Container.Video.1" is refused with rtVideo, and an unknown word gives
// rtUnknown. The index stays at its starting -1 in the refused cases.
TEST(ParseContainerName, TypeAndIndex) {
  struct C {
    const char16_t* Name;
    bool Ok;
    TReferenceType Type;
    int32_t Index;
  };
  for (const C& K : {C{u"Container.Image.3", true, rtImage, 3}, C{u"container(Text)12", true, rtText, 12},
                     C{u"CONTAINER:ViewPort:5)", true, rtViewPort, 5}, C{u"Container.Video.1", false, rtVideo, -1},
                     C{u"Container.Other.1", false, rtUnknown, -1}, C{u"Image.Container.1", false, rtImage, -1},
                     C{u"Container.Image.x", false, rtImage, -1}}) {
    int32_t Index = -1;
    TReferenceType T = rtImage;
    EXPECT_EQ(ParseContainerName(K.Name, Index, T), K.Ok) << U8(K.Name);
    EXPECT_EQ(T, K.Type) << U8(K.Name);
    EXPECT_EQ(Index, K.Index) << U8(K.Name);
  }
  EXPECT_EQ(RefType2WStr(rtViewPort), u"ViewPort");
  EXPECT_EQ(RefType2WStr(rtUnknown), u"");
}

TEST(ParseIniObject_ImageName, PiecesAndCount) {
  std::vector<String> P(2);
  // The count may exceed the space given: three pieces are found, but only the two that fit are
  // stored.
  EXPECT_EQ(ParseIniObject_ImageName(u"a:b:c", P), 3);
  EXPECT_EQ(P, (std::vector<String>{u"a", u"b"}));
  std::vector<String> Q(3);
  EXPECT_EQ(ParseIniObject_ImageName(u"a:b:", Q), 2);
  // A colon at the very end starts no new piece and stays attached to the last one.
  EXPECT_EQ(Q[1], u"b:");
  EXPECT_EQ(ParseIniObject_ImageName(u"", Q), 0);
  EXPECT_EQ(ParseIniObject_ImageName(u"x", Q), 1);
}

TEST(ObjectPathParts, NamesAndPaths) {
  const String P = u"Container:MainVideo:FileName";
  EXPECT_EQ(ExtractObjName(P, 1, 100), u"Container");
  // Positions count from 1 and the end is inclusive: "Container" fills 1 to 9, the colon is 10, so
  // 11 to 14 is "Main". An end beyond the text is cut to its length.
  EXPECT_EQ(ExtractObjName(P, 11, 100), u"MainVideo");
  EXPECT_EQ(ExtractObjName(P, 11, 14), u"Main");
  EXPECT_EQ(ExtractObjectPath(P, 1, int32_t(P.size()), false), u"Container:MainVideo");
  EXPECT_EQ(ExtractObjectPath(P, 0, int32_t(P.size()), true), u"Container:MainVideo:");
  // The range 1 to 9 stops short of the first colon, so there is no parent path to return.
  EXPECT_EQ(ExtractObjectPath(P, 1, 9, true), u"");
}

TEST(ReadCommaStrings, LeadingBlanksSkippedEndsKept) {
  std::vector<String> P(4);
  EXPECT_EQ(ReadCommaStrings(u" a, b", P), 2);
  EXPECT_EQ(P[0], u"a");
  EXPECT_EQ(P[1], u"b");
  EXPECT_EQ(ReadCommaStrings(u"x ,\ty", P), 2);
  EXPECT_EQ(P[0], u"x ");
  EXPECT_EQ(P[1], u"y");
  // Empty input still counts as one empty string, unlike ParseIniObject_ImageName, which returns
  // 0.
  EXPECT_EQ(ReadCommaStrings(u"", P), 1);
  EXPECT_EQ(P[0], u"");
  std::vector<String> One(1);
  EXPECT_EQ(ReadCommaStringsEx(u"a;b;c", One, u';'), 3);
  EXPECT_EQ(One[0], u"a");
}

TEST(TruncSpace, ControlAndBlankAtBothEnds) {
  EXPECT_EQ(TruncSpace(u" \t\r\na b\x01 "), u"a b");
  EXPECT_EQ(TruncSpace(u"   "), u"");
}

TEST(BarStrings, JoinAndSplit) {
  TRef<TStringList> L = MakeRef<TStringList>();
  WideString2Strings(u"a||b|", L.Get());
  ASSERT_EQ(L->GetCount(), 3);
  EXPECT_EQ(L->GetString(1), u"");
  // The bar at the end stays in the last string, while the doubled bar in the middle yields an
  // empty one.
  EXPECT_EQ(L->GetString(2), u"b|");
  WideString2Strings(u"a|b|c", L.Get());
  EXPECT_EQ(Strings2WideString(L.Get()), u"a|b|c");
  // An empty last string does not come back.
  L->Add(u"");
  WideString2Strings(Strings2WideString(L.Get()), L.Get());
  EXPECT_EQ(L->GetCount(), 3);
}

// A blank turns into an underscore, so a real underscore has to be escaped to survive the way
// back. Escapes are & and four hex digits; "]" and non-ASCII letters pass unchanged.
TEST(IdentName, EscapesAndBack) {
  struct C {
    const char16_t* Text;
    const char16_t* Ident;
  };
  for (const C& K : {C{u";", u"&003B"}, C{u"a b", u"a_b"}, C{u"x_y", u"x&005Fy"}, C{u"k=v[1]&", u"k&003Dv&005B1]&0026"},
                     C{u"\t", u"&0009"}, C{u"\u00e9\u4e2d", u"\u00e9\u4e2d"}}) {
    EXPECT_EQ(StringToIdentName(K.Text), K.Ident) << U8(K.Text);
    EXPECT_EQ(IdentNameToString(K.Ident), K.Text) << U8(K.Text);
  }
  EXPECT_EQ(IdentNameToString(u"&003b"), u";");
  // A character that is no hex digit counts as 0, so "00zB" reads as 000B.
  EXPECT_EQ(IdentNameToString(u"&00zB"), u"\u000B");
}

TEST(DataTag, HoldsTextAndObject) {
  TRef<TStringList> Obj = MakeRef<TStringList>();
  TRef<TDataTag> Tag = TRef<TDataTag>::Adopt(AllocDataTag(Obj.Get(), u"t"));
  EXPECT_EQ(Tag->Text, u"t");
  EXPECT_EQ(Tag->Obj, Obj.Get());
}

}  // namespace
