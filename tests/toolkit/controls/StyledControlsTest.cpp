// The styled push, check, radio and speed buttons on a recording device:
// sizes and rounding at fractional scales, the state shown for each flag,
// mouse and Space clicks through the window's entries, and what is painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/ButtonStyle.h"
#include "toolkit/controls/CheckBoxStyle.h"
#include "toolkit/controls/SpeedButtonStyle.h"
#include "toolkit/controls/StyledButton.h"
#include "toolkit/controls/StyledCheckBox.h"
#include "toolkit/controls/StyledRadioButton.h"
#include "toolkit/controls/StyledSpeedButton.h"
#include "toolkit/controls/StyledThumb.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/StageGenerator.h"

namespace {

using toolkittest::TControlBench;
using toolkittest::TRecordingSurface;

std::string StateNameOf(TControlBench& B, const char16_t* Item, const TStyleState* S, float Scale = 1.0f) {
  if (!S) return "none";
  for (const char16_t* N : {u"def", u"hot", u"focused", u"down", u"press", u"disabled"})
    if (S == B.Store->GetState(Item, N, Scale)) return std::string(N, N + std::char_traits<char16_t>::length(N));
  return "?";
}

struct StyledFixture : testing::Test {
  static void SetUpTestSuite() { InstallToolkitControls(); }
};

template <class T, class F>
T* Alloc(F Hook, TFrameControl* Parent, const char16_t* Name, const TRect& R) {
  auto* C = static_cast<T*>(Hook(Parent->AddFrame(), Name));
  C->SetBoundsRect(R);
  return C;
}

using StyledSizesTest = StyledFixture;

TEST_F(StyledSizesTest, ButtonAndBoxSizesRoundHalfToEven) {
  // "def_w" 85 and margins 10,6,10,6; the bench measures the "def" font as
  // (9 x scale truncated) + a quarter of that.
  const struct {
    double Scale;
    TSize Button;     // the default size
    int32_t ContentL;  // round(10 x scale)
    int32_t Box, Gap;  // round(13 x scale), round(6 x scale)
    TSize Speed;       // round(29 x scale), round(27 x scale)
    int32_t DropW;
  } Cases[] = {
      {1.0, {85, 23}, 10, 13, 6, {29, 27}, 16},
      {1.25, {106, 28}, 12, 16, 8, {36, 34}, 20},   // 12.5 -> 12, 7.5 -> 8, 33.75 -> 34
      {1.5, {128, 34}, 15, 20, 9, {44, 40}, 24},    // 127.5 -> 128, 19.5 -> 20, 43.5 -> 44, 40.5 -> 40
      {2.0, {170, 46}, 20, 26, 12, {58, 54}, 32},
  };
  for (const auto& C : Cases) {
    TControlBench B(C.Scale);
    auto* Btn = Alloc<TStyledButton>(ALLOCFRAMEBUTTON, B.Root, u"b", {0, 0, 10, 10});
    EXPECT_EQ(Btn->Width, C.Button.cx) << C.Scale;
    EXPECT_EQ(Btn->Height, C.Button.cy) << C.Scale;
    EXPECT_EQ(Btn->Style->GetContentRect(Btn, {Btn->Width, Btn->Height}, true).Left, C.ContentL) << C.Scale;
    auto* Box = Alloc<TStyledCheckBox>(ALLOCFRAMECHECKBOX, B.Root, u"c", {0, 0, 10, 10});
    EXPECT_EQ(Box->Width, C.Box + C.Gap) << C.Scale;  // no caption
    EXPECT_EQ(Box->Height, C.Box) << C.Scale;
    auto* Spd = Alloc<TStyledSpeedButton>(ALLOCFRAMESPEEDBUTTON, B.Root, u"s", {0, 0, 1, 1});
    EXPECT_EQ(Spd->Width, C.Speed.cx) << C.Scale;
    EXPECT_EQ(Spd->Height, C.Speed.cy) << C.Scale;
    Spd->SetDropDown(true);
    EXPECT_EQ(Spd->Width, C.Speed.cx + C.DropW) << C.Scale;
    Spd->SetFreeSize(true);
    Spd->SetSize(5, 5);
    EXPECT_EQ(Spd->Width, 5);
  }
}

TEST_F(StyledSizesTest, DropDownIconCentresByTruncation) {
  TControlBench B(1.25);
  auto* Spd = Alloc<TStyledSpeedButton>(ALLOCFRAMESPEEDBUTTON, B.Root, u"s", {0, 0, 1, 1});
  Spd->SetDropDown(true);
  Spd->SetFreeSize(true);
  Spd->SetSize(61, 37);
  TImage* Arrow = Spd->Style->GetDropDownIcon(false);
  ASSERT_NE(Arrow, nullptr);
  ASSERT_EQ(Arrow->Width(), 20);   // DropW: round(16 x 1.25)
  // Asked for DropW x DefH (20 x 34), the 16 x 21 icon keeps its shape.
  ASSERT_EQ(Arrow->Height(), 26);
  // (37 - 26) / 2 = 5.5 truncates to 5 (rounding would give 6).
  EXPECT_EQ(Spd->DropIconPos(Arrow), (TPoint{41, 5}));
}

TEST_F(StyledSizesTest, ButtonSizeModesAndCaption) {
  TControlBench B(2.0);
  auto* Btn = Alloc<TStyledButton>(ALLOCFRAMEBUTTON, B.Root, u"b", {0, 0, 500, 500});
  B.Log->Watch(Btn, {CTRL_EVENT_CHANGE});
  Btn->GetCaption()->SetText(u"&Convert all of the chosen files");  // 31 characters of 7 px
  EXPECT_EQ(Btn->Caption->GetText(), u"Convert all of the chosen files");
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"b:1"}));
  // CSM_DEFAULT: the default is a minimum; a caption wider than it widens
  // the button instead of being cut.
  EXPECT_EQ(Btn->Width, 40 + 31 * 7);
  EXPECT_EQ(Btn->GetRequiredWidth(), 40 + 31 * 7);
  Btn->GetCaption()->SetText(u"OK");
  EXPECT_EQ(Btn->Width, 170);  // back to exactly the default
  Btn->GetCaption()->SetText(u"&Convert all of the chosen files");
  Btn->SetHSizeMode(CSM_AUTO);
  EXPECT_EQ(Btn->Width, 40 + 31 * 7);
  EXPECT_EQ(Btn->GetRequiredWidth(), 40 + 31 * 7);
  Btn->GetCaption()->SetText(u"OK");
  EXPECT_EQ(Btn->Width, 170);  // never below the default
  Btn->SetHSizeMode(CSM_USER);
  Btn->SetSize(60, 80);
  EXPECT_EQ(Btn->Width, 60);
  EXPECT_EQ(Btn->Height, 46);  // the vertical mode is still the default one
  // The caption fills the content rectangle; the button's baseline is the
  // caption's moved by the top margin.
  EXPECT_EQ(Btn->Caption->GetBounds(), Rect(20, 12, 40, 34));
  ASSERT_GE(Btn->Caption->Baseline, 0);
  EXPECT_EQ(Btn->Baseline, 12 + Btn->Caption->Baseline);
}

