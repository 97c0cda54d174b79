// The base control: child lists in frame order, events, enable, sizes,
// focus with Tab and arrow navigation, scaling, and the animation phase.
#include "toolkit/core/FrameControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingSurface.h"
#include "toolkit/core/AniState.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DeferredFree.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/ExpValueCvt.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/core/ToolkitClock.h"

namespace {

using toolkittest::TRecordingFrameDevice;

// Writes "name:id" for every event of the controls it is linked to.
class TControlEventLog : public TEventHandler {
public:
  std::vector<std::string> Lines;
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject*) override {
    // The cast is unchecked and holds because Watch only links TFrameControl objects. Each
    // char16_t of the name is narrowed to char, so control names in these tests must stay ASCII to
    // compare correctly.
    const String N = static_cast<TFrameControl*>(Sender)->GetName();
    Lines.push_back(std::string(N.begin(), N.end()) + ":" + std::to_string(ID));
  }
  void Watch(TFrameControl* C, std::initializer_list<int32_t> IDs) { C->GetEvents()->AddEx(IDs, this); }
  // Hands over the lines and leaves the log empty, so each expectation sees only the events since
  // the previous Take.
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }
};

// Root that answers GetControlStyles from a plain pointer, so a test can change the scale of the
// whole tree through one object. The pointer is borrowed: the fixture frees the styles itself,
// after the root.
class TStyledRoot : public TGroupControl {
public:
  using TGroupControl::TGroupControl;
  TControlStyles* Styles = nullptr;
  TControlStyles* GetControlStyles() override { return Styles; }
};

struct FrameControlFixture : testing::Test {
  TRecordingFrameDevice* Device = nullptr;
  TDrawFrame* RootFrame = nullptr;
  TStyledRoot* Root = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TControlEventLog* Log = nullptr;

  // Builds from the outside in: the device allocates the root frame, the root control sits on that
  // frame, and the styles need their store first. Both scales start at 1.5, which the rounding
  // test relies on.
  void SetUp() override {
    Device = new TRecordingFrameDevice;
    RootFrame = Device->AllocRootFrame();
    Root = new TStyledRoot(RootFrame);
    Root->SetName(u"root");
    Root->SetSize(400, 300);
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.5, 1.5);
    Root->Styles = Styles;
    Log = new TControlEventLog;
  }
  // Controls go before the frame, styles and device they were built on, and the styles go before
  // their store.
  void TearDown() override {
    Log->Free();
    Root->Free();  // frees the subtree and its frames
    RootFrame->Free();
    Styles->Free();
    Store->Free();
    Device->Free();
  }
  // Appends a frame to the parent, so controls made later come later in frame order. The caller
  // must not free the result at the end of a test, because the root's Free takes the subtree with
  // it. Naming and sizing happen before any Watch call, so they leave no lines in the log.
  TFrameControl* Make(TFrameControl* Parent, const char16_t* Name, bool Tab = true, int32_t X = 0, int32_t Y = 0) {
    auto* C = new TFrameControl(Parent->AddFrame());
    C->SetName(Name);
    C->SetTabStop(Tab);
    C->SetBoundsRect({X, Y, X + 20, Y + 10});
    return C;
  }
  // Sends the key in at the root, so the tree itself has to route it along the focus path.
  void Key(uint16_t K, TKeyAction A, TShiftState S = {}) {
    auto D = MakeRef<TKeyboardData>();
    D->Key = K;
    D->Action = A;
    D->Shift = S;
    Root->PerformKeyboard(D.Get());
  }
  // Follows ActiveChild from the root to the deepest active control. With nothing focused the loop
  // does not run and the result is "root", which the unhandled-key cases expect.
  std::string FocusedName() {
    TFrameControl* C = Root;
    while (C->ActiveChild) C = C->ActiveChild;
    const String N = C->GetName();
    return std::string(N.begin(), N.end());
  }
};

TEST_F(FrameControlFixture, ChildrenTakeTheirPlaceInFrameOrder) {
  TFrameControl* B = Make(Root, u"b");
  // A's frame goes before B's: A comes first in the list.
  auto* A = new TFrameControl(Root->Frame->InsertBefore(B->Frame));
  A->SetName(u"a");
  EXPECT_EQ(Root->FirstChild(), A);
  EXPECT_EQ(A->Next(), B);
  // B was created first with nothing before it; inserting A's frame ahead of it must push its
  // index to 1.
  EXPECT_EQ(B->Index, 1);
  EXPECT_EQ(Root->Children.IndexOf(B), 1);
  // Tab order may differ from paint order.
  B->SetIndex(0);
  EXPECT_EQ(Root->FirstChild(), B);
  // Only the control list was reordered: B now leads it, while A's frame is still first among the
  // frames.
  EXPECT_EQ(Root->Frame->FirstChild(), A->Frame);
  // The name is "a", so "A" matches only when the last argument is true and letter case is
  // ignored.
  EXPECT_EQ(FindCtrlByID(Root, u"A", true), A);
  EXPECT_EQ(FindCtrlByID(Root, u"A", false), nullptr);
  TFrameControl* G = Make(A, u"Grand");
  // Grand is a child of A, so the search has to go below the root's direct children.
  EXPECT_EQ(FindCtrlByID(Root, u"grand", true), G);
  EXPECT_EQ(GetRootControl(G), Root);
}

