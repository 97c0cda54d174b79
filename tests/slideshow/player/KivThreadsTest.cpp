#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../../base/FakeApplication.h"
#include "base/Threads.h"
#include "slideshow/player/KivThreads.h"

namespace {

class TIdleKivThread : public TKivThread {
protected:
  void MainLoop() override { Sleep(1); }
};

// An activity that runs until told to end.
class TLingeringMonitor : public TActiveMonitor {
public:
  TLingeringMonitor() { StartActivity(MakeMethod<&TLingeringMonitor::Run>(this), false); }
  std::atomic<bool> Release{false};

private:
  void Run() {
    while (!Release) Sleep(2);
  }
};

class TCountedObject : public TRefObject {
public:
  explicit TCountedObject(std::atomic<int>* Freed) : FFreed(Freed) {}

protected:
  void Dispose() override {
    ++*FFreed;
    TRefObject::Dispose();
  }

private:
  std::atomic<int>* FFreed;
};

class TEngineProbe : public TCustomKivEngine {
public:
  using TCustomKivEngine::TCustomKivEngine;
  std::vector<std::string> Seen;
  void FirstDraw(TCustomKivEngine*) { Seen.push_back("first"); }
  void ChangePos(TCustomKivEngine*, int32_t P, int32_t D, bool E) {
    Seen.push_back("pos " + std::to_string(P) + " " + std::to_string(D) + (E ? " end" : ""));
  }
  void Event(TCustomKivEngine*, TKivEventData* Data) { Seen.push_back("event " + std::to_string(Data->EventID)); }

protected:
  void MainLoop() override { Sleep(1); }
};

}  // namespace

TEST(KillItemList, GrowsByDoublingAndIgnoresBadIndexes) {
  TKillItemList L;
  for (int I = 0; I < 8; ++I) L.Add(nullptr, false);
  EXPECT_EQ(L.Capacity(), 8);
  L.Add(nullptr, true);
  EXPECT_EQ(L.Capacity(), 16);
  EXPECT_EQ(L.Count, 9);
  L.Delete(-1);
  L.Delete(9);
  EXPECT_EQ(L.Count, 9);
  L.Delete(0);
  EXPECT_EQ(L.Count, 8);
  EXPECT_TRUE(L.Items[7].Wait);  // the last moved down
  EXPECT_EQ(L.Items[8].Obj, nullptr);
}

TEST(KillThread, FreesPlainItemsAndWaitsForMonitors) {
  std::atomic<int> Freed{0};
  auto K = TRef<TKillThread>::Adopt(new TKillThread(50));
  K->Add(new TCountedObject(&Freed));
  auto* M = new TLingeringMonitor();
  K->AddWait(M);
  // The monitor outlives the time-out: it moves to the wait list.
  for (int I = 0; I < 2000 && K->GetWaitCount() == 0; ++I) Sleep(2);
  EXPECT_EQ(K->GetWaitCount(), 1);
  EXPECT_EQ(Freed.load(), 1);
  M->Release = true;
  M->WaitCloseActivity();
  // The next item's pass scans the wait list and frees it.
  K->Add(new TCountedObject(&Freed));
  for (int I = 0; I < 2000 && (K->GetWaitCount() != 0 || Freed.load() != 2); ++I) Sleep(2);
  EXPECT_EQ(K->GetWaitCount(), 0);
  EXPECT_EQ(Freed.load(), 2);
  K->Abort();
  K->WaitCloseActivity();
}

TEST(KillThread, StoppingWaitsForTheMonitorsThatOutlivedTheirTimeOut) {
  // A waited monitor still works past its time-out (a loader still opening
  // clips through its engine's factory): the kill thread's end waits for it,
  // so the owner may free what the monitor uses once the kill thread ended.
  auto K = TRef<TKillThread>::Adopt(new TKillThread(20));
  auto* M = new TLingeringMonitor();
  TRefObject::AddRef(M);  // the test looks at it after the kill thread freed its reference
  K->AddWait(M);
  for (int I = 0; I < 2000 && K->GetWaitCount() == 0; ++I) Sleep(2);
  ASSERT_EQ(K->GetWaitCount(), 1);
  std::atomic<bool> Released{false};
  std::thread Releaser([&] {
    Sleep(150);
    Released = true;
    M->Release = true;
  });
  K->Abort();
  K->WaitCloseActivity();
  EXPECT_TRUE(Released.load());
  EXPECT_NE(M->GetState(), as_Working);
  EXPECT_EQ(K->GetWaitCount(), 0);
  // The kill thread's reference is gone; the activity drops its own as it leaves.
  for (int I = 0; I < 1000 && M->RefCount() != 1; ++I) Sleep(2);
  EXPECT_EQ(M->RefCount(), 1);
  Releaser.join();
  M->Free();
}

TEST(KivThread, StopOfAThreadNeverStartedReturnsAtOnce) {
  auto T = TRef<TIdleKivThread>::Adopt(new TIdleKivThread());
  T->Stop();
  EXPECT_FALSE(T->GetStarted());
  auto R = TRef<TIdleKivThread>::Adopt(new TIdleKivThread());
  EXPECT_TRUE(R->Start());
  R->Stop();
  EXPECT_FALSE(R->GetStarted());
}

TEST(KivEngineEvents, OldPositionsAreDroppedAndFirstDrawIsAlsoAnEvent) {
  TFakeApp* App = new TFakeApp;
  {
    auto E = TRef<TEngineProbe>::Adopt(new TEngineProbe(App));
    E->OnFirstDraw = MakeMethod<&TEngineProbe::FirstDraw>(E.Get());
    E->OnChangePos = MakeMethod<&TEngineProbe::ChangePos>(E.Get());
    E->OnEvent = MakeMethod<&TEngineProbe::Event>(E.Get());
    const int32_t Old = E->NextOpenID();
    const int32_t Cur = E->NextOpenID();
    E->DoCallback(2, {Old, 100, 5000, 0}, nullptr, false);
    E->DoCallback(2, {Cur, 200, 5000, 1}, nullptr, false);
    E->DoCallback(1, {}, nullptr, false);
    E->DoCallback(7, {}, nullptr, false);
    EXPECT_TRUE(E->Seen.empty());  // nothing inside the calls
    App->Deliver();
    EXPECT_EQ(E->Seen, (std::vector<std::string>{"pos 200 5000 end", "first", "event 1", "event 7"}));
  }
  App->Free();
}
