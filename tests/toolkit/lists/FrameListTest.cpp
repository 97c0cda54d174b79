// The frame list: its item order, batching, activation and checks by mouse
// and keys (driven through the device's mouse dispatch and the root's key
// entry), dividers, sizes and column layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameList.h"

namespace {

using toolkittest::TControlTestHost;

// Counts the list's events by id and remembers HotChange during activations.
class TFrameListEventCounter : public TEventHandler {
public:
  TFrameList* List = nullptr;
  int32_t Changes = 0, Clicks = 0, Activations = 0, KeysAfter = 0;
  std::vector<bool> HotDuringActivation;
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override {
    if (ID == CTRL_EVENT_CHANGE) ++Changes;
    if (ID == CTRL_EVENT_CLICK) ++Clicks;
    if (ID == CTRL_EVENT_KEY_AFTER) ++KeysAfter;
    if (ID == CTRL_EVENT_AFTER_ACTIVE_CHILD) {
      ++Activations;
      HotDuringActivation.push_back(List->HotChange);
    }
  }
};

// A list of 200 x 200 at (0, 0) of the host's root with the given texts;
// "-" makes a themed divider.
struct TFrameListRig {
  TControlTestHost H;
  TFrameList* L;
  TRef<TFrameListEventCounter> Log = MakeRef<TFrameListEventCounter>();
  explicit TFrameListRig(const std::vector<std::string>& Texts) {
    L = AllocFrameList(H.Root->AddFrame(), u"list");
    L->SetBoundsRect({0, 0, 200, 200});
    L->Lock();
    for (const std::string& T : Texts) {
      if (T == "-")
        L->InsertDiv(L->GetCount(), -1);
      else
        L->AddString(String(T.begin(), T.end()));
    }
    L->Unlock();
    Log->List = L;
    L->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_CLICK, CTRL_EVENT_AFTER_ACTIVE_CHILD, CTRL_EVENT_KEY_AFTER},
                          Log.Get());
  }
  // The centre of item I in root coordinates.
  TPoint At(int32_t I) {
    const TRect B = L->GetItem(I)->GetBounds();
    return {(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2};
  }
  void Click(int32_t I, TShiftState Keys = {}) {
    const TPoint P = At(I);
    H.Mouse(P.X, P.Y, mMove, 0, Keys);
    H.Mouse(P.X, P.Y, mDown, 1, Keys | TShiftState{ssLeft});
    H.Mouse(P.X, P.Y, mUp, 1, Keys);
  }
  bool Key(uint16_t K, TShiftState S = {}, TKeyAction A = kDown) {
    auto D = MakeRef<TKeyboardData>();
    D->Key = K;
    D->Shift = S;
    D->Action = A;
    H.Root->HandleKey(D.Get());
    return D->Handled;
  }
  // "x" for a checked item, "." for an unchecked one, "A" / "a" when it is
  // the active item (checked / not).
  std::string Checks() {
    std::string S;
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      TFrameListItem* It = L->GetItem(I);
      S += It->IsActiveItem() ? (It->Checked ? 'A' : 'a') : (It->Checked ? 'x' : '.');
    }
    return S;
  }
};

std::string CaptionText(TFrameListItem* It) {
  const String T = It->GetCaptionEx(false) ? It->GetCaptionEx(false)->GetText() : String();
  return std::string(T.begin(), T.end());
}

