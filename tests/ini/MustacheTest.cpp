#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "ini/Mustache.h"

namespace {

std::string Expand(std::string_view Template, const std::map<std::string, std::string>& Values,
                   const std::map<std::string, bool>& Sections, std::vector<std::string>* Asked = nullptr) {
  TRef<TMustacheParser> M = MakeRef<TMustacheParser>();
  M->Data = Data2ByteString(Template);
  M->OnGetValue = [&](TMustacheParser*, const String& Name) {
    auto It = Values.find(WideStringToUTF8(Name));
    return It == Values.end() ? String() : UTF8ToWideString(It->second);
  };
  M->OnGetSection = [&](TMustacheParser*, const String& Name) {
    if (Asked) Asked->push_back(WideStringToUTF8(Name));
    auto It = Sections.find(WideStringToUTF8(Name));
    return It != Sections.end() && It->second;
  };
  M->Replace();
  return std::string(M->GetOutputBytes().View());
}

}  // namespace

TEST(Mustache, ExpansionTable) {
  const std::map<std::string, std::string> V = {{"name", "World"}, {"html", "<b>&amp;"}, {"a b", "sp"}};
  const std::map<std::string, bool> S = {{"show", true}, {"hide", false}, {" show", true}};
  struct Case {
    const char* Template;
    const char* Expected;
  } Cases[] = {
      {"Hello {{ name }}!", "Hello World!"},
      {"{{#show}}A{{/show}}B", "AB"},
      {"{{#hide}}A{{/hide}}B", "B"},
      {"{{^hide}}A{{/hide}}", "A"},
      {"{{^show}}A{{/show}}", ""},
      {"{{! note }}x", "x"},
      {"{{}}|{{   }}|{{/x}}|", "|||"},
      {"{{html}}", "<b>&amp;"},  // values are inserted unescaped
      {"{{a b}}", "sp"},
      {"{{missing}}.", "."},
      {"{{#hide}}{{#show}}in{{/show}}still hidden{{/hide}}out", "out"},
      {"{{#show}}1{{#hide}}2{{/hide}}3{{/show}}", "13"},
      // A hidden section counts the sections of the same name inside it.
      {"[{{#hide}}1{{#hide}}2{{/hide}}3{{/hide}}]", "[]"},
      {"[{{^show}}1{{#show}}2{{/show}}3{{/show}}]", "[]"},
      {"{{#hide}}{{^hide}}a{{/hide}}b{{/hide}}c", "c"},
      {"{{#show}}x{{/other}}y{{/show}}z", "xyz"},
      {"{{#show}}runs to the end", "runs to the end"},
      {"{{#hide}}hidden to the end", ""},
      {"a {{name", "a {{name"},
      {"{{name}} {{x", "World {{x"},
      {"{ {name} }{", "{ {name} }{"},
      {"{{{name}}}", "}"}  // the tag text is "{name",
  };
  for (const Case& C : Cases) EXPECT_EQ(Expand(C.Template, V, S), C.Expected) << C.Template;

  std::vector<std::string> Asked;
  Expand("{{# show}}A{{/ show}}", V, S, &Asked);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], " show");  // only the text between the braces is trimmed
  Asked.clear();
  Expand("{{#hide}}{{#show}}{{v}}{{/show}}{{/hide}}", V, S, &Asked);
  EXPECT_EQ(Asked, std::vector<std::string>{"hide"});  // nothing inside a hidden section is asked
}

TEST(Mustache, NoHandlersAndDeepSections) {
  TRef<TMustacheParser> M = MakeRef<TMustacheParser>();
  M->SetData(u"[{{v}}]{{#s}}no{{/s}}{{^s}}yes{{/s}}");
  M->Replace();
  EXPECT_EQ(M->GetOutputData(), u"[]yes");
  M->Replace();  // repeatable: the output is cleared
  EXPECT_EQ(M->GetOutputData(), u"[]yes");

  std::string Deep;
  for (int I = 0; I < 100000; ++I) Deep += "{{^s}}";
  M->Data = Data2ByteString(Deep + "x");
  M->Replace();
  EXPECT_EQ(M->GetOutputData(), u"x");
}

// Depth changes nothing: a hidden section hides its body under 256 shown
// ones as it does at the top, and the text after it shows.
TEST(Mustache, HiddenSectionsHideAtAnyDepth) {
  TRef<TMustacheParser> M = MakeRef<TMustacheParser>();
  M->OnGetSection = [](TMustacheParser*, const String& Name) { return Name == u"t"; };
  for (int Depth : {1, 255, 256, 257, 3000}) {
    std::string T;
    for (int I = 0; I < Depth; ++I) T += "{{#t}}";
    T += "{{#f}}hidden{{#t}}deeper{{/t}}{{/f}}{{^t}}hidden too{{/t}}shown";
    for (int I = 0; I < Depth; ++I) T += "{{/t}}";
    M->Data = Data2ByteString(T + "!");
    M->Replace();
    EXPECT_EQ(M->GetOutputData(), u"shown!") << Depth;
  }
}

TEST(Mustache, ByteOrderMarkAndFiles) {
  InstallFileStreams();
  TTempFolder T;
  const std::string Dir = T.SysPath();
  std::ofstream(Dir + "/t.html", std::ios::binary) << "\xEF\xBB\xBF<p>{{v}}</p>";

  TRef<TMustacheParser> M = MakeRef<TMustacheParser>();
  M->OnGetValue = [](TMustacheParser*, const String&) { return String(u"\u00E9"); };
  ASSERT_TRUE(M->LoadFromFile(SysPathToString(Dir + "/t.html")));
  EXPECT_TRUE(M->IsUTF8Prefix());
  M->Replace();
  EXPECT_EQ(M->GetOutputBytes().View(), "<p>\xC3\xA9</p>");
  ASSERT_TRUE(M->SaveToFile(SysPathToString(Dir + "/out.html")));
  std::ifstream F(Dir + "/out.html", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(F), {}), "\xEF\xBB\xBF<p>\xC3\xA9</p>");
  M->Replace(0);  // from byte 0 the mark is part of the text
  EXPECT_EQ(M->GetOutputBytes().View(), "\xEF\xBB\xBF<p>\xC3\xA9</p>");

  EXPECT_FALSE(M->LoadFromFile(SysPathToString(Dir + "/missing.html")));
  EXPECT_TRUE(M->Data.IsEmpty());
}

TEST(HTMLEscape, Table) {
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  } Cases[] = {
      {u"plain", u"plain"},
      {u"<a href=\"x\">", u"&lt;a href=&quot;x&quot;&gt;"},
      {u"Tom & Jerry's", u"Tom &amp; Jerry&#39;s"},
      {u"&amp;", u"&amp;amp;"},
      {u"", u""},
      {u"\u00E9\U0001F600", u"\u00E9\U0001F600"},
  };
  for (const Case& C : Cases) EXPECT_EQ(EscapeHTML(C.In), C.Out);
}
