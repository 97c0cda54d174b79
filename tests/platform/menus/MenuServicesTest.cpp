// Menu services: the main-menu items and their batching, and popups deferred
// to the main loop, through the recording services of the test support.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Application.h"
#include "RecordingMenuServices.h"

namespace {

using TMenuLog = std::vector<std::string>;

// Drives the menu services through a recording double and checks the log, counters and reference
// counts it leaves behind. Each fixture test gets a new application and new services in S, then
// edits the bar or requests popups. Bar changes show at once in Log and MenuBarUpdates unless an
// update pair is open, while a popup request only queues work on App, so nothing is tracked until
// MainLoopPass pumps it. A test that frees S or App early must leave that pointer nil, because
// TearDown frees both again.
struct MenuServicesFixture : testing::Test {
  TRecordingMenuServices* S = nullptr;

  void SetUp() override {
    // Popups go through the application's queue: each test gets a fresh one.
    TRefObject::Free(App);
    CreateQzApplication();
    S = new TRecordingMenuServices(7);
  }
  void TearDown() override {
    // The services go first, while the application they may have registered with still exists. S
    // is nil here when a test has already released it.
    TRefObject::Free(S);
    // Whatever is still queued is released with the application.
    TRefObject::Free(App);
  }
  // The result carries one reference that belongs to the caller: hand it over by passing true as
  // the ownership argument, or adopt it into a TRef. Each string serves as both arguments of
  // AddItem.
  static TMenuDesc* NewMenu(const String& Caption, std::initializer_list<const char16_t*> Items) {
    auto* M = new TMenuDesc(Caption);
    for (const char16_t* I : Items) M->AddItem(I, I);
    return M;
  }
  static void MainLoopPass() { App->ProcessMessages(); }
};

TEST_F(MenuServicesFixture, InsertMakesPlatformItemsInPlaceAndNumbersThem) {
  TMainMenuItem* File = S->Add(u"&File", NewMenu(u"FileMenu", {u"Open"}), true);
  TMainMenuItem* Help = S->Add(u"&Help", nullptr, false);
  TMainMenuItem* Edit = S->Insert(1, u"&Edit", nullptr, false);
  ASSERT_NE(File, nullptr);
  ASSERT_NE(Edit, nullptr);
  // "before nil" marks an append. Edit goes in at index 1, which Help held, so it is allocated
  // before Help. Only File brings a popup, hence the one "popup" entry between its allocation and
  // its update.
  EXPECT_EQ(S->Log, (TMenuLog{"alloc &File before nil", "popup FileMenu", "update", "alloc &Help before nil", "update",
                              "alloc &Edit before &Help", "update"}));
  ASSERT_EQ(S->GetCount(), 3);
  EXPECT_EQ(S->GetItem(0), File);
  EXPECT_EQ(S->GetItem(1), Edit);
  EXPECT_EQ(S->GetItem(2), Help);
  // Inserting Edit moved Help from 1 to 2, so the stored indexes must follow the positions.
  for (int32_t I = 0; I < 3; ++I) {
    EXPECT_EQ(S->GetItem(I)->GetIndex(), I);
    EXPECT_EQ(S->GetItem(I)->GetOwner(), S);
  }
  EXPECT_EQ(File->GetPopup()->GetCaption(), u"FileMenu");
  EXPECT_EQ(S->GetItem(3), nullptr);
  EXPECT_EQ(S->GetItem(-1), nullptr);
}

TEST_F(MenuServicesFixture, InsertOutsideTheItemsGivesNilAndReleasesAnOwnedPopup) {
  auto Kept = MakeRef<TMenuDesc>(u"kept");
  // This extra reference is the one the next call gives away: the count goes from 1 to 2, and back
  // to 1 when the refused Insert releases it. Kept's own reference keeps the menu alive for the
  // checks.
  TRefObject::AddRef(Kept.Get());
  EXPECT_EQ(S->Insert(1, u"x", Kept.Get(), true), nullptr);  // handed over and released
  EXPECT_EQ(Kept->RefCount(), 1);
  EXPECT_EQ(S->Insert(-1, u"x", Kept.Get(), false), nullptr);  // the caller's own
  EXPECT_EQ(Kept->RefCount(), 1);
  EXPECT_EQ(S->GetCount(), 0);
  EXPECT_TRUE(S->Log.empty());

  // A popup given without ownership gets a reference of the item's own.
  TMainMenuItem* Item = S->Add(u"View", Kept.Get(), false);
  EXPECT_EQ(Kept->RefCount(), 2);
  Item->SetPopup(nullptr, false);
  EXPECT_EQ(Kept->RefCount(), 1);
}

TEST_F(MenuServicesFixture, ChangesInsideAnUpdatePairReachThePlatformOnce) {
  EXPECT_EQ(S->BeginUpdate(), 1);
  EXPECT_EQ(S->BeginUpdate(), 2);
  S->Add(u"File", nullptr, false);
  TMainMenuItem* Edit = S->Add(u"Edit", nullptr, false);
  Edit->SetHidden(true);
  S->SetHidden(true);
  // Even an explicit request for an update waits while a pair is open.
  S->PerformMainMenuUpdate();
  // The inner end only lowers the level from 2 to 1. The rebuild comes when the level returns to
  // 0, once for both new items and both hidden states.
  EXPECT_EQ(S->EndUpdate(), 1);
  EXPECT_EQ(S->MenuBarUpdates, 0);
  EXPECT_EQ(S->EndUpdate(), 0);
  EXPECT_EQ(S->MenuBarUpdates, 1);
  EXPECT_EQ(S->Log.back(), "update");

  // An unmatched EndUpdate changes nothing: the next pair still batches.
  EXPECT_EQ(S->EndUpdate(), 0);
  EXPECT_EQ(S->MenuBarUpdates, 1);
  // Had the unmatched end taken the level to -1, this call would only bring it back to 0 and the
  // Add below would rebuild at once.
  S->BeginUpdate();
  S->Add(u"Help", nullptr, false);
  EXPECT_EQ(S->MenuBarUpdates, 1);
  S->EndUpdate();
  EXPECT_EQ(S->MenuBarUpdates, 2);

  // A pair without changes does not rebuild.
  S->BeginUpdate();
  S->EndUpdate();
  EXPECT_EQ(S->MenuBarUpdates, 2);
}

TEST_F(MenuServicesFixture, HidingRebuildsOnlyOnAChange) {
  S->Add(u"File", nullptr, false);
  S->Add(u"Edit", nullptr, false);
  // Both Adds ran outside an update pair and have already rebuilt the bar, so the checks count
  // from here.
  const int32_t Before = S->MenuBarUpdates;
  S->SetHidden(false);
  EXPECT_EQ(S->MenuBarUpdates, Before);
  S->SetHidden(true);
  EXPECT_EQ(S->MenuBarUpdates, Before + 1);
  EXPECT_TRUE(S->VisibleCaptions().empty());
  S->SetHidden(true);
  EXPECT_EQ(S->MenuBarUpdates, Before + 1);
  S->SetHidden(false);
  EXPECT_EQ(S->VisibleCaptions(), (std::vector<String>{u"File", u"Edit"}));
  EXPECT_EQ(S->GetUpdateLevel(), 0);
}

TEST_F(MenuServicesFixture, MainItemSettersTellThePlatformOnlyOfChanges) {
  // The cast holds because the recording services allocate their items as TRecordingMainMenuItem.
  auto* Item = static_cast<TRecordingMainMenuItem*>(S->Add(u"File", nullptr, false));
  const int32_t Updates = S->MenuBarUpdates;
  // These three setters repeat the values the item already has, so none of them may count as an
  // update.
  Item->SetCaption(u"File");
  Item->SetDisabled(false);
  Item->SetHidden(false);
  EXPECT_EQ(Item->ItemUpdates, 0);
  Item->SetCaption(u"&File");
  Item->SetDisabled(true);
  EXPECT_EQ(Item->ItemUpdates, 2);
  EXPECT_TRUE(Item->IsDisabled());
  EXPECT_EQ(S->MenuBarUpdates, Updates);  // caption and disabled state are the item's own
  Item->SetHidden(true);
  EXPECT_EQ(Item->ItemUpdates, 3);
  EXPECT_EQ(S->MenuBarUpdates, Updates + 1);  // hiding changes the bar
  EXPECT_TRUE(S->VisibleCaptions().empty());

  // Popup changes have a counter of their own, apart from ItemUpdates. Both menus are handed over,
  // so the test has nothing to release.
  EXPECT_EQ(Item->SetPopup(NewMenu(u"one", {u"a"}), true), Item);
  Item->SetPopup(NewMenu(u"two", {u"b"}), true);
  EXPECT_EQ(Item->PopupUpdates, 2);
  EXPECT_EQ(Item->GetPopup()->GetCaption(), u"two");
}

TEST_F(MenuServicesFixture, ReleasingOrDeletingAnItemTakesItOutOfTheBar) {
  S->Add(u"File", nullptr, false);
  TMainMenuItem* Edit = S->Add(u"Edit", nullptr, false);
  S->Add(u"View", nullptr, false);
  S->Add(u"Help", nullptr, false);
  const int32_t Updates = S->MenuBarUpdates;

  Edit->Free();  // the services' reference: the item goes
  EXPECT_EQ(S->VisibleCaptions(), (std::vector<String>{u"File", u"View", u"Help"}));
  // View moved from 2 to 1 and Help from 3 to 2. Edit must not be used any more.
  EXPECT_EQ(S->GetItem(1)->GetIndex(), 1);
  EXPECT_EQ(S->GetItem(2)->GetIndex(), 2);
  EXPECT_EQ(S->MenuBarUpdates, Updates + 1);

  S->Delete(0);
  S->Delete(5);  // nothing there
  EXPECT_EQ(S->VisibleCaptions(), (std::vector<String>{u"View", u"Help"}));
  EXPECT_EQ(S->GetItem(0)->GetIndex(), 0);
  // One rebuild for Edit and one for Delete(0); the Delete past the end adds none.
  EXPECT_EQ(S->MenuBarUpdates, Updates + 2);

  // Two items are left, yet clearing them costs a single rebuild.
  S->Clear();
  EXPECT_EQ(S->GetCount(), 0);
  EXPECT_EQ(S->MenuBarUpdates, Updates + 3);
}

TEST_F(MenuServicesFixture, AnItemHeldPastItsServicesIsDetached) {
  TMainMenuItem* Item = S->Add(u"File", NewMenu(u"FileMenu", {u"Open"}), true);
  // Keeps the item alive after the services drop their own reference; the Free at the end gives
  // this one back.
  TRefObject::AddRef(Item);
  // S becomes nil before the release, so TearDown does not free the services a second time.
  TRefObject::Free(std::exchange(S, nullptr));
  EXPECT_EQ(Item->GetOwner(), nullptr);
  Item->SetHidden(true);  // no services to tell
  Item->SetCaption(u"x");
  Item->Free();
}

TEST_F(MenuServicesFixture, APopupIsShownOnTheNextPassOfTheMainLoop) {
  // Adopt takes over the reference from NewMenu without adding one, so the count of 2 below is
  // this one plus the pending request's.
  auto Menu = TRef<TMenuDesc>::Adopt(NewMenu(u"Context", {u"Cut", u"Copy"}));
  bool ShownWhileTracked = false;
  // Samples the state from inside the tracking call: the popup must still count as shown while it
  // is open.
  S->OnTrack = [&](TMenuDesc*) { ShownWhileTracked = S->IsPopupShown(); };

  S->ShowPopup(120, 80, Menu.Get(), false);
  EXPECT_TRUE(S->IsPopupShown());
  EXPECT_TRUE(S->Tracked.empty());  // never inside the caller's stack
  EXPECT_EQ(Menu->RefCount(), 2);

  MainLoopPass();
  ASSERT_EQ(S->Tracked.size(), 1u);
  EXPECT_EQ(S->Tracked[0].X, 120);
  EXPECT_EQ(S->Tracked[0].Y, 80);
  EXPECT_EQ(S->Tracked[0].MenuCaption, u"Context");
  EXPECT_EQ(S->Tracked[0].Captions, (std::vector<String>{u"Cut", u"Copy"}));
  EXPECT_TRUE(ShownWhileTracked);
  EXPECT_FALSE(S->IsPopupShown());
  // The menu is held one more pass after it closed.
  EXPECT_EQ(Menu->RefCount(), 2);
  MainLoopPass();
  EXPECT_EQ(Menu->RefCount(), 1);
  EXPECT_EQ(S->Tracked.size(), 1u);
}

TEST_F(MenuServicesFixture, NilOrEmptyMenusShowNothing) {
  S->ShowPopup(0, 0, nullptr, true);
  S->ShowPopup(0, 0, new TMenuDesc(u"empty"), true);  // released, not shown
  auto Empty = MakeRef<TMenuDesc>();
  S->ShowPopup(0, 0, Empty.Get(), false);
  // Checked before any pass: such menus are turned down at the request itself, and the caller's
  // menu gains no reference.
  EXPECT_FALSE(S->IsPopupShown());
  EXPECT_EQ(Empty->RefCount(), 1);
  MainLoopPass();
  EXPECT_TRUE(S->Tracked.empty());
}

// Notes the chosen value and the event ID of each call. Sender is cast without a check, so add
// this handler only to a TMenuDesc.
class TPopupChoiceRecorder : public TEventHandler {
public:
  std::vector<int32_t> Values;
  std::vector<int32_t> EventIDs;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) override {
    Values.push_back(static_cast<TMenuDesc*>(Sender)->GetItemValue());
    EventIDs.push_back(EventID);
  }
};