TEST(FrameListOrder, InsertMoveAndRemoveKeepIndicesContiguous) {
  TFrameListRig R({});
  TFrameListItem* First = R.L->AddString(u"first");
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->ItemIndex, 0);
  EXPECT_EQ(CaptionText(First), "first");
  EXPECT_EQ(R.L->InsertString(2, u"x"), nullptr);
  EXPECT_EQ(R.L->InsertDiv(-1, -1), nullptr);
  EXPECT_EQ(R.L->GetCount(), 1);
  for (const char16_t* T : {u"b", u"c", u"d", u"e"}) R.L->AddString(T);
  // An item inserted at 0 also puts its frame (and control) first.
  TFrameListItem* Top = R.L->InsertString(0, u"top");
  EXPECT_EQ(R.L->Children.GetControl(0), Top);
  EXPECT_EQ(R.L->GetItem(1), First);

  const int32_t Before = R.Log->Changes;
  EXPECT_TRUE(R.L->InsertItem(Top, 0));  // its own place: no change
  EXPECT_EQ(R.Log->Changes, Before);
  EXPECT_TRUE(R.L->InsertItem(Top, 2));
  EXPECT_EQ(R.Log->Changes, Before + 1);
  std::string Order;
  for (int32_t I = 0; I < R.L->GetCount(); ++I) {
    EXPECT_EQ(R.L->GetItem(I)->ItemIndex, I);
    Order += CaptionText(R.L->GetItem(I)) + " ";
  }
  EXPECT_EQ(Order, "first b top c d e ");
  EXPECT_FALSE(R.L->InsertItem(Top, 6));
  EXPECT_EQ(R.L->GetItem(2), Top);
  // Laid out in order.
  EXPECT_EQ(R.L->GetItem(1)->GetOrigin().Y, R.L->GetItem(0)->Height);

  Top->SetIndex(-1);  // out of the order, still a control of the list
  EXPECT_EQ(R.L->GetCount(), 5);
  EXPECT_EQ(Top->List, nullptr);
  EXPECT_EQ(Top->Parent, R.L);
  EXPECT_EQ(R.L->GetItem(2)->ItemIndex, 2);
  Top->SetIndex(10);  // back at the end
  EXPECT_EQ(Top->ItemIndex, 5);
  EXPECT_EQ(R.L->GetItem(5), Top);
  EXPECT_EQ(R.L->GetItem(6), nullptr);
  EXPECT_EQ(R.L->GetItem(-1), nullptr);
}

TEST(FrameListOrder, DisposingTheActiveItemActivatesANeighbour) {
  TFrameListRig R({"a", "b", "-", "d"});
  R.L->SetActiveChild(R.L->GetItem(1));
  R.L->GetItem(1)->Free();  // the next one is a divider: d follows
  EXPECT_EQ(CaptionText(R.L->GetActiveItem()), "d");
  EXPECT_EQ(R.L->GetActiveItem()->ItemIndex, 2);
  R.L->GetActiveItem()->Free();  // the last: the previous selectable one
  EXPECT_EQ(CaptionText(R.L->GetActiveItem()), "a");
  EXPECT_EQ(R.Checks(), "A.");
  R.L->Clear();
  EXPECT_EQ(R.L->GetCount(), 0);
  EXPECT_EQ(R.L->GetActiveItem(), nullptr);
  EXPECT_EQ(R.L->ContentHeight, 0);
}

TEST(FrameListOrder, AnItemHeldDuringClearLeavesTheOrderAtOnce) {
  TFrameListRig R({"a", "b", "c"});
  TRef<TFrameControl> Held = HoldControl(R.L->GetItem(1));  // as a dispatch holds the hovered item
  R.L->Clear();
  EXPECT_EQ(R.L->GetCount(), 0);
  R.L->AddString(u"x");
  R.L->AddString(u"y");
  ASSERT_EQ(R.L->GetCount(), 2);
  EXPECT_EQ(CaptionText(R.L->GetItem(0)), "x");
  EXPECT_EQ(R.L->GetItem(1)->ItemIndex, 1);
  EXPECT_EQ(static_cast<TFrameListItem*>(Held.Get())->List, nullptr);
}

