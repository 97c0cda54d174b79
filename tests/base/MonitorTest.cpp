#include "base/Monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeApplication.h"

namespace {

TEST(Monitor, NestedLockBlocksOtherThreadsUntilFullyReleased) {
  auto M = MakeRef<TMonitor>();
  std::atomic<int> Stage{0};
  M->Lock();
  M->Lock();
  std::thread T([&] {
    Stage = 1;
    M->Lock();
    Stage = 2;
    M->Unlock();
  });
  while (Stage.load() != 1) std::this_thread::yield();
  M->Unlock();
  EXPECT_EQ(Stage.load(), 1);  // still held once: it cannot have got in
  M->Unlock();
  T.join();
  EXPECT_EQ(Stage.load(), 2);
}

TEST(Monitor, AwaitReturnsAfterAnotherThreadLockedAndReleased) {
  auto M = MakeRef<TMonitor>();
  bool Flag = false;  // guarded by M
  M->Lock();
  M->Lock();
  std::thread T([&] {
    M->Lock();
    Flag = true;
    M->Unlock();
  });
  while (!Flag) M->Await();  // T gets in only because Await releases both levels
  T.join();
  // The depth of 2 came back: one Unlock keeps others out, the second lets them in.
  std::atomic<int> Stage{0};
  std::thread U([&] {
    Stage = 1;
    M->Lock();
    Stage = 2;
    M->Unlock();
  });
  while (Stage.load() != 1) std::this_thread::yield();
  M->Unlock();
  EXPECT_EQ(Stage.load(), 1);
  M->Unlock();
  U.join();
  EXPECT_EQ(Stage.load(), 2);
}

// An activity that waits in Await until aborted.
class TWaiter : public TActiveMonitor {
public:
  std::atomic<bool> Ran{false};
  void Proc() {
    Lock();
    Ran = true;
    while (!GetAborted()) Await();
    Unlock();
  }
  bool Start(bool WaitStart) { return StartActivity(MakeMethod<&TWaiter::Proc>(this), WaitStart); }
};

TEST(ActiveMonitor, AbortThenWaitCloseEndsTheActivity) {
  for (bool WaitStart : {false, true}) {
    SCOPED_TRACE(WaitStart);
    auto M = MakeRef<TWaiter>();
    ASSERT_TRUE(M->Start(WaitStart));
    EXPECT_FALSE(M->Start(WaitStart));  // one activity per monitor
    EXPECT_FALSE(M->WaitCloseActivityEx(0));
    M->Abort();
    M->WaitCloseActivity();
    EXPECT_TRUE(M->Ran.load());
    EXPECT_EQ(M->GetState(), as_Closed);
    EXPECT_TRUE(M->WaitCloseActivityEx(0));
    EXPECT_FALSE(M->Start(WaitStart));  // closed is final
  }
}

TEST(ActiveMonitor, WaitStartLetsLockersInOnlyAfterTheProcedureReleases) {
  auto M = MakeRef<TWaiter>();
  ASSERT_TRUE(M->Start(true));
  M->Lock();  // waits while starting; the activity then holds it until Await
  EXPECT_EQ(M->GetState(), as_Working);
  EXPECT_TRUE(M->Ran.load());
  M->Unlock();
  M->Abort();
  M->WaitCloseActivity();
}

TEST(ActiveMonitor, FailedStartLeavesAMonitorThatDoesNotWait) {
  auto M = MakeRef<TActiveMonitor>();
  EXPECT_FALSE(M->StartActivity(TProcedure{}, true));
  EXPECT_EQ(M->GetState(), as_NotStarted);
  M->Lock();  // would wait for ever in as_Starting
  M->Unlock();
  M->WaitCloseActivity();
  EXPECT_TRUE(M->WaitCloseActivityEx(0));
}

TEST(ActiveMonitor, NeverStartedCountsAsClosed) {
  auto M = MakeRef<TActiveMonitor>();
  EXPECT_TRUE(M->WaitCloseActivityEx(0));
  M->WaitCloseActivity();
}

// The activity's own last release disposes the monitor, which frees the
// thread object whose entry is still running (the sanitizers check it).
class TSelfEnding : public TActiveMonitor {
public:
  explicit TSelfEnding(std::atomic<int>& Disposed) : FDisposed(Disposed) {}
  std::atomic<bool>* Go = nullptr;
  void Proc() {
    while (!Go->load()) std::this_thread::yield();
  }

protected:
  void Dispose() override {
    ++FDisposed;
    TActiveMonitor::Dispose();
  }

private:
  std::atomic<int>& FDisposed;
};

TEST(ActiveMonitor, OwnerReleasingFirstLeavesTheLastReleaseToTheActivity) {
  std::atomic<int> Disposed{0};
  std::atomic<bool> Go{false};
  // Activities of earlier tests may still be ending on their own threads.
  const int32_t Before = WaitActivities(10000);
  auto* M = new TSelfEnding(Disposed);
  M->Go = &Go;
  ASSERT_TRUE(M->StartActivity(MakeMethod<&TSelfEnding::Proc>(M), false));
  EXPECT_EQ(ActivityCount(), Before + 1);
  M->Free();
  EXPECT_EQ(Disposed.load(), 0);
  Go = true;
  EXPECT_EQ(WaitActivities(10000), Before);
  EXPECT_EQ(Disposed.load(), 1);
}

TEST(ActiveMonitor, ExceptionInTheProcedureClosesTheActivity) {
  struct TThrower : TActiveMonitor {
    void Proc() { throw TCommonException(); }
  };
  auto M = MakeRef<TThrower>();
  ASSERT_TRUE(M->StartActivity(MakeMethod<&TThrower::Proc>(M.Get()), false));
  M->WaitCloseActivity();
  EXPECT_EQ(M->GetState(), as_Closed);
}

class TTestBox : public TPostBox {
public:
  int Closes = 0;
  bool Accept = true;
  std::vector<TRefObject*> Got;
  bool SendMessage(int32_t, TRefObject*) override { return false; }

protected:
  bool PostMessageInt(int32_t, TRefObject* Data) override {
    if (Accept) Got.push_back(Data);
    return Accept;
  }
  void CloseNotify() override { ++Closes; }
};

TEST(PostBox, RefusedOrClosedMessagesAreReleased) {
  std::atomic<int> Disposed{0};
  auto Box = MakeRef<TTestBox>();
  EXPECT_TRUE(Box->PostMessage(1, new TDataProbe(Disposed)));
  EXPECT_EQ(Disposed.load(), 0);
  Box->Accept = false;
  EXPECT_FALSE(Box->PostMessage(2, new TDataProbe(Disposed)));
  EXPECT_EQ(Disposed.load(), 1);
  Box->Accept = true;
  Box->Close();
  Box->Close();
  EXPECT_EQ(Box->Closes, 1);
  EXPECT_FALSE(Box->PostMessage(3, new TDataProbe(Disposed)));
  EXPECT_FALSE(Box->PostMessage(4, nullptr));
  EXPECT_EQ(Disposed.load(), 2);
  EXPECT_EQ(Box->Got.size(), 1u);
  for (TRefObject* O : Box->Got) O->Free();
}

TEST(GlobalLock, EnterAndLeavePair) {
  ASSERT_TRUE(GlobalEnter());
  ASSERT_TRUE(GlobalEnter());  // recursive
  GlobalLeave();
  GlobalLeave();
}

}  // namespace
