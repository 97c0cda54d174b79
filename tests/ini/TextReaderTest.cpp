/*
 * Tests the layers that turn a stream into characters: TStreamReader picks a converter and
 * delivers UTF-16 units, TLineReader cuts them into lines, and the character scanner collects
 * tokens. A reader is given its stream first, then a converter from Recognize, and is read only if
 * SetConverter succeeds. TStrTextReader feeds the scanner from a string, so those tests need
 * neither stream nor converter.
 */
#include <gtest/gtest.h>

#include <string>

#include "MemoryStreams.h"
#include "files/MemoryStream.h"
#include "ini/CharScanner.h"
#include "ini/TextReader.h"

namespace {


// Adds no mark; a caller that wants one puts FF FE in front.
std::string Utf16LE(const String& S) {
  std::string R;
  for (char16_t C : S) {
    R.push_back(char(C & 0xFF));
    R.push_back(char(C >> 8));
  }
  return R;
}

String Drain(TStreamReader* R) {
  String Out;
  std::vector<char16_t> Units(100);
  for (;;) {
    int32_t Filled = 0;
    R->ReadNext(Units, Filled, int32_t(Units.size()));
    // Zero units means the end of the text, but also a stop at bytes that cannot be decoded, so
    // the caller has to compare the text to tell them apart.
    if (Filled == 0) return Out;
    Out.append(Units.data(), size_t(Filled));
  }
}

// A character source over a string, for the character scanner.
class TStrTextReader : public TTextReader {
public:
  explicit TStrTextReader(String AText) : Text(std::move(AText)) {}
  bool Reset() override {
    P = 0;
    return !Text.empty();
  }
  int32_t ReadEx(String& Dest, int32_t Start, int32_t Count) override {
    // Start counts from 1. The last bound is the room left in Dest, so the replacement never makes
    // the string longer; Start may be at most one past its end, or the unsigned subtraction wraps
    // round.
    const size_t N = std::min({size_t(Count), Text.size() - P, Dest.size() - size_t(Start - 1)});
    Dest.replace(size_t(Start - 1), N, Text, P, N);
    P += N;
    return int32_t(N);
  }
  // The cap keeps P within the text, which ReadEx relies on when it subtracts P from the size.
  void Skip(int32_t Count) override { P = std::min(Text.size(), P + size_t(Count)); }
  void StorePosition(int64_t& ID) override { ID = int64_t(P); }
  bool RestorePosition(int64_t ID) override {
    P = size_t(ID);
    return true;
  }
  int64_t PosID2Position(int64_t ID) override { return ID; }
  String Text;
  size_t P = 0;
};

}  // namespace

TEST(StreamReader, SwitchesConverterWhenTheTextChangesEncoding) {
  const std::string Head(600, 'a');  // recognition sees only these
  {
    auto M = StreamOf(Head + "\xFF\xFE" + Utf16LE(u"xyz"));
    TRef<TStreamReader> R = MakeRef<TStreamReader>();
    R->SetStream(M.Get());
    ASSERT_TRUE(R->SetConverter(R->Recognize(), NullTextPos));
    EXPECT_EQ(Drain(R.Get()), String(600, u'a') + u"\uFEFFxyz");
    // 600 letters, 2 bytes of mark and 3 units of 2 bytes make 608. The mark itself is delivered
    // as U+FEFF.
    EXPECT_EQ(R->Position.BytePos, 608);
    R->Clear();
  }
  {
    auto M = StreamOf(Head + "\x80\x01\x02\x03\x04\x05 not text");
    TRef<TStreamReader> R = MakeRef<TStreamReader>();
    R->SetStream(M.Get());
    ASSERT_TRUE(R->SetConverter(R->Recognize(), NullTextPos));
    EXPECT_EQ(Drain(R.Get()), String(600, u'a'));  // nothing after the bad byte
    R->Clear();
  }
  // The failing class is included again afterwards.
  EXPECT_GE(GetConverterRegistry()->FindClass(&TUTF8Converter::ClassRec), 0);
}

TEST(StreamReader, UnrecognisedStreamAndProgress) {
  auto Bin = StreamOf(std::string("\x80\x81\x82\x83\x84", 5));
  TRef<TStreamReader> R = MakeRef<TStreamReader>();
  R->SetStream(Bin.Get());
  EXPECT_FALSE(R->SetConverter(R->Recognize(), NullTextPos));

  auto M = StreamOf("hello");
  // The same reader is used again after the refusal: a new stream and a new recognition are
  // enough.
  R->SetStream(M.Get());
  int64_t LastPos = -1, LastSize = -1;
  R->OnProgress = [&](TStream*, int64_t Pos, int64_t Size) {
    LastPos = Pos;
    LastSize = Size;
  };
  ASSERT_TRUE(R->SetConverter(R->Recognize(), NullTextPos));
  EXPECT_EQ(M->GetPosition(), 0);  // recognition restores the position
  EXPECT_EQ(Drain(R.Get()), u"hello");
  EXPECT_EQ(LastPos, 5);
  EXPECT_EQ(LastSize, 5);
  R->Clear();
}

