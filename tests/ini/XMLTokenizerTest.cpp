/*
 * Checks how TXMLAnalyzer cuts character input into tokens. A small feed object supplies the text
 * through the ReadBuffer callback, and Tokens drives GetNextToken until the input ends, writing
 * the tokens into one string for comparison. The table runs with large slices and again with one
 * unit per call, so a token that depends on where a refill happens shows up as a difference. The
 * remaining tests call the analyzer step by step, because OpenElement, GetAttribute and
 * CloseElement work on the token read last.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/UTF8.h"
#include "ini/XMLTokenizer.h"

namespace {

// Feeds the analyzer from a string in slices of at most Step units.
struct TXmlFeed {
  String Text;
  // Index of the next unit to deliver; it moves on with each call, so one feed serves a single
  // pass over the text.
  size_t P = 0;
  size_t Step = 1 << 20;
  bool operator()(std::span<char16_t> Buffer, int32_t& Pos, int32_t Size) {
    // The count is the smallest of the slice limit, the text left and the room in the buffer. Pos
    // must not exceed Size, as the difference is cast to an unsigned type. At the end of the text
    // N is 0, so Pos stays where it was although the call still returns true.
    const size_t N = std::min({Step, Text.size() - P, size_t(Size - Pos)});
    std::copy_n(Text.begin() + long(P), N, Buffer.begin() + Pos);
    P += N;
    Pos += int32_t(N);
    return true;
  }
};

const char* TypeName(TTokenType T) {
  // Indexed by the enumerator's value, so the names must stay in the order of TTokenType.
  static const char* Names[] = {"Empty", "Element", "EmptyElement", "Attribute", "Text",
                                "Comment", "CDATA", "DTD", "Declaration"};
  return Names[T];
}

// Every token as "Type[text]", separated by blanks, until the input ends.
std::string Tokens(const String& Xml, size_t Step = 1 << 20) {
  TRef<TXMLAnalyzer> A = MakeRef<TXMLAnalyzer>();
  A->ReadBuffer = TXmlFeed{Xml, 0, Step};
  std::string R;
  // The bound ends the loop even if the analyzer stops advancing; the test then fails on the text
  // instead of hanging.
  for (int I = 0; I < 100; ++I) {
    const TTokenType T = A->GetNextToken();
    // The type alone doesn't mark the end, because end tags, "/>" and a stray "<" are reported as
    // ttEmpty too. Those have a size above zero.
    if (T == ttEmpty && A->GetTokenSize() == 0) break;  // end of input, or nothing consumed
    if (!R.empty()) R += ' ';
    R += TypeName(T);
    R += "[" + WideStringToUTF8(A->GetTokenText()) + "]";
  }
  return R;
}

struct TokenCase {
  const char16_t* Xml;
  const char* Expected;
};

class XMLTokens : public testing::TestWithParam<TokenCase> {};

}  // namespace

TEST_P(XMLTokens, Cut) {
  EXPECT_EQ(Tokens(GetParam().Xml), GetParam().Expected);
  EXPECT_EQ(Tokens(GetParam().Xml, 1), GetParam().Expected) << "fed one unit at a time";
}

// The ">" that closes a tag with attributes belongs to no token, while a tag without blanks or
// attributes includes it, as in "<a>". A comment or CDATA section runs to its first full
// terminator, so in "<![CDATA[x]]]>y" the extra bracket is content and the text starts at y.
INSTANTIATE_TEST_SUITE_P(
    Table, XMLTokens,
    testing::Values(
        TokenCase{u"<a/>", "EmptyElement[<a/>]"},
        TokenCase{u"<a />", "EmptyElement[<a />]"},
        TokenCase{u"<a x='1'/>", "Element[<a ] Attribute[x='1'] Empty[/>]"},
        TokenCase{u"<a x='1'>t</a>", "Element[<a ] Attribute[x='1'] Text[t] Empty[</a>]"},
        TokenCase{u"<a  x = \"1\"\n y='2' >", "Element[<a  ] Attribute[x = \"1\"] Attribute[y='2']"},
        TokenCase{u"<a>\n <b/>\n</a>", "Element[<a>] Text[\n ] EmptyElement[<b/>] Text[\n] Empty[</a>]"},
        TokenCase{u"<a x='<>'>", "Element[<a ] Attribute[x='<>']"},
        TokenCase{u"<!---->x", "Comment[<!---->] Text[x]"},
        TokenCase{u"<!-- a -- b -->", "Comment[<!-- a -- b -->]"},
        TokenCase{u"<!-- a --->", "Comment[<!-- a --->]"},
        TokenCase{u"<!-- open", "Comment[<!-- open]"},
        TokenCase{u"<![CDATA[x]]]>y", "CDATA[<![CDATA[x]]]>] Text[y]"},
        TokenCase{u"<![CDAT[x]>", "CDATA[<!] Text[[CDAT[x]>]"},
        TokenCase{u"<?xml version='1.0' encoding='ISO-8859-1'?><r/>",
                  "Declaration[<?xml version='1.0' encoding='ISO-8859-1'?>] EmptyElement[<r/>]"},
        TokenCase{u"<!DOCTYPE r [ <!ENTITY e 'v'> <!-- c --> ]><r/>",
                  "DTD[<!DOCTYPE r [ <!ENTITY e 'v'> <!-- c --> ]>] EmptyElement[<r/>]"},
        TokenCase{u"<!1>", "Text[<!] Text[1>]"},
        TokenCase{u"< a>", "Empty[<] Text[ a>]"},
        TokenCase{u"<1>", "Empty[<] Text[1>]"},
        TokenCase{u"</a/>", "EmptyElement[</a/>]"},
        TokenCase{u"<\u00E9l\u00E8ve \u4E2D='x'>", "Element[<\u00E9l\u00E8ve ] Attribute[\u4E2D='x']"}));

TEST(XMLTokenizer, MalformedAttributesAlwaysAdvance) {
  // A name without "=", or "=" without a quote, is skipped; the tokenizer
  // never reports the same position twice.
  EXPECT_EQ(Tokens(u"<a x y='1'>t"), "Element[<a ] Attribute[x ] Attribute[y='1'] Text[t]");
  EXPECT_EQ(Tokens(u"<a x=1 y='2'/>"), "Element[<a ] Attribute[x=1] Attribute[y='2'] Empty[/>]");
  EXPECT_EQ(Tokens(u"<a x=1/>"), "Element[<a ] Attribute[x=1] Empty[/>]");
  EXPECT_EQ(Tokens(u"<a x='open"), "Element[<a ] Attribute[x='open]");

  TRef<TXMLAnalyzer> A = MakeRef<TXMLAnalyzer>();
  A->ReadBuffer = TXmlFeed{u"<a x y='1'>"};
  ASSERT_EQ(A->GetNextToken(), ttElement);
  ASSERT_EQ(A->GetNextToken(), ttAttribute);
  String N, V;
  // For a name without a value the call fails and leaves the name empty, but the analyzer stays
  // usable: the next token is the well-formed y.
  EXPECT_FALSE(A->GetAttribute(N, V));
  EXPECT_EQ(N, u"");
  ASSERT_EQ(A->GetNextToken(), ttAttribute);
  EXPECT_TRUE(A->GetAttribute(N, V));
  EXPECT_EQ(N, u"y");
  EXPECT_EQ(V, u"1");
}

TEST(XMLTokenizer, ElementStateAndPositions) {
  TRef<TXMLAnalyzer> A = MakeRef<TXMLAnalyzer>();
  A->ReadBuffer = TXmlFeed{u"<a k=\"v &amp; w\">bc</a>"};
  String Name, Value;
  ASSERT_EQ(A->GetNextToken(), ttElement);
  EXPECT_TRUE(A->OpenElement(Name));
  EXPECT_EQ(Name, u"a");
  EXPECT_EQ(A->GetTokenPos(), 0);
  ASSERT_EQ(A->GetNextToken(), ttAttribute);
  ASSERT_TRUE(A->GetAttribute(Name, Value));
  EXPECT_EQ(Value, u"v &amp; w");  // no expansion here
  ASSERT_EQ(A->GetNextToken(), ttText);
  // Positions count from zero over the whole input. The start tag takes units 0 to 16, with
  // "&amp;" counted as the five units it has in the source, so the text begins at 17.
  EXPECT_EQ(A->GetTokenPos(), 17);
  EXPECT_EQ(A->GetTokenSize(), 2);
  // The current token is text, so there is no element to open.
  EXPECT_FALSE(A->OpenElement(Name));
  ASSERT_EQ(A->GetNextToken(), ttEmpty);
  EXPECT_TRUE(A->CloseElement(u"a"));
  EXPECT_FALSE(A->CloseElement(u"A"));  // names are case-sensitive
  EXPECT_EQ(A->GetNextToken(), ttEmpty);
  EXPECT_EQ(A->LastToken, ttEmpty);
}

TEST(XMLTokenizer, LongTokensGrowTheWindow) {
  const String Long(150000, u'x');
  const String Xml = u"<a v='" + Long + u"'>" + Long + u"</a>";
  TRef<TXMLAnalyzer> A = MakeRef<TXMLAnalyzer>();
  // With 4096 units per call, one run of 150000 needs at least 37 refills, so a token has to
  // survive many of them in one piece.
  A->ReadBuffer = TXmlFeed{Xml, 0, 4096};
  ASSERT_EQ(A->GetNextToken(), ttElement);
  ASSERT_EQ(A->GetNextToken(), ttAttribute);
  // The extra four units are the name, the equals sign and the two quotes.
  EXPECT_EQ(A->GetTokenSize(), int64_t(Long.size()) + 4);
  ASSERT_EQ(A->GetNextToken(), ttText);
  EXPECT_EQ(A->GetTokenSize(), int64_t(Long.size()));
  // Six units come before the value and two after it, so the text starts at 150008. Positions stay
  // relative to the start of the input, however far the reading has moved on.
  EXPECT_EQ(A->GetTokenPos(), int64_t(Long.size()) + 8);
  ASSERT_EQ(A->GetNextToken(), ttEmpty);
  EXPECT_EQ(A->GetTokenPos(), 2 * int64_t(Long.size()) + 8);
}
