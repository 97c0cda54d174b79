#include "base/RefObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct TCountedObject : TRefObject {
  int* DisposeCount;
  explicit TCountedObject(int* C) : DisposeCount(C) {}
  void Dispose() override {
    ++*DisposeCount;
    TRefObject::Dispose();
  }
};

struct TThrowsOnDispose : TRefObject {
  bool Armed = true;
  void Dispose() override {
    if (Armed) throw TCommonException(u"dispose failed");
    TRefObject::Dispose();
  }
};

VC_DECLARE_EXCEPTION(EStreamError, TCommonException);
VC_DECLARE_EXCEPTION(EStreamReadError, EStreamError);

// Captures what a call writes to standard output.
template <class F>
std::string CaptureStdout(F&& Fn) {
  std::fflush(stdout);
  char Name[] = "/tmp/vc_stdoutXXXXXX";
  const int Fd = mkstemp(Name);
  const int Saved = dup(1);
  dup2(Fd, 1);
  Fn();
  std::fflush(stdout);
  dup2(Saved, 1);
  close(Saved);
  std::string Out;
  lseek(Fd, 0, SEEK_SET);
  char Buf[4096];
  ssize_t N;
  while ((N = read(Fd, Buf, sizeof Buf)) > 0) Out.append(Buf, std::size_t(N));
  close(Fd);
  unlink(Name);
  return Out;
}

}  // namespace

TEST(RefObject, SecondHolderKeepsObjectAlive) {
  int Disposed = 0;
  const int Before = LiveObjectCount();
  auto* O = new TCountedObject(&Disposed);
  EXPECT_EQ(O->RefCount(), 1);
  EXPECT_TRUE(O->HasFlag(TObjFlag::of_Created));
  EXPECT_TRUE(O->HasFlag(TObjFlag::of_Constracted));
  EXPECT_EQ(TRefObject::AddRef(O), 2);
  O->Free();
  EXPECT_EQ(Disposed, 0);
  EXPECT_EQ(O->RefCount(), 1);
  O->Free();
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(LiveObjectCount(), Before);
}

TEST(RefObject, NilIsSafe) {
  TRefObject::Free(nullptr);
  EXPECT_EQ(TRefObject::AddRef(nullptr), 0);
}

TEST(RefObject, ReleaseOfLastReferenceDisposes) {
  int Disposed = 0;
  auto* O = new TCountedObject(&Disposed);
  EXPECT_EQ(O->_Release(), 0);
  EXPECT_EQ(Disposed, 1);
}

TEST(RefObject, DisposeExceptionKeepsMemory) {
  auto* O = new TThrowsOnDispose;
  const int Live = LiveObjectCount();
  EXPECT_THROW(O->Free(), TCommonException);
  EXPECT_EQ(LiveObjectCount(), Live);  // still registered
  // Clean up: the count is 0 now; dispose properly and delete.
  O->Armed = false;
  TRefObject::AddRef(O);
  O->Free();
  EXPECT_EQ(LiveObjectCount(), Live - 1);
}

TEST(RefObject, HolderAdoptsAndShares) {
  int Disposed = 0;
  {
    TRef<TCountedObject> A = TRef<TCountedObject>::Adopt(new TCountedObject(&Disposed));
    {
      TRef<TCountedObject> B = A;
      EXPECT_EQ(A->RefCount(), 2);
      TRef<TRefObject> Base = B;
      EXPECT_EQ(A->RefCount(), 3);
    }
    EXPECT_EQ(A->RefCount(), 1);
    TRef<TCountedObject> C = TRef<TCountedObject>::Share(A.Get());
    EXPECT_EQ(A->RefCount(), 2);
  }
  EXPECT_EQ(Disposed, 1);
}

TEST(RefObject, ExceptionMessageDefaultsToClassName) {
  EXPECT_EQ(EStreamReadError().Message(), u"EStreamReadError");
  EXPECT_EQ(TCommonException().Message(), u"TCommonException");
  EXPECT_EQ(EStreamError(u"bad").Message(), u"bad");
  EXPECT_STREQ(EStreamReadError().what(), "EStreamReadError");
  try {
    throw EStreamReadError();
  } catch (const TCommonException& E) {
    SUCCEED();
  }
}

namespace {
struct TLeakA : TRefObject {
  char Pad[24];
};
template <int N>
struct TLeakN : TRefObject {};

template <int... I>
void MakeLeaks(std::vector<TRefObject*>& Out, std::integer_sequence<int, I...>) {
  (Out.push_back(new TLeakN<I>), ...);
}
}  // namespace

