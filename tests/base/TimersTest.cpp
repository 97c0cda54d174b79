#include "base/Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FakeApplication.h"

namespace {

// A base timer the test fires by hand.
class TManualTimer : public TCustomTimer {
public:
  static TManualTimer* Last;
  TManualTimer() { Last = this; }
};
TManualTimer* TManualTimer::Last = nullptr;

uint32_t FakeNow = 0;
uint32_t FakeClock() { return FakeNow; }

struct MultiTimerFixture : testing::Test {
  TCustomTimer* (*SavedAlloc)() = AllocTimer;
  MultiTimerFixture() {
    FinalizeTimers();
    AllocTimer = []() -> TCustomTimer* { return new TManualTimer; };
    MultiTimerClock = &FakeClock;
    FakeNow = 1000;
  }
  ~MultiTimerFixture() override {
    FinalizeTimers();
    AllocTimer = SavedAlloc;
    MultiTimerClock = &TimeGetTime;
  }
  void FireAt(uint32_t Now) {
    FakeNow = Now;
    TManualTimer::Last->PerformTimer();
  }
};

struct TLog {
  std::vector<std::pair<int32_t, uint32_t>> Calls;  // tag, time
  std::function<void(TTimerEvent*)> Action;
  void Proc(TTimerEvent* E) {
    Calls.push_back({E->Tag, FakeNow});
    if (auto Act = Action) Act(E);
  }
  TTimerProc P() { return MakeMethod<&TLog::Proc>(this); }
};

TEST_F(MultiTimerFixture, EventsKeepTheirOwnScheduleAndTheBaseIntervalDrops) {
  TLog Log;
  EXPECT_EQ(CreateTimerEvent(Log.P(), 0, 1), nullptr);
  EXPECT_EQ(CreateTimerEvent(TTimerProc{}, 100, 1), nullptr);
  TTimerEvent* E100 = CreateTimerEvent(Log.P(), 100, 100);
  TTimerEvent* E250 = CreateTimerEvent(Log.P(), 250, 250);
  TManualTimer* Base = TManualTimer::Last;
  EXPECT_TRUE(Base->GetEnabled());
  EXPECT_EQ(Base->GetInterval(), 100u);
  FireAt(1100);
  FireAt(1200);
  EXPECT_EQ(Base->GetInterval(), 50u);  // the 250 ms event is due in 50
  for (uint32_t T = 1300; T <= 1500; T += 100) FireAt(T);
  using C = std::vector<std::pair<int32_t, uint32_t>>;
  EXPECT_EQ(Log.Calls,
            (C{{100, 1100}, {100, 1200}, {100, 1300}, {250, 1300}, {100, 1400}, {100, 1500}, {250, 1500}}));
  EXPECT_EQ(E250->TickCount, 2);
  EXPECT_EQ(Base->GetInterval(), 100u);  // the 100 ms event is the soonest again
  ReleaseTimerEvent(E100);
  FireAt(1600);
  EXPECT_EQ(Base->GetInterval(), 150u);  // only the 250 ms event is left: the wait rises
  EXPECT_EQ(E100, nullptr);
  EXPECT_TRUE(Base->GetEnabled());
  ReleaseTimerEvent(E250);
  EXPECT_FALSE(Base->GetEnabled());
}

TEST_F(MultiTimerFixture, LateTickCountsSkippedTicksAndKeepsThePhase) {
  TLog Log;
  TTimerEvent* E = CreateTimerEvent(Log.P(), 100, 1);
  FireAt(1350);
  ASSERT_EQ(Log.Calls.size(), 1u);
  EXPECT_EQ(E->SkippedTicks, 2);
  EXPECT_EQ(E->TickCount, 3);
  FireAt(1399);
  EXPECT_EQ(Log.Calls.size(), 1u);
  EXPECT_EQ(TManualTimer::Last->GetInterval(), 1u);
  FireAt(1400);
  EXPECT_EQ(Log.Calls.size(), 2u);
  EXPECT_EQ(E->SkippedTicks, 0);
  // A tick one millisecond early leaves no 1 ms wait behind.
  EXPECT_EQ(TManualTimer::Last->GetInterval(), 100u);
  ReleaseTimerEvent(E);
}

TEST_F(MultiTimerFixture, ReleasingAnEventInsideItsProcedure) {
  TLog Log;
  TTimerEvent* Self = CreateTimerEvent(Log.P(), 100, 1);
  TTimerEvent* Next = CreateTimerEvent(Log.P(), 100, 2);
  Log.Action = [&](TTimerEvent* E) {
    if (E->Tag == 1) ReleaseTimerEvent(Self);
  };
  FireAt(1100);
  FireAt(1200);
  using C = std::vector<std::pair<int32_t, uint32_t>>;
  EXPECT_EQ(Log.Calls, (C{{1, 1100}, {2, 1100}, {2, 1200}}));
  EXPECT_EQ(GetMultiTimer()->EventCount(), 1);
  ReleaseTimerEvent(Next);
}

TEST_F(MultiTimerFixture, TimerHelperRestartsOnlyOnChange) {
  TLog Log;
  TTimerHelper H;
  H.SetEnabled(true);  // no procedure, no interval: stays off
  EXPECT_FALSE(H.GetEnabled());
  H.OnTimer = Log.P();
  H.Interval = 100;
  H.SetEnabled(true);
  ASSERT_TRUE(H.GetEnabled());
  TTimerEvent* First = H.Event;
  H.SetInterval(100);
  EXPECT_EQ(H.Event, First);
  FakeNow = 1050;
  H.SetInterval(200);  // fresh start tick
  EXPECT_NE(H.Event, nullptr);
  FireAt(1200);
  EXPECT_TRUE(Log.Calls.empty());
  FireAt(1250);
  EXPECT_EQ(Log.Calls.size(), 1u);
  H.SetEnabled(false);
  EXPECT_EQ(GetMultiTimer()->EventCount(), 0);
}

// ---- Thread timer -----------------------------------------------------------------------------

TEST(ThreadTimer, OneTickInFlightPerformedOnTheMainThread) {
  auto* A = new TFakeApp;
  auto* T = new TThreadTimer(A, 0, NoEventID);
  int Ticks = 0;
  bool OnMain = true;
  struct TT {
    int* Ticks;
    bool* OnMain;
    void Proc(TRefObject*) {
      ++*Ticks;
      *OnMain = *OnMain && IsMainThread();
    }
  } Rec{&Ticks, &OnMain};
  T->SetOnTimer(MakeMethod<&TT::Proc>(&Rec));
  T->SetInterval(1);
  T->SetEnabled(true);
  A->WaitScheduled(1);
  EXPECT_TRUE(T->TickPending());
  // While the tick waits, the 1 ms timer posts no other (within its 1 s
  // grace); the pause only gives a faulty timer the chance to show.
  Sleep(20);
  EXPECT_LE(A->ScheduledCount(), 1u);
  A->Deliver();
  EXPECT_EQ(Ticks, 1);
  A->WaitScheduled(1);  // the next one comes once the first was performed
  A->Deliver();
  EXPECT_EQ(Ticks, 2);
  EXPECT_TRUE(OnMain);

  // Identifier 0 stops the timer for good.
  A->Perform(A, 0, nullptr);
  T->SetInterval(5);
  T->SetEnabled(false);
  T->SetEnabled(true);
  A->Deliver();
  EXPECT_EQ(A->ScheduledCount(), 0u);
  T->Free();
  A->Free();
}

TEST(ThreadTimer, FreeingARunningTimerWithATickQueued) {
  auto* A = new TFakeApp;
  auto* T = new TThreadTimer(A, 0, NoEventID);
  int Ticks = 0;
  struct TT {
    int* Ticks;
    void Proc(TRefObject*) { ++*Ticks; }
  } Rec{&Ticks};
  T->SetOnTimer(MakeMethod<&TT::Proc>(&Rec));
  T->SetInterval(1);
  T->SetEnabled(true);
  A->WaitScheduled(1);
  const int Live = LiveObjectCount();
  T->Free();  // the queued tick must not reach it
  EXPECT_EQ(A->Deliver(), 1);
  EXPECT_EQ(Ticks, 0);
  // The timer, its thread's monitor and the tick are gone.
  EXPECT_LT(LiveObjectCount(), Live);
  A->Free();
}

TEST(ThreadTimer, ExitStopsTimerThreadsBeforeWaitingForActivities) {
  // A process that never ran its event loop still has the multiplexer's
  // thread timer running at exit; exit stops it before waiting for
  // activities, instead of waiting out the time-out.
  auto* A = new TFakeApp;
  ASSERT_EQ(ActivityCount(), 0);
  struct TP {
    void Proc(TTimerEvent*) {}
  } P;
  TTimerEvent* E = CreateTimerEvent(MakeMethod<&TP::Proc>(&P), 60000, 0);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(ActivityCount(), 1);
  RunExitStoppers();  // what exit does first
  EXPECT_EQ(GetMultiTimer(), nullptr);
  EXPECT_EQ(WaitActivities(10000), 0);
  ReleaseTimerEvent(E);  // gone with the multiplexer
  EXPECT_EQ(E, nullptr);
  A->Free();
}

}  // namespace
