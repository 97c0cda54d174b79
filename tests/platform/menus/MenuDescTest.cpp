// Menu descriptions: building items, index rules, divider clean-up, copies,
// lookups and the delivery of clicks to linked handlers.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/UTF8.h"
#include "platform/forms/KeyNames.h"
#include "platform/menus/MenuDesc.h"

namespace {

// "A,-,B" as one menu: each piece a caption with the id of the same text.
TRef<TMenuDesc> MenuOfCaptions(const std::string& Captions) {
  auto M = MakeRef<TMenuDesc>(u"test");
  size_t Start = 0;
  // The first test admits a last piece that starts right at the end of the text, and the second
  // makes an empty string give a menu without items. For "A,-,B" Start runs 0, 2, 4 and stops at
  // 6.
  while (Start <= Captions.size() && !Captions.empty()) {
    size_t End = Captions.find(',', Start);
    if (End == std::string::npos) End = Captions.size();
    const String C = SysPathToString(Captions.substr(Start, End - Start));
    // Caption and id get the same text, so tests can look an item up by its caption; only a piece
    // that is exactly "-" becomes a divider.
    if (C == u"-")
      M->AddDiv();
    else
      M->AddItem(C, C);
    Start = End + 1;
  }
  return M;
}

// Reverses MenuOfCaptions: a divider's caption is "-", so a whole menu, dividers included, can be
// compared as one string.
std::string CaptionsOfMenu(const TMenuDesc* M) {
  std::string R;
  for (int32_t I = 0; I < M->GetCount(); ++I) R += (I ? "," : "") + StringToSysPath(M->GetItem(I).Caption);
  return R;
}

// Records every event it is linked to, with what the menu reports meanwhile.
class TMenuClickRecorder : public TEventHandler {
public:
  struct TCall {
    // Sender and Data are plain pointers without a reference, meant for comparing addresses; the
    // menu may be gone by the time a test looks at them.
    TRefObject* Sender;
    int32_t EventID;
    TRefObject* Data;
    std::string ItemID;
    int32_t Value;
    int32_t Index;
  };
  std::vector<TCall> Calls;
  bool Throw = false;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override {
    // The menu's state is copied during the call because it falls back to "no item" once the click
    // is over. A sender that is no menu gives -2, which differs from the -1 a menu reports outside
    // a click.
    auto* M = dynamic_cast<TMenuDesc*>(Sender);
    Calls.push_back({Sender, EventID, Data, M ? std::string(M->GetItemID().View()) : std::string(),
                     M ? M->GetItemValue() : -2, M ? M->GetCurrentIndex() : -2});
    // Thrown only after the call is stored, so a test of a failing handler can still check what
    // was delivered.
    if (Throw) throw std::runtime_error("handler failed");
  }
};

TEST(MenuDescBuild, AddingStoresCaptionIdValueAndTheNegatedEnabledFlag) {
  auto M = MakeRef<TMenuDesc>(u"Edit");
  EXPECT_EQ(M->GetCaption(), u"Edit");
  EXPECT_EQ(M->GetDefault(), -1);
  EXPECT_EQ(M->GetCurrentIndex(), -1);
  // The last argument of AddItemValue is the enabled flag, so false here must show up as Disabled
  // == true on item 1. Each adder returns the menu itself, which makes the chain possible.
  TMenuDesc* Chain = M->AddItem(u"&Cut", u"cut")->AddItemValue(u"Paste", 5, false)->AddDiv();
  EXPECT_EQ(Chain, M.Get());
  ASSERT_EQ(M->GetCount(), 3);

  const TMenuItemDesc& Cut = M->GetItem(0);
  EXPECT_EQ(Cut.Caption, u"&Cut");
  EXPECT_EQ(std::string(Cut.ID.View()), "cut");
  EXPECT_EQ(Cut.Value, 0);
  EXPECT_FALSE(Cut.Disabled);
  EXPECT_EQ(Cut.Shortcut, EMPTYSHORTCUT);
  EXPECT_EQ(Cut.State, MIS_NONE);
  EXPECT_EQ(Cut.Submenu, nullptr);

  EXPECT_EQ(M->GetItem(1).Value, 5);
  EXPECT_TRUE(M->GetItem(1).Disabled);
  EXPECT_TRUE(M->GetItem(1).ID.IsEmpty());
  EXPECT_TRUE(M->GetItem(2).IsDivider());
  EXPECT_EQ(M->GetItem(2).Caption, u"-");
  EXPECT_FALSE(M->GetItem(2).Disabled);
}

// The radio flag is bit 0 and the checked flag bit 1, so both together give 3. SetState takes
// radio first, then checked, and replaces both: the second call drops the radio flag that the
// first one set.
TEST(MenuDescBuild, StateConstantsAndItemStateFlags) {
  EXPECT_EQ(MIS_NONE.Bits, 0);
  EXPECT_EQ(MIS_RADIODISABLE.Bits, 1);
  EXPECT_EQ(MIS_CHECKED.Bits, 2);
  EXPECT_EQ(MIS_RADIOENABLE.Bits, 3);
  EXPECT_EQ(MIS_RADIOENABLE, (TMenuItemState{misf_Radio, misf_Checked}));
  EXPECT_EQ(sizeof(TMenuItemState), 1u);

  TMenuItemDesc Item;
  Item.SetState(true, false);
  EXPECT_EQ(Item.State, MIS_RADIODISABLE);
  EXPECT_TRUE(Item.IsRadio());
  EXPECT_FALSE(Item.IsChecked());
  Item.SetState(false, true);
  EXPECT_EQ(Item.State, MIS_CHECKED);
  EXPECT_FALSE(Item.IsRadio());
  EXPECT_TRUE(Item.IsChecked());
  Item.SetState(true, true);
  EXPECT_EQ(Item.State, MIS_RADIOENABLE);
}

// Item operations: negative indexes and empty menus do nothing, indexes past
// the end reach the last item.
struct IndexRuleCase {
  int32_t Index;
  std::vector<int32_t> Values;  // of a three-item menu after SetValue(9, Index)
};

// Runs SetValue once per index on a fresh three-item menu whose values all start at 0, so the
// position of the 9 shows which item was reached. Index 3 is clamped to 2, while -1 leaves all
// three at 0.
class MenuDescIndexRule : public testing::TestWithParam<IndexRuleCase> {};

TEST_P(MenuDescIndexRule, SetValueReachesTheClampedItem) {
  auto M = MenuOfCaptions("a,b,c");
  M->SetValue(9, GetParam().Index);
  std::vector<int32_t> Values;
  for (int32_t I = 0; I < M->GetCount(); ++I) Values.push_back(M->GetItem(I).Value);
  EXPECT_EQ(Values, GetParam().Values);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuDescIndexRule,
                         testing::Values(IndexRuleCase{-1, {0, 0, 0}}, IndexRuleCase{0, {9, 0, 0}},
                                         IndexRuleCase{2, {0, 0, 9}}, IndexRuleCase{3, {0, 0, 9}},
                                         IndexRuleCase{LAST_MENU_ITEM, {0, 0, 9}}));

TEST(MenuDescBuild, ItemSettersFollowTheIndexRuleOnAnEmptyMenu) {
  // With no items there is nothing to clamp to, so even LAST_MENU_ITEM and index 0 must pass
  // without effect.
  auto M = MakeRef<TMenuDesc>();
  M->SetValue(1, 0);
  M->SetState(MIS_CHECKED, LAST_MENU_ITEM);
  M->SetShortcutStr(u"Ctrl+S", LAST_MENU_ITEM);
  M->SetDefault(0);
  M->SetEnabled(false, 0);
  EXPECT_EQ(M->GetCount(), 0);
  EXPECT_EQ(M->GetDefault(), -1);

  M->AddItem(u"a", u"a")->AddItem(u"b", u"b");
  // Index 7 in a menu of two items is clamped to 1.
  M->SetState(MIS_RADIOENABLE, 7);
  EXPECT_EQ(M->GetItem(1).State, MIS_RADIOENABLE);
  M->SetEnabled(false, LAST_MENU_ITEM);
  EXPECT_TRUE(M->GetItem(1).Disabled);
  M->SetCaption(u"B", 1);
  EXPECT_EQ(M->GetItem(1).Caption, u"B");
  M->SetDefault(5);
  EXPECT_EQ(M->GetDefault(), 1);
  // A negative index is not ignored here as it is by the item setters: it takes the default away,
  // from 1 back to -1.
  M->SetDefault(-4);
  EXPECT_EQ(M->GetDefault(), -1);
}

TEST(MenuDescBuild, ShortcutsFromKeysAndTexts) {
  auto M = MenuOfCaptions("Save,Open");
  M->SetShortcutStr(u"Ctrl+Shift+S", 0);
  // 83 is the key code of S. The mask 15 names the modifier bits that are compared when a key
  // press is matched.
  EXPECT_EQ(M->GetItem(0).Shortcut, MakeShortcut(83, {ssShift, ssCtrl}, TShiftState::FromBits(15)));
  EXPECT_EQ(M->GetItem(0).Shortcut.Mask.Bits, 15);

  M->SetShortcut(79, TShiftState{ssCtrl, ssLeft}, LAST_MENU_ITEM);
  const TShortCut& Open = M->GetItem(1).Shortcut;
  EXPECT_EQ(Open.Key, 79);
  EXPECT_EQ(Open.Shift, (TShiftState{ssCtrl}));  // mouse bits are no modifiers
  EXPECT_EQ(Open.Mask.Bits, 15);                 // every modifier counts
  // Ctrl+Shift+O must not trigger Ctrl+O: Shift lies inside the mask, so an extra modifier breaks
  // the match.
  EXPECT_FALSE(CheckShortcut(Open, 79, {ssCtrl, ssShift}));

  // An empty text resets the last item's shortcut; an unknown modifier too.
  M->SetShortcutStr(u"", LAST_MENU_ITEM);
  EXPECT_EQ(M->GetItem(1).Shortcut, EMPTYSHORTCUT);
  // Modifier names are case-sensitive, so "ctrl" is unknown. Item 0 still held Ctrl+Shift+S, which
  // shows that a text that can't be read clears the old shortcut instead of keeping it.
  M->SetShortcutStr(u"ctrl+S", 0);
  EXPECT_EQ(M->GetItem(0).Shortcut, EMPTYSHORTCUT);
  // Gives the item a shortcut again, so that ResetShortcut has something to remove.
  M->SetShortcut(65, {}, 0);
  M->ResetShortcut(0);
  EXPECT_EQ(M->GetItem(0).Shortcut, EMPTYSHORTCUT);
}

// Inserting does not clamp as the item setters do: a position outside 0 to Count is refused,
// LAST_MENU_ITEM included. With two items 3 is refused; after "first" is inserted there are three,
// and the same 3 appends "last".
TEST(MenuDescBuild, InsertTakesOnlyPositionsInsideOrJustPastTheItems) {
  auto M = MenuOfCaptions("a,b");
  EXPECT_FALSE(M->InsertItem(-1, u"x", u"x"));
  EXPECT_FALSE(M->InsertItem(3, u"x", u"x"));
  EXPECT_FALSE(M->InsertDiv(LAST_MENU_ITEM));
  EXPECT_EQ(CaptionsOfMenu(M.Get()), "a,b");
  EXPECT_TRUE(M->InsertItem(0, u"first", u"f"));
  EXPECT_TRUE(M->InsertItem(3, u"last", u"l"));
  EXPECT_TRUE(M->InsertDiv(1));
  EXPECT_EQ(CaptionsOfMenu(M.Get()), "first,-,a,b,last");
  EXPECT_FALSE(M->GetItem(4).Disabled);
  EXPECT_EQ(std::string(M->GetItem(4).ID.View()), "l");
}

// Delete with and without divider clean-up.
struct DividerCase {
  // Menu text in the form MenuOfCaptions reads; After is compared with what CaptionsOfMenu writes.
  const char* Before;
  int32_t Index;
  bool RemoveDividers;
  const char* After;
};

// Found by GoogleTest through the parameter's namespace; it makes a failing case print its menu
// and index in readable form instead of raw bytes.
void PrintTo(const DividerCase& C, std::ostream* Os) {
  *Os << '"' << C.Before << "\" delete " << C.Index << (C.RemoveDividers ? " with" : " without") << " clean-up";
}

class MenuDescDividers : public testing::TestWithParam<DividerCase> {};

TEST_P(MenuDescDividers, DeleteLeavesNoStrayDivider) {
  const DividerCase& C = GetParam();
  auto M = MenuOfCaptions(C.Before);
  const int32_t Count = M->GetCount();
  // Delete's result depends only on whether the index names an item, not on the clean-up. Count is
  // taken before the call, since Delete changes it.
  const bool Valid = C.Index >= 0 && C.Index < Count;
  EXPECT_EQ(M->Delete(C.Index, C.RemoveDividers), Valid);
  EXPECT_EQ(CaptionsOfMenu(M.Get()), C.After);
}

// Clean-up looks at the gap the deleted item leaves. Deleting B from "A,-,B,-,-,C" brings three
// dividers together, and one of them stays. Deleting A from "-,A" leaves a lone divider with
// nothing to separate, so the menu ends empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuDescDividers,
    testing::Values(
        // leading: the first item goes, the divider behind it would lead
        DividerCase{"A,-,B", 0, true, "B"}, DividerCase{"A,-,-,B", 0, true, "B"},
        // trailing: the last item goes, the divider before it would trail
        DividerCase{"A,-,B", 2, true, "A"}, DividerCase{"A,-,-,B", 3, true, "A"},
        // doubled: the only item between two dividers goes, one divider stays
        DividerCase{"A,-,B,-,C", 2, true, "A,-,C"}, DividerCase{"A,-,B,-,-,C", 2, true, "A,-,C"},
        // neighbours that are no dividers stay as they are
        DividerCase{"A,B,-,C", 1, true, "A,-,C"}, DividerCase{"A,-,B,C", 2, true, "A,-,C"},
        DividerCase{"A,-,B", 1, true, "A,B"}, DividerCase{"-,A", 1, true, ""}, DividerCase{"A", 0, true, ""},
        // without clean-up only the item goes
        DividerCase{"A,-,B", 2, false, "A,-"}, DividerCase{"A,-,B", 0, false, "-,B"},
        DividerCase{"A,-,B,-,C", 2, false, "A,-,-,C"},
        // outside the items nothing happens
        DividerCase{"A,-,B", 3, true, "A,-,B"}, DividerCase{"A,-,B", -1, true, "A,-,B"},
        DividerCase{"", 0, true, ""}));

