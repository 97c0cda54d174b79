#include "base/ThreadEventList.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "FakeApplication.h"

namespace {

struct TRec {
  std::vector<uint32_t> Got;
  std::function<void()> Action;
  void Proc(TRefObject*, uint32_t ID, TRefObject*) {
    Got.push_back(ID);
    if (auto Act = Action) Act();
  }
  TEventCallBack CB() { return MakeMethod<&TRec::Proc>(this); }
};

struct ThreadListFixture : testing::Test {
  TRef<TThreadEventListEx> L = MakeRef<TThreadEventListEx>();
  TRec R;
  std::atomic<int> Disposed{0};
  ThreadListFixture() {
    for (uint32_t ID = 1; ID <= 5; ++ID) L->RegisterEvent(ID, R.CB());
  }
  // Waits until something has been queued since the last call.
  void WaitQueued() {
    L->WakeEvent()->Wait(INFINITE);
    L->WakeEvent()->ResetEvent();
  }
};

TEST_F(ThreadListFixture, PostsAndSendsArePerformedInArrivalOrder) {
  L->Post(1, new TDataProbe(Disposed));
  L->WakeEvent()->ResetEvent();
  auto Data = MakeRef<TDataProbe>(Disposed);
  std::atomic<bool> Returned{false};
  std::thread Sender([&] {
    EXPECT_TRUE(L->Send(2, Data.Get()));
    Returned = true;
  });
  WaitQueued();  // the send is queued
  EXPECT_FALSE(Returned.load());
  L->Post(3, nullptr);
  L->ProcessEvents();
  Sender.join();
  EXPECT_EQ(R.Got, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(Disposed.load(), 1);  // the post's data; the send's stays alive
}

TEST_F(ThreadListFixture, HookCancellingStillCompletesTheEvent) {
  struct THook {
    void Proc(TThreadEventList*, uint32_t ID, TRefObject*, bool& Cancel) {
      Cancel = ID == 2;
      if (ID == 3) throw TCommonException();  // discarded; callbacks still run
    }
  } Hook;
  L->OnPerformEvent = MakeMethod<&THook::Proc>(&Hook);
  L->Post(2, new TDataProbe(Disposed));
  L->Post(3, nullptr);
  L->ProcessEvents();
  EXPECT_EQ(R.Got, (std::vector<uint32_t>{3}));
  EXPECT_EQ(Disposed.load(), 1);
}

TEST_F(ThreadListFixture, CallbackExceptionStillReleasesTheSender) {
  R.Action = [] { throw TCommonException(); };
  std::thread Sender([&] { EXPECT_TRUE(L->Send(4, nullptr)); });
  WaitQueued();
  L->Post(5, new TDataProbe(Disposed));
  EXPECT_NO_THROW(L->ProcessEvents());
  Sender.join();
  EXPECT_EQ(R.Got, (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(Disposed.load(), 1);
}

TEST_F(ThreadListFixture, CloseQueueReleasesSendersAndRefusesPosts) {
  auto Data = MakeRef<TDataProbe>(Disposed);
  std::thread Sender([&] { L->Send(1, Data.Get()); });
  WaitQueued();
  L->Post(2, new TDataProbe(Disposed));
  L->CloseQueue();
  Sender.join();
  EXPECT_TRUE(L->GetClosed());
  EXPECT_EQ(Disposed.load(), 1);  // the queued post's data
  EXPECT_FALSE(L->Post(3, new TDataProbe(Disposed)));
  EXPECT_EQ(Disposed.load(), 2);
  EXPECT_FALSE(L->Send(3, Data.Get()));
  L->ProcessEvents();
  EXPECT_TRUE(R.Got.empty());
  L->OpenQueue();
  EXPECT_TRUE(L->Post(3, nullptr));
  L->ProcessEvents();
  EXPECT_EQ(R.Got, (std::vector<uint32_t>{3}));
}

TEST(ThreadEventList, DisposingWithQueuedItemsReleasesTheirData) {
  std::atomic<int> Disposed{0};
  auto* L = new TThreadEventList;
  L->Post(1, new TDataProbe(Disposed));
  L->Free();
  EXPECT_EQ(Disposed.load(), 1);
}

}  // namespace