// "Show Tasks" and the like at the design scale and at 2x: a button asked
// for less than its caption needs keeps the whole caption, whatever size
// mode caps it at the default; only a caller's own size (CSM_USER) rules.
TEST_F(StyledSizesTest, ButtonsNeverCutTheirCaptionForTheDefaultWidth) {
  for (double Scale : {1.0, 2.0}) {
    TControlBench B(Scale);
    const int32_t Char = 7, Margins = int32_t(20 * Scale);  // the bench's fixed 7 px advance
    const struct {
      TControlSizeModes Mode;
      const char16_t* Text;
      bool Grows;
    } Cases[] = {
        {CSM_DEFAULT, u"Show Tasks and more", true},
        {TControlSizeModes{cs_MaxDefault}, u"Show Tasks and more", true},
        {TControlSizeModes{cs_MinDefault}, u"Show Tasks and more", true},
        {CSM_AUTO, u"Show Tasks and more", true},
        {CSM_DEFAULT, u"Go", false},
    };
    for (const auto& C : Cases) {
      auto* Btn = Alloc<TStyledButton>(ALLOCFRAMEBUTTON, B.Root, u"b", {0, 0, 10, 10});
      Btn->SetHSizeMode(C.Mode);
      Btn->GetCaption()->SetText(C.Text);
      Btn->SetBoundsRect({0, 0, 30, 30});  // a layout that gives it too little
      const int32_t Need = Margins + int32_t(std::char_traits<char16_t>::length(C.Text)) * Char;
      const int32_t Default = Btn->Style->GetDefaultSize(Btn).cx;
      if (C.Grows) {
        EXPECT_EQ(Btn->GetRequiredWidth(), Need) << Scale << " " << int(C.Mode.Bits);
        EXPECT_EQ(Btn->Width, Need) << Scale << " " << int(C.Mode.Bits);
        EXPECT_GE(Btn->Caption->Width, Btn->Caption->GetRequiredWidth()) << Scale;
      } else {
        EXPECT_EQ(Btn->Width, Default) << Scale;
        EXPECT_EQ(Btn->GetRequiredWidth(), Default) << Scale;
      }
      Btn->Free();
    }
    // The caller's own size stands; what the caption needs is still told.
    auto* User = Alloc<TStyledButton>(ALLOCFRAMEBUTTON, B.Root, u"u", {0, 0, 10, 10});
    User->SetHSizeMode(CSM_USER);
    User->GetCaption()->SetText(u"Show Tasks and more");
    User->SetBoundsRect({0, 0, 30, 30});
    EXPECT_EQ(User->Width, 30) << Scale;
    EXPECT_EQ(User->GetRequiredWidth(), Margins + 19 * Char) << Scale;
    User->Free();
  }
}

