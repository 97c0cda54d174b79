// The tool-bar store: layouts from numbered "id,visible" lines (moves,
// removals, gaps, ids taken from other bars, lines that make nothing),
// "localkey_" caption entries, the by-id setters, the allocator table of the
// control helper and bars replaced under their name.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestHost.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/services/FrameControlHint.h"
#include "toolkit/toolbars/FrameToolComment.h"
#include "toolkit/toolbars/ToolBarEditors.h"
#include "toolkit/toolbars/ToolBarItems.h"
#include "toolkit/toolbars/ToolBarStore.h"
#include "toolkit/toolbars/ToolControlHelper.h"

namespace {

// A section of "key=value" pairs.
TIniSection* StoreTestSection(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Pairs) {
  // The caller owns the returned section. The callers here adopt it into a TRef, which drops it at
  // the end of the scope.
  auto* S = new TIniSection();
  for (const auto& P : Pairs) S->GetIdent(P.first)->SetValue(P.second);
  return S;
}

// Counts the destruction of the controls it watches.
class TStoreDeathWatch : public TEventHandler {
public:
  // Holds addresses of controls that are already gone. They may be compared with a saved pointer
  // but not dereferenced. The size counts destroy events.
  std::vector<TRefObject*> Dead;
  void Watch(TFrameControl* C) { C->GetEvents()->Add(CTRL_EVENT_DESTROY, this); }
  bool IsDead(TRefObject* C) const { return std::find(Dead.begin(), Dead.end(), C) != Dead.end(); }
  // The event code needs no check, because Watch subscribes to the destroy event alone.
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override { Dead.push_back(Sender); }
};

struct ToolBarStoreFixture : testing::Test {
  toolkittest::TControlTestHost H;
  TFrameControl* Top = nullptr;
  TFrameControl* Bottom = nullptr;
  TToolBarStore* Store = nullptr;
  TToolControlHelper* Helper = nullptr;
  TRef<TStoreDeathWatch> Deaths = MakeRef<TStoreDeathWatch>();
  void SetUp() override {
    Top = AllocFramePanel(H.Root->AddFrame(), u"top");
    Top->SetBoundsRect({0, 0, 400, 40});
    Bottom = AllocFramePanel(H.Root->AddFrame(), u"bottom");
    Bottom->SetBoundsRect({0, 200, 400, 240});
    // The two entries cover both value forms: an empty first field followed by a default text, and
    // a first field with no default. The mixed-case key shows that lookup ignores case. This TRef
    // ends with SetUp, while the store goes on answering caption queries from the entries during
    // the tests.
    TRef<TIniSection> Own = TRef<TIniSection>::Adopt(StoreTestSection({{u"LOCALKEY_Open", u",Open file"},
                                                                       {u"localkey_save", u"savekey"}}));
    Store = new TToolBarStore(Own.Get());
    // The third field is the width: ",,50" gives a button "a" 50 wide, which the first test
    // checks.
    TRef<TIniSection> Data = TRef<TIniSection>::Adopt(StoreTestSection({{u"a", u",,50"}, {u"label", u"70"}}));
    Helper = new TToolControlHelper(Data.Get());
    Store->OnGetAllocFunction = MakeMethod<&TToolControlHelper::GetAllocFunction>(Helper);
  }
  void TearDown() override {
    // The store goes first because its OnGetAllocFunction is bound to Helper, so the helper
    // outlives the binding.
    Store->Free();
    Helper->Free();
  }
  // The bar's ids in order, joined by blanks.
  static std::string IdsOf(TToolBarHelper* Bar) {
    std::string S;
    for (int32_t I = 0; I < Bar->GetCount(); ++I) {
      if (I) S += ' ';
      // Narrowing to char keeps the comparison with plain literals simple, and holds only for
      // ASCII ids such as those used here.
      for (char16_t C : Bar->GetIds(I)) S += char(C);
    }
    return S;
  }
  // The bar holding b, c and x (in that order), each watched.
  TToolBarHelper* BarWithBCX() {
    TToolBarHelper* Bar = Store->AllocToolBar(u"bottom", Bottom, tbtTool, tbaLeft);
    // Inserting at GetCount() appends, so the bar order is the order of the list. These items are
    // put in directly, bypassing the layout and the allocator handler.
    for (const char16_t* Id : {u"b", u"c", u"x"}) Deaths->Watch(Bar->InsertItem(Bar->GetCount(), AllocToolButton, Id, u""));
    return Bar;
  }
  void Load(const String& Bar, std::initializer_list<std::pair<const char16_t*, const char16_t*>> Lines) {
    TRef<TIniSection> L = TRef<TIniSection>::Adopt(StoreTestSection(Lines));
    // With the prefix "T" the layout is read from T1, T2, T3 and so on.
    Store->LoadFromIni(Bar, L.Get(), u"T", false);
  }
};

TEST_F(ToolBarStoreFixture, LayoutMovesRemovesAndMakesAnew) {
  TToolBarHelper* Bar = BarWithBCX();
  TFrameControl* OldC = Bar->GetItems(1);
  // Starting from "b c x": T1 makes a new "a" in front, T2 drops b because its flag is 0, and T3
  // destroys the existing c and makes another in its place. No line names x, so it is cut off the
  // end. That gives "a c" and three deaths.
  Load(u"bottom", {{u"T1", u"a,1"}, {u"T2", u"b,0"}, {u"T3", u"c,1"}});
  EXPECT_EQ(IdsOf(Bar), "a c");
  EXPECT_EQ(Deaths->Dead.size(), 3u);  // b, x and the old c
  EXPECT_TRUE(Deaths->IsDead(OldC));
  EXPECT_NE(Bar->FindControl(u"c"), nullptr);
  EXPECT_EQ(Bar->FindControl(u"a")->Width, 50);  // the data text of "a"
  // The row was laid out once the layout ended.
  EXPECT_EQ(Bar->GetItems(0)->GetOrigin().X, 6);
}

TEST_F(ToolBarStoreFixture, OnlyTheCharacterOneIsVisible) {
  // The flag must be exactly "1". A missing comma, an empty flag, a word or even a blank before
  // the digit counts as hidden, and a hidden line destroys the item that was there.
  for (const char16_t* Line : {u"b", u"b,yes", u"b,true", u"b,", u"b, 1"}) {
    // Allocating under the same name replaces the previous bar, so each pass starts with an empty
    // one.
    TToolBarHelper* Bar = Store->AllocToolBar(u"bottom", Bottom, tbtTool, tbaLeft);
    TFrameControl* B = Bar->InsertItem(0, AllocToolButton, u"b", u"");
    Deaths->Watch(B);
    Load(u"bottom", {{u"T1", Line}});
    EXPECT_EQ(Bar->GetCount(), 0);
    EXPECT_TRUE(Deaths->IsDead(B));
  }
}

TEST_F(ToolBarStoreFixture, AGapEndsTheLayoutAndKeysIgnoreCase) {
  TToolBarHelper* Bar = Store->AllocToolBar(u"bottom", Bottom, tbtTool, tbaLeft);
  // "t1" is found despite its case. T2 is absent, so reading stops there and the "label" of T3 is
  // never made.
  Load(u"bottom", {{u"t1", u"a,1"}, {u"T3", u"label,1"}});
  EXPECT_EQ(IdsOf(Bar), "a");
}

TEST_F(ToolBarStoreFixture, IdsMoveBetweenBarsAndSomeLinesMakeNothing) {
  TToolBarHelper* TopBar = Store->AllocToolBar(u"top-main", Top, tbtTool, tbaLeft);
  Load(u"top-main", {{u"T1", u"a,1"}});
  TFrameControl* A = TopBar->FindControl(u"a");
  ASSERT_NE(A, nullptr);
  Deaths->Watch(A);
  TToolBarHelper* Bar = Store->AllocToolBar(u"bottom", Bottom, tbtTool, tbaLeft);
  // "drive" has no allocator, so it lands in MissedIds and yields no item. "a" already sits on the
  // top bar; that control is destroyed and a new one made here, so an id lives on one bar at a
  // time. Separators are exempt: the second does not displace the first.
  Load(u"bottom", {{u"T1", u"drive,1"}, {u"T2", u"a,1"}, {u"T3", u"separator,1"}, {u"T4", u"separator,1"}});
  EXPECT_TRUE(Deaths->IsDead(A));
  EXPECT_EQ(TopBar->GetCount(), 0);
  EXPECT_EQ(IdsOf(Bar), "a separator separator");
  EXPECT_EQ(Store->MissedIds, (std::vector<String>{u"drive"}));
  // Without a handler nothing is made.
  Store->OnGetAllocFunction = {};
  // The line still takes its position: the first item stays, the rest go.
  Load(u"bottom", {{u"T1", u"z,1"}});
  EXPECT_EQ(IdsOf(Bar), "a");
  // Checking back() looks at the latest miss only, so the test does not depend on whether "drive"
  // is still listed.
  EXPECT_EQ(Store->MissedIds.back(), u"z");
}

TEST_F(ToolBarStoreFixture, CaptionsFromLocalKeys) {
  // The id is looked up as "localkey_open" without regard to case. In ",Open file" the second
  // field is the default text, and it wins over the fallback passed in.
  EXPECT_EQ(Store->DoGetLocalValue(u"open", u"Open"), u"Open file");
  EXPECT_EQ(Store->DoGetLocalValue(u"close", u"Close"), u"Close");
  EXPECT_EQ(Store->DoGetLocalValue(u"save", u"Save"), u"Save");  // no default field: the caller's
  TToolBarHelper* Bar = Store->AllocToolBar(u"bottom", Bottom, tbtTool, tbaLeft);
  Load(u"bottom", {{u"T1", u"open,1"}, {u"T2", u"a,1"}});
  EXPECT_EQ(Store->GetCaption(u"open"), u"Open file");
  EXPECT_EQ(Store->GetCaption(u"a"), u"");  // no "localkey_" entry: empty
  // Data is the object the handler is bound to: the bar asks this store for its captions.
  EXPECT_EQ(Bar->OnGetLocalValue.Data, static_cast<void*>(Store));
}

TEST_F(ToolBarStoreFixture, SettersByIdAcrossBars) {
  Store->AllocToolBar(u"top-x", Top, tbtTool, tbaLeft);
  Store->AllocToolBar(u"bottom", Bottom, tbtStatus, tbaLeft);
  Load(u"top-x", {{u"T1", u"a,1"}});
  Load(u"bottom", {{u"T1", u"mediasize,1"}});
  // The bar's name picks the class: on a bar starting with "top-" an ordinary id becomes a speed
  // button.
  EXPECT_NE(dynamic_cast<TFrameSpeedButton*>(Store->FindControl(u"a")), nullptr);  // a top bar
  TFrameControl* L = Store->SetCaption(u"mediasize", u"1920 x 1080");
  ASSERT_NE(dynamic_cast<TFrameCaption*>(L), nullptr);
  // Setting a label's caption also resizes it to fit the new text.
  EXPECT_EQ(L->Width, L->GetRequiredWidth());
  EXPECT_EQ(Store->GetCaption(u"mediasize"), u"1920 x 1080");
  EXPECT_EQ(Store->SetCaption(u"nothing", u"x"), nullptr);
  EXPECT_EQ(Store->SetEnabled(u"a", false), Store->FindControl(u"a"));
  EXPECT_FALSE(Store->GetEnabled(u"a"));
  // An unknown id reads as disabled, so false does not prove that the control exists.
  EXPECT_FALSE(Store->GetEnabled(u"nothing"));
  Store->SetVisible(u"a", false);
  EXPECT_FALSE(Store->GetVisible(u"a"));
  // The hint text is split at the bar character, so the first line is "Save".
  TFrameControl* A = Store->SetHint(u"a", u"Save|Saves the project");
  TFrameControlHint* Hint = FindFrameControlHint(A);
  ASSERT_NE(Hint, nullptr);
  ASSERT_NE(Hint->Lines, nullptr);
  EXPECT_EQ(Hint->Lines->GetString(0), u"Save");
  // Removal detaches the control without destroying it. Ownership passes to the caller, hence the
  // Free at the end.
  TFrameControl* R = Store->RemoveControl(u"a");
  EXPECT_EQ(R, A);
  EXPECT_EQ(Store->FindControl(u"a"), nullptr);
  R->Free();
}

TEST_F(ToolBarStoreFixture, ATextCommentsTextChangesOnlyWhenDifferent) {
  struct TStoreFakeEdit : TFrameControl {
    using TFrameControl::TFrameControl;
    String Text;
  };
  // The edit is reached only through three global hooks, so a bare control with a text field can
  // stand in for a real one.
  ALLOCTOOLBAREDIT = [](TDrawFrame* F, int32_t W) -> TFrameControl* {
    auto* E = new TStoreFakeEdit(F);
    E->SetSize(W, 20);
    return E;
  };
  GETTOOLBAREDITTEXT = [](TFrameControl* E) { return static_cast<TStoreFakeEdit*>(E)->Text; };
  // The fake raises a change on every call without comparing texts. The single count below
  // therefore shows that the repeated "hello" was stopped before it reached this hook.
  SETTOOLBAREDITTEXT = [](TFrameControl* E, const String& S) {
    static_cast<TStoreFakeEdit*>(E)->Text = S;
    E->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  };
  TToolBarHelper* Bar = Store->AllocToolBar(u"bottom", Bottom, tbtTool, tbaLeft);
  Load(u"bottom", {{u"T1", u"textcomment,1"}});
  int32_t Changes = 0;
  struct TCount : TEventHandler {
    int32_t* N;
    explicit TCount(int32_t* AN) : N(AN) {}
    void EventProc(TRefObject*, int32_t, TRefObject*) override { ++*N; }
  };
  auto C = MakeRef<TCount>(&Changes);
  // Listening on the bar's own event list, not the edit's, also checks that the edit's change is
  // passed up to the bar.
  Bar->BarEvents->Add(CTRL_EVENT_CHANGE, C.Get());
  Store->SetText(u"textcomment", u"hello");
  Store->SetText(u"textcomment", u"hello");
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Store->GetText(u"textcomment"), u"hello");
  TFrameControl* Cap = Store->SetCaption(u"textcomment", u"Note");
  // For a text comment the setter returns the inner caption control, not the item that FindControl
  // gives.
  EXPECT_EQ(Cap, static_cast<TFrameToolComment*>(Store->FindControl(u"textcomment"))->Caption);
  // The hooks are global and work on a type local to this test, so they must be cleared before
  // another test runs.
  ALLOCTOOLBAREDIT = nullptr;
  GETTOOLBAREDITTEXT = nullptr;
  SETTOOLBAREDITTEXT = nullptr;
}

