#include <gtest/gtest.h>

#include <string>

#include "MemoryStreams.h"
#include "files/MemoryStream.h"
#include "ini/TextEncoding.h"
#include "ini/TextReader.h"

namespace {

TByteArray Bytes(std::string_view S) { return TByteArray(S.begin(), S.end()); }

TByteArray Utf16(const String& S, bool BigEndian, bool Bom) {
  TByteArray R;
  if (Bom) {
    R.push_back(BigEndian ? 0xFE : 0xFF);
    R.push_back(BigEndian ? 0xFF : 0xFE);
  }
  for (char16_t C : S) {
    if (BigEndian) {
      R.push_back(uint8_t(C >> 8));
      R.push_back(uint8_t(C));
    } else {
      R.push_back(uint8_t(C));
      R.push_back(uint8_t(C >> 8));
    }
  }
  return R;
}

// Feeds a converter from a byte array in slices of at most Step bytes.
struct TEncodingFeed {
  TByteArray Data;
  size_t Pos = 0;
  int32_t Step = 1 << 20;
  int32_t operator()(std::span<uint8_t> Buf, int32_t Start, int32_t Count) {
    const int32_t N = int32_t(std::min<size_t>({size_t(Count), size_t(Step), Data.size() - Pos}));
    std::copy_n(Data.begin() + long(Pos), N, Buf.begin() + Start);
    Pos += size_t(N);
    return N;
  }
};

// Converter instances live as long as the process: made before any test
// counts its objects.
class TConverterInstances : public testing::Environment {
public:
  void SetUp() override {
    for (TConverterClass C : {&TUnicodeConverter::ClassRec, &TBEConverter::ClassRec, &TUTF8Converter::ClassRec})
      GetConverterInstance(C);
  }
};
testing::Environment* const ConverterInstances = testing::AddGlobalTestEnvironment(new TConverterInstances);

// Decodes the whole stream through the recognised converter.
String ReadAll(const TByteArray& Data, bool* Recognized = nullptr) {
  TRef<TMemoryStream> M = StreamOf(Data);
  TRef<TStreamReader> R = MakeRef<TStreamReader>();
  R->SetStream(M.Get());
  const bool Ok = R->SetConverter(R->Recognize(), NullTextPos);
  if (Recognized) *Recognized = Ok;
  String Out;
  if (!Ok) return Out;
  std::vector<char16_t> Units(7);  // small blocks exercise the refills
  for (;;) {
    int32_t Filled = 0;
    R->ReadNext(Units, Filled, int32_t(Units.size()));
    if (Filled == 0) break;
    Out.append(Units.data(), size_t(Filled));
  }
  R->Clear();
  return Out;
}

}  // namespace

TEST(TextEncoding, OneTextInManyEncodingsDecodesAlike) {
  // Reference: the UTF-16 text itself, with a character beyond the BMP.
  const String Reference = u"Grüße, 世界! \U0001F600 line\r\nnext";
  const std::string Utf8 = "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C! \xF0\x9F\x98\x80 line\r\nnext";
  struct Case {
    const char* Name;
    TByteArray Data;
  } Cases[] = {
      {"utf8", Bytes(Utf8)},
      {"utf8 with mark", Bytes("\xEF\xBB\xBF" + Utf8)},
      {"utf16le with mark", Utf16(Reference, false, true)},
      {"utf16be with mark", Utf16(Reference, true, true)},
  };
  for (const Case& C : Cases) {
    String Got = ReadAll(C.Data);
    // A mark decodes to U+FEFF at the start; the text after it must match.
    if (!Got.empty() && Got[0] == 0xFEFF) Got.erase(0, 1);
    EXPECT_EQ(Got, Reference) << C.Name;
  }
}