// A caller that leaves hidden items out deletes them after building the menu;
// whatever the order, the menu ends without a stray divider.
TEST(MenuDescDividerCleanUp, DeletingHiddenItemsLeavesNoStrayDivider) {
  const std::vector<std::string> Hidden{"H1", "H2", "H3", "H4"};
  // Hidden items stand at both ends, alone between two dividers (H2) and next to a visible item
  // (H3), so the leading, trailing, doubled and plain cases all occur in one menu.
  const char* const Full = "H1,-,Open,-,H2,-,H3,Save,-,H4";
  for (int Order = 0; Order < 2; ++Order) {
    auto M = MenuOfCaptions(Full);
    if (Order == 0) {
      // Walking down keeps the lower indexes valid, but one Delete may remove several entries: H4
      // at 9 takes the divider at 8 with it, Count drops from 10 to 8, and I = 8 must then be
      // skipped.
      for (int32_t I = M->GetCount() - 1; I >= 0; --I) {
        if (I >= M->GetCount()) continue;  // a divider behind went with the item
        const std::string C = StringToSysPath(M->GetItem(I).Caption);
        if (C.size() == 2 && C[0] == 'H') M->Delete(I, true);
      }
    } else {
      // The index is looked up afresh for each item because earlier deletions shift the later
      // ones. This order passes through "Open,-,H2,-,H3,Save,-,H4", "Open,-,H3,Save,-,H4" and
      // "Open,-,Save,-,H4".
      for (const std::string& H : Hidden) ASSERT_TRUE(M->Delete(M->IndexOf(SysPathToString(H)), true)) << H;
    }
    EXPECT_EQ(CaptionsOfMenu(M.Get()), "Open,-,Save") << "order " << Order;
  }
}