TEST_F(MenuServicesFixture, AChoiceInThePopupReachesTheMenusHandlers) {
  auto H = MakeRef<TPopupChoiceRecorder>();
  auto* Menu = new TMenuDesc(u"Edit");
  // The divider takes an index too: Undo is 0, the divider 1 and Cut 2. Choosing index 2 therefore
  // reports Cut's value, 3.
  Menu->AddItemValue(u"Undo", 1)->AddDiv()->AddItemValue(u"Cut", 3);
  Menu->AddCallback(H.Get(), true, 116);
  S->ChooseOnTrack = 2;
  S->ShowPopup(5, 6, Menu, true);
  MainLoopPass();
  MainLoopPass();
  EXPECT_EQ(H->Values, (std::vector<int32_t>{3}));
  EXPECT_EQ(H->EventIDs, (std::vector<int32_t>{116}));
  EXPECT_EQ(S->Tracked.at(0).Chosen, 2);
}

TEST_F(MenuServicesFixture, PopupsRequestedTogetherAreShownInOrder) {
  S->ShowPopup(1, 1, NewMenu(u"first", {u"a"}), true);
  S->ShowPopup(2, 2, NewMenu(u"second", {u"b"}), true);
  // Both requests are already waiting at this point, so the second must neither replace the first
  // nor overtake it.
  MainLoopPass();
  MainLoopPass();
  ASSERT_EQ(S->Tracked.size(), 2u);
  EXPECT_EQ(S->Tracked[0].MenuCaption, u"first");
  EXPECT_EQ(S->Tracked[1].MenuCaption, u"second");
  EXPECT_FALSE(S->IsPopupShown());
}