struct StyledButtonFixture : StyledFixture {
  TControlBench B;
  TStyledButton* Btn = nullptr;
  void SetUp() override {
    Btn = Alloc<TStyledButton>(ALLOCFRAMEBUTTON, B.Root, u"btn", {10, 10, 0, 0});
    B.Log->Watch(Btn, {CTRL_EVENT_CLICK});
  }
  std::string Shown() { return StateNameOf(B, u"btn", Btn->State); }
};

TEST_F(StyledButtonFixture, MouseStatesAndClicks) {
  EXPECT_EQ(Shown(), "def");
  B.Mouse(mMove, 20, 20);
  EXPECT_EQ(Shown(), "hot");
  B.Mouse(mDown, 20, 20, MOUSE_LEFT);
  EXPECT_EQ(Shown(), "down");
  EXPECT_TRUE(Btn->Focused);
  B.Mouse(mMove, 300, 300);  // dragged off: held, shown hot
  EXPECT_EQ(Shown(), "hot");
  B.Mouse(mUp, 300, 300, MOUSE_LEFT);
  EXPECT_TRUE(B.Log->Take().empty());
  EXPECT_EQ(Shown(), "focused");
  B.Click(20, 20);
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"btn:13"}));
  B.Mouse(mMove, 300, 300);  // the hover look goes with the mouse
  EXPECT_EQ(Shown(), "focused");
  B.Root->SetActiveChild(nullptr);
  EXPECT_EQ(Shown(), "def");
  // Not a tab stop: pressing does not focus it.
  Btn->SetTabStop(false);
  B.Click(20, 20);
  EXPECT_FALSE(Btn->Focused);
  EXPECT_EQ(B.Log->Take().size(), 1u);
}

TEST_F(StyledButtonFixture, SpaceClicksOnReleaseOnly) {
  Btn->SetFocus();
  TRecordingSurface First;
  B.Paint(First);  // laid out; later invalidations count
  EXPECT_TRUE(B.Key(32, kDown));
  EXPECT_EQ(Shown(), "down");
  B.Device->Update(B.RootFrame, {0, 0}, {0, 0, 100000, 100000});
  B.Device->Invalidated.clear();
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(B.Key(32, kDown));  // auto-repeat
  B.Device->Update(B.RootFrame, {0, 0}, {0, 0, 100000, 100000});
  EXPECT_TRUE(B.Device->Invalidated.empty());
  EXPECT_TRUE(B.Log->Take().empty());
  EXPECT_TRUE(B.Key(32, kUp));
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"btn:13"}));
  // Space down, then the focus moves away: released without a click.
  B.Key(32, kDown);
  auto* Other = Alloc<TStyledButton>(ALLOCFRAMEBUTTON, B.Root, u"other", {200, 10, 0, 0});
  Other->SetFocus();
  EXPECT_EQ(Shown(), "def");
  B.Key(32, kUp);
  EXPECT_TRUE(B.Log->Take().empty());
}

