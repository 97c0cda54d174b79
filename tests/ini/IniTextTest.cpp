#include "ini/IniText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "IniTestUtil.h"
#include "base/StrUtils.h"
#include "TempFolder.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "ini/TextSaver.h"

namespace {

const std::string Canonical =
    Bom +
    "; project file\r\n[Main]\r\nVersion=5\r\nTitle=Summer\r\n\r\n[Slide1]\r\nobject Main:Root\r\n"
    "  object Image1:Image\r\n    File=a.jpg\r\n  end\r\n  Visible=1\r\nend\r\n";

class WorkedExample : public testing::TestWithParam<const char*> {};

// Every encoding and line-end variant of the example loads to one tree and is
// written back as the canonical bytes.
TEST_P(WorkedExample, LoadsAndSavesCanonicalBytes) {
  EnsureFileStreams();
  auto F = MakeRef<TIniFile>();
  ASSERT_TRUE(F->LoadFromFile(SysPathToString(DataFile(GetParam()))));
  EXPECT_EQ(SaveIni(F.Get()), Canonical);

  ASSERT_EQ(F->GetCount(), 3);  // text line, Main, Slide1
  EXPECT_EQ(Str(F->GetItem(0)->Data), "; project file");
  EXPECT_EQ(F->ReadInteger(u"main", u"version", 0), 5);
  EXPECT_EQ(F->ReadString(u"Main", u"Title", u""), u"Summer");
  TIniSection* Slide = F->FindSection(u"Slide1");
  ASSERT_TRUE(Slide);
  TIniObject* Root = Slide->FindObjectEx(u"Main", u"root");
  ASSERT_TRUE(Root);
  TIniObject* Image = Root->FindObject(u"Image1");
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->GetString(u"File", u""), u"a.jpg");
  EXPECT_EQ(Root->GetString(u"Visible", u""), u"1");
  EXPECT_EQ(F->Sections->GetCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WorkedExample,
                         testing::Values("project.ini", "project_utf16.ini", "project_nobom_lf.ini",
                                         "project_cr.ini", "project_lfcr.ini", "project_reindented.ini"));

TEST(IniFileText, SaveToFileWritesTheCanonicalBytes) {
  EnsureFileStreams();
  auto F = MakeRef<TIniFile>();
  ASSERT_TRUE(F->LoadFromFile(SysPathToString(DataFile("project_utf16.ini"))));
  TTempFolder Scratch;
  const std::string Out = Scratch.SysPath() + "/canonical.ini";
  ASSERT_TRUE(F->SaveToFile(SysPathToString(Out)));
  EXPECT_EQ(ReadRaw(Out), ReadRaw(DataFile("project.ini")));
}

TEST(IniFileText, WriteStringOnTheExample) {
  auto F = LoadIni(Canonical);
  F->WriteString(u"Slide1", u"Duration", u"3");
  F->WriteString(u"New", u"K", u"v");
  EXPECT_EQ(SaveIni(F.Get()),
            Bom +
                "; project file\r\n[Main]\r\nVersion=5\r\nTitle=Summer\r\n\r\n[Slide1]\r\nDuration=3\r\n"
                "object Main:Root\r\n  object Image1:Image\r\n    File=a.jpg\r\n  end\r\n  Visible=1\r\nend\r\n"
                "[New]\r\nK=v\r\n\r\n");
}

struct TLineCase {
  std::string Line;
  TIniLineType Kind;
  std::string Id;
  std::string Data;
};

TEST(ParseIniLine, ClassifiesLines) {
  const TLineCase Cases[] = {
      {"  Name   =   some value  ", ilt_Ident, "Name", "some value"},
      {"Name=", ilt_Ident, "Name", ""},
      {"a=b=c", ilt_Ident, "a", "b=c"},
      {"=x", ilt_Text, "", "=x"},
      {"; comment  ", ilt_Text, "", "; comment"},
      {"   ", ilt_Text, "", ""},
      {"[ Main ] other words", ilt_Section, "Main", ""},
      {"[]", ilt_Section, "", ""},
      {"[abc  ", ilt_Text, "", "[abc"},
      {"object A:B:C", ilt_Object, "A:B", "C"},
      {"object :T", ilt_Object, "", "T"},
      {"object", ilt_Object, "", ""},
      {"OBJECT\tName  :  Type  ", ilt_Object, "Name", "Type"},
      {"object NoType", ilt_Object, "NoType", ""},
      {"objects = 3", ilt_Ident, "objects", "3"},
      {"object = 3", ilt_Ident, "object", "3"},
      {"Objective", ilt_Text, "", "Objective"},
      {"END", ilt_ObjectEnd, "", ""},
      {"end of it", ilt_ObjectEnd, "", ""},
      {"ending", ilt_Text, "", "ending"},
      {"end=1", ilt_Ident, "end", "1"},
  };
  for (const TLineCase& C : Cases) {
    for (const char* Ending : {"", "\r\n", "\n"}) {
      TIniParserParams P;
      P.Text = Data2ByteString(C.Line + Ending);
      P.End = P.Text.GetLen();
      EXPECT_EQ(ParseIniLine(P), C.Kind) << C.Line;
      EXPECT_EQ(Str(P.GetID()), C.Id) << C.Line;
      if (C.Kind != ilt_ObjectEnd) {
        EXPECT_EQ(Str(P.GetData()), C.Data) << C.Line;
      }
      EXPECT_EQ(P.Pos, P.End) << C.Line;
    }
  }
}

TEST(ParseIniLine, RecordsLineEnds) {
  TIniParserParams P;
  P.Text = Data2ByteString("a\r\nb\n\rc\rd\ne");
  P.End = P.Text.GetLen();
  std::vector<int32_t> Ends;
  while (P.Pos < P.End) {
    ParseIniLine(P);
    Ends.push_back(P.LineEnd);
  }
  EXPECT_EQ(Ends, (std::vector<int32_t>{1, 2, 3, 4, 0}));
}

// Lines of every length up to a few machine words, so the line end and the
// first '=' fall at every offset of a word; the next line always holds a '='
// that must not be taken for this line's.
TEST(ParseIniLine, FindsLineEndAndEqualsAtEveryOffset) {
  for (int NameLen = 1; NameLen <= 20; ++NameLen) {
    for (int ValueLen = 0; ValueLen <= 18; ++ValueLen) {
      for (const char* Ending : {"\r\n", "\n", "\r", "\n\r"}) {
        const std::string Name(size_t(NameLen), 'n');
        const std::string Value(size_t(ValueLen), 'v');
        const std::string Ctx = Name + "/" + Value + "/" + (Ending[0] == '\r' ? "CR" : "LF");
        const int32_t Next = NameLen + 1 + ValueLen + int32_t(strlen(Ending));

        TIniParserParams P;
        P.Text = Data2ByteString(Name + "=" + Value + Ending + "k=v");
        P.End = P.Text.GetLen();
        EXPECT_EQ(ParseIniLine(P), ilt_Ident) << Ctx;
        EXPECT_EQ(Str(P.GetID()), Name) << Ctx;
        EXPECT_EQ(Str(P.GetData()), Value) << Ctx;
        EXPECT_EQ(P.Pos, Next) << Ctx;

        // Without '=' the line is text, whatever the next line holds.
        TIniParserParams T;
        T.Text = Data2ByteString(Name + " " + Value + Ending + "k=v");
        T.End = T.Text.GetLen();
        EXPECT_EQ(ParseIniLine(T), ilt_Text) << Ctx;
        EXPECT_EQ(Str(T.GetData()), ValueLen ? Name + " " + Value : Name) << Ctx;
        EXPECT_EQ(T.Pos, Next) << Ctx;
      }
    }
  }
}

// Equal short names and values may share storage within one load; strings
// that differ in a single byte, at either end, must stay apart.
TEST(IniFileText, ValuesDifferingInOneByteStayDistinct) {
  std::string Text = "[S]\r\n";
  std::vector<std::pair<std::string, std::string>> Keys;
  for (int Len = 1; Len <= 30; ++Len) {
    const std::string Base(size_t(Len), 'a');
    for (int At : {-1, 0, Len - 1}) {
      std::string V = Base;
      if (At >= 0) V[size_t(At)] = 'b';
      const std::string K = "k" + std::to_string(Len) + "_" + std::to_string(At);
      Keys.emplace_back(K, V);
      Text += K + "=" + V + "\r\n" + V + "=x\r\n";
    }
  }
  auto F = LoadIni(Text);
  TIniSection* S = F->FindSection(u"S");
  ASSERT_TRUE(S);
  for (const auto& [K, V] : Keys) {
    EXPECT_EQ(U8(S->GetString(UTF8ToWideString(K), u"?")), V) << K;
    TIniItem* Named = S->FindIdent(UTF8ToWideString(V));
    ASSERT_TRUE(Named) << V;
    EXPECT_EQ(Str(Named->ID), V);
  }
  EXPECT_EQ(SaveIni(F.Get(), false), Text);
}

// Section names are matched with case folding also beyond ASCII: repeated
// headers merge only with the same name under folding.
TEST(IniFileText, RepeatedSectionsMergeUnderCaseFolding) {
  auto F = LoadIni("[\xC3\x89tape]\r\na=1\r\n[Main]\r\n[\xC3\xA9TAPE]\r\nb=2\r\n[etape]\r\nc=3\r\n");
  EXPECT_EQ(F->Sections->GetCount(), 3);
  TIniSection* S = F->FindSection(u"\u00C9TAPE");
  ASSERT_TRUE(S);
  EXPECT_EQ(S->GetCount(), 2);
  EXPECT_EQ(S->GetString(u"B", u""), u"2");
  EXPECT_EQ(F->ReadString(u"ETAPE", u"c", u""), u"3");
}

// Text parsed into a file that already holds sections continues the last
// section of each name, as a lookup would find it; [] never merges.
TEST(IniFileText, ParsingIntoAFileMergesWithItsSections) {
  auto F = MakeRef<TIniFile>();
  F->WriteString(u"Main", u"a", u"1");
  TIniSection* Second = new TIniSection(false);
  Second->SetName(u"MAIN");
  F->Add(Second);
  F->LoadFromText(Data2ByteString("[main]\r\nb=2\r\n[]\r\nc=3\r\n[]\r\nd=4\r\n"));
  EXPECT_EQ(SaveIni(F.Get(), false), "[Main]\r\na=1\r\n\r\n[MAIN]\r\nb=2\r\n[]\r\nc=3\r\n[]\r\nd=4\r\n");
}

TEST(IniFileText, RepairsMalformedStructure) {
  // Repeated sections merge; an object left open loses the following header
  // and its keys land in the section; a stray "end" survives as a line.
  auto F = LoadIni(
      "[Main]\r\na=1\r\n[Other]\r\nx=1\r\n[main]\r\nb=2\r\nobject O:T\r\nin=1\r\n[Lost]\r\nc=3\r\nend\r\n");
  EXPECT_EQ(SaveIni(F.Get(), false),
            "[Main]\r\na=1\r\nb=2\r\nobject O:T\r\n  in=1\r\nend\r\nc=3\r\nend\r\n[Other]\r\nx=1\r\n");
  EXPECT_FALSE(F->FindSection(u"Lost"));
  EXPECT_EQ(F->Sections->GetCount(), 2);
}

TEST(IniFileText, ObjectHeadersAndBlankLinesRoundTrip) {
  const std::string Text =
      "object A:B:C\r\n  object :T\r\n  end\r\n  object\r\n\r\n    k=\r\n  end\r\nend\r\n[]\r\nz=1\r\n";
  auto F = LoadIni(Text);
  EXPECT_EQ(SaveIni(F.Get(), false), Text);
  TIniObject* O = F->FindFirstObject();
  ASSERT_TRUE(O);
  EXPECT_EQ(O->GetName(), u"A:B");
  EXPECT_EQ(O->GetValue(), u"C");
}

// A name holding ':' with an empty type ("object::" is the name ":") must
// keep its ':' when saved, or the next load splits the name.
TEST(IniFileText, ObjectNamesWithAColonLoadBackTheSame) {
  for (const char* Header : {"object::", "object A:B:", "object a:b:c", "object :", "object x"}) {
    SCOPED_TRACE(Header);
    auto F = LoadIni(std::string(Header) + "\r\nend\r\n");
    TIniObject* O = F->FindFirstObject();
    ASSERT_TRUE(O);
    const std::string Saved = SaveIni(F.Get(), false);
    auto Back = LoadIni(Saved);
    TIniObject* B = Back->FindFirstObject();
    ASSERT_TRUE(B);
    EXPECT_EQ(B->GetName(), O->GetName());
    EXPECT_EQ(B->GetValue(), O->GetValue());
    EXPECT_EQ(SaveIni(Back.Get(), false), Saved);
  }
  auto F = LoadIni("object::\r\nend\r\n");
  EXPECT_EQ(F->FindFirstObject()->GetName(), u":");
  EXPECT_EQ(SaveIni(F.Get(), false), "object ::\r\nend\r\n");
}

TEST(IniFileText, UnclosedObjectEndsAtEndOfText) {
  auto F = LoadIni("object O:T\n  k=1");
  EXPECT_EQ(SaveIni(F.Get(), false), "object O:T\r\n  k=1\r\nend\r\n");
}

TEST(IniFileText, Latin1FileLoadsCompletelyAndSavesAsUtf8) {
  EnsureFileStreams();
  auto F = MakeRef<TIniFile>();
  ASSERT_TRUE(F->LoadFromFile(SysPathToString(DataFile("latin1.ini"))));
  EXPECT_EQ(F->ReadString(u"Main", u"Title", u""), u"Caf\u00E9 cr\u00E8me");
  EXPECT_EQ(F->ReadString(u"Main", u"Price", u""), u"5\u20AC");
  EXPECT_EQ(F->ReadString(u"Next", u"Key", u""), u"after");
  EXPECT_EQ(SaveIni(F.Get()),
            Bom + "[Main]\r\nTitle=Caf\xC3\xA9 cr\xC3\xA8me\r\nPrice=5\xE2\x82\xAC\r\n[Next]\r\nKey=after\r\n");
}

TEST(IniFileText, InvalidUtf8ValueAfterMarkIsKeptVerbatim) {
  auto F = LoadIni(Bom + "[S]\r\nk=\xE9\r\n");
  EXPECT_EQ(F->ReadString(u"S", u"k", u"def"), u"");
  EXPECT_EQ(SaveIni(F.Get()), Bom + "[S]\r\nk=\xE9\r\n");
}

// A project written in a code page names its files in that code page: under
// the keys that name files a byte that is not UTF-8 keeps its place as its
// system escape (so the file on disk is found and messages show "\xE9");
// every other key reads such a value as empty, and valid values read as
// they always did. The text saves byte for byte, also after a name was read
// and written again.
TEST(IniFileText, NamesThatAreNotUtf8KeepTheirBytes) {
  const std::string Text = Bom +
                           "[Main]\r\nProjectFilePath=/home/caf\xE9/show.kiv\r\nopt_logo_fn=logo\xE9.png\r\n"
                           "[Slide1]\r\nobject Pic:Image\r\n  ImageName=C:\\pics\\caf\xE9.jpg\r\n"
                           "  Valid=caf\xC3\xA9\r\n  Text=caf\xE9\r\nend\r\n"
                           "object Clip:Video\r\n  FileName=clip\xE9\xFF.mp4\r\n  filename2=\xE9\r\nend\r\n"
                           "object Old:Image\r\n  Obj1PictureFN=old\xE9.bmp\r\n  Stored=\xED\xB3\xA9\r\n"
                           "  ImageName=ok\xC3\xA9\xED\xB3\xA9.png\r\nend\r\n";
  auto F = LoadIni(Text);
  TIniSection* Slide = F->FindSection(u"Slide1");
  ASSERT_NE(Slide, nullptr);
  TIniList* Pic = Slide->FindObject(u"Pic");
  TIniList* Clip = Slide->FindObject(u"Clip");
  TIniList* Old = Slide->FindObject(u"Old");
  ASSERT_TRUE(Pic && Clip && Old);
  struct {
    const char* What;
    String Got;
    String Want;
  } Cases[] = {
      {"a picture", Pic->GetString(u"ImageName", u"def"), u"C:\\pics\\caf\xDCE9.jpg"},
      {"a clip, two bytes", Clip->GetString(u"FileName", u"def"), u"clip\xDCE9\xDCFF.mp4"},
      {"the project's path", F->ReadString(u"Main", u"ProjectFilePath", u""), u"/home/caf\xDCE9/show.kiv"},
      {"the logo", F->ReadString(u"Main", u"opt_logo_fn", u""), u"logo\xDCE9.png"},
      {"a pre-5.0 picture", Old->GetString(u"Obj1PictureFN", u""), u"old\xDCE9.bmp"},
      {"not a name: empty", Pic->GetString(u"Text", u"def"), u""},
      {"a key that only starts as a name: empty", Clip->GetString(u"filename2", u"def"), u""},
      {"valid UTF-8, not a name", Pic->GetString(u"Valid", u""), u"caf\u00E9"},
      {"the stored form of a lone surrogate", Old->GetString(u"Stored", u""), u"\xDCE9"},
      {"a valid name", Old->GetString(u"ImageName", u""), u"ok\u00E9\xDCE9.png"},
  };
  for (const auto& C : Cases) EXPECT_EQ(C.Got, C.Want) << C.What;
  // What messages show, and the bytes the file system is asked for.
  EXPECT_EQ(EscapeControlChars(Pic->GetString(u"ImageName", u"")), u"C:\\pics\\caf\\xE9.jpg");
  EXPECT_EQ(StringToSysPath(Clip->GetString(u"FileName", u"")), "clip\xE9\xFF.mp4");
  EXPECT_EQ(SaveIni(F.Get()), Text);

  // Read and written again, each name keeps its bytes (an escape and the
  // stored form of a lone surrogate alike); the other keys write the stored
  // form as before.
  for (TIniList* L : {Pic, Clip, Old})
    for (int32_t I = 0; I < L->Count; ++I)
      if (TIniItem* It = L->GetItem(I); It->IsIdent() && IsIniFileNameKey(It->ID)) It->SetValue(It->GetValue());
  for (const char16_t* K : {u"ProjectFilePath", u"opt_logo_fn"})
    F->WriteString(u"Main", K, F->ReadString(u"Main", K, u""));
  EXPECT_EQ(SaveIni(F.Get()), Text);
  // A name made of an escaped byte and a character beyond the BMP is written
  // as the system writes names, and reads back the same.
  Clip->SetString(u"FileName", u"d\xDCE9 \U0001F600");
  EXPECT_EQ(Str(Clip->FindIdent(u"FileName")->Data), "d\xE9 \xF0\x9F\x98\x80");
  EXPECT_EQ(Clip->GetString(u"FileName", u""), u"d\xDCE9 \U0001F600");
  Pic->SetString(u"Text", u"\xDCE9");
  EXPECT_EQ(Str(Pic->FindIdent(u"Text")->Data), "\xED\xB3\xA9");
}

TEST(IniFileText, KeysThatNameFiles) {
  for (const char* K : {"ImageName", "imagename", "FILENAME", "Picture", "Sound", "ProjectFilePath",
                        "OverlapResourcePath", "opt_bfn", "opt_logo_fn", "Obj1PictureFN", "PictureFN"})
    EXPECT_TRUE(IsIniFileNameKey(Data2ByteString(K))) << K;
  for (const char* K : {"", "Image", "FileNames", "NameFile", "Title", "SlideID", "Sounds", "opt_bfn2", "FN"})
    EXPECT_FALSE(IsIniFileNameKey(Data2ByteString(K))) << K;
}

// Headers whose names are not UTF-8 have no name to match: two different
// legacy bytes after the mark keep their own sections (the same byte too).
TEST(IniFileText, SectionNamesThatAreNotUtf8NeverMerge) {
  const std::string Text = Bom + "[\xE9]\r\na=1\r\n[\xFF]\r\nb=2\r\n[\xE9]\r\nc=3\r\n";
  auto F = LoadIni(Text);
  EXPECT_EQ(F->Sections->GetCount(), 3);
  EXPECT_EQ(SaveIni(F.Get()), Text);
}

TEST(ValueEscaping, TextToValueAndBack) {
  EXPECT_EQ(Str(Text2IniValue(u"a\tb\\c\r\nd")), "ab\\\\c\\nd");
  EXPECT_EQ(IniValue2Text(Text2IniValue(u"a\tb\\c\r\nd")), u"ab\\c\r\nd");
  EXPECT_EQ(Str(Text2IniValue(u"1\n\r2\r\r3\n\n4")), "1\\n2\\n\\n3\\n\\n4");
  EXPECT_EQ(Str(Text2IniValue(u"\u00E9\\")), "\xC3\xA9\\\\");
  EXPECT_EQ(IniValue2Text(Data2ByteString("ends\\")), u"");
  EXPECT_EQ(IniValue2Text(Data2ByteString("tab\\t")), u"");
  EXPECT_EQ(IniValue2Text(Data2ByteString("plain")), u"plain");
  EXPECT_EQ(Str(IniValue2Text2(Data2ByteString("xa\\\\b\\nyz"), 1, 7)), "a\\b\r\ny");
}

TEST(ValueEscaping, WholeFileInOneValue) {
  auto F = LoadIni(Canonical);
  F->WriteString(u"Main", u"Path", u"C:\\dir\\n.txt");
  TByteString V;
  ASSERT_TRUE(F->SaveToValueString(V));
  EXPECT_EQ(Str(V).find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Str(V).substr(0, 26), "; project file\\n[Main]\\nVe");
  auto G = MakeRef<TIniFile>();
  ASSERT_TRUE(G->LoadFromValueString(V));
  EXPECT_EQ(SaveIni(G.Get()), SaveIni(F.Get()));
  EXPECT_EQ(G->ReadString(u"Main", u"Path", u""), u"C:\\dir\\n.txt");
  EXPECT_FALSE(G->LoadFromValueString(Data2ByteString("[A]\\nk=\\q")));
  EXPECT_EQ(G->GetCount(), 0);
}

TEST(IniFileText, SaveToFileReplacesAtomically) {
  EnsureFileStreams();
  namespace fs = std::filesystem;
  TTempFolder Scratch;
  const fs::path Dir = Scratch.SysPath();
  const std::string Target = (Dir / "settings.ini").string();
  WriteRaw(Target, std::string(5000, 'x'));  // longer than the new content
  chmod(Target.c_str(), 0600);

  auto F = LoadIni("[A]\r\nk=1\r\n");
  ASSERT_TRUE(F->SaveToFile(SysPathToString(Target)));
  EXPECT_EQ(ReadRaw(Target), Bom + "[A]\r\nk=1\r\n");
  struct stat St;
  ASSERT_EQ(stat(Target.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);

  // A link at the name is replaced by the file, never written through: the
  // file it names keeps its bytes.
  const std::string Link = (Dir / "link.ini").string();
  ASSERT_EQ(symlink(Target.c_str(), Link.c_str()), 0);
  F->WriteString(u"A", u"k", u"2");
  ASSERT_TRUE(F->SaveToFile(SysPathToString(Link)));
  EXPECT_FALSE(fs::is_symlink(Link));
  EXPECT_EQ(ReadRaw(Link), Bom + "[A]\r\nk=2\r\n");
  EXPECT_EQ(ReadRaw(Target), Bom + "[A]\r\nk=1\r\n");
  // A dangling link is replaced too: nothing is made where it points.
  const std::string Dangling = (Dir / "dangling.ini").string();
  ASSERT_EQ(symlink((Dir / "made.ini").c_str(), Dangling.c_str()), 0);
  ASSERT_TRUE(F->SaveToFile(SysPathToString(Dangling)));
  EXPECT_FALSE(fs::exists(Dir / "made.ini"));
  EXPECT_EQ(ReadRaw(Dangling), Bom + "[A]\r\nk=2\r\n");
  ASSERT_TRUE(fs::remove(Dangling));

  // A folder that does not exist: false, nothing created.
  EXPECT_FALSE(F->SaveToFile(SysPathToString((Dir / "missing" / "x.ini").string())));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

// A line break in a key, value, header or object line is never written raw
// (it would start keys and sections of its own): the writer raises, the save
// fails and the file on disk stays as it was. Escaped text still passes.
TEST(IniFileText, LineBreaksInNamesAndValuesAreRefused) {
  EnsureFileStreams();
  TTempFolder Scratch;
  const std::string Target = Scratch.SysPath() + "/TaskData";
  WriteRaw(Target, Bom + "[A]\r\nitem1=/v/a.mp4\r\n");
  using TPlant = void (*)(TIniFile*, const String&);
  const TPlant Plants[] = {
      [](TIniFile* F, const String& Bad) { F->WriteString(u"A", u"item1", Bad); },
      [](TIniFile* F, const String& Bad) { F->WriteString(u"A", Bad, u"v"); },
      [](TIniFile* F, const String& Bad) { F->WriteString(Bad, u"k", u"v"); },
      [](TIniFile* F, const String& Bad) { new TIniObject(F->GetSection(u"A"), Bad, u"T"); },
      [](TIniFile* F, const String& Bad) { new TIniObject(F->GetSection(u"A"), u"O", Bad); },
  };
  for (const char16_t* Bad : {u"/v/a\n[victim]\nitem1=/v/victim.mp4", u"x\ry", u"x\r\n", u"\n"})
    for (size_t I = 0; I < std::size(Plants); ++I) {
      SCOPED_TRACE(testing::Message() << StringToSysPath(Bad) << " at " << I);
      auto F = MakeRef<TIniFile>();
      ASSERT_TRUE(F->LoadFromFile(SysPathToString(Target)));
      Plants[I](F.Get(), Bad);
      EXPECT_FALSE(F->SaveToFile(SysPathToString(Target)));
      EXPECT_EQ(ReadRaw(Target), Bom + "[A]\r\nitem1=/v/a.mp4\r\n");
      TByteString Value;
      EXPECT_THROW((void)F->SaveToValueString(Value), EIniLineBreak);
    }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.SysPath()),
                          std::filesystem::directory_iterator()),
            1);
  auto F = MakeRef<TIniFile>();
  F->WriteString(u"A", u"memo", SysPathToString(Str(Text2IniValue(u"two\nlines"))));
  F->WriteString(u"A", u"tab", u"a\tb");
  ASSERT_TRUE(F->SaveToFile(SysPathToString(Target)));
  EXPECT_EQ(ReadRaw(Target), Bom + "[A]\r\nmemo=two\\nlines\r\ntab=a\tb\r\n\r\n");
}

