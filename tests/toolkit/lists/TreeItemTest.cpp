// The tree model over a frame list: children and states, the items'
// visibility after expanding, collapsing and filtering, depth-first
// reordering, binding and unbinding items, the arrow icon's geometry, and
// the mouse rules (arrow press, double clicks, the right button) driven
// through the device's mouse dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameTreeIcon.h"
#include "toolkit/lists/TreeItem.h"

namespace {

using toolkittest::TControlTestHost;

TByteString TreeKey(const char* S) { return StringToByteString(String(S, S + std::char_traits<char>::length(S))); }

// Records state changes and right clicks of the nodes it is hooked to, and
// hides the nodes whose keys it is told.
class TTreeModelSpy : public TRefObject {
public:
  std::vector<std::string> Log;
  std::vector<std::string> Hidden;
  void StateChanged(TTreeItem* Item) { Log.push_back("state " + std::string(Item->Key.View())); }
  void ItemClicked(TTreeItem* Item, TMouseData*) { Log.push_back("click " + std::string(Item->Key.View())); }
  void Filter(TTreeItem* Item, bool& Visible) {
    for (const std::string& H : Hidden)
      if (Item->Key.View() == H) Visible = false;
  }
};

// A 300 x 300 list at the host's origin and a tree whose every node has an
// item of the list (made in creation order, so the list starts in depth
// first order when the tree is built that way).
struct TTreeModelRig {
  TControlTestHost H;
  TFrameList* L;
  TRef<TTreeModelSpy> Spy = MakeRef<TTreeModelSpy>();
  std::vector<TTreeItem*> Roots;

  TTreeModelRig() {
    L = AllocFrameList(H.Root->AddFrame(), u"tree");
    L->SetBoundsRect({0, 0, 300, 300});
  }
  ~TTreeModelRig() {
    for (TTreeItem* R : Roots) R->Free();
  }
  TTreeItem* Add(TTreeItem* Parent, const char* Key) {
    auto* N = new TTreeItem(Parent, TreeKey(Key));
    if (!Parent) Roots.push_back(N);
    N->OnStateChange = MakeMethod<&TTreeModelSpy::StateChanged>(Spy.Get());
    N->OnItemClick = MakeMethod<&TTreeModelSpy::ItemClicked>(Spy.Get());
    N->SetListItem(L->AddString(String(Key, Key + std::char_traits<char>::length(Key))));
    return N;
  }
  // "1" for a visible item, "0" for a hidden one, in list order.
  std::string Visible() {
    std::string S;
    for (int32_t I = 0; I < L->GetCount(); ++I) S += L->GetItem(I)->GetVisible() ? '1' : '0';
    return S;
  }
  std::string Order() {
    std::string S;
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      const String T = L->GetItem(I)->GetCaption()->GetText();
      S += std::string(T.begin(), T.end()) + " ";
    }
    return S;
  }
  TFrameTreeIcon* Icon(TTreeItem* N) {
    TFrameCaption* C = N->ListItem->GetCaption();
    for (int32_t I = 0; I < C->Children.Count(); ++I)
      if (C->Children.GetControl(I)->GetName() == N->IconName) return dynamic_cast<TFrameTreeIcon*>(C->Children.GetControl(I));
    return nullptr;
  }
  // The centre of N's arrow in root coordinates.
  TPoint ArrowAt(TTreeItem* N) {
    H.Update();
    TFrameTreeIcon* I = Icon(N);
    const TPoint A = I->ClientToAbsolute(I->ArrowControl->GetOrigin().X + I->ArrowControl->Width / 2,
                                         I->Height / 2);
    return A;
  }
  // A point on N's item right of its text.
  TPoint BodyAt(TTreeItem* N) {
    H.Update();
    const TRect B = N->ListItem->GetBounds();
    return {B.Right - 10, (B.Top + B.Bottom) / 2};
  }
};

