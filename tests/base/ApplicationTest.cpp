/*
 * Exercises the callback registry, the queue that carries events to the main thread, and the
 * deferred calls built on it. TRecorder writes each callback into a log, so a test can compare
 * which callbacks ran and in what order. In the queue tests the test thread plays the main thread:
 * items wait until it calls Deliver, ProcessEvents or PostCallbackNotify, while workers post, send
 * or cancel. Disposed counts the data objects that have been released, which shows whether the
 * queue or the caller owned them.
 */
#include "base/Application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FakeApplication.h"

namespace {

// Records "<tag>:<id>" for every call.
struct TRecorder {
  // Several recorders may share one log, which makes the order between them visible.
  std::vector<std::string>* Log;
  std::string Tag;
  std::function<void()> Action = {};
  void Proc(TRefObject*, uint32_t ID, TRefObject*) {
    Log->push_back(Tag + ":" + std::to_string(ID));
    // Action is copied before the call because it may assign Action itself, as in
    // ChangesDuringPerform; calling the member directly would destroy the function while it runs.
    if (auto Act = Action) Act();
  }
  // Two results for the same recorder compare equal, so a fresh CB() can be used to unregister an
  // earlier one.
  TEventCallBack CB() { return MakeMethod<&TRecorder::Proc>(this); }
};

using V = std::vector<std::string>;

TEST(EventRegistry, CallbacksRunInRegistrationOrderAndTwiceWhenRegisteredTwice) {
  V Log;
  TRecorder A{&Log, "A"}, B{&Log, "B"};
  auto L = MakeRef<TEventList>(16, 1);
  L->RegisterEvent(3, A.CB());
  L->RegisterEvent(3, B.CB());
  L->RegisterEvent(3, A.CB());
  L->RegisterEvent(19, B.CB());  // same bucket
  // Identifiers 3 and 19 differ by the hash size 16, so they share a bucket; B must still run once
  // here, not twice.
  L->Perform(nullptr, 3, nullptr);
  EXPECT_EQ(Log, (V{"A:3", "B:3", "A:3"}));
}

TEST(EventRegistry, ChangesDuringPerform) {
  V Log;
  TRecorder A{&Log, "A"}, B{&Log, "B"}, C{&Log, "C"};
  auto L = MakeRef<TEventList>(16, 1);
  L->RegisterEvent(1, A.CB());
  L->RegisterEvent(1, B.CB());
  // The action clears itself so that it acts in the first Perform alone. B is removed before its
  // turn and is skipped at once, while C, added during the run, waits for the next Perform.
  A.Action = [&] {
    A.Action = nullptr;
    L->UnRegisterEvent(1, B.CB());
    L->RegisterEvent(1, C.CB());
  };
  L->Perform(nullptr, 1, nullptr);
  EXPECT_EQ(Log, (V{"A:1"}));
  Log.clear();
  L->Perform(nullptr, 1, nullptr);
  EXPECT_EQ(Log, (V{"A:1", "C:1"}));
}

TEST(EventRegistry, UnregisterMatchesMethodAndObject) {
  V Log;
  TRecorder A{&Log, "A"}, A2{&Log, "A2"};
  auto L = MakeRef<TEventList>(16, 1);
  L->RegisterEvent(1, A.CB());
  L->UnRegisterEvent(1, A2.CB());  // same code, other object
  L->UnRegisterEvent(2, A.CB());   // other identifier
  L->Perform(nullptr, 1, nullptr);
  EXPECT_EQ(Log, (V{"A:1"}));
  L->UnRegisterEvent(1, A.CB());
  Log.clear();
  L->Perform(nullptr, 1, nullptr);
  EXPECT_TRUE(Log.empty());
}

TEST(EventRegistry, CallbackExceptionStopsTheRestAndReachesTheCaller) {
  V Log;
  TRecorder A{&Log, "A"}, B{&Log, "B"};
  A.Action = [] { throw TCommonException(); };
  auto L = MakeRef<TEventList>(16, 1);
  L->RegisterEvent(1, A.CB());
  L->RegisterEvent(1, B.CB());
  EXPECT_THROW(L->Perform(nullptr, 1, nullptr), TCommonException);
  EXPECT_EQ(Log, (V{"A:1"}));
}

TEST(EventRegistry, IdentifiersComeFromThePoolLastReleasedFirst) {
  auto L = MakeRef<TEventList>(16, 1);
  EXPECT_EQ(L->RegiterEventID(), 1u);
  EXPECT_EQ(L->RegiterEventID(), 2u);
  // Released identifiers are handed out like a stack, 7 before 5, and after them the counter goes
  // on from 2 to 3.
  L->ReleaseEventID(5);
  L->ReleaseEventID(7);
  EXPECT_EQ(L->RegiterEventID(), 7u);
  EXPECT_EQ(L->RegiterEventID(), 5u);
  EXPECT_EQ(L->RegiterEventID(), 3u);
  for (uint32_t I = 100; I < 120; ++I) L->ReleaseEventID(I);  // pool grows
  EXPECT_EQ(L->RegiterEventID(), 119u);
}

TEST(EventRegistry, HashSizeIsClamped) {
  const struct {
    // The size is held between 1 and 4096, so zero and negative sizes still give one bucket.
    int32_t Given, Used;
  } Cases[] = {{0, 1}, {-5, 1}, {16, 16}, {10000, 4096}};
  for (const auto& C : Cases) EXPECT_EQ(MakeRef<TEventList>(C.Given, 1)->GetHashSize(), C.Used) << C.Given;
}

// ---- Post queue ---------------------------------------------------------------------------

struct QueueFixture : testing::Test {
  TFakeApp* A = new TFakeApp;
  V Log;
  TRecorder Rec{&Log, "R"};
  // Atomic because worker threads also create probes and may be the ones that release them.
  std::atomic<int> Disposed{0};
  // The destructor body runs before the members are destroyed, so the log, the recorder and the
  // counter still exist while the app is freed.
  ~QueueFixture() override { A->Free(); }
};

TEST_F(QueueFixture, AppIsSetAndCleared) {
  EXPECT_EQ(App, A);
  auto* Other = new TFakeApp;
  EXPECT_EQ(App, Other);
  Other->Free();
  EXPECT_EQ(App, nullptr);
  // Freeing Other left App null rather than returning it to A, so it is put back for the teardown.
  App = A;
}

TEST_F(QueueFixture, PostPerformsOnDeliveryAndFreesTheDataAfterwards) {
  const uint32_t ID = A->RegisterNewEvent(Rec.CB());
  auto* Data = new TDataProbe(Disposed);
  // Checked inside the callback: the data must still be alive while the callback runs.
  Rec.Action = [&] { EXPECT_EQ(Disposed.load(), 0); };
  EXPECT_TRUE(A->Post(ID, Data));
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(A->Deliver(), 1);
  EXPECT_EQ(Log, (V{"R:" + std::to_string(ID)}));
  EXPECT_EQ(Disposed.load(), 1);
  // Without any callback the data still goes.
  EXPECT_TRUE(A->Post(999, new TDataProbe(Disposed)));
  A->Deliver();
  EXPECT_EQ(Disposed.load(), 2);
}

TEST_F(QueueFixture, SendOnTheMainThreadRunsInlineAndKeepsTheData) {
  const uint32_t ID = A->RegisterNewEvent(Rec.CB());
  // Send does not take over the data, so the test holds its own reference and the count stays at
  // 0.
  auto Data = MakeRef<TDataProbe>(Disposed);
  EXPECT_TRUE(A->Send(ID, Data.Get()));
  EXPECT_EQ(Log.size(), 1u);
  EXPECT_EQ(A->ScheduledCount(), 0u);
  EXPECT_EQ(Disposed.load(), 0);
  // An inline Send passes the exception on to its caller, unlike a posted item, whose exception is
  // discarded.
  Rec.Action = [] { throw TCommonException(); };
  EXPECT_THROW(A->Send(ID, Data.Get()), TCommonException);
}

TEST_F(QueueFixture, SendFromAWorkerBlocksUntilPerformedAndOvertakesQueuedPosts) {
  const uint32_t ID = A->RegisterNewEvent(Rec.CB());
  A->Post(ID, nullptr);
  A->Post(ID + 100, nullptr);
  // Registering after the Post is enough, because callbacks are looked up when the item is
  // performed.
  A->RegisterEvent(ID + 100, Rec.CB());
  auto Data = MakeRef<TDataProbe>(Disposed);
  std::atomic<bool> Returned{false};
  std::thread Worker([&] {
    EXPECT_TRUE(A->Send(ID + 200, Data.Get()));
    Returned = true;
  });
  A->RegisterEvent(ID + 200, Rec.CB());
  // Two posts and one send make three wake-ups; waiting for them guarantees the send is queued
  // before the queue is drained.
  A->WaitScheduled(3);
  EXPECT_FALSE(Returned.load());
  A->ProcessEvents();  // drains head first: the send is there
  Worker.join();
  EXPECT_TRUE(Returned.load());
  EXPECT_EQ(Log, (V{"R:" + std::to_string(ID + 200), "R:" + std::to_string(ID), "R:" + std::to_string(ID + 100)}));
  EXPECT_EQ(Disposed.load(), 0);
  EXPECT_EQ(A->Deliver(), 3);  // the wake-ups find nothing left
  EXPECT_EQ(Log.size(), 3u);
}

// Order is promised within one thread alone; how the four threads interleave is left open.
TEST_F(QueueFixture, PostsFromManyThreadsKeepEachThreadsOrder) {
  constexpr int Threads = 4, PerThread = 200;
  std::vector<std::vector<int>> Seen(Threads);
  struct TSink {
    std::vector<std::vector<int>>* Seen;
    // Runs during Deliver on the test thread, so Seen needs no lock although four workers are
    // posting. The identifier less 1000 is the index of the posting thread.
    void Proc(TRefObject*, uint32_t ID, TRefObject* Data) {
      (*Seen)[ID - 1000].push_back(static_cast<TDataProbe*>(Data)->Value);
    }
  } Sink{&Seen};
  for (int T = 0; T < Threads; ++T) A->RegisterEvent(1000 + T, MakeMethod<&TSink::Proc>(&Sink));
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      for (int I = 0; I < PerThread; ++I) {
        auto* P = new TDataProbe(Disposed);
        P->Value = I;
        // Post takes the data over, so Value must be set before it and P not touched after it.
        A->Post(1000 + T, P);
      }
    });
  // Workers may still be posting, so delivery is repeated until all 4 * 200 = 800 items are
  // counted.
  int Done = 0;
  while (Done < Threads * PerThread) Done += A->Deliver();
  for (auto& W : Workers) W.join();
  for (int T = 0; T < Threads; ++T) {
    ASSERT_EQ(Seen[T].size(), std::size_t(PerThread));
    for (int I = 0; I < PerThread; ++I) ASSERT_EQ(Seen[T][I], I);
  }
  EXPECT_EQ(Disposed.load(), Threads * PerThread);
}