// The default is kept as an index, so it has to move with its item. Removing B and one divider
// takes two entries from before C, and 4 becomes 2. Deleting the default item itself leaves the
// menu with none.
TEST(MenuDescDividerCleanUp, DefaultItemFollowsDeletions) {
  auto M = MenuOfCaptions("A,-,B,-,C,D");
  M->SetDefault(4);                        // C
  ASSERT_TRUE(M->Delete(2, true));         // B and the divider behind it
  EXPECT_EQ(CaptionsOfMenu(M.Get()), "A,-,C,D");
  EXPECT_EQ(M->GetDefault(), 2);           // still C
  ASSERT_TRUE(M->Delete(3, true));         // D, after the default
  EXPECT_EQ(M->GetDefault(), 2);
  ASSERT_TRUE(M->Delete(2, true));         // C itself, then the trailing divider
  EXPECT_EQ(CaptionsOfMenu(M.Get()), "A");
  EXPECT_EQ(M->GetDefault(), -1);
  // Sets a default again, so that the -1 below is the work of Clear and not left over from the
  // deletion.
  M->SetDefault(0);
  M->Clear();
  EXPECT_EQ(M->GetDefault(), -1);
  EXPECT_EQ(M->GetCount(), 0);
}

TEST(MenuDescSubmenus, ItemsOwnTheirSubmenus) {
  auto M = MenuOfCaptions("a,b");
  auto Sub = MakeRef<TMenuDesc>(u"sub");
  // SetSubmenu takes over one reference from its caller. The extra one added before each hand-over
  // lets the test keep its own, so a count of 2 means the menu holds Sub and 1 means it has let
  // go.
  TRefObject::AddRef(Sub.Get());
  M->SetSubmenu(Sub.Get(), 0);  // handed over
  EXPECT_EQ(Sub->RefCount(), 2);
  EXPECT_EQ(M->GetItem(0).Submenu, Sub.Get());

  // Another submenu releases the old one.
  M->SetSubmenu(new TMenuDesc(u"other"), 0);
  EXPECT_EQ(Sub->RefCount(), 1);

  // No item to take it: the submenu is released.
  auto Empty = MakeRef<TMenuDesc>();
  TRefObject::AddRef(Sub.Get());
  // The reference is used up even when no item takes the submenu, so a caller must not free it
  // again after a call without effect.
  Empty->SetSubmenu(Sub.Get(), 0);
  EXPECT_EQ(Sub->RefCount(), 1);
  TRefObject::AddRef(Sub.Get());
  M->SetSubmenu(Sub.Get(), -1);
  EXPECT_EQ(Sub->RefCount(), 1);

  // An unknown id releases it and changes nothing else.
  TRefObject::AddRef(Sub.Get());
  // The id is "b", and this lookup is case-sensitive, so "B" finds no item.
  M->SetSubmenuTo(u"B", Sub.Get());
  EXPECT_EQ(Sub->RefCount(), 1);
  EXPECT_EQ(M->GetItem(1).Submenu, nullptr);
  EXPECT_EQ(M->GetItem(0).Submenu->GetCaption(), u"other");
  TRefObject::AddRef(Sub.Get());
  M->SetSubmenuTo(u"b", Sub.Get());
  EXPECT_EQ(M->GetItem(1).Submenu, Sub.Get());

  // Deleting the item or clearing the menu releases it.
  M->Delete(1, false);
  EXPECT_EQ(Sub->RefCount(), 1);
  TRefObject::AddRef(Sub.Get());
  // Deleting item 1 left a single item, so the added submenu lands at index 1 again.
  M->AddSubmenu(Sub.Get(), u"c", u"c");
  EXPECT_EQ(M->GetItem(1).Submenu, Sub.Get());
  M->Clear();
  EXPECT_EQ(Sub->RefCount(), 1);
}