TEST(RefObject, LeakReportCountsAndSizes) {
  auto* A = new TLeakA;
  auto* B = new TLeakA;
  const std::string Out = CaptureStdout([] { ShowLeaks(); });
  const std::string Line = "MemLeak: (anonymous namespace)::TLeakA: 2 (" + std::to_string(2 * sizeof(TLeakA)) +
                           " bytes)\n";
  EXPECT_NE(Out.find(Line), std::string::npos) << Out;
  A->Free();
  B->Free();
}

TEST(RefObject, ObjectsKeptForTheProcessAreNoLeak) {
  const int Before = LiveObjectCount();
  auto* Kept = new TLeakA;
  auto* Leak = new TLeakA;
  EXPECT_EQ(LiveObjectCount(), Before + 2);
  EXPECT_EQ(KeepForProcessLife(Kept), Kept);
  KeepForProcessLife(Kept);  // a second mark changes nothing
  EXPECT_EQ(KeepForProcessLife(nullptr), nullptr);
  EXPECT_EQ(LiveObjectCount(), Before + 1);
  const std::string Line = "MemLeak: (anonymous namespace)::TLeakA: 1 (";
  const std::string Out = CaptureStdout([] { ShowLeaks(); });
  EXPECT_NE(Out.find(Line), std::string::npos) << Out;
  // Releasing a kept object takes it out of the register without upsetting the count.
  Kept->Free();
  EXPECT_EQ(LiveObjectCount(), Before + 1);
  Leak->Free();
  EXPECT_EQ(LiveObjectCount(), Before);
}

TEST(RefObject, LeakReportOverflowAfterThirtyTwoClasses) {
  // Objects that live for the whole process (tables built at start-up) may
  // take some of the 32 places; the leaking classes of this test fill the rest.
  std::vector<TRefObject*> Objs;
  MakeLeaks(Objs, std::make_integer_sequence<int, 33>{});
  const std::string Out = CaptureStdout([] { ShowLeaks(); });
  for (auto* O : Objs) O->Free();
  int Lines = 0;
  for (std::size_t P = 0; (P = Out.find("MemLeak: ", P)) != std::string::npos; ++P) ++Lines;
  EXPECT_EQ(Lines, 32);
  EXPECT_EQ(Out.find("TLeakN<32>"), std::string::npos);
  EXPECT_NE(Out.find("...some other Leaks\n"), std::string::npos);
  EXPECT_EQ(Out.substr(Out.size() - 20), "...some other Leaks\n");
  // Reverse order of first appearance: a later class is listed before an earlier one.
  std::size_t Prev = std::string::npos;
  int Reported = 0;
  for (int I = 0; I < 32; ++I) {
    const std::size_t At = Out.find("TLeakN<" + std::to_string(I) + ">");
    if (At == std::string::npos) break;
    if (Prev != std::string::npos) {
      EXPECT_LT(At, Prev) << I;
    }
    Prev = At;
    ++Reported;
  }
  EXPECT_GT(Reported, 0);
}

TEST(RefObject, AssertionLineFormat) {
  std::string Out = CaptureStdout([] { AssertHandler(u"bad", "f.cpp", 12, 0x1F); });
  EXPECT_EQ(Out, "Assertion: bad at f.cpp line:12 addr 0000001F\n");
  Out = CaptureStdout([] { AssertHandler(u"x", "g", 1, uintptr_t(0x123456789AULL)); });
  EXPECT_EQ(Out, "Assertion: x at g line:1 addr 123456789A\n");
}

TEST(RefObject, GuidFromPlatform) {
  TGUID A, B;
  ASSERT_EQ(CoCreateGuid(A), 0);
  ASSERT_EQ(CoCreateGuid(B), 0);
  EXPECT_NE(std::memcmp(&A, &B, 16), 0);
}

TEST(RefObject, PreloadModes) {
  SetPreloadMode(pm_High);
  EXPECT_EQ(LoadCallBack, &TDefCallBack::HighCallBack);
  SetPreloadMode(pm_High);
  EXPECT_EQ(GetPreloadMode(), pm_High);
  SetPreloadMode(pm_Abort);
  EXPECT_FALSE(LoadCallBack(nullptr));
  EXPECT_FALSE(LoadCallBack(nullptr));
  SetPreloadMode(pm_Normal);
  EXPECT_TRUE(LoadCallBack(nullptr));
  SetPreloadMode(pm_Realtime);
  EXPECT_TRUE(LoadCallBack(nullptr));
}