TEST(FrameListBatch, OneChangeEventPerLockAndRealignOnlyWhenHeightChanged) {
  TFrameListRig R({});
  R.L->Lock();
  for (int32_t I = 0; I < 10; ++I) R.L->AddString(u"item");
  EXPECT_EQ(R.Log->Changes, 0);
  R.L->Unlock();
  EXPECT_EQ(R.Log->Changes, 1);
  const int32_t H1 = R.L->GetItem(0)->Height;
  EXPECT_GT(H1, 0);
  EXPECT_EQ(R.L->ContentHeight, 10 * H1);
  EXPECT_EQ(R.L->GetItem(9)->GetOrigin().Y, 9 * H1);
  EXPECT_EQ(R.L->GetItem(9)->Width, 200);

  // A resize inside a lock realigns at the unlock and reports nothing when
  // the content height stayed.
  R.L->Lock();
  R.L->SetSize(150, 200);
  R.L->Unlock();
  EXPECT_EQ(R.Log->Changes, 1);
  EXPECT_EQ(R.L->GetItem(0)->Width, 150);
  // Hiding an item changes the content height: one event.
  R.L->Lock();
  R.L->GetItem(0)->SetVisible(false);
  R.L->GetItem(1)->SetVisible(false);
  R.L->Unlock();
  EXPECT_EQ(R.Log->Changes, 2);
  EXPECT_EQ(R.L->ContentHeight, 8 * H1);
  EXPECT_EQ(R.L->GetRequiredHeight(150), 8 * H1);
  // Nested locks report once at the outermost unlock.
  R.L->Lock();
  R.L->Lock();
  R.L->AddString(u"x");
  R.L->Unlock();
  EXPECT_EQ(R.Log->Changes, 2);
  R.L->Unlock();
  EXPECT_EQ(R.Log->Changes, 3);
}

// Outside a lock a new width lays the items out at once; a new height alone
// (the list box fitting the list to its content) leaves them in place.
TEST(FrameListBatch, ResizesRelayTheItemsOnlyForANewWidth) {
  TFrameListRig R({"a", "b", "c"});
  const int32_t H = R.L->GetItem(0)->Height;
  R.L->SetSize(120, 500);
  EXPECT_EQ(R.L->GetItem(2)->Width, 120);
  EXPECT_EQ(R.L->GetItem(2)->GetOrigin().Y, 2 * H);
  // An item moved by hand stays where it was put while only the height
  // changes, and goes back into the stack with the next width.
  R.L->GetItem(1)->SetOrigin(40, 7);
  R.L->SetSize(120, 3 * H);
  EXPECT_EQ(R.L->GetItem(1)->GetOrigin(), (TPoint{40, 7}));
  R.L->SetSize(90, 3 * H);
  EXPECT_EQ(R.L->GetItem(1)->GetOrigin(), (TPoint{0, H}));
  EXPECT_EQ(R.L->GetItem(1)->Width, 90);
}

TEST(FrameListSizes, CachedWidthAndHeightFollowTheCaption) {
  TFrameListRig R({"abc"});
  TFrameListItem* It = R.L->GetItem(0);
  // Margins 6 + 6 around three characters of 7 pixels.
  EXPECT_EQ(It->GetRequiredWidth(), 12 + 21);
  EXPECT_EQ(R.L->GetRequiredWidth(), 33);
  const int32_t H = It->GetRequiredHeight(200);
  EXPECT_EQ(H, It->GetCaptionEx(false)->GetRequiredHeight(188) + 6);
  EXPECT_EQ(It->HeightCacheCount, 1);
  It->GetRequiredHeight(100);
  It->GetRequiredHeight(50);
  EXPECT_EQ(It->HeightCacheCount, 2);
  EXPECT_EQ(It->HeightCache[0].Width, 100);
  EXPECT_EQ(It->HeightCache[1].Width, 50);
  // A caption change marks the caches stale.
  It->GetCaption()->SetText(u"abcdef");
  EXPECT_EQ(It->GetRequiredWidth(), 12 + 42);
  // The caption sits inside the margins.
  EXPECT_EQ(It->GetCaptionEx(false)->GetBounds(), (TRect{6, 3, 194, It->Height - 3}));
  // Without a list an item is a plain control.
  It->SetIndex(-1);
  It->SetSize(77, 9);
  EXPECT_EQ(It->GetRequiredWidth(), 77);
  EXPECT_EQ(It->GetRequiredHeight(5), 9);
}

