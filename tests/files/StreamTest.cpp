#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "MemoryStreams.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"

namespace {

// A source that hands out data in pieces of at most 7 bytes and, unless
// `Sized`, hides its size (like a decompressor).
class TPieceStream : public TStream {
public:
  explicit TPieceStream(TByteArray Data, bool Sized = false) : FData(std::move(Data)), FSized(Sized) {}
  using TStream::Read;
  using TStream::Write;
  int64_t GetPosition() override { return FPos; }
  void SetPosition(int64_t P) override { FPos = std::clamp<int64_t>(P, 0, int64_t(FData.size())); }
  int64_t GetSize() override { return FSized ? int64_t(FData.size()) : -1; }
  void SetSize(int64_t) override {}
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    const int32_t N = int32_t(std::min<int64_t>({Count, 7, int64_t(FData.size()) - FPos}));
    if (N <= 0) return 0;
    std::memcpy(Buffer.data() + Offset, FData.data() + FPos, size_t(N));
    FPos += N;
    return N;
  }
  int32_t Write(std::span<const uint8_t>, int32_t, int32_t) override { return 0; }

private:
  TByteArray FData;
  bool FSized;
  int64_t FPos = 0;
};

// Accepts at most `Limit` bytes in total, then writes short.
class TFullStream : public TMemoryStream {
public:
  explicit TFullStream(int32_t Limit) : FLimit(Limit) {}
  using TStream::Read;
  using TStream::Write;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    const int32_t N = std::min<int32_t>(Count, FLimit - FWritten);
    if (N <= 0) return 0;
    FWritten += N;
    return TMemoryStream::Write(Buffer, Offset, N);
  }
  int64_t Copy(TStream* Source, int64_t Count) override { return TStream::Copy(Source, Count); }

private:
  int32_t FLimit;
  int32_t FWritten = 0;
};

}  // namespace