TEST_F(FrameControlFixture, EnableChangesReachDescendantsThatFollowTheirParent) {
  TFrameControl* Panel = Make(Root, u"panel");
  TFrameControl* Follow = Make(Panel, u"follow");
  TFrameControl* Own = Make(Panel, u"own");
  // With a mode of its own, this control no longer follows the panel: it stays enabled below and
  // sends no event.
  Own->SetEnableMode(em_Enable);
  for (TFrameControl* C : {Panel, Follow, Own}) Log->Watch(C, {CTRL_EVENT_ENABLE});
  Panel->SetEnabled(false);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"panel:6", "follow:6"}));
  EXPECT_FALSE(Follow->GetEnabled());
  EXPECT_TRUE(Own->GetEnabled());
  Panel->SetEnabled(false);  // unchanged: nothing
  EXPECT_TRUE(Log->Take().empty());
}

TEST_F(FrameControlFixture, SizesAreAdjustedAndTheSameSizeSendsNothing) {
  TFrameControl* C = Make(Root, u"c");
  Log->Watch(C, {CTRL_EVENT_BEFORE_SIZE, CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_BEFORE_ORIGIN, CTRL_EVENT_AFTER_ORIGIN});
  // Negative sizes become 0. The control was 20 x 10, so this is still a real change and sends the
  // before and after events, 7 and 8.
  C->SetSize(-4, -1);
  EXPECT_EQ(C->Width, 0);
  EXPECT_EQ(C->Height, 0);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"c:7", "c:8"}));
  // Both calls repeat the current values, 0 x 0 at (0, 0), so neither may send an event.
  C->SetSize(0, 0);
  C->SetOrigin(0, 0);
  EXPECT_TRUE(Log->Take().empty());
  C->SetOrigin(5, 6);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"c:9", "c:10"}));
  // The size is still 0 x 0, so right and bottom equal left and top.
  EXPECT_EQ(C->GetBounds(), Rect(5, 6, 5, 6));
  // Format with the required-width marker sizes to the required width.
  C->SetSize(33, 12);
  // The call returns the height, 12, and must leave the width at 33.
  EXPECT_EQ(C->Format(int32_t(0x80000001u)), 12);
  EXPECT_EQ(C->Width, 33);
}

TEST_F(FrameControlFixture, DesignPixelsScaleHalvesToEven) {
  TFrameControl* C = Make(Root, u"c");
  EXPECT_EQ(C->IScale(5), 8);  // 7.5
  EXPECT_EQ(C->IScale(3), 4);  // 4.5: even, not 5
  EXPECT_EQ(C->IScale(1), 2);  // 1.5: not truncated to 1
  // The scale is changed on the shared styles object, and the next IScale must use it without the
  // control being told. 2 x 1.25 = 2.5 goes down to the even 2, while 6 x 1.25 = 7.5 goes up to
  // the even 8.
  Styles->ScaleX = 1.25;
  EXPECT_EQ(C->IScale(2), 2);  // 2.5
  EXPECT_EQ(C->IScale(6), 8);  // 7.5
  Styles->ScaleX = 2;
  EXPECT_EQ(C->IScale(7), 14);
  // The child has no styles of its own; the lookup from its frame must arrive at the root's
  // object.
  EXPECT_EQ(GetFrameStyles(C->Frame), Styles);
}

struct TabCase {
  const char* Name;
  std::vector<std::pair<uint16_t, int>> Keys;  // key, action (0 up, 1 down, 2 press) | shift << 4
  const char* Want;
};

class FocusNavigationTest : public FrameControlFixture, public testing::WithParamInterface<TabCase> {};