TEST(FrameListDivider, ThemedHeightAndNeverSelected) {
  TFrameListRig R({"a", "-", "b"});
  R.L->MultiSelect = true;
  TFrameListItem* D = R.L->GetItem(1);
  EXPECT_FALSE(D->GetCanSelect());
  EXPECT_EQ(D->Height, 3 + 2 + 3);
  R.L->SelectAll();
  EXPECT_EQ(R.Checks(), "x.x");
  R.Click(1);
  EXPECT_EQ(R.L->GetActiveItem(), nullptr);
  D->SetChecked(true);
  EXPECT_FALSE(D->Checked);
  TFrameListItem* Fixed = R.L->InsertDiv(3, 5);
  EXPECT_EQ(Fixed->Height, 5);
  // The themed divider paints two lines inside the margins.
  int32_t Lines = 0;
  const TRect B = D->GetBounds();
  for (const auto& Op : R.H.PaintAll())
    if (Op.Kind == "fill" && Op.Rect.Left == 6 && Op.Rect.Right == 194 && Op.Rect.Top >= B.Top + 3 &&
        Op.Rect.Bottom <= B.Top + 5)
      ++Lines;
  EXPECT_EQ(Lines, 2);
}

// Mouse gestures on a MultiSelect list; each row starts from a fresh list
// of a, b, divider, d, e, f.
struct TListClickCase {
  const char* Name;
  std::vector<std::pair<int32_t, TShiftState>> Clicks;
  const char* Checks;
};

class FrameListClicks : public testing::TestWithParam<TListClickCase> {};

TEST_P(FrameListClicks, SelectionAfterClicks) {
  TFrameListRig R({"a", "b", "-", "d", "e", "f"});
  R.L->MultiSelect = true;
  for (const auto& [I, S] : GetParam().Clicks) {
    const int32_t Before = R.Log->Changes;
    R.Click(I, S);
    // Every activation reports at most once.
    EXPECT_LE(R.Log->Changes - Before, 2);
  }
  EXPECT_EQ(R.Checks(), GetParam().Checks);
}

const TShiftState SHIFT_KEYS{ssShift}, CTRL_KEYS{ssCtrl}, BOTH_KEYS{ssShift, ssCtrl};

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameListClicks,
    testing::Values(TListClickCase{"Plain", {{1, {}}}, ".A...."},
                    TListClickCase{"PlainMoves", {{1, {}}, {4, {}}}, "....A."},
                    TListClickCase{"CtrlToggles", {{0, {}}, {3, CTRL_KEYS}, {5, CTRL_KEYS}}, "x..x.A"},
                    TListClickCase{"CtrlUntoggles", {{0, {}}, {3, CTRL_KEYS}, {3, CTRL_KEYS}}, "x..a.."},
                    TListClickCase{"ShiftRangeFromAnchor", {{1, {}}, {4, SHIFT_KEYS}}, ".x.xA."},
                    TListClickCase{"ShiftRangeUpwards", {{4, {}}, {0, SHIFT_KEYS}}, "Ax.xx."},
                    TListClickCase{"ShiftKeepsAnchor", {{1, {}}, {4, SHIFT_KEYS}, {0, SHIFT_KEYS}}, "Ax...."},
                    TListClickCase{"ShiftWithoutAnchor", {{4, SHIFT_KEYS}}, "....a."},
                    TListClickCase{"ShiftCtrlIsPlain", {{1, {}}, {4, BOTH_KEYS}}, "....A."},
                    TListClickCase{"PlainOnActiveCollapses", {{1, {}}, {4, SHIFT_KEYS}, {4, {}}}, "....A."}),
    [](const testing::TestParamInfo<TListClickCase>& I) { return std::string(I.param.Name); });

TEST(FrameListMouse, WithoutMultiSelectOnlyTheActiveItemIsChecked) {
  TFrameListRig R({"a", "b", "c"});
  R.Click(0);
  R.Click(2, CTRL_KEYS);
  EXPECT_EQ(R.Checks(), "..A");
  R.Click(0, SHIFT_KEYS);
  EXPECT_EQ(R.Checks(), "A..");
  EXPECT_TRUE(R.L->Focused);
  // A release over the item clicks it; a double click clicks the list.
  EXPECT_EQ(R.Log->Clicks, 0);
  int32_t ItemClicks = 0;
  struct TItemClicks : TEventHandler {
    int32_t* N;
    void EventProc(TRefObject*, int32_t, TRefObject*) override { ++*N; }
  };
  auto C = MakeRef<TItemClicks>();
  C->N = &ItemClicks;
  R.L->GetItem(1)->GetEvents()->Add(CTRL_EVENT_CLICK, C.Get());
  R.Click(1);
  EXPECT_EQ(ItemClicks, 1);
  const TPoint P = R.At(1);
  R.H.Mouse(P.X, P.Y, mDblClick, 1, {ssLeft});
  R.H.Mouse(P.X, P.Y, mUp, 1);
  EXPECT_EQ(R.Log->Clicks, 1);
}