TEST(IniFileText, LoadFailuresLeaveAnEmptyTree) {
  EnsureFileStreams();
  auto F = LoadIni("[A]\r\nk=1\r\n");
  EXPECT_FALSE(F->LoadFromFile(u"/nonexistent/dir/x.ini"));
  EXPECT_EQ(F->GetCount(), 0);
  EXPECT_EQ(F->Sections->GetCount(), 0);
  EXPECT_EQ(OpenIni(u"/nonexistent/dir/x.ini"), nullptr);
  EXPECT_FALSE(F->LoadFromStream(nullptr));
}

// A stream that refuses every write.
class TFullStream : public TMemoryStream {
public:
  using TMemoryStream::Read;
  using TMemoryStream::Write;
  int32_t Write(std::span<const uint8_t>, int32_t, int32_t) override { return 0; }
};

TEST(IniFileText, SaveReportsWriteFailure) {
  auto F = LoadIni("[A]\r\nk=1\r\n");
  TRef<TFullStream> S = MakeRef<TFullStream>();
  EXPECT_FALSE(F->SaveToStream(S.Get(), true));
  EXPECT_FALSE(F->SaveToStream(nullptr, true));
  EXPECT_FALSE(SaveIniList(S.Get(), F->FindSection(u"A")));
}

TEST(TextSavers, WriteErrorsComeFromCloseNotFromTheRelease) {
  TRef<TFullStream> S = MakeRef<TFullStream>();
  {
    auto Saver = MakeRef<TStreamTextSaver>(S.Get(), false);
    Saver->WriteLine(u"lost");
    EXPECT_THROW(Saver->Close(), EStreamWriteError);
  }
  // Held for one scope and released with the text unflushed: no raise.
  auto Held = [&] {
    auto Saver = MakeRef<TStreamTextSaver>(S.Get(), false);
    Saver->WriteLine(u"lost");
  };
  EXPECT_NO_THROW(Held());
}