// r (a (a1, a2 (a2x)), b (b1))
struct TTreeModelSample : TTreeModelRig {
  TTreeItem *R, *A, *A1, *A2, *A2x, *B, *B1;
  TTreeModelSample() {
    R = Add(nullptr, "r");
    A = Add(R, "a");
    A1 = Add(A, "a1");
    A2 = Add(A, "a2");
    A2x = Add(A2, "a2x");
    B = Add(R, "b");
    B1 = Add(B, "b1");
  }
};

TEST(TreeModel, ChildrenJoinAtTheEndAndMakeTheParentCollapsed) {
  TTreeModelRig T;
  TTreeItem* R = T.Add(nullptr, "r");
  EXPECT_EQ(R->State, tisSimple);
  TTreeItem* A = T.Add(R, "a");
  TTreeItem* B = T.Add(R, "b");
  EXPECT_EQ(R->State, tisCollapsed);
  EXPECT_EQ(R->GetCount(), 2);
  EXPECT_EQ(R->FirstChild(), A);
  EXPECT_EQ(R->LastChild(), B);
  EXPECT_EQ(B->GetLevel(), 1);
  EXPECT_EQ(R->GetLevel(), 0);
  // Inserting an existing child moves nothing; Index is not used.
  EXPECT_EQ(R->InsertChild(0, B), 1);
  auto* C = new TTreeItem(nullptr, TreeKey("c"));
  EXPECT_EQ(R->InsertChild(0, C), 2);
  EXPECT_EQ(C->Parent, R);
  EXPECT_EQ(FindTreeChildItem(R, TreeKey("b")), B);
  EXPECT_EQ(FindTreeChildItem(R, TreeKey("x")), nullptr);
  C->SetItemIndex(0);
  EXPECT_EQ(R->FirstChild(), C);
  // The first child made r collapsed, once.
  EXPECT_EQ(T.Spy->Log, (std::vector<std::string>{"state r"}));
  // Removing every child keeps the state.
  EXPECT_FALSE(R->RemoveItem(5));
  EXPECT_TRUE(R->RemoveItem(0));
  R->Clear();
  EXPECT_EQ(R->GetCount(), 0);
  EXPECT_EQ(R->State, tisCollapsed);
  // Their items stay in the list without their nodes.
  EXPECT_EQ(T.L->GetCount(), 3);
}

TEST(TreeModel, VisibilityFollowsEveryAncestor) {
  TTreeModelSample T;
  // r is a root: shown; all below are collapsed away.
  EXPECT_EQ(T.Visible(), "1000000");
  struct TStep {
    const char* Node;
    TTreeItemState State;
    const char* Visible;
  };
  const TStep Steps[] = {
      {"r", tisExpanded, "1100010"},  {"a", tisExpanded, "1111010"},  {"a2", tisExpanded, "1111110"},
      {"a", tisCollapsed, "1100010"},  // a2x hidden too, though a2 is expanded
      {"r", tisCollapsed, "1000000"}, {"r", tisExpanded, "1100010"},  {"a", tisExpanded, "1111110"},
      {"b", tisExpanded, "1111111"},
  };
  for (const TStep& S : Steps) {
    TTreeItem* N = S.Node == std::string("r") ? T.R : S.Node == std::string("a") ? T.A
                                                 : S.Node == std::string("a2") ? T.A2 : T.B;
    N->SetState(S.State);
    EXPECT_EQ(T.Visible(), S.Visible) << S.Node << " -> " << int(S.State);
  }
  // Hidden items cannot be selected.
  T.A->SetState(tisCollapsed);
  EXPECT_FALSE(T.A1->ListItem->GetCanSelect());
  EXPECT_TRUE(T.B1->ListItem->GetCanSelect());
}