TEST(FrameListMouse, PressOnCheckedItemOfUnfocusedListWaitsForRelease) {
  TFrameListRig R({"a", "b", "c", "d"});
  R.L->MultiSelect = true;
  R.Click(0);
  R.Click(2, SHIFT_KEYS);
  ASSERT_EQ(R.Checks(), "xxA.");
  // Another control takes the focus.
  auto* Other = AllocFramePanel(R.H.Root->AddFrame(), u"other");
  Other->SetBoundsRect({0, 250, 50, 280});
  Other->SetFocus();
  ASSERT_FALSE(R.L->Focused);
  const TPoint P = R.At(1);
  R.H.Mouse(P.X, P.Y);
  R.H.Mouse(P.X, P.Y, mDown, 1, {ssLeft});
  EXPECT_TRUE(R.L->Focused);
  EXPECT_EQ(R.Checks(), "xxA.");  // nothing yet
  EXPECT_TRUE(R.L->GetItem(1)->PendingSelect);
  R.H.Mouse(P.X, P.Y, mUp, 1);
  EXPECT_EQ(R.Checks(), ".A..");

  // A release that lands on no item after a deferred press clears the
  // activation (a drag helper would have taken the capture first).
  R.Click(3, SHIFT_KEYS);
  ASSERT_EQ(R.Checks(), ".xxA");
  Other->SetFocus();
  const TPoint Q = R.At(2);
  R.H.Mouse(Q.X, Q.Y);
  R.H.Mouse(Q.X, Q.Y, mDown, 1, {ssLeft});
  R.H.Mouse(Q.X, 190, mMove, 0, {ssLeft});
  EXPECT_EQ(R.Checks(), ".xxA");
  R.H.Mouse(Q.X, 190, mUp, 1);
  EXPECT_EQ(R.Checks(), "....");
}

TEST(FrameListMouse, HotTrackActivatesOnMoveAndClearsOnLeave) {
  TFrameListRig R({"a", "b", "c"});
  R.L->HotTrack = true;
  const TPoint P = R.At(1);
  R.H.Mouse(P.X, P.Y);
  EXPECT_EQ(R.L->GetItemIndex(), 1);
  ASSERT_FALSE(R.Log->HotDuringActivation.empty());
  EXPECT_TRUE(R.Log->HotDuringActivation.back());
  EXPECT_FALSE(R.L->HotChange);
  const TPoint Q = R.At(2);
  R.H.Mouse(Q.X, Q.Y);
  EXPECT_EQ(R.L->GetItemIndex(), 2);
  R.H.Mouse(300, 280);  // off the list
  EXPECT_EQ(R.L->GetItemIndex(), -1);
}