TEST(IniListText, SingleListWithoutHeader) {
  auto F = LoadIni("[A]\r\nk=1\r\nobject O:T\r\n  x=2\r\nend\r\n");
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  ASSERT_TRUE(SaveIniList(S.Get(), F->FindSection(u"A")));
  const TByteArray B = S->ToBytes();
  const std::string Text(B.begin(), B.end());
  EXPECT_EQ(Text, "k=1\r\nobject O:T\r\n  x=2\r\nend\r\n");

  auto L = MakeRef<TIniSection>();
  S->SetPosition(0);
  ASSERT_TRUE(LoadIniList(L.Get(), S.Get(), 1000));
  EXPECT_EQ(L->GetCount(), 2);
  EXPECT_EQ(TIniItem::ToInt(L->FindObject(u"O")->FindIdent(u"x"), 0), 2);

  // A section header or a stray end stops a single list.
  ASSERT_TRUE(LoadIniListEx(L.Get(), Data2ByteString("a=1\r\n[S]\r\nb=2"), 0, 100));
  EXPECT_EQ(L->GetCount(), 1);
  ASSERT_TRUE(LoadIniListEx(L.Get(), Data2ByteString("a=1\r\nend\r\nb=2"), 0, 100));
  EXPECT_EQ(L->GetCount(), 1);
  EXPECT_FALSE(LoadIniListEx(L.Get(), Data2ByteString("a=1"), 3, 5));
  S->SetPosition(0);
  EXPECT_TRUE(LoadIniList(L.Get(), S.Get(), 5));  // only "k=1\r\n"
  EXPECT_EQ(L->GetCount(), 1);
}

