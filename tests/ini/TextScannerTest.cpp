/*
 * Tests reading text line by line through the scanner that AllocTextReaderFormStream chooses by
 * the mark at the start of a stream. GetTextLine finds where a line lies, and GetText then decodes
 * that range into a string; ReadStringList fills a list with the lines of a stream. Other tests
 * cover caret positions, a small buffer, and appending to and converting files. The TextFiles
 * fixture gives its tests a temporary folder and raw access to the bytes in it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "TestPaths.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "MemoryStreams.h"
#include "files/MemoryStream.h"
#include "ini/TextScanner.h"
#include "ini/TextUtils.h"

namespace {

const std::string DataDir = std::string(TestDataDir()) + "/text/";

std::vector<String> Lines(TStringList* L) {
  std::vector<String> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->GetString(I));
  return R;
}


class TextFiles : public testing::Test {
protected:
  String Path(const char* Name) const { return SysPathToString(Dir + "/" + Name); }
  // Binary mode keeps the mark and the line ends as stored, so tests can compare exact bytes.
  std::string ReadRaw(const char* Name) const {
    std::ifstream F(Dir + "/" + Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(F), {});
  }
  void WriteRaw(const char* Name, std::string_view Bytes) const {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test reads it.
    std::ofstream(Dir + "/" + Name, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
  }
  // T must stay declared before Dir: members are initialised in order of declaration, and Dir
  // takes its value from T.
  TTempFolder T;
  const std::string Dir = T.SysPath();
};

}  // namespace

TEST(TextScanner, SameLinesInEveryMarkedEncoding) {
  const std::vector<String> Expected = {u"First line", u"Grüße aus Köln", u"", u"日本語 \U0001F600", u"last"};
  for (const char* File : {"lines_utf8bom.txt", "lines_utf16le.txt", "lines_utf16be.txt"}) {
    TRef<TStringList> L = MakeRef<TStringList>();
    EXPECT_TRUE(ReadStringListFromFile(SysPathToString(DataDir + File), L.Get())) << File;
    EXPECT_EQ(Lines(L.Get()), Expected) << File;
  }
}

TEST(TextScanner, LineEndTable) {
  // The UTF-16 texts hold zero bytes, so their lengths are given; otherwise the string would end
  // at the first zero. In the 7-byte case the lone "c" after the break does not even start an
  // empty line.
  struct Case {
    std::string Text;
    std::vector<String> Lines;
  } Cases[] = {
      {"a\r\nb", {u"a", u"b"}},
      {"a\nb\n", {u"a", u"b"}},
      {"a\r\n", {u"a"}},
      {"a\r\rb", {u"a", u"", u"b"}},
      {"a\n\nb", {u"a", u"", u"b"}},
      {"a\n\rb", {u"a", u"b"}},
      {"", {}},
      // UTF-16 with a lone last byte: the byte ends the text.
      {std::string("\xFF\xFE" "a\0\n\0b\0c", 9), {u"a", u"b"}},
      {std::string("\xFF\xFE" "a\0\n\0c", 7), {u"a"}},
      {std::string("\xFE\xFF" "\0a\0\r\0\n\0b", 10), {u"a", u"b"}},
  };
  for (const Case& C : Cases) {
    auto M = StreamOf(C.Text);
    TRef<TStringList> L = MakeRef<TStringList>();
    EXPECT_TRUE(ReadStringList(M.Get(), L.Get()));
    EXPECT_EQ(Lines(L.Get()), C.Lines) << C.Text;
  }
  EXPECT_FALSE(ReadStringList(nullptr, MakeRef<TStringList>().Get()));
}

TEST(TextScanner, ConversionErrorsStopReading) {
  // The messages are compared letter by letter, so the spelling here has to change together with
  // the scanner's.
  struct Case {
    std::string Text;
    std::vector<String> Lines;
    const char16_t* Error;
  } Cases[] = {
      {"\xEF\xBB\xBFok\r\ncut \xE4\xB8", {u"ok"}, u"TUTF8Scanner.GetText: Not Enought Data for Text Conversion"},
      {"\xEF\xBB\xBFok\r\nstray \x80 byte\r\nnever", {u"ok"}, u"TUTF8Scanner.GetText: Invalid Input Data Char"},
  };
  for (const Case& C : Cases) {
    auto M = StreamOf(C.Text);
    // S shares its stream with the ReadStringList call below, and is therefore reset before its
    // own pass.
    TRef<qzTextScanner2::TTextScanner> S = TRef<qzTextScanner2::TTextScanner>::Adopt(AllocTextReaderFormStream(M.Get(), false));
    TRef<TStringList> L = MakeRef<TStringList>();
    EXPECT_FALSE(ReadStringList(M.Get(), L.Get()));
    EXPECT_EQ(Lines(L.Get()), C.Lines);
    // The same through a scanner of our own, to see the error text.
    ASSERT_TRUE(S->Reset());
    int64_t Pos = 0;
    int32_t Len = 0;
    String Line;
    // The damaged line is still found by GetTextLine; it is GetText that fails on decoding it and
    // ends the loop. Lines before it are kept, and "never" in the second case is not reached.
    while (GetTextLine(S.Get(), Pos, Len) && S->GetText(Pos, Len, Line)) {
    }
    EXPECT_TRUE(S->Failed);
    EXPECT_EQ(S->ErrorText, C.Error);
    // The failure lasts: once Failed is set, no further line is given.
    EXPECT_FALSE(GetTextLine(S.Get(), Pos, Len));
  }
}

TEST(TextScanner, FactoryChoosesByMark) {
  // Origin is the byte offset at which the text begins: 3 after a UTF-8 mark, 2 after a UTF-16
  // mark, 0 without one. EF BB alone is an incomplete mark and counts as text.
  struct Case {
    std::string Text;
    int64_t Origin;
    const char* Kind;
  } Cases[] = {
      {"\xEF\xBB\xBFx", 3, "utf8"}, {"\xEF\xBB\xBF", 3, "utf8"}, {"\xFF\xFEx", 2, "le"},
      {"\xFE\xFFx", 2, "be"},       {"\xEF\xBB", 0, "ansi"},     {"plain", 0, "ansi"},
  };
  for (const Case& C : Cases) {
    auto M = StreamOf(C.Text);
    TRef<qzTextScanner2::TTextScanner> S = TRef<qzTextScanner2::TTextScanner>::Adopt(AllocTextReaderFormStream(M.Get(), false));
    ASSERT_TRUE(S);
    EXPECT_EQ(S->Origin, C.Origin) << C.Text;
    // "ansi" stands for a scanner that is neither of the two classes tested below.
    std::string Kind = "ansi";
    if (dynamic_cast<TUTF8Scanner*>(S.Get())) Kind = "utf8";
    else if (auto* U = dynamic_cast<TUTF16Scanner*>(S.Get())) Kind = U->BigEndian ? "be" : "le";
    EXPECT_EQ(Kind, C.Kind) << C.Text;
  }
}

TEST(TextScanner, CaretPositionAndTextRanges) {
  auto M = StreamOf("abc\r\nde\nfghij\nk");
  TRef<qzTextScanner2::TTextScanner> S = TRef<qzTextScanner2::TTextScanner>::Adopt(AllocTextReaderFormStream(M.Get(), false));
  // "abc" and its break take bytes 0 to 4, "de" and its break 5 to 7, so "fghij" starts at 8.
  // Offset 11 is then column 3 of row 2, both counted from 0.
  const int64_t ThirdLine = 8;
  EXPECT_EQ(TextPosition2CarretPos(S.Get(), ThirdLine + 3, false), (TPoint{3, 2}));
  EXPECT_EQ(TextPosition2CarretPos(S.Get(), 0, false), (TPoint{0, 0}));
  // A position past the end gives the start of the row after the last one; "k" is on row 3.
  EXPECT_EQ(TextPosition2CarretPos(S.Get(), 100, false), (TPoint{0, 4}));
  // Restore keeps the position; GetText never moves it.
  ASSERT_TRUE(S->Reset());
  ASSERT_TRUE(S->Move(5));
  TextPosition2CarretPos(S.Get(), 3, true);
  EXPECT_EQ(S->GetSrcPos(), 5);
  String T;
  // Takes a position and a length, not a start and an end.
  ASSERT_TRUE(S->GetText(8, 5, T));
  EXPECT_EQ(T, u"fghij");
  EXPECT_EQ(S->GetSrcPos(), 5);
  EXPECT_FALSE(S->Move(100));
  EXPECT_EQ(S->GetSrcPos(), 5);
  // Move is relative: from 5 it goes to 8. GetTextFrom then returns the text from the given offset
  // up to there, and nothing for 9, which lies beyond.
  ASSERT_TRUE(S->Move(3));
  EXPECT_EQ(S->GetTextFrom(5), u"de\n");
  EXPECT_EQ(S->GetTextFrom(9), u"");
  TUTF8String U;
  ASSERT_TRUE(S->GetTextU(0, 3, U));
  EXPECT_EQ(U, "abc");
}

TEST(TextScanner, SmallBufferReadsDirectlyFromTheStream) {
  std::string Text;
  for (int I = 0; I < 200; ++I) Text += "line " + std::to_string(I) + "\r\n";
  auto M = StreamOf("\xEF\xBB\xBF" + Text);
  TRef<qzTextScanner2::TTextScanner> S = TRef<qzTextScanner2::TTextScanner>::Adopt(AllocTextReaderFormStream(M.Get(), false));
  // The cast is unchecked and relies on the UTF-8 mark, which selects a buffered scanner. The 200
  // lines take 1890 bytes, so a buffer of 256 cannot hold them all at once.
  static_cast<TBufferedScanner*>(S.Get())->SetBufferSize(10);  // at least 256
  ASSERT_TRUE(S->Reset());
  int64_t Pos;
  int32_t Len;
  String Line;
  int N = 0;
  while (GetTextLine(S.Get(), Pos, Len)) {
    ASSERT_TRUE(S->GetText(Pos, Len, Line));
    EXPECT_EQ(Line, u"line " + SysPathToString(std::to_string(N)));
    ++N;
  }
  EXPECT_EQ(N, 200);
}

TEST_F(TextFiles, AppendConvertAndMissingFiles) {
  InstallFileStreams();
  TRef<TStringList> L = MakeRef<TStringList>();
  EXPECT_FALSE(ReadStringListFromFile(Path("missing.txt"), L.Get()));
  EXPECT_EQ(OpenTextFile(Path("missing.txt")), nullptr);
  EXPECT_FALSE(ConvertText(Path("missing.txt"), Path("out.txt")));

  ASSERT_TRUE(AppedTextLineToFile(Path("log.txt"), u"één"));
  ASSERT_TRUE(AppedTextLineToFile(Path("log.txt"), u"two"));
  // The mark is written only when the file is new; the second line is added without another one.
  EXPECT_EQ(ReadRaw("log.txt"), "\xEF\xBB\xBF\xC3\xA9\xC3\xA9n\r\ntwo\r\n");
  ASSERT_TRUE(AppedTextLineToFileEx(Path("plain.txt"), u"x", false));
  EXPECT_EQ(ReadRaw("plain.txt"), "x\r\n");

  ASSERT_TRUE(ConvertText(SysPathToString(DataDir + "lines_utf16be.txt"), Path("conv.txt")));
  // The UTF-16 source becomes UTF-8 with a mark and CR LF line ends. U+1F600 is written as its two
  // surrogates, three bytes each.
  EXPECT_EQ(ReadRaw("conv.txt"),
            "\xEF\xBB\xBF" "First line\r\nGr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n\r\n"
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\xA0\xBD\xED\xB8\x80\r\nlast\r\n");

  WriteRaw("empty.txt", "");
  WriteRaw("old.txt", "stale content");
  // An empty source still replaces the target: the old content goes, and not even a mark is
  // written.
  ASSERT_TRUE(ConvertText(Path("empty.txt"), Path("old.txt")));
  EXPECT_EQ(ReadRaw("old.txt"), "");
  // An empty file is a success with no lines, unlike the missing file above, which fails.
  ASSERT_TRUE(ReadStringListFromFile(Path("empty.txt"), L.Get()));
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_FALSE(AppedTextLineToStream(nullptr, u"x", true));
}
