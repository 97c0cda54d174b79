/*
 * Tests turning the bytes of a stream into UTF-8 with ReadTextData, and walking and editing the
 * result with TText. The decoding table goes through Decode, which returns the bytes and hands
 * back the result code that tells which mark was found. TShortStream supplies streams whose
 * reported size and real content differ, to reach the error results. The TText tests work with
 * byte offsets into the UTF-8 data and check how the current position follows moves and edits.
 */
#include "ini/TextBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "IniTestUtil.h"
#include "files/Stream.h"

namespace {

struct TDecodeCase {
  const char* Name;
  std::string Input;
  TReadTextResult Result;
  std::string Utf8;
};

// R is set by the call, so a caller may pass it uninitialised but must read it only afterwards.
std::string Decode(const std::string& In, TReadTextResult& R, uint32_t CodePage = 0) {
  TRef<TMemoryStream> S = StreamOf(In);
  TByteArray Data{1, 2, 3};  // replaced, never appended to
  R = ReadTextData(Data, S.Get(), CodePage);
  return std::string(Data.begin(), Data.end());
}

class ReadTextDataCases : public testing::TestWithParam<TDecodeCase> {};

TEST_P(ReadTextDataCases, DecodesToUtf8) {
  const TDecodeCase& C = GetParam();
  TReadTextResult R;
  EXPECT_EQ(Decode(C.Input, R), C.Utf8);
  EXPECT_EQ(R, C.Result);
}

// Characters beyond the BMP come out as two surrogates of three bytes each, not as one four-byte
// sequence: F0 9F 98 80 is U+1F600, in UTF-16 D83D DE00, and becomes ED A0 BD ED B8 80. After a
// UTF-8 mark the bytes pass unchanged, even 80 and FF. Without a mark the same 80 is read as
// Windows-1252 and becomes the euro sign, E2 82 AC, while 81, which has no character there,
// becomes U+0081.
INSTANTIATE_TEST_SUITE_P(
    Marks, ReadTextDataCases,
    testing::Values(
        TDecodeCase{"Empty", "", rtr_DefaultCodePage, ""},
        TDecodeCase{"OnlyUtf8Mark", "\xEF\xBB\xBF", rtr_UTF8Pref, ""},
        TDecodeCase{"Utf8MarkKeepsBytes", "\xEF\xBB\xBF" "a\x80\xFF", rtr_UTF8Pref, "a\x80\xFF"},
        TDecodeCase{"OnlyUtf16Mark", "\xFF\xFE", rtr_UTF16Pref, ""},
        TDecodeCase{"Utf16OddByteDropped", std::string("\xFF\xFE\x41\x00\x42", 5), rtr_UTF16Pref, "A"},
        TDecodeCase{"Utf16NonAscii", std::string("\xFF\xFE\xE9\x00\xAC\x20", 6), rtr_UTF16Pref, "\xC3\xA9\xE2\x82\xAC"},
        TDecodeCase{"Utf16SurrogatesAs3Plus3", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), rtr_UTF16Pref,
                    "\xED\xA0\xBD\xED\xB8\x80"},
        TDecodeCase{"OneByteIsCodePageText", "x", rtr_DefaultCodePage, "x"},
        TDecodeCase{"OneByteFFIsNotAMark", "\xFF", rtr_DefaultCodePage, "\xC3\xBF"},
        TDecodeCase{"Utf8WithoutMarkUnchanged", "K=\xC3\xA9\xE2\x82\xAC", rtr_DefaultCodePage, "K=\xC3\xA9\xE2\x82\xAC"},
        TDecodeCase{"FourByteSequenceBecomes3Plus3", "\xF0\x9F\x98\x80", rtr_DefaultCodePage,
                    "\xED\xA0\xBD\xED\xB8\x80"},
        // Legacy 8-bit text is decoded as Windows-1252, never cut at the first
        // byte that is not UTF-8; well-formed UTF-8 sequences beside stray
        // legacy bytes stay UTF-8.
        TDecodeCase{"Latin1DecodedCompletely", "Caf\xE9 cr\xE8me\r\nEnd", rtr_DefaultCodePage,
                    "Caf\xC3\xA9 cr\xC3\xA8me\r\nEnd"},
        TDecodeCase{"Cp1252HighControls", "\x80\x81\x9F", rtr_DefaultCodePage, "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
        TDecodeCase{"StrayContinuationByte", "ab\xA9" "cd", rtr_DefaultCodePage, "ab\xC2\xA9" "cd"},
        TDecodeCase{"Utf8KeptBesideAStrayByte", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE9",
                    rtr_DefaultCodePage, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xC3\xA9"},
        TDecodeCase{"FourByteBesideAStrayByte", "\x80\xF0\x9F\x98\x80", rtr_DefaultCodePage,
                    "\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80"},
        TDecodeCase{"OverlongFormsAreLegacyBytes", "\xC0\xAF\xE0\x80\xAF", rtr_DefaultCodePage,
                    "\xC3\x80\xC2\xAF\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
        TDecodeCase{"BeyondUnicodeIsLegacyBytes", "\xF4\x90\x80\x80", rtr_DefaultCodePage,
                    "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        TDecodeCase{"TruncatedSequenceAtEnd", "ab\xE2\x82", rtr_DefaultCodePage, "ab\xC3\xA2\xE2\x80\x9A"},
        TDecodeCase{"BigEndianUtf16NotRecognised", std::string("\xFE\xFF\x00\x41", 4), rtr_DefaultCodePage,
                    std::string("\xC3\xBE\xC3\xBF\x00\x41", 6)}),
    [](const testing::TestParamInfo<TDecodeCase>& I) { return std::string(I.param.Name); });

TEST(ReadTextData, CodePage65001KeepsBytesAsRead) {
  TReadTextResult R;
  // With code page 0 a lone E9 would become C3 A9, as in the Latin1 case above; here it stays. The
  // result code is the same for both, because it reports the mark and not the code page.
  EXPECT_EQ(Decode("a\xE9z", R, CP_UTF8_TEXT), "a\xE9z");
  EXPECT_EQ(R, rtr_DefaultCodePage);
}

TEST(ReadTextData, StartsAtTheStreamPosition) {
  TRef<TMemoryStream> S = StreamOf("skip\xEF\xBB\xBFrest");
  // The mark begins at byte 4, so it has to be looked for at the current position and not at the
  // start of the stream.
  S->SetPosition(4);
  TByteArray Data;
  EXPECT_EQ(ReadTextData(Data, S.Get(), 0), rtr_UTF8Pref);
  EXPECT_EQ(std::string(Data.begin(), Data.end()), "rest");
}

// A stream that promises more bytes than it delivers.
class TShortStream : public TStream {
public:
  // Promised is what GetSize reports; Read delivers no more than D holds.
  TShortStream(std::string D, int64_t Promised) : FData(std::move(D)), FPromised(Promised) {}
  using TStream::Read;
  using TStream::Write;
  int64_t GetPosition() override { return FPos; }
  void SetPosition(int64_t P) override { FPos = P; }
  int64_t GetSize() override { return FPromised; }
  void SetSize(int64_t) override {}
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    const int64_t Left = int64_t(FData.size()) - FPos;
    // Left is negative when the position lies past the data, as with position 5 in three bytes.
    // The clamp to 0 then keeps a negative count out of memcpy and FPos.
    const int32_t N = int32_t(std::max<int64_t>(0, std::min<int64_t>(Count, Left)));
    if (N > 0) std::memcpy(Buffer.data() + Offset, FData.data() + FPos, size_t(N));
    FPos += N;
    return N;
  }
  int32_t Write(std::span<const uint8_t>, int32_t, int32_t) override { return 0; }

private:
  std::string FData;
  int64_t FPos = 0;
  int64_t FPromised;
};

TEST(ReadTextData, ReadErrors) {
  // The old byte is there so that the empty array below proves the data is cleared even without a
  // stream.
  TByteArray Data{9};
  EXPECT_EQ(ReadTextData(Data, nullptr, 0), rtr_ReadError);
  EXPECT_TRUE(Data.empty());

  for (const std::string& Text : {std::string("plain text"), std::string("\xEF\xBB\xBFmarked"),
                                  std::string("\xFF\xFEw\0i\0d\0e\0", 10)}) {
    // Ten bytes too many are promised, so the read runs short once for unmarked text, once after a
    // UTF-8 mark and once after a UTF-16 mark.
    TRef<TShortStream> S = MakeRef<TShortStream>(Text, int64_t(Text.size()) + 10);
    EXPECT_EQ(ReadTextData(Data, S.Get(), 0), rtr_ReadError) << Text;
  }

  // 512 MiB or more, and a position past the end.
  TRef<TShortStream> Huge = MakeRef<TShortStream>("x", MaxTextDataSize);
  EXPECT_EQ(ReadTextData(Data, Huge.Get(), 0), rtr_ReadError);
  // The low 32 bits of this size are 5, so a limit compared in 32 bits would take it for a tiny
  // stream.
  TRef<TShortStream> Beyond4G = MakeRef<TShortStream>("x", (int64_t(1) << 32) + 5);
  EXPECT_EQ(ReadTextData(Data, Beyond4G.Get(), 0), rtr_ReadError);
  // Size and data agree here; the position alone, 5 in a stream of 3, causes the error.
  TRef<TShortStream> Past = MakeRef<TShortStream>("abc", 3);
  Past->SetPosition(5);
  EXPECT_EQ(ReadTextData(Data, Past.Get(), 0), rtr_ReadError);
}

std::vector<std::string> Lines(const std::string& In) {
  TText T;
  T.Init(TByteArray(In.begin(), In.end()), 0, 0x7FFFFFFF);
  std::vector<std::string> Out;
  TTextRange R;
  while (T.NextLine(R)) Out.push_back(Str(T.GetText(R)));
  return Out;
}

TEST(TText, NextLineTreatsEveryBreakAlike) {
  using V = std::vector<std::string>;
  // A CR and LF in either order make one break, while two equal characters make two breaks with an
  // empty line between them. A break at the very end opens no further line.
  EXPECT_EQ(Lines("a\r\nb"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\n\rb"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\rb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("a\n\nb\n"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines(""), V{});
}

TEST(TText, PositionsAndComparison) {
  TText T;
  // The offsets are a=0, b=1, CR=2, LF=3, c=4, d=5. The given end of 100 is cut to the length 6,
  // so positions are held within 0 to 6, and GetChar at 6 gives 0.
  T.SetByteString(Data2ByteString("ab\r\ncd"), 0, 100);
  T.SetPos(-1);
  EXPECT_EQ(T.Range.Start, 0);
  T.SetPos(99);
  EXPECT_EQ(T.Range.Start, 6);
  EXPECT_EQ(T.GetChar(6), 0);

  int32_t X, Y;
  T.SetPos(4);
  // Column and row both count from 0: offset 4 is the first character of the second line.
  T.CarretPos(X, Y);
  EXPECT_EQ(X, 0);
  EXPECT_EQ(Y, 1);
  T.SetPos(6);
  T.CarretPos(X, Y);
  EXPECT_EQ(X, 2);
  EXPECT_EQ(Y, 1);

  // Ranges exclude their end, so 3 to 3 is empty: it equals an empty string and sorts before "x".
  EXPECT_EQ(T.CmpString(TextRange(3, 3), u"", false), 0);
  EXPECT_EQ(T.CmpString(TextRange(3, 3), u"x", false), -1);
  EXPECT_EQ(T.CmpString(TextRange(4, 6), u"CD", true), 0);
  EXPECT_NE(T.CmpString(TextRange(4, 6), u"CD", false), 0);
}

TEST(TText, InDelMovesPositionWithTheText) {
  TText T;
  T.SetByteString(Data2ByteString("hello world"), 0, 100);
  T.SetPos(6);  // at "world"
  // Three bytes go in before the position, which moves from 6 to 9 and still points at "world".
  T.InDel(TextRange(0, 0), Data2ByteString(">> "));
  EXPECT_EQ(Str(T.GetText(TextRange(0, 14))), ">> hello world");
  EXPECT_EQ(T.Range.Start, 9);
  // Removes the six bytes of "hello ". The position stood at the end of that range and moves back
  // with the text, from 9 to 3.
  T.InDel(TextRange(3, 9), TByteString());
  EXPECT_EQ(Str(T.GetText(TextRange(0, T.Range.Finish))), ">> world");
  EXPECT_EQ(T.Range.Start, 3);
  // The string is stored as UTF-8, so its three characters take five bytes, 2 + 1 + 2, just as
  // many as "world" did.
  T.InDelString(TextRange(3, 8), u"\u00E9t\u00E9");
  EXPECT_EQ(Str(T.GetText(TextRange(0, T.Range.Finish))), ">> \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(T.Range.Finish, int32_t(T.Data.size()));
}

TEST(TText, ReadTextFromFile) {
  EnsureFileStreams();
  TText T;
  ASSERT_TRUE(ReadTextFromFile(T, SysPathToString(DataFile("project_utf16.ini"))));
  TTextRange R;
  ASSERT_TRUE(T.NextLine(R));
  EXPECT_EQ(T.GetString(R), u"; project file");
  // T still holds the first file, so the empty Data below shows that a failed open clears the old
  // text.
  EXPECT_FALSE(ReadTextFromFile(T, u"/nonexistent/file.ini"));
  EXPECT_TRUE(T.Data.empty());
}

}  // namespace
