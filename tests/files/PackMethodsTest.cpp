#include "files/PackMethods.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/RefObject.h"
#include "StreamTestTools.h"
#include "files/MemoryStream.h"
#include "files/ZLibStreams.h"

namespace {

TByteArray Sample(size_t N) {
  TByteArray D(N);
  uint32_t X = 7;
  for (size_t I = 0; I < N; ++I) {
    X = X * 1664525u + 1013904223u;
    D[I] = (I / 1000) % 2 ? uint8_t(X >> 24) : uint8_t(I % 13);
  }
  return D;
}

}  // namespace

TEST(PackRegistry, BuiltInMethodsIgnoreCase) {
  EXPECT_EQ(FindPackMethod(u"deflate"), &TDeflateMethodStream::New);
  EXPECT_EQ(FindPackMethod(u"STORE"), &TStoreStream::New);
  EXPECT_EQ(FindUnpackMethod(u"inflate"), &TInflateMethodStream::New);
  EXPECT_EQ(FindUnpackMethod(u"Restore"), &TRestoreStream::New);
  EXPECT_EQ(FindPackMethod(u"Nothing"), nullptr);
  EXPECT_EQ(FindUnpackMethod(u"Nothing"), nullptr);
}

TEST(PackRegistry, SecondRegistrationSurvivesRemovalOfTheFirst) {
  auto Other = [](TStream* Dest, TPackLevel L) -> TPackStream* { return new TStoreStream(Dest, L); };
  RegPackMethod(u"Store", Other);
  UnRegPackMethod(u"Store");
  EXPECT_EQ(FindPackMethod(u"Store"), TPackStreamClass(Other));
  // Put the original back for other tests.
  UnRegPackMethod(u"Store");
  RegPackMethod(u"Store", &TStoreStream::New);

  auto OtherU = [](TStream* Src, int64_t Size) -> TUnpackStream* { return new TRestoreStream(Src, Size); };
  RegUnpackMethod(u"Extra", OtherU);
  EXPECT_EQ(FindUnpackMethod(u"EXTRA"), TUnpackStreamClass(OtherU));
  UnRegUnpackMethod(u"extra");
  EXPECT_EQ(FindUnpackMethod(u"Extra"), nullptr);
}

// Every pack method's output read back by its unpack method, at an offset
// inside a container that holds other bytes around the item.
TEST(PackMethods, RoundTripThroughTheRegistry) {
  struct TCase {
    const char16_t* Pack;
    const char16_t* Unpack;
    size_t Size;
  };
  for (const TCase& C : {TCase{u"Store", u"ReStore", 5000}, TCase{u"Deflate", u"Inflate", 0},
                         TCase{u"Deflate", u"Inflate", 1}, TCase{u"Deflate", u"Inflate", 2500000}}) {
    SCOPED_TRACE(testing::Message() << "size " << C.Size);
    const TByteArray D = Sample(C.Size);
    auto Container = MakeRef<TMemoryStream>();
    Container->Write(TByteArray(100, 0xEE), 100);
    {
      auto P = TRef<TPackStream>::Adopt(FindPackMethod(C.Pack)(Container.Get(), plBest));
      int Progress = 0;
      P->OnProgress = [&](TStream*) { ++Progress; };
      size_t Done = 0;
      while (Done < D.size()) {
        const int32_t N = int32_t(std::min<size_t>(777777, D.size() - Done));
        ASSERT_EQ(P->Write(std::span<const uint8_t>(D.data() + Done, size_t(N)), N), N);
        Done += size_t(N);
      }
      P->Finish();
      EXPECT_EQ(P->GetSize(), int64_t(D.size()));
    }
    const int64_t End = Container->GetSize();
    Container->SetPosition(End);
    Container->Write(TByteArray(50, 0xDD), 50);
    Container->SetPosition(100);
    auto U = TRef<TUnpackStream>::Adopt(FindUnpackMethod(C.Unpack)(Container.Get(), int64_t(D.size())));
    EXPECT_EQ(U->GetSize(), int64_t(D.size()));
    TByteArray Got(D.size());
    int32_t N = D.empty() ? 0 : U->Read(Got, int32_t(Got.size()));
    EXPECT_EQ(N, int32_t(D.size()));
    EXPECT_EQ(Got, D);
  }
}

TEST(PackMethods, ThreeMiBOfZerosDeflateAndInflate) {
  const TByteArray Zeros(3 * 1048576, 0);
  auto Dest = MakeRef<TMemoryStream>();
  Dest->Write(TByteArray(10, 1), 10);
  TRefObject::Free(FindPackMethod(u"Deflate")(Dest.Get(), plDefault));  // empty item first
  const int64_t Start = Dest->GetSize();
  {
    auto P = TRef<TPackStream>::Adopt(new TDeflateMethodStream(Dest.Get(), plFast));
    P->Write(Zeros, int32_t(Zeros.size()));
  }  // the release completes the data
  EXPECT_EQ(InflateBuf(TByteArray(Dest->GetMemory() + Start, Dest->GetMemory() + Dest->GetSize())), Zeros);
  Dest->SetPosition(Start);
  auto U = TRef<TUnpackStream>::Adopt(new TInflateMethodStream(Dest.Get(), int64_t(Zeros.size())));
  EXPECT_EQ(ReadAll(U.Get()), Zeros);
}