// A refused Post still consumes its data, so the caller must not free it again. A refused Send
// returns false instead of blocking and leaves the data with the caller.
TEST_F(QueueFixture, RefusedPostFreesTheDataAndRefusedSendReturns) {
  const uint32_t ID = A->RegisterNewEvent(Rec.CB());
  A->Refuse = true;
  EXPECT_FALSE(A->Post(ID, new TDataProbe(Disposed)));
  EXPECT_EQ(Disposed.load(), 1);
  auto Data = MakeRef<TDataProbe>(Disposed);
  std::thread([&] { EXPECT_FALSE(A->Send(ID, Data.Get())); }).join();
  EXPECT_EQ(Disposed.load(), 1);
  // The refused items were taken out of the queue again, so no later wake-up can find them.
  EXPECT_TRUE(A->QueueEmpty());
  EXPECT_TRUE(Log.empty());
}

TEST_F(QueueFixture, CallbackExceptionIsDiscardedAndTheQueueGoesOn) {
  const uint32_t ID = A->RegisterNewEvent(Rec.CB());
  Rec.Action = [] { throw TCommonException(); };
  A->Post(ID, new TDataProbe(Disposed));
  A->Post(ID, new TDataProbe(Disposed));
  EXPECT_NO_THROW(A->Deliver());
  EXPECT_EQ(Log.size(), 2u);
  EXPECT_EQ(Disposed.load(), 2);
}