// A writer that is not a list: assigning goes through its text.
class TTextSource : public TTextWriter {
public:
  explicit TTextSource(std::string T) : Text(std::move(T)) {}
  void Write(TTextSaver* Saver) override { Saver->WriteBytes(Data2ByteString(Text)); }
  std::string Text;
};

TEST(IniListText, AssignThroughText) {
  auto L = MakeRef<TIniList>();
  auto Keys = MakeRef<TTextSource>("; note\r\n\r\nk=1\r\nj=2\r\n");
  L->Assign(Keys.Get());
  EXPECT_EQ(L->GetCount(), 2);
  auto Header = MakeRef<TTextSource>("; note\r\n[S]\r\nk=1\r\n");
  L->Assign(Header.Get());
  EXPECT_EQ(L->GetCount(), 1);
  auto Ended = MakeRef<TTextSource>("end\r\nk=1\r\n");
  L->Assign(Ended.Get());
  EXPECT_EQ(L->GetCount(), 0);

  auto F = MakeRef<TIniFile>();
  auto Whole = MakeRef<TTextSource>("a=1\r\n[S]\r\nk=1\r\n");
  F->Assign(Whole.Get());
  EXPECT_EQ(F->ReadString(u"S", u"k", u""), u"1");
  EXPECT_EQ(F->ReadString(u"", u"a", u""), u"1");
}