TEST(MenuDescSubmenus, AssignCopiesItemsAndSubmenusDeeply) {
  auto Source = MenuOfCaptions("a,-,b");
  Source->SetValue(7, 0);
  Source->SetState(MIS_CHECKED, 0);
  Source->SetShortcutStr(u"Ctrl+A", 0);
  Source->SetEnabled(false, 2);
  Source->SetDefault(2);
  // Sub and SubSub are handed over to their parent menus; the test keeps plain pointers, good only
  // as long as Source lives.
  auto* Sub = new TMenuDesc(u"More");
  Sub->AddItem(u"x", u"x");
  auto* SubSub = new TMenuDesc(u"Deeper");
  SubSub->AddItemValue(u"y", 3);
  Sub->AddSubmenu(SubSub, u"deeper", u"d");
  Source->SetSubmenu(Sub, 2);

  auto Copy = MenuOfCaptions("old,items");
  // Assign replaces the target's content: "old" and "items" must be gone, and the caption becomes
  // that of the source.
  Copy->Assign(Source.Get());
  EXPECT_EQ(Copy->GetCaption(), u"test");
  EXPECT_EQ(CaptionsOfMenu(Copy.Get()), "a,-,b");
  EXPECT_EQ(Copy->GetItem(0).Value, 7);
  EXPECT_EQ(Copy->GetItem(0).State, MIS_CHECKED);
  EXPECT_EQ(Copy->GetItem(0).Shortcut, Source->GetItem(0).Shortcut);
  EXPECT_TRUE(Copy->GetItem(2).Disabled);
  EXPECT_EQ(Copy->GetDefault(), 2);
  TMenuDesc* CopiedSub = Copy->GetItem(2).Submenu;
  ASSERT_NE(CopiedSub, nullptr);
  // Different addresses show that the submenus were cloned at both levels, not shared by adding a
  // reference.
  EXPECT_NE(CopiedSub, Sub);
  EXPECT_EQ(CopiedSub->GetCaption(), u"More");
  ASSERT_EQ(CopiedSub->GetCount(), 2);
  TMenuDesc* CopiedSubSub = CopiedSub->GetItem(1).Submenu;
  ASSERT_NE(CopiedSubSub, nullptr);
  EXPECT_NE(CopiedSubSub, SubSub);
  EXPECT_EQ(CopiedSubSub->GetCaption(), u"Deeper");
  EXPECT_EQ(CopiedSubSub->GetItem(0).Value, 3);

  // The copy is independent of its source.
  CopiedSub->SetCaption(u"changed", 0);
  EXPECT_EQ(Sub->GetItem(0).Caption, u"x");
  // Sub and SubSub must not be read from here on; only the copy's own submenus may be.
  Source.Reset();
  EXPECT_EQ(CopiedSub->GetItem(0).Caption, u"changed");
}

