/*
 * Checks the contract between the undo base class and its implementations, using one that keeps
 * nothing and a stub that counts calls. Creating or loading a point goes through the public method
 * to a protected hook, clears ProjectChanged and sends an event to the registered handlers.
 * Position and count come from a snapshot store, which the stub replaces with fixed answers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Events.h"
#include "project/edit/AbstractKivUndo.h"

namespace {

// Records the identifiers performed and whether the sender's events object
// was still there.
class TUndoEventRecorder : public TEventHandler {
public:
  // Kept in order of arrival, because the test compares the whole sequence.
  std::vector<int32_t> IDs;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) override {
    IDs.push_back(EventID);
    LastSender = Sender;
  }
  // Not owned. After the sender is freed only the address may be compared.
  TRefObject* LastSender = nullptr;
};

// A snapshot store of fixed answers, as the INI snapshot undo gives them.
class TFixedUndoState : public TIniUndoState {
public:
  // Count and index differ so that a mix-up of the two shows.
  int32_t GetCount() const override { return 5; }
  int32_t GetIndex() const override { return 3; }
  bool CanUndo() const override { return true; }
  bool CanRedo() const override { return false; }
};

// An undo that keeps a fixed snapshot store and counts its points.
class TCountingUndo : public TAbstractKivUndo {
public:
  // The base gets a plain pointer while FState holds the reference; FState is built before this
  // body runs.
  TCountingUndo() { FSnapshots = FState.Get(); }
  int32_t Created = 0, Loaded = -1;
  void AddSection(const String&) override {}
  void AddSlide(int32_t) override {}
  void AddAllSlides() override {}

protected:
  void CreateUndoPointInt() override { ++Created; }
  void LoadUndoSnapshotInt(int32_t Index) override { Loaded = Index; }

private:
  TRef<TFixedUndoState> FState = MakeRef<TFixedUndoState>();
};

TEST(ProjectUndo, DumbUndoKeepsNothing) {
  TRef<TDumbUndo> U = MakeRef<TDumbUndo>();
  U->Undo();
  U->Redo();
  U->AddSection(u"Main");
  U->AddSlide(3);
  U->AddAllSlides();
  EXPECT_FALSE(U->CanUndo());
  EXPECT_FALSE(U->CanRedo());
  EXPECT_EQ(U->GetSnapshootsCount(), 0);
  EXPECT_EQ(U->GetPosition(), -1);
  EXPECT_FALSE(U->PerformEvent(KivUndoPointCreated));  // no events object yet
  U->AddProject();
  EXPECT_TRUE(U->ProjectChanged);
  // -1 is the answer without snapshots, yet the changed flag is still cleared.
  EXPECT_EQ(U->CreateUndoPoint(), -1);
  EXPECT_FALSE(U->ProjectChanged);
}

TEST(ProjectUndo, PointsChangesAndDisposalAreAnnounced) {
  TRef<TUndoEventRecorder> R = MakeRef<TUndoEventRecorder>();
  // A plain pointer, because the test itself ends the object with Free to observe the disposal
  // event.
  auto* U = new TCountingUndo();
  EXPECT_TRUE(U->CanUndo());
  EXPECT_FALSE(U->CanRedo());
  EXPECT_EQ(U->GetSnapshootsCount(), 5);
  U->GetEvents()->AddEx({KivUndoDisposing, KivUndoPointCreated, KivUndoPointLoaded}, R.Get());
  // Repeated calls must return the same object, or handlers added earlier would be lost.
  EXPECT_EQ(U->GetEvents(), U->GetEvents());
  U->AddProject();
  EXPECT_EQ(U->CreateUndoPoint(), 3);
  EXPECT_EQ(U->Created, 1);
  EXPECT_FALSE(U->ProjectChanged);
  // Sets the flag again, so that the check after loading proves that loading clears it.
  U->AddProject();
  U->LoadUndoPoint(2);
  EXPECT_EQ(U->Loaded, 2);
  EXPECT_FALSE(U->ProjectChanged);
  std::vector<bool> Changes;
  U->OnChange = [&](TAbstractKivUndo* Sender, bool Changed) {
    EXPECT_EQ(Sender, U);
    Changes.push_back(Changed);
  };
  U->PerformChange(true);
  U->PerformChange(false);
  EXPECT_EQ(Changes, (std::vector<bool>{true, false}));
  U->Free();
  // The two PerformChange calls leave no trace here: they reach OnChange only.
  EXPECT_EQ(R->IDs, (std::vector<int32_t>{KivUndoPointCreated, KivUndoPointLoaded, KivUndoDisposing}));
  EXPECT_EQ(R->LastSender, static_cast<TRefObject*>(U));
}

}  // namespace
