#include "files/ZLibStreams.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/RefObject.h"
#include "base/UTF8.h"
#include "StreamTestTools.h"
#include "MemoryStreams.h"
#include "files/MemoryStream.h"

namespace {

// Mixed data: runs of text, a pseudo-random stretch, zeros.
TByteArray SampleData(size_t N, uint32_t Seed = 1) {
  TByteArray D(N);
  uint32_t X = Seed;
  for (size_t I = 0; I < N; ++I) {
    X = X * 1103515245u + 12345u;
    const size_t Zone = (I / 4096) % 3;
    D[I] = Zone == 0 ? uint8_t('a' + I % 23) : Zone == 1 ? uint8_t(X >> 24) : 0;
  }
  return D;
}

String MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message();
  }
  return u"<no exception>";
}

}  // namespace

TEST(ZLibBuffers, EmptyInputGivesTheEightByteZlibStream) {
  const TByteArray Z = ZCompress({}, zcDefault);
  EXPECT_EQ(Z, (TByteArray{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_TRUE(ZDecompress(Z).empty());
  EXPECT_TRUE(InflateBuf(DeflateBuf({}, zcMax)).empty());
}

TEST(ZLibBuffers, RoundTripAtEveryLevelAndSize) {
  for (size_t N : {size_t(1), size_t(255), size_t(4096), size_t(100000), size_t(300001)}) {
    const TByteArray D = SampleData(N, uint32_t(N));
    for (TZCompressionLevel L : {zcNone, zcFastest, zcDefault, zcMax}) {
      SCOPED_TRACE(testing::Message() << "size " << N << " level " << int(L));
      EXPECT_EQ(ZDecompress(ZCompress(D, L)), D);
      EXPECT_EQ(InflateBuf(DeflateBuf(D, L)), D);
      // A small estimate must still grow to the whole output.
      EXPECT_EQ(ZDecompress(ZCompress(D, L), 1), D);
    }
  }
}

TEST(ZLibBuffers, ByteStringFormsAndInPlaceForms) {
  const TByteString S = Data2ByteString(std::string(5000, 'q') + "tail");
  EXPECT_TRUE(ZDecompressStr(ZCompressStr(S)).IsEqual(S));
  EXPECT_TRUE(InflateStr(DeflateStr(S, zcFastest)).IsEqual(S));
  TByteString T = S;
  ZFastCompressString(T);
  EXPECT_LT(T.GetLen(), S.GetLen());
  ZFastDecompressString(T);
  EXPECT_TRUE(T.IsEqual(S));
  TByteString B = S;
  ZSendToBrowser(B);
  EXPECT_TRUE(InflateStr(B).IsEqual(S));
}

TEST(ZLibBuffers, DamagedInputRaisesTheZlibText) {
  const TByteArray D = SampleData(20000);
  TByteArray Z = ZCompress(D);
  TByteArray Truncated(Z.begin(), Z.begin() + Z.size() / 2);
  EXPECT_EQ(MessageOf([&] { ZDecompress(Truncated); }), u"buffer error");
  TByteArray BadHeader = Z;
  BadHeader[0] = 0x00;
  EXPECT_EQ(MessageOf([&] { ZDecompress(BadHeader); }), u"data error");
  TByteArray BadTrailer = Z;
  BadTrailer.back() ^= 0xFF;
  EXPECT_EQ(MessageOf([&] { ZDecompress(BadTrailer); }), u"data error");
  EXPECT_THROW(ZDecompressStr(Data2ByteString("not compressed")), EZDecompressionError);
}

TEST(ZLibStreamFunctions, RoundTripAndTrailingInputIsLeft) {
  const TByteArray D = SampleData(150000);
  for (bool Raw : {false, true}) {
    SCOPED_TRACE(Raw ? "raw" : "zlib");
    auto In = StreamOf(D);
    auto Packed = MakeRef<TMemoryStream>();
    Raw ? DeflateStream(In.Get(), Packed.Get()) : ZCompressStream(In.Get(), Packed.Get());
    // Bytes after the compressed data are not part of it.
    Packed->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("JUNK"), 4), 4);
    Packed->SetPosition(0);
    auto Out = MakeRef<TMemoryStream>();
    Raw ? InflateStream(Packed.Get(), Out.Get()) : ZDecompressStream(Packed.Get(), Out.Get());
    EXPECT_EQ(Out->ToBytes(), D);
  }
}

TEST(ZLibStreamFunctions, ShortWritesAndShortInputRaise) {
  const TByteArray D = SampleData(100000);
  auto In = StreamOf(D);
  auto Short = TRef<TShortStream>::Adopt(new TShortStream(100));
  EXPECT_THROW(ZCompressStream(In.Get(), Short.Get()), EStreamWriteError);

  const TByteArray Z = ZCompress(D);
  auto Packed = StreamOf(Z);
  auto Short2 = TRef<TShortStream>::Adopt(new TShortStream(1000));
  EXPECT_THROW(ZDecompressStream(Packed.Get(), Short2.Get()), EStreamWriteError);

  auto Half = StreamOf(TByteArray(Z.begin(), Z.begin() + Z.size() / 2));
  auto Out = MakeRef<TMemoryStream>();
  EXPECT_EQ(MessageOf([&] { ZDecompressStream(Half.Get(), Out.Get()); }), u"buffer error");
  auto Empty = MakeRef<TMemoryStream>();
  EXPECT_EQ(MessageOf([&] { InflateStream(Empty.Get(), Out.Get()); }), u"buffer error");
}

TEST(ZLibCompressionStream, WrittenInPiecesRestoresExactly) {
  const TByteArray D = SampleData(100000);
  auto Dest = MakeRef<TMemoryStream>();
  {
    auto Z = TRef<TZCompressionStream>::Adopt(new TZCompressionStream(Dest.Get(), zcDefault));
    EXPECT_EQ(Z->GetCompressionRate(), 0.0f);
    size_t Done = 0;
    for (size_t Piece = 1; Done < D.size(); Piece = Piece * 3 + 1) {
      const int32_t N = int32_t(std::min(Piece, D.size() - Done));
      ASSERT_EQ(Z->Write(std::span<const uint8_t>(D.data() + Done, size_t(N)), N), N);
      Done += size_t(N);
    }
    EXPECT_EQ(Z->GetPosition(), int64_t(D.size()));
    Z->Finish();
    EXPECT_GT(Z->GetCompressionRate(), 0.0f);
  }
  Dest->SetPosition(0);
  auto Out = MakeRef<TMemoryStream>();
  ZDecompressStream(Dest.Get(), Out.Get());
  EXPECT_EQ(Out->ToBytes(), D);
}

TEST(ZLibCompressionStream, ReleaseCompletesAnEmptyStream) {
  auto Dest = MakeRef<TMemoryStream>();
  TRefObject::Free(new TZCompressionStream(Dest.Get(), zcMax));
  EXPECT_EQ(Dest->ToBytes(), ZCompress({}, zcMax));
  Dest->SetPosition(0);
  auto Z = TRef<TZDecompressionStream>::Adopt(new TZDecompressionStream(Dest.Get()));
  EXPECT_TRUE(ReadAll(Z.Get()).empty());
}

TEST(ZLibCompressionStream, RawDeflateStreamAndUnsupportedOperations) {
  const TByteArray D = SampleData(70000);
  auto Dest = MakeRef<TMemoryStream>();
  auto Z = TRef<TDeflateStream>::Adopt(new TDeflateStream(Dest.Get(), zcFastest));
  Z->Write(D, int32_t(D.size()));
  EXPECT_EQ(MessageOf([&] { Z->SetPosition(5); }), String(kInvalidZStreamOperation));
  EXPECT_NO_THROW(Z->SetPosition(int64_t(D.size())));
  EXPECT_THROW(Z->SetSize(0), EZCompressionError);
  uint8_t B[4];
  EXPECT_THROW(Z->Read(B, 4), EZCompressionError);
  Z->Finish();
  EXPECT_EQ(InflateBuf(Dest->ToBytes()), D);
}

TEST(ZLibCompressionStream, ShortDestinationIsAnError) {
  const TByteArray D = SampleData(300000);
  auto Dest = TRef<TShortStream>::Adopt(new TShortStream(70000));
  auto Z = TRef<TZCompressionStream>::Adopt(new TZCompressionStream(Dest.Get(), zcNone));
  EXPECT_THROW(
      {
        Z->Write(D, int32_t(D.size()));
        Z->Finish();
      },
      EStreamWriteError);
}

class ZLibDecompression : public testing::Test {
protected:
  void SetUp() override {
    Data = SampleData(30000);
    Source = StreamOf(ZCompress(Data));
  }
  TByteArray Data;
  TRef<TMemoryStream> Source;
};

TEST_F(ZLibDecompression, TruncatedSourceGivesShortReadsWithoutError) {
  const TByteArray Z = ZCompress(Data);
  auto Half = StreamOf(TByteArray(Z.begin(), Z.begin() + Z.size() / 2));
  auto S = TRef<TZDecompressionStream>::Adopt(new TZDecompressionStream(Half.Get()));
  TByteArray Buf(Data.size());
  const int32_t Got = S->Read(Buf, int32_t(Buf.size()));
  EXPECT_GT(Got, 0);
  EXPECT_LT(Got, int32_t(Data.size()));
  EXPECT_TRUE(std::equal(Buf.begin(), Buf.begin() + Got, Data.begin()));
  EXPECT_EQ(S->Read(Buf, 100), 0);
  EXPECT_EQ(S->GetSize(), -1);
}

TEST_F(ZLibDecompression, BytesAfterTheDataAreNotDelivered) {
  Source->SetPosition(Source->GetSize());
  Source->Write(TByteArray(500, 0xAB), 500);
  Source->SetPosition(0);
  auto S = TRef<TZDecompressionStream>::Adopt(new TZDecompressionStream(Source.Get()));
  EXPECT_EQ(ReadAll(S.Get()), Data);
  uint8_t B[8];
  EXPECT_EQ(S->Read(B, 8), 0);
}

TEST_F(ZLibDecompression, RestartAndSkipForward) {
  // Compressed data that does not start at position 0 of its source.
  auto Shifted = MakeRef<TMemoryStream>();
  Shifted->Write(TByteArray(123, 7), 123);
  const TByteArray Z = ZCompress(Data);
  Shifted->Write(Z, int32_t(Z.size()));
  Shifted->SetPosition(123);
  auto S = TRef<TZDecompressionStream>::Adopt(new TZDecompressionStream(Shifted.Get()));
  TByteArray Buf(100);
  ASSERT_EQ(S->Read(Buf, 100), 100);
  S->SetPosition(0);
  EXPECT_EQ(S->GetPosition(), 0);
  ASSERT_EQ(S->Read(Buf, 100), 100);
  EXPECT_TRUE(std::equal(Buf.begin(), Buf.end(), Data.begin()));
  // Skips of two full 8192-byte blocks and a rest, and of under one block.
  S->SetPosition(20100);
  ASSERT_EQ(S->Read(Buf, 10), 10);
  EXPECT_TRUE(std::equal(Buf.begin(), Buf.begin() + 10, Data.begin() + 20100));
  S->Seek(5, TSeekOrigin::soCurrent);
  EXPECT_EQ(S->GetPosition(), 20115);
  ASSERT_EQ(S->Read(Buf, 1), 1);
  EXPECT_EQ(Buf[0], Data[20115]);
  // Backwards (other than to 0) is not supported.
  EXPECT_THROW(S->SetPosition(10), EZDecompressionError);
  // 10000 bytes beyond the 30000 of the data.
  S->SetPosition(0);
  EXPECT_THROW(S->SetPosition(40000), EStreamReadError);
  EXPECT_THROW(S->Write(Buf, 1), EZDecompressionError);
  S->SetPosition(0);
  EXPECT_EQ(S->Seek(0, TSeekOrigin::soEnd), int64_t(Data.size()));
}

TEST_F(ZLibDecompression, TwoReadersShareOneSource) {
  auto A = TRef<TZDecompressionStream>::Adopt(new TZDecompressionStream(Source.Get()));
  Source->SetPosition(0);
  auto B = TRef<TZDecompressionStream>::Adopt(new TZDecompressionStream(Source.Get()));
  TByteArray OutA, OutB, Buf(3000);
  for (int I = 0; I < 10; ++I) {
    int32_t N = A->Read(Buf, 3000);
    OutA.insert(OutA.end(), Buf.begin(), Buf.begin() + N);
    N = B->Read(Buf, 3000);
    OutB.insert(OutB.end(), Buf.begin(), Buf.begin() + N);
  }
  EXPECT_EQ(OutA, Data);
  EXPECT_EQ(OutB, Data);
}

TEST(ZLibInflateStream, ReportsGivenSizeAndGrowingPosition) {
  const TByteArray D = SampleData(50000);
  auto Src = StreamOf(DeflateBuf(D));
  for (int64_t Size : {int64_t(-1), int64_t(50000)}) {
    Src->SetPosition(0);
    auto S = TRef<TInflateStream>::Adopt(new TInflateStream(Src.Get(), Size));
    EXPECT_EQ(S->GetSize(), Size);
    TByteArray Buf(1000);
    EXPECT_EQ(S->Read(Buf, 1000), 1000);
    EXPECT_EQ(S->GetPosition(), 1000);
    S->SetPosition(45000);
    EXPECT_EQ(S->GetPosition(), 45000);
    EXPECT_EQ(S->Read(Buf, 1000), 1000);
    EXPECT_TRUE(std::equal(Buf.begin(), Buf.end(), D.begin() + 45000));
    S->SetPosition(0);
    EXPECT_EQ(ReadAll(S.Get()), D);
    EXPECT_EQ(S->GetPosition(), 50000);
    EXPECT_THROW(S->SetSize(3), EZDecompressionError);
  }
}

// Highly compressed data read in pieces: zlib may take in the last input
// while the reader's buffer is full and still hold output when the source has
// nothing more; that output is delivered, to the last byte, whatever the
// piece size.
TEST(ZLibInflateStream, OutputHeldAfterTheLastInputIsDelivered) {
  const TByteArray D(300000, 0);
  const TByteArray Packed = DeflateBuf(D, zcMax);
  int32_t Short = 0;
  for (int32_t Piece = 900; Piece < 1200; ++Piece) {
    auto Src = StreamOf(Packed);
    auto S = TRef<TInflateStream>::Adopt(new TInflateStream(Src.Get(), int64_t(D.size())));
    TByteArray Buf(size_t(Piece), 0);
    int64_t Total = 0;
    for (int32_t N; (N = S->Read(Buf, Piece)) > 0;) Total += N;
    if (Total != int64_t(D.size())) ++Short;
  }
  EXPECT_EQ(Short, 0);
}

TEST(ZLibInflator, InflatesAndReportsFailures) {
  const TByteArray D = SampleData(200000);
  const TByteArray Raw = DeflateBuf(D);
  auto Src = StreamOf(Raw);
  auto Dest = MakeRef<TMemoryStream>();
  auto Inf = MakeRef<TInflator>();
  int Calls = 0;
  Inf->OnProgress = [&](TRefObject*) { ++Calls; };
  Inf->Perform(Src.Get(), Dest.Get());
  EXPECT_EQ(Dest->ToBytes(), D);
  EXPECT_GT(Calls, 2);

  Src->SetPosition(0);
  auto Refusing = TRef<TShortStream>::Adopt(new TShortStream(0));
  EXPECT_EQ(MessageOf([&] { Inf->Perform(Src.Get(), Refusing.Get()); }), u"buffer error");

  auto Half = StreamOf(TByteArray(Raw.begin(), Raw.begin() + Raw.size() / 2));
  auto Out = MakeRef<TMemoryStream>();
  EXPECT_EQ(MessageOf([&] { Inf->Perform(Half.Get(), Out.Get()); }), u"buffer error");

  auto Bad = StreamOf(TByteArray{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(MessageOf([&] { Inf->Perform(Bad.Get(), Out.Get()); }), u"data error");
}