TEST(FrameListKeys, MovesSkipDividersAndDisabledItems) {
  TFrameListRig R({"a", "-", "c", "d", "e"});
  R.L->GetItem(3)->SetEnabled(false);
  R.L->SetFocus();
  EXPECT_TRUE(R.Key(40));  // Down without an active item: the first
  EXPECT_EQ(R.L->GetItemIndex(), 0);
  EXPECT_TRUE(R.Key(40));
  EXPECT_EQ(R.L->GetItemIndex(), 2);
  EXPECT_TRUE(R.Key(40));
  EXPECT_EQ(R.L->GetItemIndex(), 4);
  EXPECT_TRUE(R.Key(40));  // at the end, no wrap
  EXPECT_EQ(R.L->GetItemIndex(), 4);
  R.L->CycleSelect = true;
  EXPECT_TRUE(R.Key(40));
  EXPECT_EQ(R.L->GetItemIndex(), 0);
  EXPECT_TRUE(R.Key(38));
  EXPECT_EQ(R.L->GetItemIndex(), 4);
  EXPECT_TRUE(R.Key(36));
  EXPECT_EQ(R.L->GetItemIndex(), 0);
  EXPECT_TRUE(R.Key(35));
  EXPECT_EQ(R.L->GetItemIndex(), 4);
  EXPECT_EQ(R.Checks(), "....A");
  EXPECT_TRUE(R.Key(37));
  EXPECT_TRUE(R.Key(39));
  EXPECT_EQ(R.L->GetItemIndex(), 4);
  // Enter clicks the active item.
  int32_t N = 0;
  struct TItemClickCount : TEventHandler {
    int32_t* P;
    void EventProc(TRefObject*, int32_t, TRefObject*) override { ++*P; }
  };
  auto C = MakeRef<TItemClickCount>();
  C->P = &N;
  R.L->GetItem(4)->GetEvents()->Add(CTRL_EVENT_CLICK, C.Get());
  EXPECT_TRUE(R.Key(13, {}, kPress));
  EXPECT_EQ(N, 1);
  // Ctrl+A does nothing in the bare list; other keys stay unhandled.
  EXPECT_FALSE(R.Key(65, CTRL_KEYS));
  EXPECT_GT(R.Log->KeysAfter, 0);
}

TEST(FrameListKeys, EmptyListLeavesHomeAndEndUnhandled) {
  TFrameListRig R({});
  R.L->SetFocus();
  EXPECT_FALSE(R.Key(36));
  EXPECT_FALSE(R.Key(35));
  EXPECT_TRUE(R.Key(40));
}

TEST(FrameListKeys, MultiSelectRangesAndToggles) {
  TFrameListRig R({"a", "b", "c", "d", "e"});
  R.L->MultiSelect = true;
  R.L->SetFocus();
  R.Key(40);
  R.Key(40);  // b active, anchor b
  R.Key(40, SHIFT_KEYS);
  R.Key(40, SHIFT_KEYS);
  EXPECT_EQ(R.Checks(), ".xxA.");
  R.Key(38, CTRL_KEYS);  // Ctrl moves without touching checks
  EXPECT_EQ(R.Checks(), ".xAx.");
  EXPECT_FALSE(R.Key(32, CTRL_KEYS));  // Ctrl+Space toggles, unhandled
  EXPECT_EQ(R.Checks(), ".xax.");
  // The toggled item is the anchor now: Shift+Ctrl spreads its state.
  R.Key(40, BOTH_KEYS);
  R.Key(40, BOTH_KEYS);
  EXPECT_EQ(R.Checks(), ".x..a");
  R.Key(36, BOTH_KEYS);
  EXPECT_EQ(R.Checks(), "a....");
  R.L->SelectAll();
  EXPECT_EQ(R.Checks(), "Axxxx");
  R.L->DeSelectAll();
  EXPECT_EQ(R.Checks(), "a....");
}

TEST(FrameListChecks, DeleteCheckedFreesCheckedItemsAndKeepsTheActiveChecked) {
  TFrameListRig R({"a", "b", "c", "d", "e"});
  R.L->MultiSelect = true;
  R.L->CheckSelected = false;
  EXPECT_EQ(R.L->DeleteChecked(), 0);
  EXPECT_EQ(R.L->GetCount(), 5);
  R.L->CheckSelected = true;
  R.Click(1);
  R.Click(3, CTRL_KEYS);
  R.Click(4, CTRL_KEYS);
  ASSERT_EQ(R.Checks(), ".x.xA");
  const int32_t Before = R.Log->Changes;
  EXPECT_EQ(R.L->DeleteChecked(), 3);
  EXPECT_EQ(R.Log->Changes, Before + 1);
  EXPECT_EQ(R.L->GetCount(), 2);
  EXPECT_EQ(CaptionText(R.L->GetItem(0)), "a");
  EXPECT_EQ(CaptionText(R.L->GetItem(1)), "c");
  // The active item moved on to a survivor, which ends up checked.
  EXPECT_EQ(R.Checks(), ".A");
  EXPECT_TRUE(R.L->CheckSelected);
  EXPECT_EQ(R.L->SelMode, lsmPlain);
}