TEST(TreeModel, ChangesInsideOneStateChangeRealignTheListOnce) {
  TTreeModelSample T;
  int32_t Changes = 0;
  class TCount : public TEventHandler {
  public:
    int32_t* N = nullptr;
    void EventProc(TRefObject*, int32_t, TRefObject*) override { ++*N; }
  };
  auto C = MakeRef<TCount>();
  C->N = &Changes;
  T.L->GetEvents()->Add(CTRL_EVENT_CHANGE, C.Get());
  T.A->SetState(tisExpanded);
  T.R->SetState(tisExpanded);  // shows a, a1, a2 and b
  EXPECT_EQ(Changes, 1);
}

TEST(TreeModel, FilterHidesANodeAndItsSubtree) {
  TTreeModelSample T;
  for (TTreeItem* N : {T.R, T.A, T.A1, T.A2, T.A2x, T.B, T.B1})
    N->OnFilter = MakeMethod<&TTreeModelSpy::Filter>(T.Spy.Get());
  T.A->SetState(tisExpanded);
  T.A2->SetState(tisExpanded);
  T.B->SetState(tisExpanded);
  T.R->SetState(tisExpanded);
  EXPECT_EQ(T.Visible(), "1111111");
  T.Spy->Hidden = {"a"};
  T.R->DoAfterStateChange();
  EXPECT_EQ(T.Visible(), "1000011");
  EXPECT_FALSE(T.A->ListItem->GetCanSelect());
  T.Spy->Hidden = {"a2x", "b"};
  T.R->DoAfterStateChange();
  EXPECT_EQ(T.Visible(), "1111000");
  T.Spy->Hidden.clear();
  T.R->DoAfterStateChange();
  EXPECT_EQ(T.Visible(), "1111111");
}

TEST(TreeModel, ReorderPutsItemsDepthFirst) {
  // 1 + 2 + 3 nodes, their items made in a scrambled order.
  TTreeModelRig T;
  const char* Made[] = {"c2", "b", "c1", "r", "c3", "a"};
  std::vector<TFrameListItem*> Items;
  for (const char* K : Made) Items.push_back(T.L->AddString(String(K, K + std::char_traits<char>::length(K))));
  auto Bind = [&](TTreeItem* Parent, const char* Key, int32_t Made) {
    auto* N = new TTreeItem(Parent, TreeKey(Key));
    if (!Parent) T.Roots.push_back(N);
    N->SetListItem(Items[size_t(Made)]);
    return N;
  };
  TTreeItem* R = Bind(nullptr, "r", 3);
  TTreeItem* A = Bind(R, "a", 5);
  TTreeItem* B = Bind(R, "b", 1);
  Bind(A, "c1", 2);
  Bind(A, "c2", 0);
  Bind(B, "c3", 4);
  EXPECT_EQ(T.Order(), "c2 b c1 r c3 a ");
  EXPECT_EQ(ReorderItems(R, 0), 6);
  EXPECT_EQ(T.Order(), "r a c1 c2 b c3 ");
  // A subtree placed higher up: its items follow one another from there.
  EXPECT_EQ(ReorderItems(B, 1), 2);
  EXPECT_EQ(T.Order(), "r b c3 a c1 c2 ");
  EXPECT_EQ(ReorderItems(nullptr, 0), 0);
}