TEST_F(QueueFixture, SequenceNumbersWrapToZero) {
  // The number after 0x7FFFFFFF is 0, which keeps sequence numbers from turning negative.
  A->SetNextSeqNo(0x7FFFFFFF);
  A->Post(5, nullptr);
  A->Post(5, nullptr);
  A->RegisterEvent(5, Rec.CB());
  EXPECT_FALSE(A->PostCallbackNotify(1));
  // An item can be performed by its number ahead of older ones. It is then gone, so asking for 0 a
  // second time fails.
  EXPECT_TRUE(A->PostCallbackNotify(0));
  EXPECT_TRUE(A->PostCallbackNotify(0x7FFFFFFF));
  EXPECT_FALSE(A->PostCallbackNotify(0));
  EXPECT_EQ(Log.size(), 2u);
}

TEST_F(QueueFixture, NotifiersSurroundEachPerformedItem) {
  V Phases;
  struct TN {
    V* Phases;
    std::string Name;
    TPostEventListEx* L;
    // With identifier 5, an entry reads "N1+5@0": name, plus for enter or minus for leave,
    // identifier, and the depth at the time of the call.
    void Proc(TEventPhase P, int32_t ID, TRefObject*) {
      Phases->push_back(Name + (P == event_EventEnter ? "+" : "-") + std::to_string(ID) + "@" +
                        std::to_string(L->GetDepth()));
    }
  } N1{&Phases, "N1", A}, N2{&Phases, "N2", A}, N3{&Phases, "N3", A};
  auto* First = new TEventNotifier(A, MakeMethod<&TN::Proc>(&N1));
  auto* Second = new TEventNotifier(A, MakeMethod<&TN::Proc>(&N2));
  TEventNotifier* Late = nullptr;
  Rec.Action = [&] { Late = new TEventNotifier(A, MakeMethod<&TN::Proc>(&N3)); };
  const uint32_t ID = A->RegisterNewEvent(Rec.CB());
  A->Post(ID, nullptr);
  A->Deliver();
  // The depth goes up after the enter calls and comes down after the leave calls, hence 0 in the
  // former and 1 in the latter.
  const std::string S = std::to_string(ID);
  // Oldest first; the notifier added while the item ran gets no leave call.
  EXPECT_EQ(Phases, (V{"N1+" + S + "@0", "N2+" + S + "@0", "N1-" + S + "@1", "N2-" + S + "@1"}));
  EXPECT_EQ(A->GetDepth(), 0);

  Phases.clear();
  Rec.Action = nullptr;
  // Silent data suppresses the notifiers but not the callback: Phases stays empty while Log grows
  // to 2.
  A->Post(ID, new TSilentData);
  A->Deliver();
  EXPECT_TRUE(Phases.empty());
  EXPECT_EQ(Log.size(), 2u);
  First->Free();
  Second->Free();
  Late->Free();
}