TEST(TextSavers, BufferBoundariesDoNotChangeOutput) {
  // A value longer than the stream buffer and many lines: the stream saver
  // and the byte saver give the same bytes.
  auto F = MakeRef<TIniFile>();
  const String Long(40000, u'\u00E9');
  F->WriteString(u"S", u"Long", Long);
  for (int I = 0; I < 3000; ++I) {
    const std::string Key = "K" + std::to_string(I);
    F->WriteInteger(u"S", String(Key.begin(), Key.end()), I);
  }
  const std::string ViaStream = SaveIni(F.Get(), false);
  auto B = MakeRef<TBytesTextSaver>();
  F->Write(B.Get());
  B->Close();
  EXPECT_EQ(Str(B->GetBytes()), ViaStream);
  auto G = LoadIni(ViaStream);
  EXPECT_EQ(G->ReadString(u"S", u"Long", u""), Long);

  // A character that does not fit the rest of the buffer goes whole into the
  // next piece, for both kinds of saver.
  for (int Pad : {4094, 32767}) {
    auto Bytes = MakeRef<TBytesTextSaver>();
    TRef<TMemoryStream> Mem = MakeRef<TMemoryStream>();
    auto Stream = MakeRef<TStreamTextSaver>(Mem.Get(), false);
    for (TTextSaver* Saver : {static_cast<TTextSaver*>(Bytes.Get()), static_cast<TTextSaver*>(Stream.Get())}) {
      Saver->WriteSpaces(Pad);
      Saver->WriteString(u"\u20AC\u20AC");
      Saver->Close();
    }
    const std::string Expect = std::string(size_t(Pad), ' ') + "\xE2\x82\xAC\xE2\x82\xAC";
    EXPECT_EQ(Str(Bytes->GetBytes()), Expect);
    const TByteArray M = Mem->ToBytes();
    EXPECT_EQ(std::string(M.begin(), M.end()), Expect);
  }

  auto W = MakeRef<TBytesTextSaver>();
  W->WriteSpaces(200);
  W->WriteString(u"x\U0001F600", 1, 3);
  W->WriteLine(u"");
  W->Close();
  EXPECT_EQ(Str(W->GetBytes()), std::string(200, ' ') + "x\xED\xA0\xBD\xED\xB8\x80\r\n");
}

}  // namespace