TEST_F(StyledButtonFixture, PressedDefaultAndDisabledLooks) {
  Btn->SetPressed(true);
  EXPECT_EQ(Shown(), "down");
  EXPECT_TRUE(B.Log->Take().empty());
  Btn->SetPressed(false);
  Btn->SetDefaulted(true);
  EXPECT_EQ(Shown(), "focused");  // the default look
  auto* Other = Alloc<TStyledButton>(ALLOCFRAMEBUTTON, B.Root, u"other", {200, 10, 0, 0});
  Other->SetFocus();
  EXPECT_EQ(Shown(), "def");  // the focused button looks like the default
  Btn->GetCaption()->SetText(u"Go");
  // Placed although the button keeps its size.
  EXPECT_EQ(Btn->Caption->GetBounds(), Rect(10, 6, 75, 17));
  Btn->SetEnabled(false);
  EXPECT_EQ(Shown(), "disabled");
  EXPECT_EQ(Btn->Caption->GetControlFont().Colors.Color, B.Styles->Shadow3D.Color());
  B.Click(20, 20);
  Btn->SetFocus();
  B.Key(32, kDown);
  B.Key(32, kUp);
  EXPECT_TRUE(B.Log->Take().empty());
}

TEST_F(StyledButtonFixture, NoAreaNoView) {
  Btn->SetHSizeMode(CSM_USER);
  Btn->SetVSizeMode(CSM_USER);
  Btn->SetSize(0, 0);
  TRecordingSurface S;
  B.Paint(S);
  EXPECT_EQ(Btn->View, nullptr);
  EXPECT_TRUE(S.Ops.empty());
  Btn->SetSize(40, 20);
  TRecordingSurface S2;
  B.Paint(S2);
  ASSERT_NE(Btn->View, nullptr);
  ASSERT_EQ(S2.Ops.size(), 1u);
  EXPECT_EQ(S2.Ops[0].Object, Btn->View->Image);
  EXPECT_EQ(S2.Ops[0].Rect.Left, 10);
}

struct StyledCheckFixture : StyledFixture {
  TControlBench B{2.0};
  TStyledCheckBox* Box = nullptr;
  void SetUp() override {
    Box = Alloc<TStyledCheckBox>(ALLOCFRAMECHECKBOX, B.Root, u"box", {10, 10, 0, 0});
    Box->GetCaption()->SetText(u"Keep");  // 28 px
    B.Log->Watch(Box, {CTRL_EVENT_CLICK});
  }
};

TEST_F(StyledCheckFixture, LayoutLeftToRightAndMirrored) {
  EXPECT_EQ(Box->Width, 26 + 12 + 28);
  EXPECT_EQ(Box->Height, 26);
  EXPECT_EQ(Box->Caption->GetBounds(), Rect(38, 0, 66, 26));
  EXPECT_EQ(Box->HitTest(5, 5), 2);
  EXPECT_EQ(Box->HitTest(30, 5), 1);
  EXPECT_EQ(Box->HitTest(40, 5), 3);
  EXPECT_EQ(Box->HitTest(70, 5), 0);
  Box->R2L = true;
  Box->ReAlign();
  const TCheckBoxStyle* S = Box->Style;
  EXPECT_EQ(S->GetCtrlImageRect({66, 26}, true), Rect(40, 0, 66, 26));
  EXPECT_EQ(Box->Caption->GetBounds(), Rect(0, 0, 28, 26));
  // Never left of 0.
  EXPECT_EQ(S->GetCtrlTextRect({50, 26}, true, 40), Rect(0, 0, 12, 26));
  EXPECT_EQ(S->GetCtrlTextRect({50, 26}, false, 40), Rect(38, 0, 50, 26));
}

