// The look-independent controls: check box states, radio groups, the
// button helper's Return and Escape, speed button click parts, scroll
// parameters and the caption text filter, driven through the window's key
// entry.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "toolkit/controls/ButtonHelper.h"
#include "toolkit/controls/FocusHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/controls/StdControl.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ControlEvents.h"

namespace {

using toolkittest::TControlBench;

// Has no caption, so the check box's state, focus and event rules are tested without any text. The
// two classes below do the same for the radio and speed buttons.
class TBareCheckBox : public TFrameCheckBox {
public:
  using TFrameCheckBox::TFrameCheckBox;
  TFrameCaption* GetCaption() override { return nullptr; }
};

class TBareRadioButton : public TFrameRadioButton {
public:
  using TFrameRadioButton::TFrameRadioButton;
  TFrameCaption* GetCaption() override { return nullptr; }
};

class TBareSpeedButton : public TFrameSpeedButton {
public:
  using TFrameSpeedButton::TFrameSpeedButton;
  TFrameCaption* GetCaption() override { return nullptr; }
};

// Records the speed button's click part at each click event; may raise.
class TClickPartProbe : public TEventHandler {
public:
  // One entry per event, in order of arrival. The part is read during the event because the button
  // resets it afterwards.
  std::vector<int32_t> Parts;
  bool Raise = false;
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
    Parts.push_back(static_cast<TFrameSpeedButton*>(Sender)->ClickPart);
    // Thrown after the part is stored, so a failing call still leaves its entry in Parts.
    if (Raise) throw std::runtime_error("handler failed");
  }
};

// Builds a control in a new frame of Parent, 40 wide and 20 high at the top edge. Siblings 50
// apart therefore leave a gap of 10. The name matters: the log writes events as name:event, such
// as box:13.
template <class T>
T* MakeStd(TFrameControl* Parent, const char16_t* Name, int32_t X = 0) {
  auto* C = new T(Parent->AddFrame());
  C->SetName(Name);
  C->SetBoundsRect({X, 0, X + 40, 20});
  return C;
}

TEST(StdControlsTextFilter, RemovesAcceleratorMarks) {
  // A single mark disappears and a pair leaves one, read from the left. In &&& the first two give
  // & and the third, with nothing after it, is dropped; &&&&x is two pairs and gives &&x.
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } Cases[] = {
      {u"&File", u"File"}, {u"Save &As", u"Save As"}, {u"a&&b", u"a&b"},  {u"&&&", u"&"},
      {u"end&", u"end"},   {u"", u""},                {u"&&&&x", u"&&x"}, {u"no marks", u"no marks"},
  };
  for (const auto& C : Cases) EXPECT_EQ(RemoveAmpTextFilter(C.In), String(C.Out));
  // Compares function addresses: the default filter for button texts must be this very function.
  EXPECT_EQ(DEFBUTTONTEXTFILTER, &RemoveAmpTextFilter);
}

TEST(StdControlsCheckBox, TransitionTable) {
  const TCheckBoxState U = cbs_Unchecked, N = cbs_Neutral, C = cbs_Checked;
  const struct {
    bool Three, NeutralFirst;
    // The expected next state, indexed by the current one in the order unchecked, neutral,
    // checked. The third row thus reads unchecked to checked, neutral to unchecked, checked to
    // neutral. The table breaks if the enum's order changes.
    TCheckBoxState From[3];
  } Rows[] = {
      {false, false, {C, U, U}},
      {false, true, {C, C, U}},
      {true, false, {C, U, N}},
      {true, true, {N, C, U}},
  };
  TControlBench B;
  auto* Box = MakeStd<TBareCheckBox>(B.Root, u"box");
  B.Log->Watch(Box, {CTRL_EVENT_CHANGE, CTRL_EVENT_CLICK});
  for (const auto& R : Rows)
    for (int S = 0; S < 3; ++S) {
      // Each transition is checked twice, first in the plain function and then through a real
      // click, so the control cannot drift from the table.
      EXPECT_EQ(NextCheckBoxState(TCheckBoxState(S), R.Three, R.NeutralFirst), R.From[S]);
      Box->ThreeState = R.Three;
      Box->NeutralBeforeChecked = R.NeutralFirst;
      Box->SetState(TCheckBoxState(S));
      // Drops whatever SetState logged, so that the next Take holds only what the click sent.
      B.Log->Take();
      Box->Click();
      EXPECT_EQ(Box->State, R.From[S]) << R.Three << R.NeutralFirst << S;
      // A change comes before the click.
      EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"box:1", "box:13"}));
    }
  // Without AutoCheck a click is still reported, but the state stays as the caller set it and no
  // change event is sent.
  Box->AutoCheck = false;
  Box->SetState(cbs_Checked);
  B.Log->Take();
  Box->Click();
  EXPECT_EQ(Box->State, cbs_Checked);
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"box:13"}));
}