TEST(MenuDescLookup, IdsCompareExactlyOrUnderCaseFolding) {
  auto M = MakeRef<TMenuDesc>();
  // Two ids differ only in case, so the kind of comparison decides the result: "open" matches
  // exactly at 2, while folded "OPEN" stops at the first match, 0. The captions are digits, so a
  // match can only come from the ids.
  M->AddItem(u"1", u"Open")->AddItem(u"2", u"\u00C4rger")->AddItem(u"3", u"open");
  EXPECT_EQ(M->IndexOf(u"open"), 2);
  EXPECT_EQ(M->IndexOf(u"OPEN"), -1);
  EXPECT_EQ(M->IndexOf(u"OPEN", true), 0);
  // Folding covers letters beyond ASCII too: the small a-umlaut finds the capital one.
  EXPECT_EQ(M->IndexOf(u"\u00E4RGER", true), 1);
  EXPECT_EQ(M->IndexOf(u"\u00E4rger"), -1);
  EXPECT_EQ(M->IndexOf(u"close", true), -1);
  // Starts at a value that neither search returns, so both the hit (0) and the miss (-1) show that
  // FindItem writes its output.
  int32_t Index = 5;
  EXPECT_TRUE(M->FindItem(StringToByteString(u"OPEN"), Index, true));
  EXPECT_EQ(Index, 0);
  EXPECT_FALSE(M->FindItem(StringToByteString(u"OPEN"), Index, false));
  EXPECT_EQ(Index, -1);
}

