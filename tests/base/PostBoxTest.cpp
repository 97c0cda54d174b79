#include "base/PostBox.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "FakeApplication.h"

namespace {

struct TReceiver {
  std::vector<int32_t> Got;
  bool Keep = false;
  bool Raise = false;
  TRefObject* Kept = nullptr;
  void Proc(int32_t ID, TRefObject*& Data) {
    Got.push_back(ID);
    if (Raise) throw TCommonException();
    if (Keep) {
      Kept = Data;
      Data = nullptr;
    }
  }
  TReceiveProc P() { return MakeMethod<&TReceiver::Proc>(this); }
};

struct PostBoxFixture : testing::Test {
  TFakeApp* A = new TFakeApp;
  std::atomic<int> Disposed{0};
  TReceiver R;
  TAppPostBox* Box = AppPostman()->AllocPostBox(R.P());
  ~PostBoxFixture() override {
    A->Deliver();
    Box->Free();
    A->Free();
  }
};

TEST_F(PostBoxFixture, DeliveredDataIsReleasedUnlessTheReceiverKeepsIt) {
  EXPECT_TRUE(Box->PostMessage(1, new TDataProbe(Disposed)));
  A->Deliver();
  EXPECT_EQ(R.Got, (std::vector<int32_t>{1}));
  EXPECT_EQ(Disposed.load(), 1);
  R.Keep = true;
  EXPECT_TRUE(Box->PostMessage(2, new TDataProbe(Disposed)));
  A->Deliver();
  EXPECT_EQ(Disposed.load(), 1);
  ASSERT_NE(R.Kept, nullptr);
  R.Kept->Free();
  EXPECT_EQ(AppPostman()->PendingCount(), 0);
}

TEST_F(PostBoxFixture, CloseCutsOffQueuedAndLaterMessages) {
  EXPECT_TRUE(Box->PostMessage(1, new TDataProbe(Disposed)));
  Box->Close();
  EXPECT_FALSE(Box->PostMessage(2, new TDataProbe(Disposed)));
  EXPECT_EQ(Disposed.load(), 1);
  A->Deliver();
  EXPECT_TRUE(R.Got.empty());
  EXPECT_EQ(Disposed.load(), 2);
}

TEST_F(PostBoxFixture, NoOrTerminatedApplicationRefusesAndReleases) {
  A->Terminate();
  EXPECT_FALSE(Box->PostMessage(1, new TDataProbe(Disposed)));
  EXPECT_FALSE(Box->SendMessage(2, new TDataProbe(Disposed)));
  EXPECT_EQ(Disposed.load(), 2);
  EXPECT_TRUE(R.Got.empty());
}

TEST_F(PostBoxFixture, SendOnTheMainThreadCallsTheReceiverBeforeReturning) {
  EXPECT_TRUE(Box->SendMessage(4, new TDataProbe(Disposed)));
  EXPECT_EQ(R.Got, (std::vector<int32_t>{4}));
  EXPECT_EQ(Disposed.load(), 1);
  // A receiver's exception comes back to the sender; the data still goes.
  R.Raise = true;
  EXPECT_THROW(Box->SendMessage(6, new TDataProbe(Disposed)), TCommonException);
  EXPECT_EQ(Disposed.load(), 2);
  R.Raise = false;
  Box->Close();
  EXPECT_TRUE(Box->SendMessage(5, nullptr));  // travels, reaches nobody
  EXPECT_EQ(R.Got.size(), 2u);
}

TEST_F(PostBoxFixture, SendFromAWorkerWaitsForTheMainThread) {
  std::atomic<bool> Done{false};
  std::thread W([&] {
    EXPECT_TRUE(Box->SendMessage(9, new TDataProbe(Disposed)));
    Done = true;
  });
  A->WaitScheduled(1);
  EXPECT_FALSE(Done.load());
  A->Deliver();
  W.join();
  EXPECT_EQ(R.Got, (std::vector<int32_t>{9}));
  EXPECT_EQ(Disposed.load(), 1);
}

TEST_F(PostBoxFixture, TwoBoxesKeepPostingOrder) {
  TReceiver R2;
  TAppPostBox* Box2 = AppPostman()->AllocPostBox(R2.P());
  std::vector<int32_t> All;
  for (int I = 0; I < 6; ++I) (I % 2 ? Box2 : Box)->PostMessage(I, nullptr);
  A->Deliver();
  EXPECT_EQ(R.Got, (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(R2.Got, (std::vector<int32_t>{1, 3, 5}));
  Box2->Free();
}

// A worker that posts until aborted; its box is closed before the abort flag.
class TCounterWorker : public TAppPostMonitor {
public:
  std::vector<int32_t> Received;
  std::atomic<int> Posted{0};

protected:
  void PostCallback(int32_t EventID, TRefObject*&) override { Received.push_back(EventID); }
  void ThreadProc() override {
    while (!GetAborted()) {
      PostBox()->PostMessage(Posted.fetch_add(1), nullptr);
      if (Posted.load() >= 5) {
        Lock();
        while (!GetAborted()) Await();
        Unlock();
      }
    }
  }
};

TEST_F(PostBoxFixture, PostMonitorDeliversUntilStopped) {
  auto* W = new TCounterWorker;
  ASSERT_TRUE(W->StartThread());
  A->WaitScheduled(5);
  A->Deliver();
  EXPECT_EQ(W->Received, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  W->PostBox()->PostMessage(100, nullptr);  // still open: queued
  W->Abort();                                // closes the box first
  A->Deliver();
  EXPECT_EQ(W->Received.size(), 5u);
  W->StopAndFree();
}

// Posts one message and finishes; the receiver counts outside the object and
// the object says when it is gone (the ending thread may drop the last reference).
class TOneShotWorker : public TAppPostMonitor {
public:
  TOneShotWorker(std::atomic<int>& Received, std::promise<void>& Gone) : FReceived(Received), FGone(Gone) {}

protected:
  void PostCallback(int32_t, TRefObject*&) override { ++FReceived; }
  void ThreadProc() override { PostBox()->PostMessage(1, nullptr); }
  void Dispose() override {
    TAppPostMonitor::Dispose();
    FGone.set_value();
  }

private:
  std::atomic<int>& FReceived;
  std::promise<void>& FGone;
};

TEST_F(PostBoxFixture, ReleasedPostMonitorGetsNoQueuedMessage) {
  std::atomic<int> Received{0};
  std::promise<void> Gone;
  auto* W = new TOneShotWorker(Received, Gone);
  ASSERT_TRUE(W->StartThread());
  A->WaitScheduled(1);
  W->Free();  // released without Abort, the message still queued
  Gone.get_future().wait();
  EXPECT_EQ(A->Deliver(), 1);
  EXPECT_EQ(Received.load(), 0);
  EXPECT_EQ(AppPostman()->PendingCount(), 0);
}

}  // namespace