TEST(StdControlsCheckBox, SpaceDownClicksTheFocusedEnabledBox) {
  TControlBench B;
  auto* Box = MakeStd<TBareCheckBox>(B.Root, u"box");
  Box->SetFocus();
  EXPECT_TRUE(B.Key(32, kDown));
  EXPECT_TRUE(Box->GetChecked());
  // The release is not handled and must not toggle, or one press of the space bar would check the
  // box and uncheck it again.
  EXPECT_FALSE(B.Key(32, kUp));
  EXPECT_TRUE(Box->GetChecked());
  Box->SetEnabled(false);
  // Only the state is checked here: the box stays checked from the first press because a disabled
  // box ignores the key.
  B.Key(32, kDown);
  EXPECT_TRUE(Box->GetChecked());
}

TEST(StdControlsCheckBox, DisabledFontTakesTheShadowTone) {
  TControlBench B;
  auto* Box = MakeStd<TBareCheckBox>(B.Root, u"box");
  EXPECT_EQ(Box->GetControlFont().Colors.Color, B.Styles->DefFont.Colors.Color);
  // The font is fetched again after the switch, since its colour depends on the enabled state at
  // the time of the call.
  Box->SetEnabled(false);
  EXPECT_EQ(Box->GetControlFont().Colors.Color, B.Styles->Shadow3D.Color());
}

TEST(StdControlsRadio, OneCheckedPerParent) {
  TControlBench B;
  auto* G1 = new TGroupControl(B.Root->AddFrame());
  auto* G2 = new TGroupControl(B.Root->AddFrame());
  G1->SetSize(200, 30);
  G2->SetSize(200, 30);
  auto* A = MakeStd<TBareRadioButton>(G1, u"a");
  auto* Bb = MakeStd<TBareRadioButton>(G1, u"b", 50);
  auto* C = MakeStd<TBareRadioButton>(G1, u"c", 100);
  auto* Other = MakeStd<TBareRadioButton>(G2, u"other");
  // Checked before anything in the first group, so a check that spilled over to another parent
  // would show up below.
  Other->SetChecked(true);
  A->SetChecked(true);
  EXPECT_EQ(A->GetParentCheckedRB(), A);
  Bb->SetChecked(true);
  EXPECT_FALSE(A->Checked);
  EXPECT_TRUE(Bb->Checked);
  EXPECT_TRUE(Other->Checked);  // another parent's group
  // Focus checks: the mouse path (Click) and the arrow keys.
  C->Click();
  EXPECT_TRUE(C->Checked);
  EXPECT_FALSE(Bb->Checked);
  EXPECT_EQ(B.FocusedName(), "c");
  B.Key(37, kDown);  // left: back to b
  EXPECT_EQ(B.FocusedName(), "b");
  EXPECT_TRUE(Bb->Checked);
  EXPECT_FALSE(C->Checked);
  int Checked = 0;
  for (auto* R : {A, Bb, C}) Checked += R->Checked ? 1 : 0;
  EXPECT_EQ(Checked, 1);
  // Tab reaches only the checked one of a group.
  EXPECT_EQ(A->GetTabStopMode(), TabStopModes(false, true));
  // Only the first flag follows the check; the second is true for checked and unchecked buttons
  // alike.
  EXPECT_EQ(Bb->GetTabStopMode(), TabStopModes(true, true));
  // Unchecking the active child leaves the group without an active child.
  Bb->SetChecked(false);
  EXPECT_EQ(G1->ActiveChild, nullptr);
  EXPECT_EQ(Bb->GetParentCheckedRB(), nullptr);
}

// Four controls in one window: a default button, a cancel button, a plain button and a check box
// that can hold the focus without being a button. Only the three buttons are watched, so a log
// entry here is always a button's click.
struct ButtonHelperFixture : testing::Test {
  TControlBench B;
  TFrameButton* Ok = nullptr;
  TFrameButton* Cancel = nullptr;
  TFrameButton* Other = nullptr;
  TBareCheckBox* Box = nullptr;
  void SetUp() override {
    Ok = MakeStd<TFrameButton>(B.Root, u"ok");
    Cancel = MakeStd<TFrameButton>(B.Root, u"cancel", 50);
    Other = MakeStd<TFrameButton>(B.Root, u"other", 100);
    Box = MakeStd<TBareCheckBox>(B.Root, u"box", 150);
    Ok->SetDefaulted(true);
    Cancel->SetCancel(true);
    for (auto* Btn : {Ok, Cancel, Other}) B.Log->Watch(Btn, {CTRL_EVENT_CLICK});
  }
};