TEST(MenuDescClicks, HandlersReadTheChosenItemOnlyWhileTheClickIsDelivered) {
  auto M = MakeRef<TMenuDesc>(u"ctx");
  M->AddItem(u"Cut", u"cut")->AddItemValue(u"Copy", 4)->AddItem(u"Paste", u"paste");
  M->SetValue(5, 2);
  auto H = MakeRef<TMenuClickRecorder>();
  // The last argument is the event id the handler receives with each click, here 100.
  EXPECT_EQ(M->AddCallback(H.Get(), false, 100), M.Get());
  M->AddCallback(nullptr, true, 7);  // nothing to link

  EXPECT_EQ(M->GetItemValue(), -1);
  EXPECT_TRUE(M->GetItemID().IsEmpty());
  // Clicked out of order, so the recorded calls must follow the clicks and not the item positions.
  // LAST_MENU_ITEM resolves to 2, the index the handler sees.
  M->PerformClick(1);
  M->PerformClick(0);
  M->PerformClick(LAST_MENU_ITEM);
  M->PerformClick(-1);  // nothing to deliver
  ASSERT_EQ(H->Calls.size(), 3u);
  EXPECT_EQ(H->Calls[0].Sender, M.Get());
  EXPECT_EQ(H->Calls[0].Data, M.Get());
  EXPECT_EQ(H->Calls[0].EventID, 100);
  EXPECT_EQ(H->Calls[0].Value, 4);
  EXPECT_EQ(H->Calls[0].ItemID, "");
  EXPECT_EQ(H->Calls[1].ItemID, "cut");
  EXPECT_EQ(H->Calls[1].Value, 0);
  EXPECT_EQ(H->Calls[2].ItemID, "paste");
  EXPECT_EQ(H->Calls[2].Value, 5);
  EXPECT_EQ(H->Calls[2].Index, 2);
  EXPECT_EQ(M->GetItemValue(), -1);
  EXPECT_EQ(M->GetCurrentIndex(), -1);
}