TEST(TreeModel, BindingTakesTheCaptionAndPlacesOneIcon) {
  TTreeModelRig T;
  TFrameListItem* I1 = T.L->AddString(u"from item");
  TFrameListItem* I2 = T.L->AddString(u"second");
  auto* R = new TTreeItem(nullptr, TreeKey("r"));
  T.Roots.push_back(R);
  R->SetListItem(I1);
  // An empty node caption adopts the item's.
  EXPECT_EQ(R->Caption, u"from item");
  TFrameTreeIcon* Icon = T.Icon(R);
  ASSERT_NE(Icon, nullptr);
  EXPECT_EQ(I1->GetCaption()->FirstChild(), Icon);
  EXPECT_EQ(Icon->State, tisSimple);
  EXPECT_EQ(Icon->ArrowImage, nullptr);
  R->SetCaption(u"renamed");
  EXPECT_EQ(I1->GetCaption()->GetText(), u"renamed");
  // Moving to another item takes the node's caption there and the icon away.
  R->SetListItem(I2);
  EXPECT_EQ(I2->GetCaption()->GetText(), u"renamed");
  EXPECT_EQ(I1->GetCaption()->Children.Count(), 0);
  ASSERT_NE(T.Icon(R), nullptr);
  // A child gives the icon the collapsed arrow.
  auto* C = new TTreeItem(R, TreeKey("c"));
  (void)C;
  EXPECT_EQ(T.Icon(R)->State, tisCollapsed);
  EXPECT_NE(T.Icon(R)->ArrowImage, nullptr);
  EXPECT_EQ(T.Icon(R)->ArrowControl->Image, T.Icon(R)->ArrowImage);
  R->SetState(tisExpanded);
  EXPECT_EQ(T.Icon(R)->State, tisExpanded);
  // The item's end drops the node's reference; the node then drives nothing.
  I2->Free();
  EXPECT_EQ(R->ListItem, nullptr);
  R->SetState(tisCollapsed);
  R->SetCaption(u"after");
  EXPECT_EQ(R->GetCaption(), u"after");
}

TEST(TreeModel, FindTreeItemLooksInTheTags) {
  TTreeModelRig T;
  TFrameListItem* I = T.L->AddString(u"x");
  EXPECT_EQ(FindTreeItem(I), nullptr);
  auto* N = new TTreeItem(nullptr, TreeKey("x"));
  I->GetTags()->Add(N);  // the item owns it now
  EXPECT_EQ(FindTreeItem(I), N);
  EXPECT_EQ(FindTreeItem(nullptr), nullptr);
}

TEST(TreeModel, NodeTagsAreFoundByClassAndFreedWithTheNode) {
  class TTreeTagA : public TRefObject {};
  class TTreeTagB : public TRefObject {};
  auto* N = new TTreeItem(nullptr, TreeKey("n"));
  auto* A = new TTreeTagA;
  N->AddTag(A);
  EXPECT_EQ(N->FindTag<TTreeTagA>(), A);
  EXPECT_EQ(N->FindTag<TTreeTagB>(), nullptr);
  const int Before = LiveObjectCount();
  N->Free();
  EXPECT_EQ(LiveObjectCount(), Before - 3);  // the node, its tag and its tag list
}

// Arrow icon geometry by level: indentation, arrow place, width.
struct TTreeIconCase {
  int32_t Level;
  int32_t ArrowX;
  int32_t Width;
};
class TreeIconGeometry : public testing::TestWithParam<TTreeIconCase> {};