TEST_F(ButtonHelperFixture, OneHelperPerWindowInTheRootTags) {
  auto* H = B.Root->FindTag<TButtonHelper>();
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(Ok->Helper, H);
  EXPECT_EQ(Other->Helper, H);
  EXPECT_EQ(H->DefaultButton, Ok);
  EXPECT_EQ(H->CancelButton, Cancel);
  EXPECT_TRUE(Ok->GetDefaulted());
  EXPECT_TRUE(Cancel->GetCancel());
  EXPECT_TRUE(Ok->TabStop);
  // Clearing another button's mark leaves the default alone.
  Other->SetDefaulted(false);
  EXPECT_EQ(H->DefaultButton, Ok);
  // Buttons of one window share a single focus helper, kept as a tag of the root like the button
  // helper. Asking with no control gives null.
  EXPECT_EQ(GETFOCUSHELPER(Ok), GETFOCUSHELPER(Cancel));
  EXPECT_EQ(GETFOCUSHELPER(Ok), B.Root->FindTag<TFocusHelper>());
  EXPECT_TRUE(GETFOCUSHELPER(Ok)->FocusVisible());
  EXPECT_EQ(GETFOCUSHELPER(nullptr), nullptr);
}

TEST_F(ButtonHelperFixture, ReturnAndEscapeReachTheirButtons) {
  // Return goes to the focused button, or to the default one when the focus is elsewhere. Escape
  // clicks the cancel button wherever the focus is, yet reports the key as not handled.
  const struct {
    const char* What;
    TFrameControl* Focus;  // nil: nothing focused
    uint16_t Key;
    bool Handled;
    std::vector<std::string> Clicks;
  } Cases[] = {
      {"return, nothing focused", nullptr, 13, true, {"ok:13"}},
      {"return, other button focused", Other, 13, true, {"other:13"}},
      {"return, a check box focused", Box, 13, true, {"ok:13"}},
      {"escape", nullptr, 27, false, {"cancel:13"}},
      {"escape, other focused", Other, 27, false, {"cancel:13"}},
      {"another key", nullptr, 65, false, {}},
  };
  for (const auto& C : Cases) {
    // The window is shared by all cases, so the focus must be set or cleared each time; otherwise
    // the previous case's focus would decide who gets Return.
    if (C.Focus)
      C.Focus->SetFocus();
    else
      B.Root->SetActiveChild(nullptr);
    EXPECT_EQ(B.Key(C.Key, kDown), C.Handled) << C.What;
    EXPECT_EQ(B.Log->Take(), C.Clicks) << C.What;
    EXPECT_FALSE(B.Key(C.Key, kUp)) << C.What;  // only key-down counts
    EXPECT_TRUE(B.Log->Take().empty()) << C.What;
  }
}

TEST_F(ButtonHelperFixture, FocusFollowsDefaultByFocusSwitch) {
  Other->SetFocus();
  EXPECT_TRUE(Other->IsVisualDefault());
  EXPECT_FALSE(Ok->IsVisualDefault());
  // With the switch off, the focus no longer matters: both the default look and Return belong to
  // the marked button, although Other is still focused.
  DEFAULTBYFOCUS = false;
  EXPECT_FALSE(Other->IsVisualDefault());
  EXPECT_TRUE(Ok->IsVisualDefault());
  EXPECT_TRUE(B.Key(13, kDown));
  // The switch is global, so it is restored before the test ends. Keep fatal assertions out of the
  // lines between: an early return would leave it off for later tests.
  DEFAULTBYFOCUS = true;
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"ok:13"}));
  B.Root->SetActiveChild(nullptr);
  EXPECT_TRUE(Ok->IsVisualDefault());
}

TEST_F(ButtonHelperFixture, DisabledAndFreedButtonsIgnoreTheKeys) {
  Ok->SetEnabled(false);
  Cancel->SetEnabled(false);
  EXPECT_FALSE(B.Key(13, kDown));
  EXPECT_FALSE(B.Key(27, kDown));
  EXPECT_TRUE(B.Log->Take().empty());
  // Enabled again so that the unhandled Return at the end can only come from the button being
  // freed, not from its being disabled.
  Ok->SetEnabled(true);
  // Fetched while Ok is alive, because the helper is still inspected after Ok has been freed.
  auto* H = Ok->Helper;
  // Makes Other the helper's focused button, so that freeing it has a pointer to clear.
  Other->SetFocus();
  Other->Free();
  EXPECT_EQ(H->FocusedButton, nullptr);
  Ok->Free();
  EXPECT_EQ(H->DefaultButton, nullptr);
  EXPECT_FALSE(B.Key(13, kDown));
  EXPECT_TRUE(B.Log->Take().empty());
}