TEST(MenuDescClicks, RecursiveLinksReachEverySubmenuDepthFirst) {
  auto M = MenuOfCaptions("top");
  auto* Sub = new TMenuDesc(u"sub");
  Sub->AddItemValue(u"s", 11);
  auto* SubSub = new TMenuDesc(u"subsub");
  SubSub->AddItemValue(u"ss", 22);
  Sub->AddSubmenu(SubSub, u"deeper", u"d");
  M->AddSubmenu(Sub, u"more", u"more");

  auto Flat = MakeRef<TMenuClickRecorder>();
  auto Deep = MakeRef<TMenuClickRecorder>();
  M->AddCallback(Flat.Get(), false, 1)->AddCallback(Deep.Get(), true, 2);

  // A click is reported by the menu it happens in and does not travel up to the parent. Deep,
  // linked recursively, hears all three menus; Flat, linked to the top menu alone, hears only the
  // last click.
  SubSub->PerformClick(0);
  Sub->PerformClick(0);
  M->PerformClick(0);
  EXPECT_EQ(Flat->Calls.size(), 1u);
  EXPECT_EQ(Flat->Calls[0].Sender, M.Get());
  ASSERT_EQ(Deep->Calls.size(), 3u);
  EXPECT_EQ(Deep->Calls[0].Sender, SubSub);
  EXPECT_EQ(Deep->Calls[0].EventID, 2);
  EXPECT_EQ(Deep->Calls[0].Value, 22);
  EXPECT_EQ(Deep->Calls[1].Sender, Sub);
  EXPECT_EQ(Deep->Calls[1].Value, 11);
  EXPECT_EQ(Deep->Calls[2].Sender, M.Get());

  // A copy keeps no links: handlers are linked to the menu that is shown.
  auto Copy = MakeRef<TMenuDesc>();
  Copy->Assign(M.Get());
  // Item 1 of the copy is "more" with its cloned submenu. The count staying at 3 shows that the
  // links were not copied at depth either.
  Copy->GetItem(1).Submenu->PerformClick(0);
  EXPECT_EQ(Deep->Calls.size(), 3u);
}

TEST(MenuDescClicks, AFailingHandlerReachesTheCallerAfterTheIndexIsRestored) {
  auto M = MenuOfCaptions("a,b");
  auto H = MakeRef<TMenuClickRecorder>();
  H->Throw = true;
  M->AddCallback(H.Get(), false, 3);
  // The exception must pass through PerformClick, yet the current index has to be reset on the way
  // out, or the menu would go on reporting item 1 as chosen.
  EXPECT_THROW(M->PerformClick(1), std::runtime_error);
  EXPECT_EQ(M->GetCurrentIndex(), -1);
  EXPECT_EQ(H->Calls.at(0).ItemID, "b");
}

// A handler that chooses another item of the same menu, then reads its own.
class TNestedClickHandler : public TEventHandler {
public:
  std::vector<std::string> Seen;
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
    auto* M = static_cast<TMenuDesc*>(Sender);
    Seen.push_back(std::string(M->GetItemID().View()));
    // Only the outer click, on item 0, starts another one; the inner click runs this handler with
    // index 1, which ends the recursion.
    if (M->GetCurrentIndex() == 0) {
      M->PerformClick(1);
      Seen.push_back(std::string(M->GetItemID().View()));
    }
  }
};

TEST(MenuDescClicks, NestedClicksRestoreTheOuterItem) {
  auto M = MenuOfCaptions("a,b");
  auto H = MakeRef<TNestedClickHandler>();
  M->AddCallback(H.Get(), false, 1);
  M->PerformClick(0);
  // The second "a" is read after the inner click has returned: the index goes back to the outer
  // item 0, not to -1.
  EXPECT_EQ(H->Seen, (std::vector<std::string>{"a", "b", "a"}));
}

// Drops the last outside reference of the menu from inside its click.
class TReleasingClickHandler : public TEventHandler {
public:
  // Holds the reference that EventProc gives up, whereas LastSender is a plain pointer to the same
  // menu and is usable only until the click returns.
  TMenuDesc* Menu = nullptr;
  int32_t ValueAfterRelease = -2;
  void EventProc(TRefObject*, int32_t, TRefObject*) override {
    // The member is cleared before the reference is dropped, so the handler never keeps a pointer
    // it no longer owns.
    TRefObject::Free(std::exchange(Menu, nullptr));
    // The menu is still alive until the click returns.
    ValueAfterRelease = static_cast<TMenuDesc*>(LastSender)->GetItemValue();
  }
  TRefObject* LastSender = nullptr;
};

