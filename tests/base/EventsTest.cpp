#include "base/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records each call as "<name>:<delivered id>" and runs an optional action.
class TRecHandler : public TEventHandler {
public:
  TRecHandler(std::vector<std::string>& Log, std::string Name) : FLog(Log), FName(std::move(Name)) {}
  std::function<void()> Action;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override {
    FLog.push_back(FName + ":" + std::to_string(EventID));
    if (auto Act = Action) Act();
  }

private:
  std::vector<std::string>& FLog;
  std::string FName;
};

struct EventsFixture : testing::Test {
  std::vector<std::string> Log;
  TRef<TEvents> Events = MakeRef<TEvents>(nullptr, 16);
  TRef<TRecHandler> A = MakeRef<TRecHandler>(Log, "A");
  TRef<TRecHandler> B = MakeRef<TRecHandler>(Log, "B");
  TRef<TRecHandler> C = MakeRef<TRecHandler>(Log, "C");
  using V = std::vector<std::string>;
};

TEST_F(EventsFixture, HandlersAreCalledNewestLinkFirst) {
  Events->Add(1, A.Get());
  Events->Add(1, B.Get());
  Events->Add(1, C.Get());
  Events->Add(17, A.Get());  // same bucket, other identifier
  EXPECT_TRUE(Events->Perform(1, nullptr));
  EXPECT_EQ(Log, (V{"C:1", "B:1", "A:1"}));
}

TEST_F(EventsFixture, UnknownIdentifierCallsNothing) {
  Events->Add(1, A.Get());
  EXPECT_FALSE(Events->IsEventAssigned(2));
  EXPECT_FALSE(Events->Perform(2, nullptr));
  EXPECT_TRUE(Log.empty());
}

TEST_F(EventsFixture, HandlerRemovingTheNextOneDuringDispatchSkipsIt) {
  Events->Add(1, A.Get());
  Events->Add(1, B.Get());
  Events->Add(1, C.Get());
  C->Action = [&] { Events->Remove(1, B.Get()); };
  Events->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"C:1", "A:1"}));
}

TEST_F(EventsFixture, HandlerAddedDuringDispatchWaitsForTheNextPerform) {
  Events->Add(1, A.Get());
  A->Action = [&] {
    A->Action = nullptr;
    Events->Add(1, B.Get());
  };
  Events->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"A:1"}));
  Log.clear();
  Events->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"B:1", "A:1"}));
}

TEST_F(EventsFixture, HandlerDisposingItselfDoesNotDisturbTheDispatch) {
  auto* Self = new TRecHandler(Log, "S");
  Events->Add(1, A.Get());
  Events->Add(1, Self);
  Events->Add(2, Self);
  Events->Add(1, C.Get());
  Self->Action = [Self] { Self->Free(); };
  Events->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"C:1", "S:1", "A:1"}));
  EXPECT_FALSE(Events->IsEventAssigned(2));
}

TEST_F(EventsFixture, NestedPerformOfAnotherIdentifierLetsTheOuterGoOn) {
  Events->Add(1, A.Get());
  Events->Add(1, B.Get());
  Events->Add(2, C.Get());
  B->Action = [&] { Events->Perform(2, nullptr); };
  Events->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"B:1", "C:2", "A:1"}));
}

TEST_F(EventsFixture, MappedLinkDeliversTheSecondIdentifier) {
  Events->AddMap(5, 9, A.Get());
  Events->Perform(5, nullptr);
  EXPECT_FALSE(Events->Perform(9, nullptr));
  EXPECT_EQ(Log, (V{"A:9"}));
}

TEST_F(EventsFixture, RemoveTakesOnlyTheNewerOfTwoLinks) {
  Events->AddMap(1, 10, A.Get());
  Events->AddMap(1, 11, A.Get());
  EXPECT_TRUE(Events->Remove(1, A.Get()));
  Events->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"A:10"}));
  EXPECT_TRUE(Events->Remove(1, A.Get()));
  EXPECT_FALSE(Events->Remove(1, A.Get()));
}

