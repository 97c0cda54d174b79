#include "files/StreamAdapters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/RefObject.h"
#include "files/MemoryStream.h"
#include "files/StreamBridge.h"

namespace {

TRef<TMemoryStream> Counting(int32_t N) {
  auto M = MakeRef<TMemoryStream>();
  for (int32_t I = 0; I < N; ++I) M->WriteByte(uint8_t(I * 7 + I / 256));
  M->SetPosition(0);
  return M;
}

// Counts the reads reaching it and the bytes they asked for.
class TReadCounter : public TMemoryStream {
public:
  using TStream::Read;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    ++Reads;
    return TMemoryStream::Read(Buffer, Offset, Count);
  }
  int Reads = 0;
};

}  // namespace

TEST(PartialStream, WindowMustFitItsSource) {
  auto Src = Counting(120);
  try {
    TRefObject::Free(new TPartialStream(Src.Get(), 50, 100, true));
    ADD_FAILURE() << "no exception";
  } catch (const EStreamError& E) {
    EXPECT_EQ(E.Message(), u"Insufficient Source Size");
  }
  EXPECT_EQ(Src->RefCount(), 1);  // not taken over

  auto W = TRef<TPartialStream>::Adopt(new TPartialStream(Src.Get(), 20, 100, false));
  EXPECT_EQ(Src->GetPosition(), 20);
  TByteArray Buf(200);
  EXPECT_EQ(W->Read(Buf, 200), 100);
  EXPECT_EQ(Buf[0], Src->GetMemory()[20]);
  EXPECT_EQ(Buf[99], Src->GetMemory()[119]);
  W->SetPosition(150);
  EXPECT_EQ(W->Read(Buf, 10), 0);
  try {
    W->SetSize(10);
    ADD_FAILURE() << "no exception";
  } catch (const EStreamError& E) {
    EXPECT_EQ(E.Message(), u"Stream Cannot be resized");
  }
}

TEST(PartialStream, WritesAndCopiesStayInsideTheWindow) {
  auto Src = Counting(100);
  auto W = TRef<TPartialStream>::Adopt(new TPartialStream(Src.Get(), 10, 20, false));
  W->SetPosition(15);
  const TByteArray Ones(50, 1);
  EXPECT_EQ(W->Write(Ones, 50), 5);
  auto From = Counting(50);
  W->SetPosition(0);
  EXPECT_EQ(W->Copy(From.Get(), 50), 20);
  EXPECT_EQ(Src->GetSize(), 100);
  EXPECT_EQ(Src->GetMemory()[30], uint8_t(30 * 7));  // right after the window: untouched
  EXPECT_EQ(Src->GetMemory()[10], From->GetMemory()[0]);
}

TEST(PartialStream, ProgressBlocksAndBlockSizeLimits) {
  auto Src = Counting(3000);
  auto W = TRef<TPartialStream>::Adopt(new TPartialStream(Src.Get(), 0, 3000, false));
  int Calls = 0;
  for (auto [Asked, Used] : {std::pair{100, 256}, std::pair{5000000, 1048576}, std::pair{1000, 1000}}) {
    W->SetProgressCallback([&](TStream*) { ++Calls; }, Asked);
    EXPECT_EQ(W->GetBlockSize(), Used);
  }
  W->SetPosition(0);
  TByteArray Buf(3000);
  Calls = 0;
  EXPECT_EQ(W->Read(Buf, 3000), 3000);
  EXPECT_EQ(Calls, 3);
  W->SetProgressCallback(nullptr, 1000);
  EXPECT_EQ(W->GetBlockSize(), 32768);
}

TEST(PartialStream, OwnedSourceAndReleaseSource) {
  auto* Src = new TMemoryStream();
  Src->Write(TByteArray(10, 3), 10);
  TRefObject::AddRef(Src);  // our own reference to watch the count
  auto* W = new TPartialStream(Src, 0, 10, true);
  EXPECT_EQ(W->ReleaseSource(), Src);
  W->Free();
  EXPECT_EQ(Src->RefCount(), 2);
  auto* W2 = new TPartialStream(Src, 0, 10, true);
  W2->Free();
  EXPECT_EQ(Src->RefCount(), 1);
  Src->Free();
}

TEST(CachedReadStream, LoadsOnlyTouchedBlocksOnce) {
  auto* Src = new TReadCounter();
  for (int I = 0; I < 10000; ++I) Src->WriteByte(uint8_t(I % 251));
  auto C = TRef<TCachedReadStream>::Adopt(new TCachedReadStream(Src, true, 1024));
  EXPECT_EQ(C->GetSize(), 10000);
  C->SetPosition(5000);
  uint8_t B[10];
  Src->Reads = 0;
  ASSERT_EQ(C->Read(B, 10), 10);
  EXPECT_EQ(Src->Reads, 1);
  EXPECT_EQ(C->GetSpace(), 8192);
  EXPECT_EQ(B[0], uint8_t(5000 % 251));
  C->SetPosition(5000);
  ASSERT_EQ(C->Read(B, 10), 10);
  EXPECT_EQ(Src->Reads, 1);
  // A read across a block boundary loads the next block only.
  C->SetPosition(5115);
  ASSERT_EQ(C->Read(B, 10), 10);
  EXPECT_EQ(Src->Reads, 2);
  EXPECT_EQ(B[9], uint8_t(5124 % 251));
  C->SetPosition(20000);
  EXPECT_EQ(C->GetPosition(), 10000);
  EXPECT_EQ(C->Read(B, 10), 0);
  // Whole content read in odd pieces equals the source.
  C->SetPosition(0);
  TByteArray All(10000);
  int32_t Done = 0;
  while (Done < 10000) Done += C->Read(All, Done, std::min(333, 10000 - Done));
  EXPECT_TRUE(std::equal(All.begin(), All.end(), Src->GetMemory()));
}