TEST_F(ToolBarStoreFixture, ReplacingABarFreesTheOldOne) {
  TToolBarHelper* Old = Store->AllocToolBar(u"bottom", Bottom, tbtTool, tbaLeft);
  EXPECT_EQ(Bottom->FindTag<TToolBarHelper>(), Old);
  // Old is destroyed by this call and must not be used afterwards. The parent's tag and the
  // store's entry both move to the new bar.
  TToolBarHelper* New = Store->AllocToolBar(u"bottom", Bottom, tbtStatus, tbaRight);
  EXPECT_EQ(Store->FindToolBar(u"bottom"), New);
  // Bar names are case-sensitive, unlike layout keys.
  EXPECT_EQ(Store->FindToolBar(u"Bottom"), nullptr);
  EXPECT_EQ(Bottom->FindTag<TToolBarHelper>(), New);
  EXPECT_EQ(New->Alignment, tbaRight);
  EXPECT_EQ(Store->Bars.size(), 1u);
  // A parent that goes takes its bars out of the store.
  Bottom->Free();
  Bottom = nullptr;
  EXPECT_EQ(Store->FindToolBar(u"bottom"), nullptr);
}

struct TAllocChoiceCase {
  const char16_t* Id;
  const char16_t* Bar;
  // Null means that the id gets no allocator, as with "drive".
  TToolAllocator Want;
};