TEST(StdControlsSpeedButton, ClickPartsAndAutoCheck) {
  TControlBench B;
  auto* S = MakeStd<TBareSpeedButton>(B.Root, u"spd");
  EXPECT_TRUE(S->FlatMode);
  EXPECT_FALSE(S->TabStop);
  auto* P = new TClickPartProbe;
  S->GetEvents()->Add(CTRL_EVENT_CLICK, P);
  S->AutoCheck = true;
  S->Click();
  EXPECT_TRUE(S->Checked);
  S->SetDropDown(true);
  S->Click();  // no toggle with a drop-down part
  EXPECT_TRUE(S->Checked);
  S->DoDropDownClick();
  // Part 1 is the button's face and part 2 the drop-down. All three clicks were reported,
  // including the second, which toggled nothing.
  EXPECT_EQ(P->Parts, (std::vector<int32_t>{1, 1, 2}));
  // A failing handler's exception must reach the caller, and the part must still go back to 0, or
  // later code would take the button to be inside a click.
  P->Raise = true;
  EXPECT_THROW(S->DoDropDownClick(), std::runtime_error);
  EXPECT_EQ(S->ClickPart, 0);
  EXPECT_THROW(S->Click(), std::runtime_error);
  EXPECT_EQ(S->ClickPart, 0);
  P->Free();
}

// The press rules of push and speed buttons, one mouse record after another
// from a fresh (not hot) control.
TEST(StdControlsPress, APressOverTheControlNeedsNoMoveBefore) {
  struct TStep {
    TMouseAction Action;
    int32_t Button;
    // Whether the pointer is over the control at this step.
    bool Hit;
    TPressStep Want;
  };
  const struct {
    const char* Road;
    std::vector<TStep> Steps;
  } Cases[] = {
      {"move in, press, release",
       {{mMove, 0, true, ps_HotChanged}, {mDown, 1, true, ps_Pressed}, {mUp, 1, true, ps_Released}}},
      // A window opened (or took the focus) under a resting pointer.
      {"press with no move before", {{mDown, 1, true, ps_Pressed}, {mUp, 1, true, ps_Released}}},
      // SDL counts presses across windows: the first in a new one may be a double.
      {"double press with no move before", {{mDblClick, 1, true, ps_Pressed}, {mUp, 1, true, ps_Released}}},
      {"press beside the control", {{mDown, 1, false, ps_None}, {mUp, 1, false, ps_None}}},
      {"right press", {{mDown, 4, true, ps_None}, {mUp, 4, true, ps_None}}},
  };
  for (const auto& C : Cases) {
    // Hot and Down carry the state from one step to the next, so they start afresh for each case
    // but not for each step.
    bool Hot = false, Down = false;
    TRef<TMouseData> M = MakeRef<TMouseData>();
    for (const TStep& S : C.Steps) {
      M->Action = S.Action;
      M->Button = S.Button;
      EXPECT_EQ(StepPress(M.Get(), S.Hit, Hot, Down), S.Want) << C.Road << ", action " << int(S.Action);
    }
    // Each case ends with a release, after which no press may be left pending.
    EXPECT_FALSE(Down) << C.Road;
  }
}

TEST(StdControlsScrollBar, ParametersClampAndNotifyOnce) {
  TControlBench B;
  auto* Bar = new TFrameScrollBar(B.Root->AddFrame(), sBottom);
  Bar->SetName(u"bar");
  EXPECT_EQ(Bar->GetOrientation(), orHorizontal);
  EXPECT_FALSE(Bar->AcceptWheel);
  EXPECT_FLOAT_EQ(Bar->SmallChange, 0.01f);
  EXPECT_FLOAT_EQ(Bar->LargeChange, 0.1f);
  B.Log->Watch(Bar, {CTRL_EVENT_CHANGE});
  // Both values are clamped to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. The two
  // changes together send one event.
  Bar->SetParams(1.5f, -0.2f, true);
  EXPECT_EQ(Bar->Pos, 1.0f);
  EXPECT_EQ(Bar->PageSize, 0.0f);
  EXPECT_EQ(B.Log->Take().size(), 1u);
  // The same arguments clamp to the values already held, so nothing changes and no event is sent.
  Bar->SetParams(1.5f, -0.2f, true);
  EXPECT_TRUE(B.Log->Take().empty());
  // The last argument turns the event off: both values change, silently.
  Bar->SetParams(0.25f, 0.5f, false);
  EXPECT_TRUE(B.Log->Take().empty());
  EXPECT_EQ(Bar->Pos, 0.25f);
  Bar->SetPos(0.5f);
  Bar->SetSmallChange(0.02f);
  Bar->SetLargeChange(0.1f);  // unchanged
  // One event for the position and one for the small step. The large step was already 0.1 and adds
  // none.
  EXPECT_EQ(B.Log->Take().size(), 2u);
  auto* V = new TFrameScrollBar(B.Root->AddFrame(), sLeft);
  EXPECT_EQ(V->GetOrientation(), orVertical);
}

}  // namespace