TEST(CryptStream, SameKeySamePositionRestores) {
  const std::string Key = "0123456789abcdef0123456789ABCDEF";
  TByteArray Plain(100);
  for (int I = 0; I < 100; ++I) Plain[size_t(I)] = uint8_t(I * 3);
  const TByteArray Copy = Plain;
  auto Store = MakeRef<TMemoryStream>();
  {
    auto W = TRef<TCryptStream>::Adopt(new TCryptStream(Store.Get(), false, Key));
    EXPECT_EQ(W->Write(Plain, 0, 500), 100);  // limited to the buffer's room
  }
  EXPECT_EQ(Plain, Copy);
  EXPECT_NE(Store->ToBytes(), Plain);
  auto R = TRef<TCryptStream>::Adopt(new TCryptStream(Store.Get(), false, Key));
  TByteArray Back(100);
  R->SetPosition(0);
  ASSERT_EQ(R->Read(Back, 100), 100);
  EXPECT_EQ(Back, Plain);
  // Reading from position 1 into a fresh buffer pairs bytes with other key bytes.
  R->SetPosition(1);
  TByteArray Shifted(99);
  ASSERT_EQ(R->Read(Shifted, 99), 99);
  EXPECT_TRUE(std::equal(Shifted.begin(), Shifted.end(), Plain.begin() + 1));
  // The same bytes placed at another position decipher differently.
  auto Moved = MakeRef<TMemoryStream>();
  Moved->WriteByte(0);
  Moved->Write(Store->ToBytes(), 100);
  auto R2 = TRef<TCryptStream>::Adopt(new TCryptStream(Moved.Get(), false, Key));
  R2->SetPosition(1);
  ASSERT_EQ(R2->Read(Back, 100), 100);
  EXPECT_NE(Back, Plain);
  EXPECT_THROW(TRefObject::Free(new TCryptStream(Store.Get(), false, "")), EStreamError);
}

TEST(MemBlockStream, BlocksAllocatedOnWriteOnly) {
  auto M = TRef<TMemBlockStream>::Adopt(new TMemBlockStream(1000));
  EXPECT_EQ(M->GetBlockSize(), 1024);
  M->SetSize(5000);
  EXPECT_EQ(M->GetBlocksCount(), 5);
  for (int I = 0; I < 5; ++I) EXPECT_FALSE(M->IsBlockAllocated(I));
  TByteArray Buf(5000, 0xCC);
  M->SetPosition(0);
  EXPECT_EQ(M->Read(Buf, 5000), 5000);
  EXPECT_TRUE(std::all_of(Buf.begin(), Buf.end(), [](uint8_t B) { return B == 0; }));
  M->SetPosition(4999);
  const uint8_t One[] = {9};
  M->Write(One, 1);
  for (int I = 0; I < 4; ++I) EXPECT_FALSE(M->IsBlockAllocated(I));
  EXPECT_TRUE(M->IsBlockAllocated(4));
}

TEST(MemBlockStream, ContentMatchesAPlainBuffer) {
  auto M = TRef<TMemBlockStream>::Adopt(new TMemBlockStream(256));
  TByteArray Ref;
  uint32_t X = 5;
  for (int Step = 0; Step < 200; ++Step) {
    X = X * 1103515245u + 12345u;
    const int32_t Pos = int32_t((X >> 8) % (Ref.size() + 1));
    const int32_t Len = int32_t((X >> 20) % 700);
    const TByteArray Data(static_cast<size_t>(Len), static_cast<uint8_t>(Step));
    M->SetPosition(Pos);
    ASSERT_EQ(M->Write(Data, Len), Len);
    if (Ref.size() < size_t(Pos + Len)) Ref.resize(size_t(Pos + Len));
    std::copy(Data.begin(), Data.end(), Ref.begin() + Pos);
    if (Step % 50 == 49) {  // a shrink then a growth shows zeros, not old bytes
      const size_t Cut = Ref.size() / 2 + 1;
      M->SetSize(int64_t(Cut));
      M->SetSize(int64_t(Ref.size()));
      std::fill(Ref.begin() + Cut, Ref.end(), 0);
    }
  }
  ASSERT_EQ(M->GetSize(), int64_t(Ref.size()));
  TByteArray Out(Ref.size());
  M->SetPosition(0);
  EXPECT_EQ(M->Read(Out, int32_t(Out.size())), int32_t(Ref.size()));
  EXPECT_EQ(Out, Ref);
  M->SetBlockSize(4096);  // a new block size drops the content
  EXPECT_EQ(M->GetSize(), 0);
}

TEST(StreamBridge, PassesThroughAndOwnsTheStream) {
  auto* M = new TMemoryStream();
  M->Write(TByteArray(100, 5), 100);
  TRefObject::AddRef(M);  // our own reference, to see the bridge let go of it
  {
    TStreamBridge B(M);
    EXPECT_EQ(B.Seek(-10, TSeekOrigin::soEnd), 90);
    EXPECT_EQ(M->GetPosition(), 90);
    uint8_t Buf[20];
    EXPECT_EQ(B.Read(Buf, 20), 10);
    EXPECT_EQ(B.Seek(-30, TSeekOrigin::soCurrent), 70);
    EXPECT_EQ(B.Write("abc", 3), 3);
    EXPECT_EQ(M->GetMemory()[70], 'a');
    EXPECT_EQ(B.GetSize(), 100);
    B.SetSize(50);
    EXPECT_EQ(M->GetSize(), 50);
    EXPECT_EQ(B.Seek(7, TSeekOrigin::soBeginning), 7);
  }
  EXPECT_EQ(M->RefCount(), 1);
  M->Free();
}