TEST_F(StyledCheckFixture, PressOnCaptionReleaseOnBoxClicks) {
  B.Mouse(mMove, 55, 20);
  B.Mouse(mDown, 55, 20, MOUSE_LEFT);
  EXPECT_TRUE(Box->Focused);
  B.Mouse(mMove, 15, 20);
  B.Mouse(mUp, 15, 20, MOUSE_LEFT);
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"box:13"}));
  EXPECT_TRUE(Box->GetChecked());
  B.Mouse(mMove, 55, 20);
  B.Mouse(mDown, 55, 20, MOUSE_LEFT);
  B.Mouse(mMove, 400, 20);
  B.Mouse(mUp, 400, 20, MOUSE_LEFT);
  EXPECT_TRUE(B.Log->Take().empty());
  EXPECT_TRUE(Box->GetChecked());
}

TEST_F(StyledCheckFixture, PaintsTheBoxThenTheMark) {
  Box->SetState(cbs_Neutral);
  TRecordingSurface S;
  B.Paint(S);
  std::vector<const void*> Images;
  for (const auto& Op : S.Ops)
    if (Op.Kind == "image") Images.push_back(Op.Object);
  ASSERT_GE(Images.size(), 2u);
  EXPECT_EQ(Images[0], Box->Style->GetIcon(cbs_Unchecked, true));
  EXPECT_EQ(Images[1], Box->Style->GetIcon(cbs_Neutral, true));
  ASSERT_NE(Images[1], nullptr);
  EXPECT_EQ(static_cast<const TImage*>(Images[1])->Width(), 26);
  Box->SetEnabled(false);
  TRecordingSurface S2;
  B.Paint(S2);
  ASSERT_FALSE(S2.Ops.empty());
  EXPECT_EQ(S2.Ops[0].Object, Box->Style->GetIcon(cbs_Unchecked, false));
  EXPECT_NE(Box->Style->GetIcon(cbs_Unchecked, false), Box->Style->GetIcon(cbs_Unchecked, true));
  B.Click(15, 20);
  EXPECT_TRUE(B.Log->Take().empty());
  EXPECT_EQ(Box->State, cbs_Neutral);
}

TEST_F(StyledCheckFixture, RadioGroupChecksAtThePress) {
  auto* G = new TGroupControl(B.Root->AddFrame());
  G->SetBoundsRect({0, 100, 600, 200});
  TStyledRadioButton* R[3];
  for (int I = 0; I < 3; ++I) {
    const char16_t* Names[] = {u"r0", u"r1", u"r2"};
    R[I] = Alloc<TStyledRadioButton>(ALLOCFRAMERADIOBUTTON, G, Names[I], {I * 150, 0, 0, 0});
    R[I]->GetCaption()->SetText(u"Choice");
    B.Log->Watch(R[I], {CTRL_EVENT_CLICK});
  }
  EXPECT_EQ(R[0]->Width, 26 + 12 + 42);
  EXPECT_EQ(R[0]->Thumb->GetBounds(), Rect(0, 0, 26, 26));
  // A press on the caption checks at once.
  B.Mouse(mMove, 50, 110);
  B.Mouse(mDown, 50, 110, MOUSE_LEFT);
  EXPECT_TRUE(R[0]->Checked);
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"r0:13"}));
  B.Mouse(mUp, 50, 110, MOUSE_LEFT);
  EXPECT_TRUE(B.Log->Take().empty());
  EXPECT_NE(R[0]->Thumb->Image, nullptr);
  // A press on the round mark too.
  B.Mouse(mMove, 163, 113);
  B.Mouse(mDown, 163, 113, MOUSE_LEFT);
  EXPECT_TRUE(R[1]->Checked);
  EXPECT_FALSE(R[0]->Checked);
  EXPECT_EQ(R[0]->Thumb->Image, nullptr);
  EXPECT_EQ(R[1]->Thumb->Image, R[1]->Style->GetIcon(cbs_Checked, true));
  EXPECT_EQ(StateNameOf(B, u"radiobtn", R[1]->Thumb->State, 2.0f), "down");
  B.Mouse(mUp, 163, 113, MOUSE_LEFT);
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"r1:13"}));
  // The arrow keys walk the group, one checked at a time.
  B.Key(39, kDown);
  EXPECT_TRUE(R[2]->Checked);
  int Checked = 0;
  for (auto* X : R) Checked += X->Checked;
  EXPECT_EQ(Checked, 1);
}