TEST_F(QueueFixture, TerminateCallsItsCallbackOnce) {
  int Calls = 0;
  struct TT {
    int* Calls;
    void Proc(TRefObject*) { ++*Calls; }
  } T{&Calls};
  A->OnTerminate = MakeMethod<&TT::Proc>(&T);
  A->Terminate();
  A->Terminate();
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(A->Post(1, new TDataProbe(Disposed)));
  EXPECT_EQ(Disposed.load(), 1);
  // After Terminate there is no handle to return, yet the data passed in is still released.
  EXPECT_EQ(A->AsyncCall(TAsyncCallEventProc{}, nullptr, 0, new TDataProbe(Disposed)), nullptr);
  EXPECT_EQ(Disposed.load(), 2);
}

// ---- Deferred calls ------------------------------------------------------------------------

struct TCallRec {
  std::vector<int32_t> Calls;
  void Proc(TRefObject*, int32_t EventID, TRefObject*) { Calls.push_back(EventID); }
  TAsyncCallEventProc P() { return MakeMethod<&TCallRec::Proc>(this); }
};

TEST_F(QueueFixture, AsyncCallRunsLaterOrNotAtAllWhenCancelled) {
  TCallRec R;
  TCallHandle* H1 = A->AsyncCall(R.P(), nullptr, 1, new TDataProbe(Disposed));
  TCallHandle* H2 = A->AsyncCall(R.P(), nullptr, 2, new TDataProbe(Disposed));
  ASSERT_NE(H1, nullptr);
  ASSERT_NE(H2, nullptr);
  EXPECT_TRUE(R.Calls.empty());
  // Cancel comes before delivery, so call 2 never runs; H2 is not used after this.
  H2->Cancel();
  A->Deliver();
  EXPECT_EQ(R.Calls, (std::vector<int32_t>{1}));
  EXPECT_EQ(Disposed.load(), 2);  // both handles gone with their data
}