TEST_F(EventsFixture, RemoveAllAndDisposalAcrossLists) {
  auto Other = MakeRef<TEvents>(nullptr, 1);
  Events->AddEx({1, 2, 3}, A.Get());
  Other->AddEx({1, 2}, A.Get());
  Other->Add(1, B.Get());
  EXPECT_TRUE(Events->RemoveAll(A.Get()));
  EXPECT_FALSE(Events->IsEventAssigned(1));
  Other->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"B:1", "A:1"}));

  // Disposing a handler unlinks it from every list it is in.
  auto* H = new TRecHandler(Log, "H");
  Events->Add(7, H);
  Other->Add(7, H);
  Other->Add(8, H);
  H->Free();
  EXPECT_FALSE(Events->IsEventAssigned(7));
  EXPECT_FALSE(Other->IsEventAssigned(7));
  EXPECT_FALSE(Other->IsEventAssigned(8));
  Log.clear();
  Other->Perform(2, nullptr);
  EXPECT_EQ(Log, (V{"A:2"}));
}

TEST_F(EventsFixture, RecordsAreReusedAfterRemoval) {
  for (int Round = 0; Round < 3; ++Round) {
    for (int I = 0; I < 40; ++I) Events->Add(I, A.Get());
    for (int I = 0; I < 40; ++I) ASSERT_TRUE(Events->Remove(I, A.Get()));
  }
  Events->Add(3, B.Get());
  Events->Perform(3, nullptr);
  EXPECT_EQ(Log, (V{"B:3"}));
}

TEST_F(EventsFixture, PerformExPassesTheSenderAndRestoresTheOwner) {
  auto Owner = MakeRef<TSilentData>();
  auto Sender = MakeRef<TSilentData>();
  auto L = MakeRef<TEvents>(Owner.Get(), 4);
  TRefObject* Seen = nullptr;
  auto P = MakeRef<TProxyHandler>(TEventProc{});
  struct TCatch {
    TRefObject** Seen;
    void Proc(TRefObject* S, int32_t, TRefObject*) { *Seen = S; }
  } Catch{&Seen};
  P->SetProc(MakeMethod<&TCatch::Proc>(&Catch));
  L->Add(1, P.Get());
  L->PerformEx(Sender.Get(), 1, nullptr);
  EXPECT_EQ(Seen, Sender.Get());
  L->Perform(1, nullptr);
  EXPECT_EQ(Seen, Owner.Get());
}

TEST_F(EventsFixture, HandlerReleasingTheListDuringDispatch) {
  auto* L = new TEvents(nullptr, 2);
  Events->Add(1, A.Get());
  L->Add(1, A.Get());
  L->Add(1, B.Get());
  B->Action = [L] { L->Free(); };
  L->Perform(1, nullptr);
  EXPECT_EQ(Log, (V{"B:1", "A:1"}));
  EXPECT_TRUE(Events->IsEventAssigned(1));  // A's link to the other list survives
}

// ---- Notify chains ------------------------------------------------------------------

class TNamedItem : public TNotifyItem {
public:
  TNamedItem(std::vector<std::string>& Log, std::string Name) : FLog(Log), FName(std::move(Name)) {}

protected:
  void DoPerform(TEventPhase Phase, int32_t, TRefObject*) override {
    FLog.push_back(FName + (Phase == event_EventEnter ? "+" : "-"));
  }

private:
  std::vector<std::string>& FLog;
  std::string FName;
};

TEST(NotifyChain, CallsOldestFirstFromTheGivenItem) {
  std::vector<std::string> Log;
  TNotifyItem* Root = nullptr;
  auto A = MakeRef<TNamedItem>(Log, "A");
  auto B = MakeRef<TNamedItem>(Log, "B");
  auto C = MakeRef<TNamedItem>(Log, "C");
  A->AddTo(Root);
  B->AddTo(Root);
  C->AddTo(Root);
  EXPECT_LT(A->Order(), B->Order());
  EXPECT_TRUE(C->Perform(event_EventEnter, 0, nullptr));
  EXPECT_EQ(Log, (std::vector<std::string>{"A+", "B+", "C+"}));
  Log.clear();
  EXPECT_TRUE(B->Perform(event_EventLeave, 0, nullptr));
  EXPECT_EQ(Log, (std::vector<std::string>{"A-", "B-"}));

  Log.clear();
  auto Silent = MakeRef<TSilentData>();
  EXPECT_FALSE(C->Perform(event_EventEnter, 0, Silent.Get()));
  EXPECT_FALSE(TNotifyItem::Perform(nullptr, event_EventEnter, 0, nullptr));
  EXPECT_TRUE(Log.empty());

  EXPECT_TRUE(B->Remove(Root));
  EXPECT_FALSE(B->Remove(Root));
  TNotifyItem::Perform(Root, event_EventEnter, 0, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"A+", "C+"}));
}

}  // namespace