TEST(MenuDescClicks, AMenuReleasedByItsHandlerLivesUntilTheClickReturns) {
  // Made with new and not MakeRef, so that the handler's reference is the only one outside the
  // menu. M must not be used after PerformClick.
  auto* M = new TMenuDesc(u"popup");
  M->AddItemValue(u"v", 42);
  auto H = MakeRef<TReleasingClickHandler>();
  H->Menu = M;
  H->LastSender = M;
  M->AddCallback(H.Get(), false, 1);
  M->PerformClick(0);
  EXPECT_EQ(H->ValueAfterRelease, 42);
  EXPECT_EQ(H->Menu, nullptr);  // and the leak check sees the menu gone
}

TEST(MenuDescLifetime, DisposalReleasesTheOwnedObjectAndTellsHandlers) {
  auto H = MakeRef<TMenuClickRecorder>();
  auto Owned = MakeRef<TMenuDesc>(u"held");
  {
    auto* M = new TMenuDesc(u"menu");
    // Links the handler to this one event id, so the single recorded call can only come from the
    // disposal.
    M->Add(MENU_DESTROY_EVENT, H.Get());
    // SetOwnedObject takes over a reference as SetSubmenu does; the count of 2 is the test's own
    // plus the menu's.
    TRefObject::AddRef(Owned.Get());
    M->SetOwnedObject(Owned.Get());
    EXPECT_EQ(M->GetOwnedObject(), Owned.Get());
    EXPECT_EQ(Owned->RefCount(), 2);
    M->Free();
  }
  EXPECT_EQ(Owned->RefCount(), 1);
  ASSERT_EQ(H->Calls.size(), 1u);
  EXPECT_EQ(H->Calls[0].EventID, MENU_DESTROY_EVENT);
  // Unlike a click, which passes the menu as Data, the destroy event carries none.
  EXPECT_EQ(H->Calls[0].Data, nullptr);
}

TEST(MenuDescPosition, SetMenuPositionStoresThePoint) {
  auto M = MakeRef<TMenuDesc>();
  // A negative coordinate is stored unchanged, not clamped to 0; a null menu is answered with
  // false.
  EXPECT_TRUE(SetMenuPosition(M.Get(), -5, 300));
  EXPECT_EQ(M->PosX(), -5);
  EXPECT_EQ(M->PosY(), 300);
  EXPECT_FALSE(SetMenuPosition(nullptr, 1, 2));
}

struct FileMenuHookLog {
  // Static because the hook is called without an object; the log therefore outlives a test and has
  // to be cleared before use.
  static inline std::vector<std::pair<String, String>> Calls;
  static TMenuDesc* Alloc(const String& Folder, const String& Name) {
    Calls.emplace_back(Folder, Name);
    return new TMenuDesc(Name);
  }
};

TEST(MenuDescFileContextMenu, NoneWithoutTheHookAndOnlyForPathsWithAFileName) {
  // The hook is a global, so this first checks that no earlier test has left one installed.
  ASSERT_EQ(ALLOCFILECONTEXTMENUEX, nullptr);
  EXPECT_EQ(AllocFileContextMenu(u"/home/u/clip.mp4"), nullptr);

  FileMenuHookLog::Calls.clear();
  ALLOCFILECONTEXTMENUEX = &FileMenuHookLog::Alloc;
  // Adopt takes over the reference the new menu was created with, without adding another.
  TRef<TMenuDesc> M = TRef<TMenuDesc>::Adopt(AllocFileContextMenu(u"/home/u/clip.mp4"));
  EXPECT_EQ(AllocFileContextMenu(u""), nullptr);
  EXPECT_EQ(AllocFileContextMenu(u"/"), nullptr);
  // Taken out before the assertions below, since a failed ASSERT leaves the test at once and the
  // hook would stay set for later tests.
  ALLOCFILECONTEXTMENUEX = nullptr;
  ASSERT_TRUE(M);
  // Three paths were tried, but only the one with a file name may reach the hook. It is split
  // after the last slash, which stays with the folder.
  ASSERT_EQ(FileMenuHookLog::Calls.size(), 1u);
  EXPECT_EQ(FileMenuHookLog::Calls[0].first, u"/home/u/");
  EXPECT_EQ(FileMenuHookLog::Calls[0].second, u"clip.mp4");
}

}  // namespace