TEST_P(TreeIconGeometry, IndentsByLevel) {
  const TTreeIconCase C = GetParam();
  TTreeModelRig T;
  TTreeItem* N = T.Add(nullptr, "n");
  for (int32_t I = 0; I < C.Level; ++I) N = T.Add(N, "n");
  if (N->Parent) N->Parent->SetState(tisExpanded);
  T.Add(N, "leaf");  // N gets an arrow
  TFrameTreeIcon* Icon = T.Icon(N);
  ASSERT_NE(Icon, nullptr);
  EXPECT_EQ(Icon->Level, C.Level);
  EXPECT_EQ(Icon->GetLevelSpace(), 8 * C.Level);
  EXPECT_EQ(TFrameTreeIcon::GetArrowWidth(C.Level, Icon), 16);
  EXPECT_EQ(Icon->Width, C.Width);
  EXPECT_EQ(Icon->ArrowControl->GetOrigin().X, C.ArrowX);
  // Centred in the caption's height.
  const int32_t Y = Icon->ArrowControl->GetOrigin().Y;
  EXPECT_EQ(Y, std::max((Icon->Height - Icon->ArrowControl->Height) / 2, 0));
  EXPECT_EQ(Icon->Height, std::max(Icon->Parent->Height, Icon->ArrowControl->Height));
  // The icon answers the arrow code everywhere inside, nothing outside.
  EXPECT_EQ(Icon->HitTest(0, 0), TREE_HIT_ARROW);
  EXPECT_EQ(Icon->HitTest(Icon->Width, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, TreeIconGeometry,
                         testing::Values(TTreeIconCase{0, 4, 16}, TTreeIconCase{1, 12, 24}, TTreeIconCase{3, 28, 40}));

TEST(TreeModel, ArrowPressAndDoubleClicksToggle) {
  TTreeModelSample T;
  T.R->SetState(tisExpanded);
  T.Spy->Log.clear();
  // A left press on a's arrow expands it, another collapses it.
  TPoint P = T.ArrowAt(T.A);
  T.H.Mouse(P.X, P.Y);
  T.H.Mouse(P.X, P.Y, mDown, MOUSE_LEFT, {ssLeft});
  T.H.Mouse(P.X, P.Y, mUp, MOUSE_LEFT);
  EXPECT_EQ(T.A->State, tisExpanded);
  EXPECT_EQ(T.Visible(), "1111010");
  // The arrow turns hot under the mouse.
  EXPECT_TRUE(T.Icon(T.A)->IsHot);
  // A double click on the arrow toggles only through its press.
  T.H.Mouse(P.X, P.Y, mDown, MOUSE_LEFT, {ssLeft});
  T.H.Mouse(P.X, P.Y, mUp, MOUSE_LEFT);
  EXPECT_EQ(T.A->State, tisCollapsed);
  T.H.Mouse(P.X, P.Y, mDblClick, MOUSE_LEFT, {ssLeft});
  EXPECT_EQ(T.A->State, tisCollapsed);
  // Off the arrow it cools down again.
  TPoint Q = T.BodyAt(T.A);
  T.H.Mouse(Q.X, Q.Y);
  EXPECT_FALSE(T.Icon(T.A)->IsHot);
  // A press on the body selects without toggling; a double click there toggles.
  T.H.Mouse(Q.X, Q.Y, mDown, MOUSE_LEFT, {ssLeft});
  T.H.Mouse(Q.X, Q.Y, mUp, MOUSE_LEFT);
  EXPECT_EQ(T.A->State, tisCollapsed);
  EXPECT_EQ(T.L->GetActiveItem(), T.A->ListItem);
  T.H.Mouse(Q.X, Q.Y, mDblClick, MOUSE_LEFT, {ssLeft});
  EXPECT_EQ(T.A->State, tisExpanded);
  // A simple node has nothing to toggle.
  P = T.ArrowAt(T.A1);
  T.H.Mouse(P.X, P.Y);
  T.H.Mouse(P.X, P.Y, mDown, MOUSE_LEFT, {ssLeft});
  T.H.Mouse(P.X, P.Y, mUp, MOUSE_LEFT);
  EXPECT_EQ(T.A1->State, tisSimple);
  EXPECT_EQ(T.Spy->Log, (std::vector<std::string>{"state a", "state a", "state a"}));
}

TEST(TreeModel, RightButtonActivatesAndChecksThenReportsTheRelease) {
  TTreeModelSample T;
  T.R->SetState(tisExpanded);
  T.L->CheckSelected = false;
  T.Spy->Log.clear();
  const TPoint Q = T.BodyAt(T.B);
  T.H.Mouse(Q.X, Q.Y);
  T.H.Mouse(Q.X, Q.Y, mDown, MOUSE_RIGHT, {ssRight});
  EXPECT_EQ(T.L->GetActiveItem(), T.B->ListItem);
  EXPECT_TRUE(T.B->ListItem->Checked);
  EXPECT_FALSE(T.L->CheckSelected);
  EXPECT_TRUE(T.Spy->Log.empty());
  T.H.Mouse(Q.X, Q.Y, mUp, MOUSE_RIGHT);
  EXPECT_EQ(T.Spy->Log, (std::vector<std::string>{"click b"}));
}

}  // namespace