TEST_P(FocusNavigationTest, TabAndArrowsMoveAmongEnabledVisibleStops) {
  // root: a, panel{b, hidden{x}, off{y}}, c (no tab stop), d (tab only)
  Make(Root, u"a");
  // The panel is not a stop itself, but the stops inside it must still be reached.
  TFrameControl* Panel = Make(Root, u"panel", false);
  Make(Panel, u"b");
  TFrameControl* Hidden = Make(Panel, u"hidden", false);
  Make(Hidden, u"x");
  // x remains a tab stop; it has to be skipped because its parent is hidden. In the same way y is
  // skipped below the disabled parent.
  Hidden->SetVisible(false);
  TFrameControl* Off = Make(Panel, u"off", false);
  Make(Off, u"y");
  Off->SetEnabled(false);
  Make(Root, u"c", false);
  class TTabOnly : public TFrameControl {
  public:
    using TFrameControl::TFrameControl;
    // Accepts Tab but not the arrows, which makes d the one stop where the two kinds of navigation
    // differ.
    TTabStopModeSet GetTabStopMode() override { return TabStopModes(true, false); }
  };
  auto* D = new TTabOnly(Root->AddFrame());
  D->SetName(u"d");
  D->SetTabStop(true);
  D->SetSize(5, 5);
  // Unpacks the action from the low four bits and the shift set from the bits above. For example,
  // 2 | ShiftBits gives action 2, a press, with only ssShift set.
  for (auto [K, A] : GetParam().Keys) {
    const TShiftState S = TShiftState::FromBits(uint8_t(A >> 4));
    Key(K, TKeyAction(A & 15), S);
  }
  EXPECT_EQ(FocusedName(), GetParam().Want) << GetParam().Name;
}

// Moved up by four bits so that they can be combined with an action without touching it.
constexpr int ShiftBits = (1 << ssShift) << 4, CtrlBits = (1 << ssCtrl) << 4;

// Tab visits a, b, d and then a again, and acts on the press (2). The arrows act on the key down
// (1) and visit only a and b: three times Down gives a, b, a, and Right then Left goes to a and
// back round to b.
INSTANTIATE_TEST_SUITE_P(
    Keys, FocusNavigationTest,
    testing::Values(TabCase{"tab", {{9, 2}}, "a"}, TabCase{"tab tab", {{9, 2}, {9, 2}}, "b"},
                    TabCase{"past the hidden and disabled panels", {{9, 2}, {9, 2}, {9, 2}}, "d"},
                    TabCase{"wraps to the first", {{9, 2}, {9, 2}, {9, 2}, {9, 2}}, "a"},
                    TabCase{"shift tab from nothing: the last", {{9, 2 | ShiftBits}}, "d"},
                    TabCase{"shift tab on the first wraps", {{9, 2}, {9, 2 | ShiftBits}}, "d"},
                    TabCase{"ctrl tab is not handled", {{9, 2 | CtrlBits}}, "root"},
                    TabCase{"tab as a key down moves nothing", {{9, 1}}, "root"},
                    TabCase{"arrows skip tab-only stops", {{40, 1}, {40, 1}, {40, 1}}, "a"},
                    TabCase{"left goes back", {{39, 1}, {37, 1}}, "b"}));

TEST_F(FrameControlFixture, KeysGoDownTheFocusPathAndUnhandledOnesComeBackUp) {
  TFrameControl* Panel = Make(Root, u"panel", false);
  TFrameControl* Edit = Make(Panel, u"edit");
  // The cast gives all list elements one type; without it the braced list could not be deduced.
  for (TFrameControl* C : {(TFrameControl*)Root, Panel, Edit}) Log->Watch(C, {CTRL_EVENT_KEY, CTRL_EVENT_KEY_AFTER});
  Log->Watch(Edit, {CTRL_EVENT_FOCUS});
  Edit->SetFocus();
  EXPECT_TRUE(Edit->Focused);
  EXPECT_TRUE(Panel->Focused);
  EXPECT_TRUE(Root->Focused);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"edit:5"}));
  Key(65, kDown);
  // Event 14 reaches only the focused control here, and 15 then climbs from it to the root, since
  // no handler consumes the key.
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"edit:14", "edit:15", "panel:15", "root:15"}));
  // Moving the focus away clears the path below the old active child.
  TFrameControl* Other = Make(Root, u"other");
  Other->SetFocus();
  EXPECT_FALSE(Edit->Focused);
  EXPECT_FALSE(Panel->Focused);
  // The same event, 5, reports losing the focus as well as gaining it.
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"edit:5"}));
}

TEST_F(FrameControlFixture, WheelPassesAControlThatDoesNotAcceptIt) {
  // Both controls cover the same 20 x 10 area, and the later one, front, lies on top.
  TFrameControl* Back = Make(Root, u"back", false, 0, 0);
  TFrameControl* Front = Make(Root, u"front", false, 0, 0);
  Front->AcceptWheel = false;
  Log->Watch(Back, {CTRL_EVENT_MOUSE});
  Log->Watch(Front, {CTRL_EVENT_MOUSE});
  Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
  // The move makes front the control under the mouse and accounts for the first logged line. The
  // wheel then has to pass front by and reach back, also logged as event 11.
  Device->PerformMouse(RootFrame, {5, 5}, {5, 5}, {}, mMove, 0, true);
  TWheelParams W = WheelParams(1, 0, nullptr);
  Device->PerformWheel(RootFrame, {}, W);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"front:11", "back:11"}));
}