TEST(StreamTypedValues, RoundTripEveryType) {
  auto S = MakeRef<TMemoryStream>();
  TGUID G{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  S->WriteByte(0xFE);
  S->WriteAnsiChar('z');
  S->WriteBoolean(true);
  S->WriteBoolean(false);
  S->WriteWideChar(u'\u20AC');
  S->WriteWord(0xBEEF);
  S->WriteSmallInt(-12345);
  S->WriteDWord(0xDEADBEEF);
  S->WriteInteger(std::numeric_limits<int32_t>::min());
  S->WriteInt64(-1234567890123456789LL);
  S->WriteSingle(-1.5f);
  S->WriteDouble(3.141592653589793);
  S->WriteGUID(G);
  EXPECT_EQ(S->GetSize(), 1 + 1 + 1 + 1 + 2 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 16);

  S->SetPosition(0);
  EXPECT_EQ(S->ReadByte(), 0xFE);
  EXPECT_EQ(S->ReadAnsiChar(), 'z');
  EXPECT_TRUE(S->ReadBoolean());
  EXPECT_FALSE(S->ReadBoolean());
  EXPECT_EQ(S->ReadWideChar(), u'\u20AC');
  EXPECT_EQ(S->ReadWord(), 0xBEEF);
  EXPECT_EQ(S->ReadSmallInt(), -12345);
  EXPECT_EQ(S->ReadDWord(), 0xDEADBEEFu);
  EXPECT_EQ(S->ReadInteger(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(S->ReadInt64(), -1234567890123456789LL);
  EXPECT_EQ(S->ReadSingle(), -1.5f);
  EXPECT_EQ(S->ReadDouble(), 3.141592653589793);
  TGUID R = S->ReadGUID();
  EXPECT_EQ(0, std::memcmp(&R, &G, sizeof G));
  EXPECT_EQ(S->GetCount(), 0);
}

TEST(StreamTypedValues, ByteOrderOnTheWire) {
  auto S = MakeRef<TMemoryStream>();
  S->WriteDWord(0x11223344);
  S->WriteDouble(1.0);
  EXPECT_EQ(S->ToBytes(), (TByteArray{0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

  auto B = StreamOf({0x12, 0x34, 0x12, 0x34, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04});
  EXPECT_EQ(B->ReadWordBE(), 0x1234);
  EXPECT_EQ(B->ReadWord(), 0x3412);
  EXPECT_EQ(B->ReadSmallIntBE(), -2);
  EXPECT_EQ(B->ReadDWordBE(), 0x01020304u);

  // Any nonzero byte reads as true.
  auto T = StreamOf({0x7F});
  EXPECT_TRUE(T->ReadBoolean());
}

TEST(StreamTypedValues, GuidBytesSurviveReadThenWrite) {
  TByteArray Raw;
  for (int I = 0; I < 16; ++I) Raw.push_back(uint8_t(0xA0 + I * 3));
  auto In = MakeRef<TMemoryStream>();
  In->Write(Raw, 16);
  In->SetPosition(0);
  auto Out = MakeRef<TMemoryStream>();
  Out->WriteGUID(In->ReadGUID());
  EXPECT_EQ(Out->ToBytes(), Raw);
}

TEST(StreamTypedValues, ShortReadRaisesAndConsumesWhatWasThere) {
  auto S = StreamOf({0x42});
  EXPECT_THROW(S->ReadWord(), EStreamReadError);
  EXPECT_EQ(S->GetPosition(), 1);
  EXPECT_THROW(S->ReadByte(), EStreamReadError);
  try {
    S->ReadGUID();
    FAIL();
  } catch (const EStreamError& E) {
    EXPECT_EQ(E.Message(), u"EStreamReadError");
  }
}

TEST(StreamTypedValues, WriteToFullStreamRaises) {
  auto S = TRef<TFullStream>::Adopt(new TFullStream(3));
  S->WriteWord(1);
  EXPECT_THROW(S->WriteWord(2), EStreamWriteError);
  EXPECT_EQ(S->GetSize(), 3);  // what was written stays written
  EXPECT_THROW(S->WriteAnsiString("abc"), EStreamWriteError);
}

TEST(StreamStrings, AnsiStringRanges) {
  struct Case {
    int32_t Index, Count;
    const char* Expect;
  } Cases[] = {
      {3, 2, "cd"}, {0, 2, "ab"}, {-7, 1, "a"}, {7, 5, ""}, {5, 2147483647, "ef"}, {2, 0, ""}, {2, -1, ""},
  };
  for (const auto& C : Cases) {
    auto S = MakeRef<TMemoryStream>();
    S->WriteAnsiStringEx("abcdef", C.Index, C.Count);
    const TByteArray B = S->ToBytes();
    EXPECT_EQ(std::string(B.begin(), B.end()), C.Expect) << C.Index << "," << C.Count;
  }
}

TEST(StreamStrings, WideStringsAreLittleEndianUnitsAcrossChunks) {
  String Long(3000, u'x');
  Long[0] = u'\u0102';
  Long[2999] = char16_t(0xD83D);  // a lone unit still goes out as-is
  auto S = MakeRef<TMemoryStream>();
  S->WriteWideString(Long);
  EXPECT_EQ(S->GetSize(), 6000);
  EXPECT_EQ(S->GetMemory()[0], 0x02);
  EXPECT_EQ(S->GetMemory()[1], 0x01);

  S->SetPosition(0);
  String Back(3000, u'?');
  EXPECT_EQ(S->ReadWideChars(Back, 1, 3000), 3000);
  EXPECT_EQ(Back, Long);

  auto Part = MakeRef<TMemoryStream>();
  Part->WriteWideStringEx(u"hello", 2, 3);
  Part->SetPosition(0);
  String Into = u"[.....]";
  EXPECT_EQ(Part->ReadWideChars(Into, 3, 100), 3);  // only three units available
  EXPECT_EQ(Into, u"[.ell.]");
}

TEST(StreamStrings, ReadCharsFillInPlaceWithoutResizing) {
  auto S = StreamOf({'1', '2', '3', '4', '5'});
  std::string Buf = "abcdefg";
  EXPECT_EQ(S->ReadAnsiChars(Buf, 6, 10), 2);  // limited by the room in the string
  EXPECT_EQ(Buf, "abcde12");
  EXPECT_EQ(S->ReadAnsiChars(Buf, 0, 10), 3);  // index 0 counts as 1; only 3 bytes left
  EXPECT_EQ(Buf, "345de12");
  EXPECT_EQ(S->ReadAnsiChars(Buf, 8, 1), 0);

  // An odd trailing byte is consumed but not stored.
  auto Odd = StreamOf({'A', 0, 'B'});
  String W = u"___";
  EXPECT_EQ(Odd->ReadWideChars(W, 1, 3), 1);
  EXPECT_EQ(W, u"A__");
  EXPECT_EQ(Odd->GetCount(), 0);
}

TEST(MemoryStream, GrowthFollowsTheStepRule) {
  auto S = MakeRef<TMemoryStream>();
  const int32_t Expected[] = {16, 32, 48, 112, 176, 240, 304, 608, 1216, 2432, 4864, 9728};
  int K = 0;
  for (int I = 0; I < 5000; ++I) {
    S->WriteByte(uint8_t(I));
    if (S->GetCapacity() != (K == 0 ? 0 : Expected[K - 1])) {
      ASSERT_LT(K, 12);
      EXPECT_EQ(S->GetCapacity(), Expected[K]) << "at byte " << I;
      ++K;
    }
  }
  EXPECT_EQ(K, 12);
  EXPECT_EQ(S->GetCapacity(), 9728);
  EXPECT_EQ(S->GetSize(), 5000);

  // SetSize allocates exactly, without the step rule.
  auto E = MakeRef<TMemoryStream>();
  E->SetSize(1000);
  EXPECT_EQ(E->GetCapacity(), 1000);
}

TEST(MemoryStream, PositionAndSizeStayInRange) {
  auto S = MakeRef<TMemoryStream>();
  TByteArray Twenty(20, 7);
  S->Write(Twenty, 20);
  S->SetPosition(-5);
  EXPECT_EQ(S->GetPosition(), 0);
  S->SetPosition(30);
  EXPECT_EQ(S->GetPosition(), 20);

  S->SetPosition(15);
  S->SetSize(10);
  EXPECT_EQ(S->GetPosition(), 10);
  EXPECT_EQ(S->GetSize(), 10);

  S->SetSize(0);
  EXPECT_EQ(S->GetCapacity(), 0);
  EXPECT_EQ(S->GetPosition(), 0);
}

TEST(MemoryStream, ReadAndWriteRespectTheBuffer) {
  auto S = StreamOf({1, 2, 3, 4});
  TByteArray Buf(3, 0);
  EXPECT_EQ(S->Read(Buf, 3, 1), 0);  // offset outside the buffer
  EXPECT_EQ(S->Read(Buf, -2, 0), 0);
  EXPECT_EQ(S->GetPosition(), 0);
  EXPECT_EQ(S->Read(Buf, 1, 10), 2);  // bounded by the room after the offset
  EXPECT_EQ(Buf, (TByteArray{0, 1, 2}));
  EXPECT_EQ(S->Write(Buf, 5, 1), 0);
  // A count larger than the buffer never reads past its end.
  EXPECT_EQ(S->Write(Buf, 2, 100), 1);
  EXPECT_EQ(S->ToBytes(), (TByteArray{1, 2, 2, 4}));
}

TEST(MemoryStream, RefusesToGrowBeyondTheLimit) {
  auto S = StreamOf({9, 8, 7});
  EXPECT_FALSE(S->AllocData(0x1FFFFFFF));
  EXPECT_EQ(S->GetSize(), 3);
  EXPECT_EQ(S->GetCapacity(), 16);
  EXPECT_TRUE(S->AllocData(0x1FF));
  EXPECT_EQ(S->GetSize(), 0x1FF);
  EXPECT_EQ(S->GetCapacity(), 608);
  EXPECT_EQ(S->GetMemory()[2], 7);
}

TEST(MemoryStream, AssignFromUnsizedSourceKeepsSourcePosition) {
  TByteArray Data(100);
  for (int I = 0; I < 100; ++I) Data[I] = uint8_t(I * 3);
  auto Src = TRef<TPieceStream>::Adopt(new TPieceStream(Data));
  Src->SetPosition(42);
  auto Dst = StreamOf({1, 2, 3});
  Dst->Assign(Src.Get());
  EXPECT_EQ(Dst->ToBytes(), Data);
  EXPECT_EQ(Dst->GetPosition(), 0);
  EXPECT_EQ(Src->GetPosition(), 42);
}

TEST(MemoryStream, AssignSizedAndCopyIntoMiddle) {
  auto Src = StreamOf({10, 20, 30, 40});
  Src->SetPosition(3);
  auto Dst = MakeRef<TMemoryStream>();
  Dst->Assign(Src.Get());
  EXPECT_EQ(Dst->ToBytes(), (TByteArray{10, 20, 30, 40}));
  EXPECT_EQ(Src->GetPosition(), 3);

  // Copy is cut to what the sized source still holds.
  auto Into = StreamOf({1, 2, 3, 4, 5});
  Into->SetPosition(3);
  Src->SetPosition(1);
  EXPECT_EQ(Into->Copy(Src.Get(), 100), 3);
  EXPECT_EQ(Into->ToBytes(), (TByteArray{1, 2, 3, 20, 30, 40}));
  EXPECT_EQ(Into->GetPosition(), 6);

  // The generic copy over an unsized source.
  auto U = TRef<TPieceStream>::Adopt(new TPieceStream(TByteArray(50, 5)));
  auto V = MakeRef<TMemoryStream>();
  EXPECT_EQ(V->Copy(U.Get(), 30), 30);
  EXPECT_EQ(V->Copy(U.Get(), 30), 20);
}

TEST(MemoryStream, AssignRaisesWhenSizedCopyComesUpShort) {
  auto Src = StreamOf({1, 2, 3, 4, 5, 6});
  Src->SetPosition(2);
  auto Dst = TRef<TFullStream>::Adopt(new TFullStream(4));
  EXPECT_THROW(Dst->Assign(Src.Get()), EStreamError);
  EXPECT_EQ(Src->GetPosition(), 2);
  EXPECT_EQ(Dst->GetPosition(), 0);
}

TEST(StringStream, WritesLeaveTheGivenStringAlone) {
  const std::string Orig = "hello world";
  auto S = MakeRef<TStringStream>(Orig);
  EXPECT_EQ(S->GetSize(), 11);
  S->SetPosition(6);
  S->WriteAnsiString("there!");
  EXPECT_EQ(S->GetDataString(), "hello there!");
  EXPECT_EQ(Orig, "hello world");
  S->SetPosition(0);
  EXPECT_EQ(S->ReadAnsiChar(), 'h');
  S->SetSize(5);
  EXPECT_EQ(S->GetDataString(), "hello");
  EXPECT_EQ(S->GetPosition(), 1);
  S->Clear();
  EXPECT_EQ(S->GetSize(), 0);
}

TEST(StringStream, CopyPlacesBytesAtThePosition) {
  auto S = MakeRef<TStringStream>("abcdef");
  S->SetPosition(3);
  auto Src = StreamOf({'X', 'Y'});
  EXPECT_EQ(S->Copy(Src.Get(), 10), 2);
  EXPECT_EQ(S->GetDataString(), "abcXYf");
  EXPECT_EQ(S->GetPosition(), 5);

  auto Whole = MakeRef<TStringStream>();
  auto Big = TRef<TPieceStream>::Adopt(new TPieceStream(TByteArray(5000, 'q')));
  Whole->Assign(Big.Get());
  EXPECT_EQ(Whole->GetDataString(), std::string(5000, 'q'));
}

// Whole-file helpers go through whatever ReadFile/WriteFile are installed.
class StreamFileHelpers : public testing::Test {
protected:
  void SetUp() override {
    FSavedRead = ReadFile;
    FSavedWrite = WriteFile;
  }
  void TearDown() override {
    ReadFile = FSavedRead;
    WriteFile = FSavedWrite;
  }
  static inline TByteArray Stored;
  TReadFileFunc FSavedRead = nullptr;
  TWriteFileFunc FSavedWrite = nullptr;
};

TEST_F(StreamFileHelpers, RoundTripThroughInstalledFunctions) {
  WriteFile = [](const String& Name, bool Replace) -> TStream* {
    EXPECT_EQ(Name, u"mem");
    EXPECT_TRUE(Replace);
    return new TMemoryStream;
  };
  TByteArray Data(70000);
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = uint8_t(I * 7);
  EXPECT_TRUE(WriteBytesToFile(u"mem", Data));

  // A source that delivers in small pieces is still read completely.
  Stored = Data;
  ReadFile = [](const String&) -> TStream* {
    return new TPieceStream(Stored, true);
  };
  TByteArray Back{1, 2, 3};
  EXPECT_TRUE(ReadBytesFromFile(u"mem", Back));
  EXPECT_EQ(Back, Data);
}

TEST_F(StreamFileHelpers, FailuresAreFalseNeverExceptions) {
  ReadFile = [](const String&) -> TStream* { return nullptr; };
  WriteFile = [](const String&, bool) -> TStream* { return nullptr; };
  TByteArray B{1};
  EXPECT_FALSE(ReadBytesFromFile(u"x", B));
  EXPECT_FALSE(WriteBytesToFile(u"x", B));

  // A destination that fills up reports false.
  WriteFile = [](const String&, bool) -> TStream* { return new TFullStream(2); };
  EXPECT_FALSE(WriteBytesToFile(u"x", TByteArray(5, 1)));
  // A source whose size cannot be told is not a whole file.
  ReadFile = [](const String&) -> TStream* { return new TPieceStream(TByteArray(3, 1)); };
  EXPECT_FALSE(ReadBytesFromFile(u"x", B));
}