namespace {

// Objects nested Depth deep inside [S], each holding one key.
std::string NestedObjects(int32_t Depth) {
  std::string T = "[S]\r\n";
  for (int32_t I = 0; I < Depth; ++I) T += "object o:T\r\nk=1\r\n";
  for (int32_t I = 0; I < Depth; ++I) T += "end\r\n";
  return T;
}

}  // namespace

// Objects nest up to MaxIniObjectDepth levels and save back the same; one
// level more (or tens of thousands, which recursed the parser into a stack
// overflow) is a damaged text: every load road fails with an empty tree, and
// a file is named in the log.
TEST(IniFileText, ObjectsNestedPastTheBoundAreRefusedWhole) {
  EnsureFileStreams();
  const std::string AtBound = NestedObjects(MaxIniObjectDepth);
  auto F = LoadIni(AtBound);
  EXPECT_EQ(SaveIni(F.Get(), false), [&] {
    std::string Saved = "[S]\r\n";
    for (int32_t I = 0; I < MaxIniObjectDepth; ++I)
      Saved += std::string(size_t(2 * I), ' ') + "object o:T\r\n" + std::string(size_t(2 * I + 2), ' ') + "k=1\r\n";
    for (int32_t I = MaxIniObjectDepth - 1; I >= 0; --I) Saved += std::string(size_t(2 * I), ' ') + "end\r\n";
    return Saved;
  }());

  TTempFolder Scratch;
  for (const int32_t Depth : {MaxIniObjectDepth + 1, 40000}) {
    SCOPED_TRACE(Depth);
    const std::string Text = NestedObjects(Depth) + "[After]\r\nk=2\r\n";
    auto G = LoadIni("[Old]\r\nk=1\r\n");
    TRef<TMemoryStream> S = StreamOf(Text);
    EXPECT_FALSE(G->LoadFromStream(S.Get()));
    EXPECT_EQ(G->GetCount(), 0);
    EXPECT_FALSE(G->LoadFromText(Data2ByteString(Text)));
    EXPECT_EQ(G->GetCount(), 0);
    auto L = MakeRef<TIniSection>();
    const TByteString Bytes = Data2ByteString(Text.substr(5));
    EXPECT_FALSE(LoadIniListEx(L.Get(), Bytes, 0, Bytes.GetLen()));
    EXPECT_EQ(L->GetCount(), 0);

    const std::string Path = Scratch.SysPath() + "/apr.ini";
    WriteRaw(Path, Text);
    std::vector<String> Lines;
    TLog* Mine = new TLog;
    Mine->OutProc = [&Lines](const String& Line) { Lines.push_back(Line); };
    SetLog(Mine);
    EXPECT_FALSE(G->LoadFromFile(SysPathToString(Path)));
    SetLog(nullptr);
    EXPECT_EQ(G->GetCount(), 0);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(U8(Lines[0]), Path + ": the file is damaged: its objects nest deeper than 256 levels");
    EXPECT_EQ(OpenIni(SysPathToString(Path)), nullptr);
  }
}