TEST_F(MenuServicesFixture, ServicesThatGoBeforeTheirPopupShowNothing) {
  auto Menu = TRef<TMenuDesc>::Adopt(NewMenu(u"Late", {u"a"}));
  S->ShowPopup(1, 1, Menu.Get(), false);
  S->ShowPopup(2, 2, Menu.Get(), false);
  // Each pending request holds its own reference: one from Menu and two from the requests.
  EXPECT_EQ(Menu->RefCount(), 3);
  TRefObject::Free(std::exchange(S, nullptr));
  MainLoopPass();
  MainLoopPass();
  EXPECT_EQ(Menu->RefCount(), 1);
}

TEST_F(MenuServicesFixture, WithoutAnApplicationNoPopupIsRequested) {
  TRefObject::Free(App);
  ASSERT_EQ(App, nullptr);
  auto Menu = TRef<TMenuDesc>::Adopt(NewMenu(u"m", {u"a"}));
  S->ShowPopup(0, 0, Menu.Get(), false);
  S->ShowPopup(0, 0, NewMenu(u"owned", {u"a"}), true);
  EXPECT_FALSE(S->IsPopupShown());
  // The refused request kept no reference to the caller's menu.
  EXPECT_EQ(Menu->RefCount(), 1);
  // A new application object: the services register with it afresh.
  CreateQzApplication();
  S->ShowPopup(3, 4, Menu.Get(), false);
  MainLoopPass();
  // Only the last request is tracked: the two made without an application were dropped, not saved
  // for the new one.
  EXPECT_EQ(S->Tracked.size(), 1u);
}

TEST(MenuServicesHook, NoMenuServicesUntilInstalled) {
  EXPECT_EQ(ALLOCMENUSERVICES, nullptr);
  {
    // The hook is installed for the lifetime of this object, so the inner block decides when it is
    // nil again.
    TInstallRecordingMenuServices Install;
    ASSERT_NE(ALLOCMENUSERVICES, nullptr);
    TMenuServices* Services = ALLOCMENUSERVICES(42, nullptr);
    ASSERT_NE(Services, nullptr);
    EXPECT_EQ(LastMenuServices(), Services);
    EXPECT_EQ(LastMenuServices()->FormHandle, 42u);
    Services->SetDisableShortcuts(true);
    EXPECT_TRUE(Services->GetDisableShortcuts());
    EXPECT_EQ(LastMenuServices()->Log, (TMenuLog{"shortcuts off"}));
    Services->Free();
    // The recorded pointer is cleared when the services go, so it does not dangle.
    EXPECT_EQ(LastMenuServices(), nullptr);
  }
  EXPECT_EQ(ALLOCMENUSERVICES, nullptr);
}

}  // namespace
