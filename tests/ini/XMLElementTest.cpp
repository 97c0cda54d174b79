/*
 * Checks the XML tree from parsing to editing. In-memory documents go through AnalyzeXMLStream
 * into a fresh root element, and the tests compare the result code and the tree left under that
 * root. Entity expansion and storage are tested directly on ExtractText and TEntityStorage,
 * without parsing. The expansion table has a second use: a global environment runs it before the
 * tests start, so that cached character references already exist when a test counts objects.
 * Ownership matters in several tests, because elements can be detached from a tree or inserted
 * into one by hand.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "TestPaths.h"
#include "base/UTF8.h"
#include "MemoryStreams.h"
#include "files/MemoryStream.h"
#include "ini/XMLElement.h"
#include "ini/XMLTokenizer.h"

namespace {

// The stream is a temporary that lives until the end of the return expression, so the raw pointer
// stays valid for the whole call but must not be kept afterwards.
TAnalyzeResult ParseInto(TXMLElement* E, std::string_view Xml) {
  return AnalyzeXMLStream(StreamOf(Xml).Get(), E);
}

// A wrong result is recorded together with the document text, but the test goes on and still gets
// the root. Callers can therefore look at what a failed parse left behind.
TRef<TNamedXMLElement> Parse(std::string_view Xml, TAnalyzeResult Expect = ar_Success) {
  TRef<TNamedXMLElement> Root = TRef<TNamedXMLElement>::Adopt(AllocNamedXMLElement(u"root"));
  EXPECT_EQ(ParseInto(Root.Get(), Xml), Expect) << Xml;
  return Root;
}

// Element names and text of the direct children, "|" separated.
std::string Children(TXMLElement* E) {
  std::string R;
  for (int32_t I = 0; I < E->GetChildCount(); ++I) {
    TXMLElement* C = E->GetChild(I);
    if (I) R += '|';
    R += WideStringToUTF8(C->GetName());
    // Comment nodes pass this cast as well as text nodes, so "<r>a<!-- c -->b</r>" lists the
    // children of r as "#text=a|#comment=<!-- c -->|#text=b", while an ordinary element shows just
    // its name.
    if (auto* T = dynamic_cast<TXMLText*>(C)) R += "=" + WideStringToUTF8(T->Text);
  }
  return R;
}

}  // namespace

namespace {

struct TExpansionCase {
  const char16_t* Text;
  const char16_t* Value;
};
// Text that is no known entity or valid reference stays as written, including an "&amp" without
// its semicolon. Expansion is a single pass: "&amp;amp;" becomes "&amp;" and is not expanded
// again. The number bases differ on bad digits: "&#12a;" is left whole, while "&#x41z;" still
// yields A.
const TExpansionCase ExpansionCases[] = {
    {u"x &amp; y &lt;z&gt; &#65;&#x42;&#x46;", u"x & y <z> ABF"},
    {u"&quot;&apos;", u"\"'"},
    {u"&#X4a;&#0233;", u"J\u00E9"},
    {u"&#x1F600;", u"\uF600"},  // a reference keeps the low 16 bits
    {u"a &unknown; b", u"a &unknown; b"},
    {u"&#xZZ; &#; &#12a;", u"&#xZZ; &#; &#12a;"},
    {u"&#x41z;&#x;", u"A&#x;"},  // hexadecimal digits end at the first other unit
    {u"no end &amp", u"no end &amp"},
    {u"&amp;amp;", u"&amp;"},
    {u"&", u"&"},
};

// Character references are cached for the process's life: the ones the
// tests use are made before any test counts its objects.
class TCharRefCache : public testing::Environment {
public:
  void SetUp() override {
    // This element is released when SetUp returns, so what outlives the call is the cache that the
    // expansions filled.
    TRef<TNamedXMLElement> E = MakeRef<TNamedXMLElement>(u"e");
    for (const TExpansionCase& C : ExpansionCases) ExtractText(E.Get(), C.Text);
  }
};
// The initializer registers the environment before main runs. GoogleTest takes ownership of the
// object, so it must not be deleted here.
testing::Environment* const CharRefCache = testing::AddGlobalTestEnvironment(new TCharRefCache);

}  // namespace

TEST(XMLEntities, ExpansionTable) {
  TRef<TNamedXMLElement> E = MakeRef<TNamedXMLElement>(u"e");
  for (const TExpansionCase& C : ExpansionCases) EXPECT_EQ(ExtractText(E.Get(), C.Text), C.Value) << WideStringToUTF8(C.Text);
  // The range is a one-based start and a length: in "xx&lt;yy" unit 3 is the ampersand and 4 units
  // cover "&lt;", so the surrounding letters are not returned.
  EXPECT_EQ(ExtractTextEx(E.Get(), u"xx&lt;yy", 3, 4), u"<");
}

TEST(XMLEntitiesDeathTest, StandardTableIsFreedBeforeTheLeakReport) {
  // The threadsafe style runs the child by starting the test program again, so its exit goes
  // through the shutdown of a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The table has to exist first; otherwise its absence from the leak report would prove nothing.
  ASSERT_NE(StandardEntity, nullptr);
  // The leak report goes to standard output at exit; the child sends it to
  // the checked error stream.
  EXPECT_EXIT(
      {
        DisableShowLeaks = false;
        dup2(2, 1);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(testing::Not(testing::HasSubstr("TEntityStorage")), testing::Not(testing::HasSubstr("TXMLEntity"))));
}

// Adding a name that is already present replaces its value and still returns true. A character
// reference is named by its decimal code, so 'A' gives "65", and a second request returns the same
// object.
TEST(XMLEntities, Storage) {
  TRef<TEntityStorage> S = MakeRef<TEntityStorage>(7);
  EXPECT_TRUE(S->AddEntity(u"&e;", u"1"));
  EXPECT_TRUE(S->AddEntity(u"&e;", u"2"));
  ASSERT_NE(S->GetEntity(u"&e;"), nullptr);
  EXPECT_EQ(S->GetEntity(u"&e;")->Value, u"2");
  S->DeleteEntity(u"&e;");
  EXPECT_EQ(S->GetEntity(u"&e;"), nullptr);
  TXMLEntity* R = S->GetCharRef(u'A');
  EXPECT_EQ(R->Name, u"65");
  EXPECT_EQ(R->Value, u"A");
  EXPECT_EQ(S->GetCharRef(u'A'), R);
}

TEST(XMLDocument, PresetFixture) {
  // Binary mode hands the bytes to the parser unchanged. If the fixture can't be opened, Xml stays
  // empty and Parse reports the failure, since an empty document gives ar_ConverterError.
  std::ifstream F(std::string(TestDataDir()) + "/text/preset.xml", std::ios::binary);
  const std::string Xml((std::istreambuf_iterator<char>(F)), {});
  TRef<TNamedXMLElement> Root = Parse(Xml);
  TXMLElement* Preset = Root->FindFirst(u"preset");
  ASSERT_NE(Preset, nullptr);
  TXMLElement* T = Preset->FindFirst(u"template");
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->ReadAttribute(u"name"), u"Web & Mobile");
  EXPECT_EQ(T->ReadAttribute(u"kind"), u"mp4");
  // Attribute names are case-sensitive, and one that is not found reads as an empty string.
  EXPECT_EQ(T->ReadAttribute(u"Kind"), u"");
  EXPECT_EQ(T->FindFirst(u"title")->GetValue(), u"Fish <&> Chips");
  // A CDATA section keeps its markers in the value, and the markup inside it is neither parsed nor
  // expanded.
  EXPECT_EQ(T->FindFirst(u"data")->GetValue(), u"<![CDATA[<raw>]]>");
  TXMLElement* Size = T->FindFirst(u"size");
  ASSERT_NE(Size, nullptr);
  EXPECT_EQ(Size->GetAttributeCount(), 2);
  EXPECT_EQ(Size->ReadAttribute(u"h"), u"720");
  EXPECT_EQ(T->FindNext(u"size", Size), nullptr);
  EXPECT_EQ(Root->FindFirst(u"template"), nullptr);  // only direct children

  // Detach the template as the preset reader does; it outlives the tree.
  ASSERT_TRUE(Preset->DeleteChild(u"template", false));
  EXPECT_EQ(T->Parent, nullptr);
  Root.Reset();
  EXPECT_EQ(T->FindFirst(u"title")->GetValue(), u"Fish <&> Chips");
  // The false passed to DeleteChild left the element alive, and the tree it came from is gone, so
  // the test has to free it itself.
  T->Free();
}

TEST(XMLDocument, ParseResults) {
  // Children is compared for failed documents too. A parse error keeps what was built before it:
  // "<a><b></a>" fails on the mismatched end tag but leaves a under the root. Input that can't be
  // converted leaves the root empty.
  struct Case {
    const char* Xml;
    TAnalyzeResult Result;
    const char* Children;
  } Cases[] = {
      {"<template a='1' a='2'/>", ar_Success, "template"},
      {"<r>a<!-- c -->b</r>", ar_Success, "r"},
      {"<a><b></a>", ar_XMLParseError, "a"},
      {"<a>", ar_XMLParseError, "a"},
      {"<a><a></a>", ar_Success, "a"},
      {"<a></a></b><c/>", ar_Success, "a"},  // a stray end tag ends the top level
      {"<a x y='1' z=2>t</a>", ar_Success, "a"},
      {"<a x='never closed>", ar_XMLParseError, "a"},
      {"", ar_ConverterError, ""},
      {"\x80\x81\x82", ar_ConverterError, ""},
  };
  for (const Case& C : Cases) {
    TRef<TNamedXMLElement> Root = Parse(C.Xml, C.Result);
    EXPECT_EQ(Children(Root.Get()), C.Children) << C.Xml;
  }
  EXPECT_EQ(AnalyzeXMLStream(nullptr, nullptr), ar_InvalidParams);

  // Nesting is bounded instead of exhausting the stack.
  std::string Deep;
  // An unclosed "<a>" is already an error at depth one, so what counts here is that the parse
  // returns at all. The balanced document that follows shows that a depth of XMLMaxDepth is still
  // accepted.
  for (int I = 0; I < 100000; ++I) Deep += "<a>";
  Parse(Deep, ar_XMLParseError);
  Deep.clear();
  for (int I = 0; I < XMLMaxDepth; ++I) Deep += "<a>";
  for (int I = 0; I < XMLMaxDepth; ++I) Deep += "</a>";
  Parse(Deep, ar_Success);

  // A repeated attribute is no error: the later value overwrites the earlier one, leaving a single
  // attribute with the value 2.
  TRef<TNamedXMLElement> R = Parse("<template a='1' a='2'/>");
  TXMLElement* T = R->FindFirst(u"template");
  EXPECT_EQ(T->GetAttributeCount(), 1);
  EXPECT_EQ(T->ReadAttribute(u"a"), u"2");

  R = Parse("<r>a<!-- c -->b</r>");
  EXPECT_EQ(Children(R->GetChild(0)), "#text=a|#comment=<!-- c -->|#text=b");
  // The value joins the child nodes in order and includes the comment with its markup.
  EXPECT_EQ(R->GetChild(0)->GetValue(), u"a<!-- c -->b");

  R = Parse("<a x y='1' z=2>t</a>");
  EXPECT_EQ(R->GetChild(0)->GetAttributeCount(), 1);  // malformed attributes are skipped
  EXPECT_EQ(R->GetChild(0)->ReadAttribute(u"y"), u"1");

  // A base element makes no children, so a document with elements fails.
  TRef<TBaseXMLElement> Base = MakeRef<TBaseXMLElement>();
  EXPECT_EQ(ParseInto(Base.Get(), "text only"), ar_Success);
  EXPECT_EQ(ParseInto(Base.Get(), "<a/>"), ar_XMLParseError);
}

TEST(XMLDocument, UTF16Document) {
  // These two bytes are the little-endian byte order mark, so the loop writes the low byte of a
  // unit first: U+4E2D goes out as 2D 4E.
  std::string Xml = "\xFF\xFE";
  for (char16_t C : String(u"<r v='\u00E9'>\u4E2D</r>")) {
    Xml.push_back(char(C & 0xFF));
    Xml.push_back(char(C >> 8));
  }
  TRef<TNamedXMLElement> R = Parse(Xml);
  TXMLElement* E = R->FindFirst(u"r");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->ReadAttribute(u"v"), u"\u00E9");
  EXPECT_EQ(E->GetValue(), u"\u4E2D");
}

TEST(XMLDocument, TreeEditing) {
  TRef<TNamedXMLElement> R = MakeRef<TNamedXMLElement>(u"r");
  TXMLElement* A = R->AddChild(u"a");
  TXMLElement* C = R->AddChild(u"c");
  TXMLElement* B = R->InsertChild(1, u"b");
  R->InsertChild(99, u"d");  // clamped to the end
  EXPECT_EQ(Children(R.Get()), "a|b|c|d");
  EXPECT_EQ(A->GetNext(), B);
  EXPECT_EQ(C->GetPrev(), B);
  B->Free();  // freeing a child in the tree unlinks it first
  EXPECT_EQ(Children(R.Get()), "a|c|d");
  EXPECT_EQ(A->GetNext(), C);
  EXPECT_EQ(C->GetPrev(), A);

  A->WriteAttribute(u"x", u"1");
  A->WriteAttribute(u"y", u"2");
  // Rewriting x keeps its place at index 0, so y stays at 1. After x is removed y moves down to 0,
  // which means that indexes must not be kept across a removal.
  A->WriteAttribute(u"x", u"3");
  EXPECT_EQ(A->FindAttribute(u"y"), 1);
  EXPECT_EQ(A->ReadAttribute(u"x"), u"3");
  EXPECT_TRUE(A->RemoveAttribute(u"x"));
  EXPECT_FALSE(A->RemoveAttribute(u"x"));
  EXPECT_EQ(A->GetAttributeByIndex(0)->Name, u"y");
  EXPECT_EQ(A->GetAttributeByIndex(1), nullptr);
  A->SetValue(u"t&amp;");
  // Setting an empty value does not clear the element: the earlier text node stays, and its entity
  // is expanded on reading, giving "t&".
  A->SetValue(u"");
  EXPECT_EQ(A->GetValue(), u"t&");
  EXPECT_EQ(A->GetChildCount(), 1);

  // A text node refuses children and attributes.
  TXMLElement* Text = A->GetChild(0);
  EXPECT_EQ(Text->AddChild(u"x"), nullptr);
  EXPECT_EQ(Text->AllocAttribute(), -1);

  // Assign copies the name, attributes and children into new nodes, as the differing child
  // pointers show.
  TRef<TNamedXMLElement> Copy = MakeRef<TNamedXMLElement>();
  Copy->Assign(R.Get());
  EXPECT_EQ(Copy->Name, u"r");
  EXPECT_EQ(Children(Copy.Get()), "a|c|d");
  EXPECT_EQ(Copy->GetChild(0)->GetValue(), u"t&");
  EXPECT_EQ(Copy->GetChild(0)->ReadAttribute(u"y"), u"2");
  EXPECT_NE(Copy->GetChild(0), A);

  std::string Seen;
  // Inside decides whether the walk enters the element just visited, and the return value whether
  // it goes on to the next sibling. Here a is entered and yields its text node, c stops the walk,
  // and d is not reached. Stopping early still counts as success; a null callback does not.
  EXPECT_TRUE(R->Traverse([&](TXMLElement* E, bool& Inside) {
    Seen += WideStringToUTF8(E->GetName()) + ",";
    Inside = E->GetName() != u"c";
    return E->GetName() != u"c";  // stops the walk of the top level at c
  }));
  EXPECT_EQ(Seen, "a,#text,c,");
  EXPECT_FALSE(R->Traverse(nullptr));

  // The flag is refused while the element has children and accepted once ClearXMLElement has
  // removed them.
  EXPECT_FALSE(R->SetParseEmptyFlag(true));
  ClearXMLElement(R.Get());
  EXPECT_EQ(R->GetChildCount(), 0);
  EXPECT_TRUE(R->SetParseEmptyFlag(true));

  TRef<TNamedXMLElement> Loose = MakeRef<TNamedXMLElement>(u"loose");
  EXPECT_TRUE(InsertXMLElement(0, R.Get(), Loose.Get()));
  EXPECT_FALSE(InsertXMLElement(0, R.Get(), Loose.Get()));  // already a child
  // Loose still releases its own reference at the end of the test. Without this extra one, Loose
  // and the tree would both give up the same reference.
  TRefObject::AddRef(Loose.Get());  // the tree now holds one reference
}