TEST(TextEncoding, RecognitionTable) {
  struct Case {
    const char* Name;
    TByteArray Data;
    const TConverterClassRec* Class;
  } Cases[] = {
      {"FF FE mark", Utf16(u"abc", false, true), &TUnicodeConverter::ClassRec},
      {"FE FF mark", Utf16(u"abc", true, true), &TBEConverter::ClassRec},
      {"ascii", Bytes("plain text\n"), &TUTF8Converter::ClassRec},
      {"utf8 mark only", Bytes("\xEF\xBB\xBF"), &TUTF8Converter::ClassRec},
      {"binary controls", Bytes(std::string("ab\x01\x02\x03\x04 cd", 10)), nullptr},
      {"stray continuation byte", Bytes("ab\x80 cd"), nullptr},
  };
  for (const Case& C : Cases) {
    TCommonConverter* Conv = RecognizeBuf(C.Data, 0, int32_t(C.Data.size()));
    EXPECT_EQ(Conv ? Conv->GetClass() : nullptr, C.Class) << C.Name;
  }
}

TEST(TextEncoding, UTF8VoteAnswers) {
  auto Vote = [](std::string_view S) {
    const TByteArray B = Bytes(S);
    return TUTF8Converter::ClassRec.Recognize(B, 0, int32_t(B.size()));
  };
  EXPECT_EQ(Vote(""), 0);
  EXPECT_EQ(Vote("ascii only"), 1);
  EXPECT_EQ(Vote("caf\xC3\xA9"), 2);
  EXPECT_EQ(Vote("\xEF\xBB\xBF"), 2);
  EXPECT_EQ(Vote("cut off \xE4\xB8"), 2);  // a sequence cut by the range end is accepted
  // One control byte in 200 is the limit; tabs and line ends never count.
  std::string Text(199, 'a');
  EXPECT_EQ(Vote(Text + "\x01"), 0);
  EXPECT_EQ(Vote(Text + "a" + std::string(200, 'a') + "\x01"), 1);
  EXPECT_EQ(Vote("a\tb\r\nc\x1A"), 1);
}

TEST(TextEncoding, IsTextUnicodeFlags) {
  // A mark decides alone; zero bytes make any other UTF-16 text illegal.
  const TByteArray LE = Utf16(u"hello", false, true);
  EXPECT_EQ(IsTextUnicode(LE, 0, int32_t(LE.size()), 0) & IS_TEXT_UNICODE_SIGNATURE, IS_TEXT_UNICODE_SIGNATURE);
  const TByteArray NoMark = Utf16(u"hello world", false, false);
  EXPECT_EQ(IsTextUnicode(NoMark, 0, int32_t(NoMark.size()), 0), 0);
  // Two bytes with a zero second byte are never UTF-16.
  const TByteArray Two = {'a', 0};
  EXPECT_EQ(IsTextUnicode(Two, 0, 2, 0), 0);
  // UTF-16 of characters without zero bytes is found by statistics: the
  // high bytes stay put while the low bytes vary.
  const TByteArray Cyr = Utf16(u"приветмирприветмир", false, false);
  EXPECT_EQ(IsTextUnicode(Cyr, 0, int32_t(Cyr.size()), 0), IS_TEXT_UNICODE_STATISTICS);
  EXPECT_EQ(IsTextUnicode(Cyr, 0, int32_t(Cyr.size()), 0x00F0), 0);  // the mask filters
  const TByteArray CyrBE = Utf16(u"приветмирприветмир", true, false);
  EXPECT_EQ(IsTextUnicode(CyrBE, 0, int32_t(CyrBE.size()), 0), IS_TEXT_UNICODE_REVERSE_STATISTICS);
}

TEST(TextEncoding, UTF8SurrogatePairSplitAcrossCalls) {
  TRef<TUTF8Converter> C = MakeRef<TUTF8Converter>();
  TEncodingFeed Feed{Bytes("\xF0\x9F\x98\x80!")};
  C->OnRead = std::ref(Feed);
  std::vector<char16_t> U(4);
  int32_t Filled = 0;
  ASSERT_TRUE(C->Convert(U, Filled, 1));
  EXPECT_EQ(Filled, 1);
  EXPECT_EQ(U[0], 0xD83D);
  EXPECT_EQ(C->Position.PendingLow, 1);
  EXPECT_EQ(C->Position.BytePos, 0);
  ASSERT_TRUE(C->Convert(U, Filled, 4));
  EXPECT_EQ(Filled, 3);
  EXPECT_EQ(U[1], 0xDE00);
  EXPECT_EQ(U[2], u'!');
  EXPECT_EQ(C->Position.CharPos, 3);
  EXPECT_EQ(C->Position.BytePos, 5);
}