TEST_F(FrameControlFixture, AControlFreedInItsClickLeavesTheTreeConsistent) {
  TFrameControl* Panel = Make(Root, u"panel", false);
  TFrameControl* Button = Make(Panel, u"button");
  Make(Panel, u"after");
  Button->SetFocus();
  class TFreeOnClick : public TEventHandler {
  public:
    void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
      static_cast<TFrameControl*>(Sender)->Free();
    }
  };
  auto H = MakeRef<TFreeOnClick>();
  Button->GetEvents()->Add(CTRL_EVENT_CLICK, H.Get());
  // Holds back the actual freeing, so the button that frees itself in its handler still exists
  // while DoClick is running on it.
  LockGarbage();
  Button->DoClick();
  EXPECT_EQ(Panel->Children.Count(), 2);  // still there until the dispatch ends
  UnlockGarbage();
  ASSERT_EQ(Panel->Children.Count(), 1);
  // "after" had index 1 and must move up to 0 once the button is gone.
  EXPECT_EQ(Panel->FirstChild()->Index, 0);
  // The button had the focus; a pointer left here would refer to a freed control.
  EXPECT_EQ(Panel->ActiveChild, nullptr);
  EXPECT_EQ(Panel->Frame->ChildCount(), 1);
  // Navigation must still work after its starting point has vanished; "after" is the only stop
  // left.
  Key(9, kPress);
  EXPECT_EQ(FocusedName(), "after");
}

// ---- Animation phase and exponential scale --------------------------------------

uint32_t GAniNow = 0;
uint32_t AniTestClock() { return GAniNow; }

struct AniStateFixture : testing::Test {
  void SetUp() override {
    GAniNow = 100000;
    TOOLKITCLOCK = &AniTestClock;
  }
  // The clock pointer is global, so it is reset to keep the fake clock out of other tests.
  void TearDown() override { TOOLKITCLOCK = nullptr; }
};

TEST_F(AniStateFixture, PhasesRunOverTheirDurationAndReverseFromWhereTheyAre) {
  TAniState S;
  // Returns true when the target changes. At 100 of 200 ms the phase is 0.5; at 200 ms it is
  // exactly 1 and the transition is no longer active, so asking for the same target again returns
  // false.
  EXPECT_TRUE(SetAniTarget(S, true, 200));
  GAniNow += 100;
  EXPECT_NEAR(GetAniPhase(S), 0.5f, 1e-4);
  GAniNow += 100;
  EXPECT_EQ(GetAniPhase(S), 1.0f);
  EXPECT_FALSE(S.Active);
  EXPECT_FALSE(SetAniTarget(S, true, 200));
  // Reverse after 50 ms of a transition toward off.
  EXPECT_TRUE(SetAniTarget(S, false, 200));
  GAniNow += 50;
  // 50 of 200 ms toward off: 1 - 50 / 200 = 0.75.
  EXPECT_NEAR(GetAniPhase(S), 0.75f, 1e-4);
  EXPECT_TRUE(SetAniTarget(S, true, 200));
  // Turning round must not jump. The phase continues from 0.75, and the missing 0.25 takes a
  // quarter of the duration, so 50 ms later it is exactly 1.
  EXPECT_NEAR(GetAniPhase(S), 0.75f, 1e-4);
  GAniNow += 50;
  EXPECT_EQ(GetAniPhase(S), 1.0f);
  // Duration 0 jumps.
  EXPECT_TRUE(SetAniTarget(S, false, 0));
  EXPECT_EQ(GetAniPhase(S), 0.0f);
  EXPECT_FALSE(S.Active);
}

TEST_F(AniStateFixture, ExponentialScaleRoundTrips) {
  TExpValueCvt C;
  C.Init(3, 0, 100, 100);
  EXPECT_NEAR(C.Pos2Value(0), 0, 1e-9);
  EXPECT_NEAR(C.Pos2Value(100), 100, 1e-9);
  // The two conversions must be inverse to each other between the end points too, not only at 0
  // and 100.
  for (double X : {0.5, 7.0, 42.0, 99.0}) EXPECT_NEAR(C.Value2Pos(C.Pos2Value(X)), X, 1e-9);
  EXPECT_LT(C.Pos2Value(50), 50);  // fine steps at the small end
  EXPECT_EQ(C.StrValue2Pos(u"100"), u"100");
  // Text that is not a number gives position 0 rather than an error.
  EXPECT_EQ(C.StrValue2Pos(u"junk"), u"0");
}

}  // namespace