TEST(FrameListTabStop, TheActiveItemCarriesTheTabStop) {
  TFrameListRig R({"a", "b"});
  EXPECT_TRUE(R.L->GetTabStop());
  R.L->SetActiveChild(R.L->GetItem(1));
  EXPECT_FALSE(R.L->GetTabStop());
  EXPECT_TRUE(R.L->GetItem(1)->GetTabStop());
  R.L->SetActiveChild(R.L->GetItem(0));
  EXPECT_FALSE(R.L->GetItem(1)->GetTabStop());
  R.L->SetTabStop(false);
  EXPECT_FALSE(R.L->GetItem(0)->GetTabStop());
  R.L->SetActiveChild(nullptr);
  EXPECT_FALSE(R.L->GetTabStop());
}

TEST(FrameListPaint, ItemsPaintTheirStateThroughTheTheme) {
  TFrameListRig R({"a", "b", "c"});
  R.L->SetBkColor(CLA_WHITE);
  R.L->SetFocus();
  R.Click(1);
  const TRect B = R.L->GetItem(1)->GetBounds();
  bool Brush = false;
  int32_t Background = 0;
  for (const auto& Op : R.H.PaintAll()) {
    if (Op.Kind == "brush" && Op.Rect == (TRect{B.Left + 1, B.Top, B.Right - 1, B.Bottom})) Brush = true;
    if (Op.Kind == "fill" && Op.Color == CLA_WHITE && Op.Rect == (TRect{0, 0, 200, 200})) ++Background;
  }
  EXPECT_TRUE(Brush);
  EXPECT_EQ(Background, 1);
  // With NoItemBackground nothing of the theme is painted.
  R.L->NoItemBackground = true;
  for (const auto& Op : R.H.PaintAll()) EXPECT_NE(Op.Kind, "brush");
  // A transparent colour equals another transparent one: no repaint.
  R.L->SetBkColor(CLA_TRANSPARENT);
  R.H.Repainted();
  R.L->SetBkColor(FColorA(1, 2, 3, 0));
  EXPECT_TRUE(IsRectEmpty(R.H.Repainted()));
}

// Children of an item in groups that start at a caption, each group one
// column: placed by width and centred or aligned on their baselines.
TEST(FrameListColumns, FormatExLaysGroupsIntoColumns) {
  TFrameListRig R({});
  auto* It = new TFrameListItem(R.L, 0);
  auto* C1 = It->GetCaption();
  C1->SetText(u"ab");
  auto* P1 = AllocFramePanel(It->AddFrame(), u"p1");
  P1->SetSize(10, 30);
  auto* C2 = AllocFrameCaption(It->AddFrame(), u"c2");
  C2->SetText(u"abcdefghijklmnopqrstuvwxyz");  // wider than its column
  const int32_t Widths[2] = {100, 80};
  R.L->FormatEx(Widths, 2);
  // Column 1: the caption at x 6 and the panel after it.
  EXPECT_EQ(C1->GetOrigin().X, 6);
  EXPECT_EQ(C1->Width, C1->GetRequiredWidth());
  EXPECT_EQ(P1->GetOrigin().X, 6 + C1->Width);
  // Column 2 starts at 100 + the left margin and is cut to its width.
  EXPECT_EQ(C2->GetOrigin().X, 106);
  EXPECT_EQ(C2->Width, 180 - 106 - 6);
  EXPECT_EQ(It->Width, 106 + C2->Width);
  // The item's height and baseline are those of the last column.
  EXPECT_EQ(It->Baseline, (C2->Baseline + It->Height - (C2->Height - C2->Baseline)) / 2);
  EXPECT_EQ(C2->GetOrigin().Y, It->Baseline - C2->Baseline);
  // One column only: the second group is left alone.
  const int32_t One[1] = {60};
  R.L->FormatEx(One, 1);
  EXPECT_EQ(It->Width, 6 + C1->Width + 10);
  EXPECT_EQ(It->Height, 30);
  EXPECT_EQ(P1->GetOrigin().Y, 0);
  EXPECT_EQ(It->GetObjectsBounds(), P1->GetBounds());
}

}  // namespace