TEST(TextEncoding, UTF8ConvertFailures) {
  TRef<TUTF8Converter> C = MakeRef<TUTF8Converter>();
  std::vector<char16_t> U(16);
  int32_t Filled = 0;
  // Without a byte source nothing is delivered, and that is no failure.
  EXPECT_TRUE(C->Convert(U, Filled, 16));
  EXPECT_EQ(Filled, 0);

  TEncodingFeed Feed{Bytes("ok\xC3\x28 rest")};
  C->OnRead = std::ref(Feed);
  EXPECT_FALSE(C->Convert(U, Filled, 16));
  EXPECT_EQ(Filled, 2);
  EXPECT_EQ(C->Position.BytePos, 2);  // at the start of the bad sequence
}

TEST(TextEncoding, UTF8ConvertAcrossTinyReadsAndCutEnd) {
  TRef<TUTF8Converter> C = MakeRef<TUTF8Converter>();
  TEncodingFeed Feed{Bytes("\xC3\xA9\xE4\xB8\x96\xE4\xB8")};  // é 世 and a cut-off sequence
  Feed.Step = 1;
  C->OnRead = std::ref(Feed);
  std::vector<char16_t> U(8);
  int32_t Filled = 0;
  ASSERT_TRUE(C->Convert(U, Filled, 8));
  ASSERT_EQ(Filled, 3);
  EXPECT_EQ(U[0], 0xE9);
  EXPECT_EQ(U[1], 0x4E16);
  EXPECT_EQ(U[2], 0xFFFD);  // a sequence cut by the end is malformed
}

TEST(TextEncoding, RegistryExcludeInclude) {
  TRegisterConverter* R = GetConverterRegistry();
  ASSERT_NE(R, nullptr);
  const TConverterClass U8 = &TUTF8Converter::ClassRec;
  EXPECT_GE(R->FindClass(U8), 0);
  EXPECT_EQ(R->RegisterClass(U8), -1);
  EXPECT_TRUE(ExcludeConverter(U8));
  EXPECT_EQ(R->FindClass(U8), -1);
  const TByteArray Ascii = Bytes("plain");
  EXPECT_EQ(RecognizeBuf(Ascii, 0, int32_t(Ascii.size())), nullptr);
  EXPECT_TRUE(IncludeConverter(U8));
  EXPECT_NE(RecognizeBuf(Ascii, 0, int32_t(Ascii.size())), nullptr);
  EXPECT_FALSE(ExcludeConverter(&TBEConverter::ClassRec));  // never registered
  EXPECT_EQ(R->GetItems(99), nullptr);
  // One shared instance per class.
  EXPECT_EQ(GetConverterInstance(U8), GetConverterInstance(U8));
}

TEST(TextEncoding, StandAloneUTF8Functions) {
  char16_t H, L;
  ExtractSurrogates(0x1F600, H, L);
  EXPECT_EQ(H, 0xD83D);
  EXPECT_EQ(L, 0xDE00);

  const TByteArray B = Bytes("a\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8");
  int32_t Pos = 0, Units = 0;
  EXPECT_TRUE(GetUTF8Length(B, Pos, int32_t(B.size()), Units));
  EXPECT_EQ(Units, 4);
  EXPECT_EQ(Pos, 7);  // stops before the cut-off sequence

  String T;
  Pos = 0;
  EXPECT_TRUE(UTF8Bytes2WideString(B, Pos, int32_t(B.size()), T));
  EXPECT_EQ(T, u"aé\U0001F600");
  EXPECT_EQ(Pos, 7);

  const TByteArray Bad = Bytes("ab\x80");
  Pos = 0;
  EXPECT_FALSE(UTF8Bytes2WideString(Bad, Pos, 3, T));
}
