// The web page of HTML5 jobs: values and sections of the template, the page
// beside the video, escaping of names and the video element snippet.
#include "app/encoder/HTML5Page.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "TestPaths.h"
#include "app/core/EncoderParamStr.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "media/encode/EncoderParams.h"

namespace {

// Checks the web page of a video job at three levels: the answers to single template tags, the
// file written beside the video, and the video element kept as a snippet. The value tests build a
// page from in-memory settings and call OnGetName or OnGetSection directly, without a template.
// The write tests run Create first, on a small template in a temporary folder or on the shipped
// one, then look at the snippet, the text or the bytes on disk. Files are handled in binary mode
// because whole contents are compared.
std::string HTML5ReadAll(const String& Path) {
  std::ifstream F(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// The unnamed stream closes at the end of the statement, so the text is on disk before a test goes
// on to Create.
void HTML5WriteAll(const String& Path, const std::string& Text) {
  std::ofstream(StringToSysPath(Path), std::ios::binary) << Text;
}

// The page size and the video size differ on purpose: value_w answering 1280 instead of 640 would
// show that the two pairs were swapped.
TEncoderJobSettings HTML5Settings(int32_t Flags) {
  TEncoderJobSettings S;
  S.OutputType = 4;
  S.PageWidth = 640;
  S.PageHeight = 360;
  S.Width = 1280;
  S.Height = 720;
  S.Flags = Flags;
  return S;
}

TEST(HTML5PageValues, NamesSizesAndThePageBesideTheVideo) {
  TTempFolder T;
  // Two dots in the name show that only the last extension goes: the page is Trip.final.html, not
  // Trip.html.
  const String Output = T / u"Trip.final.mp4";
  auto Page = MakeRef<THTML5Page>(HTML5Settings(0), Output);
  // The last two rows fix the lookup rule: tags are case sensitive, so Name is as unknown as
  // other, and an unknown tag gives an empty string.
  const std::pair<const char16_t*, const char16_t*> Cases[] = {
      {u"name", u"Trip.final"}, {u"FileName", u"Trip.final.mp4"}, {u"value_w", u"640"}, {u"value_h", u"360"},
      {u"res_w", u"1280"},      {u"res_h", u"720"},               {u"Name", u""},       {u"other", u""}};
  for (const auto& [Tag, Want] : Cases) EXPECT_EQ(Page->OnGetName(nullptr, Tag), Want) << StringToSysPath(Tag);
  EXPECT_EQ(Page->PageFile(), T / u"Trip.final.html");
  EXPECT_EQ(HTML5PageFile(u"/Movies/clip"), u"/Movies/clip.html");
}

TEST(HTML5PageValues, DefaultPageSizeFromAnEmptyField) {
  TEncoderJobSettings S;
  // The string holds 64 twice, so the expected 854 x 480 cannot have been copied from those
  // fields.
  ReadEncoderParams(u"p.kiv|4|/o/a.mp4|||||||64|64|aac|libx264|230|25|1|128|44100|0|0|||", S);
  auto Page = MakeRef<THTML5Page>(S, u"/o/a.mp4");
  EXPECT_EQ(Page->OnGetName(nullptr, u"value_w"), u"854");
  EXPECT_EQ(Page->OnGetName(nullptr, u"value_h"), u"480");
}

TEST(HTML5PageValues, NamesAreEscaped) {
  // The name holds all five characters that need an entity. The ampersand must be escaped once
  // only: replacing it after the others would turn &lt; into &amp;lt;.
  auto Page = MakeRef<THTML5Page>(HTML5Settings(0), u"/v/a<b>&\"c'.mp4");
  EXPECT_EQ(Page->OnGetName(nullptr, u"name"), u"a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(Page->OnGetName(nullptr, u"FileName").find(u'<'), String::npos);
}

struct THTML5SectionCase {
  int32_t Flags;
  bool Controls, Autoplay, Loop;
};

class HTML5PageSections : public testing::TestWithParam<THTML5SectionCase> {};

// Counting bits from zero, 128 is bit 7 (controls), 256 bit 8 (autoplay) and 512 bit 9 (loop). An
// unknown section stays off whatever the flags are.
TEST_P(HTML5PageSections, FollowFlagBitsSevenToNine) {
  const THTML5SectionCase& C = GetParam();
  auto Page = MakeRef<THTML5Page>(HTML5Settings(C.Flags), u"/v/a.mp4");
  EXPECT_EQ(Page->OnGetSection(nullptr, u"if_cont"), C.Controls);
  EXPECT_EQ(Page->OnGetSection(nullptr, u"if_auto"), C.Autoplay);
  EXPECT_EQ(Page->OnGetSection(nullptr, u"if_loop"), C.Loop);
  EXPECT_FALSE(Page->OnGetSection(nullptr, u"if_other"));
}

// The last row also sets the neighbouring bits 6 and 10 (64 and 1024), which must not disturb the
// three sections.
INSTANTIATE_TEST_SUITE_P(Flags, HTML5PageSections,
                         testing::Values(THTML5SectionCase{0, false, false, false},
                                         THTML5SectionCase{128 + 512, true, false, true},
                                         THTML5SectionCase{256, false, true, false},
                                         THTML5SectionCase{64 + 128 + 256 + 512 + 1024, true, true, true}));

TEST(HTML5PageWrite, ExpandsTheTemplateAndKeepsTheFirstVideoElement) {
  TTempFolder T;
  const String Template = T / u"videohtml.ini";
  HTML5WriteAll(Template,
                "<p>{{name}}</p><video src=\"{{FileName}}\"{{#if_cont}} controls{{/if_cont}}{{#if_auto}} "
                "autoplay{{/if_auto}}></video>\n<video id=\"2\"></video>");
  // Flag 128 alone keeps the if_cont text and drops the if_auto text. The name is escaped inside
  // the page, while the file on disk keeps the plain x<y.
  auto Page = MakeRef<THTML5Page>(HTML5Settings(128), T / u"x<y.mp4");
  ASSERT_TRUE(Page->Create(Template));
  const std::string Want =
      "<p>x&lt;y</p><video src=\"x&lt;y.mp4\" controls></video>\n<video id=\"2\"></video>";
  EXPECT_EQ(HTML5ReadAll(T / u"x<y.html"), Want);
  // The snippet is cut from the expanded text and ends at the first closing tag, so neither the
  // paragraph nor the second element is in it.
  EXPECT_EQ(Page->Snippet(), u"<video src=\"x&lt;y.mp4\" controls></video>");

  // A missing template gives an empty page and no snippet.
  auto Empty = MakeRef<THTML5Page>(HTML5Settings(0), T / u"e.mp4");
  Empty->Create(T / u"missing.ini");
  EXPECT_EQ(Empty->Snippet(), u"");
  EXPECT_EQ(HTML5ReadAll(T / u"e.html"), "");
}

TEST(HTML5PageWrite, TheShippedTemplateHasOneVideoElementWithEverySection) {
  TTempFolder T;
  auto Page = MakeRef<THTML5Page>(HTML5Settings(128 + 256 + 512), T / u"Trip.final.mp4");
  ASSERT_TRUE(Page->Create(SysPathToString(std::string(TestDataDir()) + "/../../resources/videohtml.ini")));
  const String& Snippet = Page->Snippet();
  EXPECT_NE(Snippet.find(u"width=\"640\" height=\"360\""), String::npos);
  for (const char16_t* Attr : {u" controls", u" autoplay", u" loop", u"src=\"Trip.final.mp4\"", u">Trip.final.mp4 ("})
    EXPECT_NE(Snippet.find(Attr), String::npos) << StringToSysPath(Attr);
  EXPECT_NE(Page->Text().find(u"<title>Trip.final</title>"), String::npos);
  // The search starts at the first closing tag, so a hit would mean a second video element.
  EXPECT_EQ(Page->Text().find(u"<video", Page->Text().find(u"</video>")), String::npos);
  EXPECT_EQ(HTML5VideoSnippet(u"no element"), u"");
}

// The value of the first src attribute of Page as a browser resolves it
// against the page's folder: HTML entities undone, then %XX escapes; empty
// when the attribute is missing or holds a character that would end or
// redirect a relative URL ("#", "?", a space, a quote, a "%" without two
// hexadecimal digits).
std::string HTML5ResolvedSrc(const std::string& Page) {
  const size_t At = Page.find("src=\"");
  if (At == std::string::npos) return {};
  // The end quote is looked for before entities are undone, since a &quot; inside the value must
  // not end it.
  const size_t End = Page.find('"', At + 5);
  std::string Value = Page.substr(At + 5, End - At - 5);
  // The ampersand comes last: &amp;lt; must become the text &lt; and not go on to become a
  // bracket.
  const std::pair<const char*, char> Entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  for (const auto& [Entity, C] : Entities)
    for (size_t P; (P = Value.find(Entity)) != std::string::npos;) Value.replace(P, std::strlen(Entity), 1, C);
  std::string Bytes;
  for (size_t I = 0; I < Value.size(); ++I) {
    const char C = Value[I];
    // Only literal characters are refused here; an escaped one such as %23 takes the branch below
    // and yields its # as part of the name.
    if (C == '#' || C == '?' || C == ' ' || C == '"' || C == '<') return {};
    if (C != '%') {
      Bytes += C;
      continue;
    }
    // The cast matters because isxdigit needs a non-negative value and a char above 0x7F may be
    // negative.
    if (I + 2 >= Value.size() || !std::isxdigit(uint8_t(Value[I + 1])) || !std::isxdigit(uint8_t(Value[I + 2])))
      return {};
    // For %23 the two digits give 35, the character #; the loop's own step then passes the third
    // character.
    Bytes += char(std::stoi(Value.substr(I + 1, 2), nullptr, 16));
    I += 2;
  }
  return Bytes;
}

// With the shipped template, the page's video source leads to the video
// whatever its name holds.
TEST(HTML5PageWrite, TheSourceOfThePageResolvesToTheVideo) {
  TTempFolder T;
  // The name with \xE9 alone is not valid UTF-8, so its raw byte has to survive the conversion to
  // String and the URL escaping.
  const char* Names[] = {"Trip #1.mp4", "what?.mp4", "100% fun.mp4", "a<b>&c.mp4", "x:y.mp4", "caf\xC3\xA9.mp4",
                         "lat\xE9.mp4", "it's \"q\".mp4"};
  for (const char* Name : Names) {
    SCOPED_TRACE(Name);
    const String Output = SysPathToString(T.SysPath() + "/" + Name);
    auto Page = MakeRef<THTML5Page>(HTML5Settings(128), Output);
    ASSERT_TRUE(Page->Create(SysPathToString(std::string(TestDataDir()) + "/../../resources/videohtml.ini")));
    EXPECT_EQ(HTML5ResolvedSrc(HTML5ReadAll(HTML5PageFile(Output))), Name);
  }
  EXPECT_EQ(FileNameURL(u"a b#?%.mp4"), u"a%20b%23%3F%25.mp4");
}

// The page goes through a temporary file renamed over it: a link planted at
// the temporary name or standing as the page is replaced, never written
// through, and what it points to stays as it was.
TEST(HTML5PageWrite, APlantedLinkIsReplacedNeverFollowed) {
  TTempFolder T, Elsewhere;
  const String Template = T / u"videohtml.ini";
  HTML5WriteAll(Template, "<video src=\"{{FileURL}}\"></video>");
  HTML5WriteAll(SysPathToString(Elsewhere.SysPath() + "/victim"), "precious");
  // Taken before any page is written, so a write through either link would show up as a change in
  // the other folder.
  const TTreeSnapshot Before = SnapshotTree(Elsewhere.SysPath());
  // The two links cover the two places separately: the temporary name of the page for a.mp4, and
  // the final name of the page for b.mp4.
  ASSERT_EQ(symlink((Elsewhere.SysPath() + "/victim").c_str(), (T.SysPath() + "/a.html.partial").c_str()), 0);
  ASSERT_EQ(symlink((Elsewhere.SysPath() + "/victim").c_str(), (T.SysPath() + "/b.html").c_str()), 0);
  for (const char16_t* Video : {u"a.mp4", u"b.mp4"}) {
    auto Page = MakeRef<THTML5Page>(HTML5Settings(0), T / Video);
    ASSERT_TRUE(Page->Create(Template)) << StringToSysPath(Video);
  }
  EXPECT_EQ(TreeChanges(Before, SnapshotTree(Elsewhere.SysPath())), "");
  const TTreeSnapshot Pages = SnapshotTree(T.SysPath());
  EXPECT_EQ(Pages.at("/a.html"), "file <video src=\"a.mp4\"></video>");
  EXPECT_EQ(Pages.at("/b.html"), "file <video src=\"b.mp4\"></video>");
  // The temporary names must be gone too, the one that began as a link included.
  EXPECT_FALSE(Pages.count("/a.html.partial"));
  EXPECT_FALSE(Pages.count("/b.html.partial"));
}

}  // namespace