struct StyledSpeedFixture : StyledFixture {
  TControlBench B;
  TStyledSpeedButton* Spd = nullptr;
  void SetUp() override {
    Spd = Alloc<TStyledSpeedButton>(ALLOCFRAMESPEEDBUTTON, B.Root, u"spd", {10, 10, 70, 37});
    B.Log->Watch(Spd, {CTRL_EVENT_CLICK});
  }
  std::string Shown() { return StateNameOf(B, u"spdbtn", Spd->State); }
  size_t PaintCount() {
    TRecordingSurface S;
    B.Paint(S);
    return S.Ops.size();
  }
};

TEST_F(StyledSpeedFixture, FlatFacesFollowTheMouseAndChecked) {
  EXPECT_EQ(Shown(), "none");
  EXPECT_EQ(PaintCount(), 0u);
  B.Mouse(mMove, 20, 20);
  EXPECT_EQ(Shown(), "hot");
  EXPECT_EQ(PaintCount(), 1u);
  B.Mouse(mDown, 20, 20, MOUSE_LEFT);
  EXPECT_EQ(Shown(), "down");
  B.Mouse(mMove, 300, 300);
  EXPECT_EQ(Shown(), "hot");
  B.Mouse(mUp, 300, 300, MOUSE_LEFT);
  EXPECT_EQ(Shown(), "none");
  EXPECT_TRUE(B.Log->Take().empty());
  Spd->AutoCheck = true;
  B.Click(20, 20);
  EXPECT_TRUE(Spd->Checked);
  B.Mouse(mMove, 300, 300);
  EXPECT_EQ(Shown(), "down");  // checked, the mouse elsewhere
  Spd->SetChecked(false);
  Spd->SetEnabled(false);
  EXPECT_EQ(Shown(), "none");
  Spd->SetFlatMode(false);
  EXPECT_EQ(Shown(), "disabled");
  Spd->SetEnabled(true);
  EXPECT_EQ(Shown(), "def");
}

TEST_F(StyledSpeedFixture, DropDownPartClicksAtThePress) {
  Spd->AutoCheck = true;
  Spd->SetDropDown(true);
  EXPECT_EQ(Spd->HitTest(59, 5), 2);  // the last 16 pixels
  EXPECT_EQ(Spd->HitTest(40, 5), 1);
  std::vector<int32_t> Parts;
  struct TPartLog : TEventHandler {
    std::vector<int32_t>* Out;
    void EventProc(TRefObject* S, int32_t, TRefObject*) override {
      Out->push_back(static_cast<TFrameSpeedButton*>(S)->ClickPart);
    }
  };
  auto* L = new TPartLog;
  L->Out = &Parts;
  Spd->GetEvents()->Add(CTRL_EVENT_CLICK, L);
  B.Mouse(mMove, 65, 20);
  B.Mouse(mDown, 65, 20, MOUSE_LEFT);
  EXPECT_EQ(Parts, (std::vector<int32_t>{2}));
  EXPECT_FALSE(Spd->MouseDown);
  B.Mouse(mUp, 65, 20, MOUSE_LEFT);
  EXPECT_EQ(Parts.size(), 1u);
  EXPECT_FALSE(Spd->Checked);
  B.Click(20, 20);
  EXPECT_EQ(Parts, (std::vector<int32_t>{2, 1}));
  EXPECT_FALSE(Spd->Checked);  // no toggling with a drop-down part
  // The separator line only while the mouse is over the button: face,
  // arrow and separator; then the arrow alone.
  B.Mouse(mMove, 20, 20);
  EXPECT_EQ(PaintCount(), 3u);
  B.Mouse(mMove, 300, 300);
  EXPECT_EQ(PaintCount(), 1u);
  L->Free();
}

}  // namespace
