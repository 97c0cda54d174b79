/*
 * Exercises the application's message queue by registering method handlers under numeric
 * identifiers, posting or sending reference-counted data to them, and checking what small local
 * structs recorded. The fixture gives each test a fresh global App. The main thread then performs
 * the queue through Run, which goes on until Terminate, or through single ProcessMessages calls,
 * while worker threads post, send or hold exit locks. Handlers and locks are set up before the
 * loop starts, and threads are joined before their results are checked.
 */
#include "platform/linux/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/Timers.h"

namespace {

class TValue : public TRefObject {
public:
  explicit TValue(int32_t V) : Value(V) {}
  int32_t Value;
};

// A is the same object as App, not a second owner: it is valid until the destructor frees App.
struct HeadlessFixture : testing::Test {
  THeadlessApplication* A;
  HeadlessFixture() {
    // The factory keeps an application that already exists, so the old one has to go first.
    // Otherwise a test would inherit its handlers and its terminated state.
    TRefObject::Free(App);
    CreateQzApplication();
    A = dynamic_cast<THeadlessApplication*>(App);
  }
  ~HeadlessFixture() override { TRefObject::Free(App); }
};

TEST_F(HeadlessFixture, FactoryCreatesOneHeadlessApplication) {
  ASSERT_NE(A, nullptr);
  CreateQzApplication();
  EXPECT_EQ(App, A);
  A->SetTitle(u"Encoder");
  EXPECT_EQ(A->GetTitle(), u"Encoder");
}

// Workers post numbered values, one of them sends, the last posts Terminate.
TEST_F(HeadlessFixture, RunDeliversPostsInEachThreadsOrderAndSendsBlock) {
  constexpr int Threads = 3, PerThread = 300;
  struct TSink {
    std::vector<std::vector<int32_t>> Seen = std::vector<std::vector<int32_t>>(Threads);
    bool AllOnMain = true;
    int Sends = 0;
    // Runs without a lock because the loop calls it on the main thread, which AllOnMain checks.
    // Identifiers 1001 to 1003 select Seen[0] to Seen[2], and 100 counts sends.
    void Proc(TRefObject*, uint32_t ID, TRefObject* Data) {
      AllOnMain = AllOnMain && IsMainThread();
      if (ID == 100) {
        ++Sends;
        return;
      }
      Seen[ID - 1001].push_back(static_cast<TValue*>(Data)->Value);
    }
    void Stop(TRefObject*, uint32_t, TRefObject*) { App->Terminate(); }
  } Sink;
  for (uint32_t ID = 1001; ID <= 1000 + Threads; ++ID) A->RegisterEvent(ID, MakeMethod<&TSink::Proc>(&Sink));
  A->RegisterEvent(100, MakeMethod<&TSink::Proc>(&Sink));
  const uint32_t StopID = A->RegisterNewEvent(MakeMethod<&TSink::Stop>(&Sink));

  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      for (int I = 0; I < PerThread; ++I) A->Post(uint32_t(1001 + T), new TValue(I));
      auto Data = MakeRef<TValue>(0);
      EXPECT_TRUE(A->Send(100, Data.Get()));
      // A count of 1 right after Send returns means the queue holds no reference to the caller's
      // data any more.
      EXPECT_EQ(Data->RefCount(), 1);
    });
  // The joining needs a thread of its own: the workers' sends wait for the main thread, which must
  // already be in Run. Joining first also puts the stop behind all 900 values and the 3 sends.
  std::thread Stopper([&] {
    for (auto& W : Workers) W.join();
    A->Post(StopID, nullptr);
  });
  A->Run();
  Stopper.join();
  EXPECT_TRUE(Sink.AllOnMain);
  EXPECT_EQ(Sink.Sends, Threads);
  for (int T = 0; T < Threads; ++T) {
    // Stops the test on a short list, so the loop below cannot index past its end.
    ASSERT_EQ(Sink.Seen[T].size(), std::size_t(PerThread));
    for (int I = 0; I < PerThread; ++I) ASSERT_EQ(Sink.Seen[T][I], I);
  }
  EXPECT_TRUE(A->Finalized());
}

// Data whose disposal raises: the one failure the queue does not discard.
class TRaisingData : public TRefObject {
public:
  void Reclaim() { delete this; }  // the failed release kept the memory

protected:
  // Terminate has to precede the throw, since nothing after the throw runs.
  void Dispose() override {
    TRefObject::Dispose();
    App->Terminate();
    throw TCommonException();
  }
};