class ToolControlHelperChoices : public testing::TestWithParam<TAllocChoiceCase> {};

TEST_P(ToolControlHelperChoices, TheAllocatorForAnId) {
  const auto& C = GetParam();
  TRef<TIniSection> S = TRef<TIniSection>::Adopt(StoreTestSection({{u"Undo", u"undo.png,16,-1"}}));
  auto Helper = TRef<TToolControlHelper>::Adopt(new TToolControlHelper(S.Get()));
  String Data = u"kept";
  // The failure message shows the first three characters of the id, so a new row needs an id at
  // least that long.
  EXPECT_EQ(Helper->AllocToolControl(C.Id, C.Bar, Data), C.Want) << std::string(C.Id, C.Id + 3);
}

// The rows pin down the matching. "top" in either case or a "top-" prefix makes a top bar, but
// "topmost" does not. "undo" gets a speed button on any bar only in lower case, while label ids
// such as "MediaSize" match in mixed case.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolControlHelperChoices,
    testing::Values(TAllocChoiceCase{u"publish", u"top-main", AllocPublishedBtn},
                    TAllocChoiceCase{u"publish", u"TOP", AllocPublishedBtn},
                    TAllocChoiceCase{u"publish", u"bottom", AllocToolButton},
                    TAllocChoiceCase{u"undo", u"bottom", AllocToolSpeedButton},
                    TAllocChoiceCase{u"Undo", u"bottom", AllocToolButton},
                    TAllocChoiceCase{u"MediaSize", u"bottom", AllocToolLabel},
                    TAllocChoiceCase{u"mediafilename", u"top-a", AllocToolLabel},
                    TAllocChoiceCase{u"anything", u"top-a", AllocToolSpeedButton},
                    TAllocChoiceCase{u"anything", u"topmost", AllocToolButton},
                    TAllocChoiceCase{u"separator", u"x", AllocDivControl},
                    TAllocChoiceCase{u"spacer", u"x", AllocSpacer},
                    TAllocChoiceCase{u"textcomment", u"x", AllocTextComment},
                    TAllocChoiceCase{u"filelistsize", u"x", AllocListSizeIcon},
                    TAllocChoiceCase{u"drive", u"top", nullptr}));

TEST(ToolControlHelperData, TheDataTextOrEmptyAndTheDriveUntouched) {
  TRef<TIniSection> S = TRef<TIniSection>::Adopt(StoreTestSection({{u"Undo", u"undo.png,16,-1"}}));
  auto Helper = TRef<TToolControlHelper>::Adopt(new TToolControlHelper(S.Get()));
  String Data = u"kept";
  Helper->AllocToolControl(u"undo", u"bottom", Data);
  EXPECT_EQ(Data, u"undo.png,16,-1");
  // An id with no entry empties Data, so text from an earlier call cannot leak into the next
  // control.
  Helper->AllocToolControl(u"redo", u"bottom", Data);
  EXPECT_EQ(Data, u"");
  // Data is refilled so that "left alone" can be told apart from "emptied".
  Data = u"kept";
  Helper->AllocToolControl(u"drive", u"bottom", Data);
  EXPECT_EQ(Data, u"kept");
  // Both the length and the first entry of the label list are fixed here, so changing the list
  // means updating these checks.
  EXPECT_EQ(TMPLABELIDS().size(), 8u);
  EXPECT_EQ(TMPLABELIDS()[0], u"slidelabel");
}

}  // namespace