TEST_F(QueueFixture, AsyncCallFromAWorkerIsReleasedOnceItRan) {
  TCallRec R;
  TCallHandle* H = nullptr;
  // Taken before the call, so an equal count later shows that the handle went as well as its data.
  const int Before = LiveObjectCount();
  std::thread([&] { H = A->AsyncCall(R.P(), nullptr, 7, new TDataProbe(Disposed)); }).join();
  ASSERT_NE(H, nullptr);
  A->Deliver();
  EXPECT_EQ(R.Calls, (std::vector<int32_t>{7}));
  // The worker forgot the handle as the contract asks: nothing is left.
  EXPECT_EQ(Disposed.load(), 1);
  EXPECT_EQ(LiveObjectCount(), Before);
  // Cancelled by the worker before the main thread got to it: never runs.
  std::thread([&] {
    TCallHandle* C = A->AsyncCall(R.P(), nullptr, 8, new TDataProbe(Disposed));
    ASSERT_NE(C, nullptr);
    C->Cancel();
  }).join();
  A->Deliver();
  EXPECT_EQ(R.Calls, (std::vector<int32_t>{7}));
  EXPECT_EQ(Disposed.load(), 2);
  EXPECT_EQ(LiveObjectCount(), Before);
}

TEST_F(QueueFixture, AsyncCallRacingTheMainThread) {
  // Each worker call races the main thread delivering it; the sanitizers see
  // whether AsyncCall ever touches the handle after it went. The worker
  // follows the contract: it cannot tell whether its call ran, so it forgets
  // the handle.
  TCallRec R;
  std::atomic<bool> Stop{false};
  std::thread Worker([&] {
    for (int I = 0; I < 300; ++I) A->AsyncCall(R.P(), nullptr, I, new TDataProbe(Disposed));
    Stop = true;
  });
  while (!Stop.load()) A->Deliver();
  Worker.join();
  // Picks up calls queued between the last Deliver of the loop and the moment Stop was seen.
  A->Deliver();
  EXPECT_EQ(R.Calls.size(), 300u);
  EXPECT_EQ(Disposed.load(), 300);
}

}  // namespace