TEST_F(HeadlessFixture, RunPassesALoopFailureOnAfterTheShutDown) {
  static int Token;
  std::atomic<bool> Stopped{false};
  struct TC {
    std::atomic<bool>* Stopped;
    void Proc(TRefObject*, uint32_t, TRefObject*) { *Stopped = true; }
  } C{&Stopped};
  // Run performs identifier 0 at its end, so this handler tells the worker that the shut-down has
  // begun. The exit lock is held until then.
  A->RegisterEvent(0, MakeMethod<&TC::Proc>(&C));
  auto* Bad = new TRaisingData;
  A->Post(A->RegiterEventID(), Bad);
  A->LockExit(&Token);
  std::thread Worker([&] {
    while (!Stopped.load()) std::this_thread::yield();
    A->UnLockExit(&Token);
  });
  EXPECT_THROW(A->Run(), TCommonException);
  Worker.join();
  EXPECT_TRUE(A->Finalized());
  // C ends with the test body, but the application lives until the fixture's destructor, so the
  // handler is taken off first.
  A->UnRegisterEvent(0, MakeMethod<&TC::Proc>(&C));
  Bad->Reclaim();
}

TEST_F(HeadlessFixture, TerminateRefusesNewPostsAndSends) {
  std::atomic<int> Calls{0};
  struct TC {
    std::atomic<int>* Calls;
    void Proc(TRefObject*, uint32_t, TRefObject*) { ++*Calls; }
  } C{&Calls};
  const uint32_t ID = A->RegisterNewEvent(MakeMethod<&TC::Proc>(&C));
  A->Terminate();
  EXPECT_TRUE(A->GetTerminated());
  EXPECT_FALSE(A->Post(ID, nullptr));
  std::thread([&] { EXPECT_FALSE(A->Send(ID, nullptr)); }).join();
  EXPECT_EQ(A->AsyncCall(TAsyncCallEventProc{}, nullptr, 0, nullptr), nullptr);
  A->Run();  // returns at once: terminated
  EXPECT_EQ(Calls.load(), 0);
}

TEST_F(HeadlessFixture, ProcessMessagesPerformsWhatIsScheduled) {
  std::vector<int32_t> Got;
  struct TC {
    std::vector<int32_t>* Got;
    void Proc(TRefObject*, uint32_t, TRefObject* D) { Got->push_back(static_cast<TValue*>(D)->Value); }
  } C{&Got};
  const uint32_t ID = A->RegisterNewEvent(MakeMethod<&TC::Proc>(&C));
  A->Post(ID, new TValue(1));
  A->Post(ID, new TValue(2));
  A->ProcessMessages();
  EXPECT_EQ(Got, (std::vector<int32_t>{1, 2}));
}

// The first post runs a loop of its own (as the preview's play loop or a
// modal form does): the posts behind it reach that loop, not the end of the
// call that started it. A post that posts itself again runs once per call.
TEST_F(HeadlessFixture, ALoopInsideAPostPerformsThePostsBehindIt) {
  struct TC {
    THeadlessApplication* A = nullptr;
    uint32_t ID = 0;
    std::vector<int32_t> Got;
    bool SecondInsideFirst = false;
    int32_t Reposts = 0;
    void Proc(TRefObject*, uint32_t, TRefObject* D) {
      const int32_t V = static_cast<TValue*>(D)->Value;
      Got.push_back(V);
      if (V == 1) {
        // Got holds one value on entry, and the loop ends once the nested call has added the
        // second. The limit of 50 turns a missing delivery into a failed check instead of a hang.
        for (int I = 0; I < 50 && Got.size() < 2; ++I) A->ProcessMessages();
        SecondInsideFirst = Got.size() >= 2;
      } else if (V == 3) {
        ++Reposts;
        A->Post(ID, new TValue(3));
      }
    }
  } C;
  // Registration needs the address of C, so the identifier can be stored only afterwards. It must
  // be there before a 3 is handled, because the handler posts to it.
  C.A = A;
  C.ID = A->RegisterNewEvent(MakeMethod<&TC::Proc>(&C));
  A->Post(C.ID, new TValue(1));
  A->Post(C.ID, new TValue(2));
  A->ProcessMessages();
  EXPECT_TRUE(C.SecondInsideFirst) << "the post behind the looping one waited for it to return";
  EXPECT_EQ(C.Got, (std::vector<int32_t>{1, 2}));
  A->Post(C.ID, new TValue(3));
  A->ProcessMessages();
  EXPECT_EQ(C.Reposts, 1);
  // Performs the 3 that the handler queued during the previous call, which makes two. The one it
  // queues now is still waiting when the test ends.
  A->ProcessMessages();
  EXPECT_EQ(C.Reposts, 2);
}