// The save's temporary file is made new: a link planted at its name (to a
// file elsewhere) or a file standing there is left as it is, and the save
// goes through the next name.
TEST(IniFileText, SaveNeverOpensWhatStandsAtItsTemporaryName) {
  EnsureFileStreams();
  namespace fs = std::filesystem;
  TTempFolder Scratch;
  const fs::path Dir = Scratch.SysPath();
  const std::string Target = (Dir / "apr.ini").string();
  const std::string Victim = (Dir / "victim").string();
  WriteRaw(Victim, "victim's bytes");
  // The names the next saves try: the counter after the one just given.
  const std::string Given = StringToSysPath(IniSaveTempName(SysPathToString(Target)));
  const size_t Dash = Given.rfind('-');
  const int32_t N = std::stoi(Given.substr(Dash + 1));
  auto NameOf = [&](int32_t K) { return Given.substr(0, Dash + 1) + std::to_string(K) + ".tmp"; };
  ASSERT_EQ(symlink(Victim.c_str(), NameOf(N + 1).c_str()), 0);
  WriteRaw(NameOf(N + 2), "planted");

  auto F = LoadIni("[A]\r\nk=1\r\n");
  ASSERT_TRUE(F->SaveToFile(SysPathToString(Target)));
  EXPECT_EQ(ReadRaw(Target), Bom + "[A]\r\nk=1\r\n");
  EXPECT_EQ(ReadRaw(Victim), "victim's bytes");
  EXPECT_TRUE(fs::is_symlink(NameOf(N + 1)));
  EXPECT_EQ(ReadRaw(NameOf(N + 2)), "planted");
  EXPECT_FALSE(fs::exists(NameOf(N + 3)));
}