TEST(PackMethods, StoreWritesAtItsStartAndRewritesInPlace) {
  auto Dest = MakeRef<TMemoryStream>();
  Dest->Write(TByteArray(100, 0), 100);
  auto S = TRef<TStoreStream>::Adopt(new TStoreStream(Dest.Get(), plNone));
  const uint8_t Abc[] = {'a', 'b', 'c'};
  S->Write(Abc, 3);
  Dest->SetPosition(0);  // someone else moves the destination
  S->Write(Abc, 1);
  EXPECT_EQ(Dest->GetMemory()[100], 'a');
  EXPECT_EQ(Dest->GetMemory()[103], 'a');
  S->SetPosition(0);
  const uint8_t X[] = {'X'};
  S->Write(X, 1);
  EXPECT_EQ(Dest->GetMemory()[100], 'X');
  EXPECT_EQ(S->GetSize(), 4);
  uint8_t B[1];
  EXPECT_THROW(S->Read(B, 1), EPackError);
}

TEST(PackMethods, RestoreFollowsItsItemWhenTheSourceIsMoved) {
  auto Src = MakeRef<TMemoryStream>();
  const TByteArray D = Sample(300);
  Src->Write(D, 300);
  Src->SetPosition(50);
  auto R = TRef<TUnpackStream>::Adopt(new TRestoreStream(Src.Get(), 100));
  uint8_t B[10];
  ASSERT_EQ(R->Read(B, 10), 10);
  Src->SetPosition(0);
  ASSERT_EQ(R->Read(B, 10), 10);
  EXPECT_TRUE(std::equal(B, B + 10, D.begin() + 60));
  EXPECT_THROW(R->Write(B, 1), EUnpackError);
}

TEST(PackMethods, InflateSeeksBothWaysAndStopsAtTheEnd) {
  const TByteArray D = Sample(200000);
  const TByteArray Raw = DeflateBuf(D);
  auto Src = MakeRef<TMemoryStream>();
  Src->Write(Raw, int32_t(Raw.size()));
  Src->SetPosition(0);
  auto U = TRef<TUnpackStream>::Adopt(new TInflateMethodStream(Src.Get(), int64_t(D.size())));
  uint8_t B[16];
  U->SetPosition(150000);
  ASSERT_EQ(U->Read(B, 16), 16);
  EXPECT_TRUE(std::equal(B, B + 16, D.begin() + 150000));
  U->SetPosition(10);  // backwards: restart
  ASSERT_EQ(U->Read(B, 16), 16);
  EXPECT_TRUE(std::equal(B, B + 16, D.begin() + 10));
  U->SetPosition(500000);  // past the data: stops, no endless loop
  EXPECT_EQ(U->GetPosition(), int64_t(D.size()));
  EXPECT_EQ(U->Read(B, 16), 0);
  U->SetPosition(-5);  // below the start: restarts and stays there
  EXPECT_EQ(U->GetPosition(), 0);
  ASSERT_EQ(U->Read(B, 16), 16);
  EXPECT_TRUE(std::equal(B, B + 16, D.begin()));
}

TEST(PackMethods, CorruptOrTruncatedInputRaises) {
  const TByteArray Raw = DeflateBuf(Sample(100000));
  auto Half = MakeRef<TMemoryStream>();
  Half->Write(Raw, int32_t(Raw.size() / 2));
  Half->SetPosition(0);
  auto U = TRef<TUnpackStream>::Adopt(new TInflateMethodStream(Half.Get(), 100000));
  TByteArray Buf(100000);
  try {
    U->Read(Buf, 100000);
    ADD_FAILURE() << "no exception";
  } catch (const EZDecompressionError& E) {
    EXPECT_EQ(E.Message(), u"buffer error");
  }
  auto Bad = MakeRef<TMemoryStream>();
  Bad->Write(TByteArray(64, 0xFF), 64);
  Bad->SetPosition(0);
  auto V = TRef<TUnpackStream>::Adopt(new TInflateMethodStream(Bad.Get(), 10));
  EXPECT_THROW(V->Read(Buf, 10), EZDecompressionError);
}

TEST(PackMethods, DeflateShortDestinationIsAnError) {
  const TByteArray D = Sample(3000000);
  auto Dest = TRef<TShortStream>::Adopt(new TShortStream(1000));
  auto P = TRef<TPackStream>::Adopt(new TDeflateMethodStream(Dest.Get(), plNone));
  EXPECT_THROW(
      {
        P->Write(D, int32_t(D.size()));
        P->Finish();
      },
      EStreamWriteError);
}

TEST(PackMethods, DeflateAssignPacksTheWholeSource) {
  const TByteArray D = Sample(40000);
  auto Src = MakeRef<TMemoryStream>();
  Src->Write(D, int32_t(D.size()));  // left at its end: Assign starts at 0
  auto Dest = MakeRef<TMemoryStream>();
  auto P = TRef<TPackStream>::Adopt(new TDeflateMethodStream(Dest.Get(), plNormal));
  P->Assign(Src.Get());
  P->Finish();
  EXPECT_EQ(InflateBuf(Dest->ToBytes()), D);
}