// A worker holds the exit until the main thread has processed its message.
TEST_F(HeadlessFixture, FinalizeWaitsForExitLocksAndProcessesTheQueue) {
  std::atomic<bool> Performed{false};
  struct TC {
    std::atomic<bool>* Performed;
    void Proc(TRefObject*, uint32_t, TRefObject*) { *Performed = true; }
  } C{&Performed};
  const uint32_t ID = A->RegisterNewEvent(MakeMethod<&TC::Proc>(&C));
  // Only the address matters: the lock and its release must name the same one.
  static int Token;
  A->LockExit(&Token);
  A->Post(ID, nullptr);  // queued before the end
  A->Terminate();
  // The lock goes only after the handler ran, so a finalization that waited without performing the
  // queue would not see it released.
  std::thread Worker([&] {
    while (!Performed.load()) std::this_thread::yield();
    A->UnLockExit(&Token);
  });
  A->Run();
  Worker.join();
  EXPECT_TRUE(Performed.load());
  EXPECT_TRUE(A->Finalized());
  EXPECT_FALSE(A->ExitLocked());
}

uint32_t FakeClockNow = 0;
uint32_t FakeClock() {
  FakeClockNow += 10000;  // every look at the clock is ten seconds later
  return FakeClockNow;
}
// -1 means that RecordEnd was not called, which keeps it apart from the exit code 3 used below.
int32_t EndedWith = -1;
void RecordEnd(int32_t Code) { EndedWith = Code; }

TEST_F(HeadlessFixture, FinalizeGivesUpAfterTheLimitAndEndsTheProcess) {
  static int Token;
  A->Clock = &FakeClock;
  A->EndProcess = &RecordEnd;
  A->ExitRoundMs = 1;
  A->ExitCode = 3;
  A->LockExit(&Token);
  A->Terminate();
  // The lock is still held here, so only the time limit can end the wait. The fake clock reaches
  // it by being read, not by real time passing.
  A->Finalize();
  EXPECT_EQ(EndedWith, 3);
  EXPECT_FALSE(A->Finalized());
  A->UnLockExit(&Token);
}

TEST_F(HeadlessFixture, PlatformTimerTicksOnTheMainThreadUntilTheLoopEnds) {
  TCustomTimer* T = AllocTimer();
  struct TC {
    int Ticks = 0;
    bool OnMain = true;
    TCustomTimer* T;
    void Proc(TRefObject*) {
      OnMain = OnMain && IsMainThread();
      // Ends the loop at the third tick exactly. A tick performed after that would raise the count
      // to 4 and fail the check below.
      if (++Ticks == 3) App->Terminate();
    }
  } C;
  C.T = T;
  T->SetOnTimer(MakeMethod<&TC::Proc>(&C));
  T->SetInterval(1);
  T->SetEnabled(true);
  A->Run();  // performs identifier 0 at the end, which stops the timer
  EXPECT_EQ(C.Ticks, 3);
  EXPECT_TRUE(C.OnMain);
  T->SetEnabled(false);
  T->SetEnabled(true);  // cleared: no thread comes back
  T->Free();
}

TEST_F(HeadlessFixture, AsyncCallFromAWorkerRunsOnTheMainThread) {
  struct TC {
    int Calls = 0;
    void Proc(TRefObject*, int32_t, TRefObject*) {
      ++Calls;
      App->Terminate();
    }
  } C;
  // The worker forgets the handle: it is released once the call ran.
  std::thread W([&] { A->AsyncCall(MakeMethod<&TC::Proc>(&C), nullptr, 1, nullptr); });
  // No separate stop is posted: the call itself terminates the loop, so Run returns only if the
  // call arrived.
  A->Run();
  W.join();
  EXPECT_EQ(C.Calls, 1);
}

}  // namespace