TEST(StreamReader, MoveToPosForwardAndBack) {
  auto M = StreamOf("ab\xC3\xA9" "cdef");  // é is two bytes
  TRef<TStreamReader> R = MakeRef<TStreamReader>();
  R->SetStream(M.Get());
  ASSERT_TRUE(R->SetConverter(R->Recognize(), NullTextPos));
  // Positions count characters, not bytes: the four characters before "d" take five bytes.
  ASSERT_TRUE(R->MoveToPos(4));
  EXPECT_EQ(R->Position.BytePos, 5);
  EXPECT_EQ(Drain(R.Get()), u"def");
  // Going back decodes é again, so the rest has six characters and draining it ends at 7, the
  // position that the failed move below must keep.
  ASSERT_TRUE(R->MoveToPos(1));
  EXPECT_EQ(Drain(R.Get()), u"bécdef");
  EXPECT_FALSE(R->MoveToPos(50));  // beyond the text: the position is kept
  EXPECT_EQ(R->Position.CharPos, 7);
  R->Clear();
}

TEST(LineReader, LineEnds) {
  struct Case {
    const char* Text;
    std::vector<String> Lines;
  } Cases[] = {
      {"a\r\nb\nc", {u"a", u"b", u"c"}},
      {"a\r\n", {u"a"}},
      {"a\n\rb", {u"a", u"b"}},
      {"a\r\rb", {u"a", u"", u"b"}},
      {"last line", {u"last line"}},
      {"", {}},
  };
  for (const Case& C : Cases) {
    auto M = StreamOf(C.Text);
    TRef<TLineReader> R = MakeRef<TLineReader>();
    R->SetStream(M.Get());
    std::vector<String> Got;
    // Recognition may find no converter for the empty text. Got then stays empty, which is what
    // that case expects.
    if (R->SetConverter(R->Recognize(), NullTextPos)) {
      String Line;
      while (R->ReadWideString(Line)) Got.push_back(Line);
    }
    EXPECT_EQ(Got, C.Lines) << C.Text;
    R->Clear();
  }
}

TEST(LineReader, LongLineAcrossRefillsAndSkip) {
  const std::string Long(200000, 'x');
  auto M = StreamOf(Long + "\r\nshort");
  TRef<TLineReader> R = MakeRef<TLineReader>();
  R->SetStream(M.Get());
  ASSERT_TRUE(R->SetConverter(R->Recognize(), NullTextPos));
  // Skip returns the number of characters it really passed: 10 here, and 0 at the end of the text
  // below. The next read gives only the rest of the line.
  EXPECT_EQ(R->Skip(10), 10);
  String Line;
  ASSERT_TRUE(R->ReadWideString(Line));
  EXPECT_EQ(Line.size(), Long.size() - 10);
  ASSERT_TRUE(R->ReadWideString(Line));
  EXPECT_EQ(Line, u"short");
  EXPECT_FALSE(R->ReadWideString(Line));
  EXPECT_EQ(R->Skip(5), 0);
  R->Clear();
}

TEST(CharScanner, TokensSpanRefills) {
  TRef<qzTextScanner::TTextScanner> S =
      MakeRef<qzTextScanner::TTextScanner>(new TStrTextReader(u"key = some long value;x"), true, 4);
  const TAnsiChars Blank{' '}, Stop{';'};
  S->StartToken();
  // ScanTo stops in front of the character it finds, so the blank is not part of the token.
  ASSERT_TRUE(S->ScanTo(Blank));
  EXPECT_EQ(S->EndToken(), u"key");
  // Passes the blank, "=" and blank at 3, 4 and 5, which leaves the scanner at 6.
  ASSERT_TRUE(S->ScanWhile(TAnsiChars{' ', '='}));
  EXPECT_EQ(S->GetPosition(), 6);
  S->StartToken();
  ASSERT_TRUE(S->ScanTo(Stop));
  EXPECT_EQ(S->EndToken(), u"some long value");
  EXPECT_EQ(S->GetChar(), u';');
  ASSERT_TRUE(S->NextChar());
  EXPECT_EQ(S->GetChar(), u'x');
  // EndToken has closed the token, so there is nothing to cancel. After a cancel, EndToken gives
  // an empty string.
  EXPECT_FALSE(S->CancelToken());
  S->StartToken();
  EXPECT_TRUE(S->CancelToken());
  EXPECT_EQ(S->EndToken(), u"");
}

TEST(CharScanner, EndOfText) {
  TRef<qzTextScanner::TTextScanner> S =
      MakeRef<qzTextScanner::TTextScanner>(new TStrTextReader(u"abc\u20ACdef"), true, 3);
  // The set below holds AC and 20, the two bytes of U+20AC. A scanner that looked at only one byte
  // of the character would stop there instead of running to the end.
  S->StartToken();
  // Characters of code 256 or more are in no set.
  EXPECT_FALSE(S->ScanTo(TAnsiChars{0xAC, 0x20, 'z'}));
  EXPECT_TRUE(S->Eof);
  EXPECT_EQ(S->GetChar(), 0);
  EXPECT_FALSE(S->NextChar());
  EXPECT_EQ(S->EndToken(), u"abc\u20ACdef");  // a token open at the end keeps its text
  S->Reset();
  EXPECT_EQ(S->GetChar(), u'a');
  // Stops at U+20AC without passing it, so the position is 3, the count of letters before it.
  EXPECT_TRUE(S->ScanWhile(TAnsiChars::Range('a', 'c')));
  EXPECT_EQ(S->GetChar(), u'\u20AC');
  EXPECT_EQ(S->GetPosition(), 3);
}
