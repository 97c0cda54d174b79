// The standard controls in a real window: a button row with default and
// cancel buttons, check boxes, a radio group and a speed button with a
// drop-down part, painted by the GPU drawer and driven by SDL events
// through the platform's pump. The pixels the X server shows are probed
// against the CPU images of the style's boxes and icons (+-1/255).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "StyledTestControls.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/CheckBoxStyle.h"
#include "toolkit/controls/StyledButton.h"
#include "toolkit/controls/StyledCheckBox.h"
#include "toolkit/controls/StyledRadioButton.h"
#include "toolkit/controls/StyledSpeedButton.h"
#include "toolkit/controls/StyledThumb.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/StageGenerator.h"

namespace {

using toolkittest::TControlBenchLog;
using toolkittest::TStyledTestRoot;

// Writes the captured window as a binary PPM (in the test's temporary
// folder) for a look at it.
void WriteStdWindowPixmap(const std::string& Path, int32_t W, int32_t H, const std::vector<uint32_t>& Pixels) {
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return;
  std::fprintf(F, "P6\n%d %d\n255\n", W, H);
  for (uint32_t P : Pixels) {
    const unsigned char RGB[3] = {uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P)};
    std::fwrite(RGB, 1, 3, F);
  }
  std::fclose(F);
}

uint32_t StdWindowRgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

// A pixel of an image's level-0 bitmap as straight BGRA, whatever layout
// the image keeps.
TFColorA StdWindowPixel(TImage* I, int32_t X, int32_t Y) {
  auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGRA8);
  B->AssignPixels({0, 0, 1, 1}, I->GetOriginalBitmap(), {X, Y});
  return B->Row32(0)[0];
}

// The first pixel of the image whose alpha is 255 (or 0 with Opaque
// false), scanning rows from the top; (-1, -1) when none.
TPoint StdWindowFindPixel(TImage* I, bool Opaque) {
  for (int32_t Y = 0; Y < I->Height(); ++Y)
    for (int32_t X = 0; X < I->Width(); ++X)
      if (StdWindowPixel(I, X, Y).A == (Opaque ? 255 : 0)) return {X, Y};
  return {-1, -1};
}

struct StdWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TControlBenchLog* Log = nullptr;
  TStyledButton* Ok = nullptr;
  TStyledButton* Cancel = nullptr;
  TStyledButton* Apply = nullptr;
  TStyledCheckBox* Keep = nullptr;
  TStyledCheckBox* Three = nullptr;
  TStyledRadioButton* Sizes[3] = {};
  TStyledSpeedButton* Tools = nullptr;
  uint32_t WinID = 0;

  static void SetUpTestSuite() {
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareStyledWindowSuite();
  }

  template <class T, class F>
  T* Make(F Hook, TFrameControl* Parent, const char16_t* Name, const char16_t* Text, int32_t X, int32_t Y) {
    auto* Ctl = static_cast<T*>(Hook(Parent->AddFrame(), Name));
    Ctl->SetOrigin(X, Y);
    if (Text) Ctl->GetCaption()->SetText(Text);
    Log->Watch(Ctl, {CTRL_EVENT_CLICK});
    return Ctl;
  }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    RootCtl->SetName(u"root");
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    Log = new TControlBenchLog;
    Keep = Make<TStyledCheckBox>(ALLOCFRAMECHECKBOX, RootCtl, u"keep", u"&Keep originals", 20, 20);
    Three = Make<TStyledCheckBox>(ALLOCFRAMECHECKBOX, RootCtl, u"three", u"Three states", 20, 50);
    Three->ThreeState = true;
    auto* Group = new TGroupControl(RootCtl->AddFrame());
    Group->SetBoundsRect({220, 20, 400, 110});
    const char16_t* SizeNames[] = {u"small", u"medium", u"large"};
    const char16_t* SizeTexts[] = {u"Small", u"Medium", u"Large"};
    for (int I = 0; I < 3; ++I)
      Sizes[I] = Make<TStyledRadioButton>(ALLOCFRAMERADIOBUTTON, Group, SizeNames[I], SizeTexts[I], 0, I * 30);
    Sizes[0]->SetChecked(true);
    Tools = Make<TStyledSpeedButton>(ALLOCFRAMESPEEDBUTTON, RootCtl, u"tools", u"Tools", 20, 90);
    Tools->SetDropDown(true);
    Tools->SetSize(80, 27);
    Ok = Make<TStyledButton>(ALLOCFRAMEBUTTON, RootCtl, u"ok", u"OK", 120, 180);
    Cancel = Make<TStyledButton>(ALLOCFRAMEBUTTON, RootCtl, u"cancel", u"Cancel", 220, 180);
    Apply = Make<TStyledButton>(ALLOCFRAMEBUTTON, RootCtl, u"apply", u"&Apply", 20, 180);
    Ok->SetDefaulted(true);
    Cancel->SetCancel(true);
    Form->SetBoundsRect(Rect(60, 60, 480, 300));
    RootCtl->SetSize(420, 240);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    WinID = C->View->WindowID();
  }
  void TearDown() override {
    Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    Log->Free();
    TRefObject::Free(App);
  }

  void Push(SDL_Event E) { SDL_PushEvent(&E); }
  void Motion(int X, int Y, uint32_t State) {
    SDL_WarpMouseInWindow(static_cast<SDL_Window*>(C->View->NativeWindow()), X, Y);
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = WinID;
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = State;
    Push(E);
  }
  void Button(bool Down, int X, int Y) {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = WinID;
    E.button.button = SDL_BUTTON_LEFT;
    E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.button.clicks = 1;
    E.button.x = X;
    E.button.y = Y;
    Push(E);
  }
  void ClickAt(int X, int Y) {
    Motion(X, Y, 0);
    Button(true, X, Y);
    Button(false, X, Y);
    sdltest::PumpSDL(3);
  }
  void ClickOn(TFrameControl* Ctl, int DX, int DY) {
    const TPoint P = Ctl->ClientToAbsolute(DX, DY);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    ClickAt(P.X - R.X, P.Y - R.Y);
  }
  void Key(SDL_Scancode S, uint16_t Mods = 0) {
    sdltest::TSDLEventScript{nullptr, WinID}.Key(S, Mods);
    sdltest::PumpSDL(3);
  }
  void Capture() {
    sdltest::PumpSDL(4);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    const auto* Info = testing::UnitTest::GetInstance()->current_test_info();
    WriteStdWindowPixmap(testing::TempDir() + "stdcontrols_" + Info->name() + "_" + std::to_string(++Captures) + ".ppm",
                        ShownW, ShownH, Shown);
  }
  int Captures = 0;
  uint32_t At(int32_t X, int32_t Y) const { return Shown[size_t(Y) * size_t(ShownW) + size_t(X)]; }
  void ExpectNear(uint32_t Got, uint32_t Want, const std::string& What) {
    for (int S = 0; S < 24; S += 8)
      EXPECT_NEAR(int((Got >> S) & 255), int((Want >> S) & 255), 1)
          << What << std::hex << " got " << Got << " want " << Want;
  }
  // The window at the control's point (DX, DY) against the CPU image
  // pixel (IX, IY) blended over the background.
  void ExpectStdWindowPixel(TFrameControl* Ctl, int32_t DX, int32_t DY, TImage* I, int32_t IX, int32_t IY,
                        const std::string& What) {
    const TPoint P = Ctl->ClientToAbsolute(DX, DY);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    const TFColorA S = StdWindowPixel(I, IX, IY);
    TFColorA Want = Styles->DefFone;
    Want.A = 255;
    auto Mix = [&](uint8_t Bg, uint8_t Fg) { return uint8_t((Fg * S.A + Bg * (255 - S.A) + 127) / 255); };
    Want = {Mix(Want.B, S.B), Mix(Want.G, S.G), Mix(Want.R, S.R), 255};
    ExpectNear(At(P.X - R.X, P.Y - R.Y), StdWindowRgb(Want), What);
  }
  // A push button's face in a state: its frame corner, the fill inside the
  // frame and the lower right fill, none covered by the caption.
  void ExpectButtonFace(TStyledButton* B, const char16_t* State, const std::string& What) {
    TStageView* V = Styles->GetState(u"btn", State)->GetView(B->Width, B->Height);
    ASSERT_NE(V, nullptr);
    TImage* I = V->NeedImage();
    ASSERT_NE(I, nullptr);
    for (TPoint P : {TPoint{0, 0}, TPoint{3, 3}, TPoint{B->Width - 4, B->Height - 3}})
      ExpectStdWindowPixel(B, P.X, P.Y, I, P.X, P.Y, What + " at " + std::to_string(P.X) + "," + std::to_string(P.Y));
    V->Free();
  }
  // The radio's round mark in a state: the ring's first opaque pixel.
  void ExpectRadioMark(TStyledRadioButton* R, const char16_t* State, const std::string& What) {
    TStyledThumb* T = R->Thumb;
    TStageView* V = Styles->GetState(u"radiobtn", State)->GetView(T->Width, T->Height);
    ASSERT_NE(V, nullptr);
    TImage* I = V->NeedImage();
    ASSERT_NE(I, nullptr);
    const TPoint P = StdWindowFindPixel(I, true);
    ASSERT_GE(P.X, 0);
    ExpectStdWindowPixel(T, P.X, P.Y, I, P.X, P.Y, What);
    V->Free();
  }
};

TEST_F(StdWindowFixture, ReturnAndEscapeReachTheDefaultAndCancelButtons) {
  Capture();
  // Nothing focused: the default button shows the default look.
  ExpectButtonFace(Ok, u"focused", "OK as the default");
  ExpectButtonFace(Cancel, u"def", "Cancel at rest");
  Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"ok:13"}));
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"cancel:13"}));
  // With Apply focused, Return clicks Apply, which now looks the default.
  Apply->SetFocus();
  Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"apply:13"}));
  Motion(5, 5, 0);
  Capture();
  ExpectButtonFace(Apply, u"focused", "Apply focused");
  ExpectButtonFace(Ok, u"def", "OK while Apply has the focus");
  // Space clicks the focused button on its release.
  Key(SDL_SCANCODE_SPACE);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"apply:13"}));
}

TEST_F(StdWindowFixture, MouseStatesOfAButtonAndAReleaseOutsideTheWindow) {
  const TPoint A = Apply->ClientToAbsolute(40, 12), R = RootCtl->ClientToAbsolute(0, 0);
  const int X = A.X - R.X, Y = A.Y - R.Y;
  Motion(X, Y, 0);
  Capture();
  ExpectButtonFace(Apply, u"hot", "Apply hovered");
  // A press held while the pointer leaves the window; the form's mouse
  // watch ends a press the X server never saw, so only the outcome is
  // checked: no click.
  Button(true, X, Y);
  Motion(-40, 300, SDL_BUTTON_LMASK);
  Button(false, -40, 300);
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Log->Take().empty());
  ClickAt(X, Y);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"apply:13"}));
  // A button shown held down (a combo button while its list is open).
  Apply->SetPressed(true);
  Motion(5, 5, 0);
  Capture();
  ExpectButtonFace(Apply, u"down", "Apply pressed");
  Apply->SetPressed(false);
  Apply->SetEnabled(false);
  Motion(5, 5, 0);
  Capture();
  ExpectButtonFace(Apply, u"disabled", "Apply disabled");
}

TEST_F(StdWindowFixture, CheckBoxesTakeClicksAndSpace) {
  TImage* Box = Keep->Style->GetIcon(cbs_Unchecked, true);
  TImage* Mark = Keep->Style->GetIcon(cbs_Checked, true);
  ASSERT_NE(Box, nullptr);
  ASSERT_NE(Mark, nullptr);
  const TPoint BoxPx = StdWindowFindPixel(Box, true);
  const TPoint Clear = {6, 1};  // inside the box frame, off the tick
  ASSERT_EQ(StdWindowPixel(Box, Clear.X, Clear.Y).A, 0);
  ASSERT_EQ(StdWindowPixel(Mark, Clear.X, Clear.Y).A, 0);
  Capture();
  ExpectStdWindowPixel(Keep, BoxPx.X, BoxPx.Y, Box, BoxPx.X, BoxPx.Y, "the box frame");
  ClickOn(Keep, 50, 6);  // on the caption
  EXPECT_TRUE(Keep->GetChecked());
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"keep:13"}));
  Motion(5, 230, 0);
  Capture();
  const TPoint MarkPx = StdWindowFindPixel(Mark, true);
  ASSERT_GE(MarkPx.X, 0);
  ExpectStdWindowPixel(Keep, MarkPx.X, MarkPx.Y, Mark, MarkPx.X, MarkPx.Y, "the tick");
  ExpectStdWindowPixel(Keep, Clear.X, Clear.Y, Box, Clear.X, Clear.Y, "inside the box");
  // Space on the focused box: unchecked again; the three-state box walks
  // through neutral.
  Key(SDL_SCANCODE_SPACE);
  EXPECT_FALSE(Keep->GetChecked());
  Three->SetFocus();
  Key(SDL_SCANCODE_SPACE);
  Key(SDL_SCANCODE_SPACE);
  EXPECT_EQ(Three->State, cbs_Neutral);
  Capture();
  TImage* Net = Three->Style->GetIcon(cbs_Neutral, true);
  const TPoint NetPx{6, 6};
  ASSERT_EQ(StdWindowPixel(Net, NetPx.X, NetPx.Y).A, 255);
  ExpectStdWindowPixel(Three, NetPx.X, NetPx.Y, Net, NetPx.X, NetPx.Y, "the neutral mark");
}

// A change made by the caller's own code between events (no input, no post
// of its own) is drawn by the main loop alone.
TEST_F(StdWindowFixture, AChangeMadeBetweenEventsIsDrawnWithoutInput) {
  TImage* Mark = Keep->Style->GetIcon(cbs_Checked, true);
  ASSERT_NE(Mark, nullptr);
  const TPoint MarkPx = StdWindowFindPixel(Mark, true);
  ASSERT_GE(MarkPx.X, 0);
  Capture();
  ASSERT_EQ(Form->Nesting, 0);
  Keep->SetChecked(true);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  Capture();
  ExpectStdWindowPixel(Keep, MarkPx.X, MarkPx.Y, Mark, MarkPx.X, MarkPx.Y, "the tick");
}

TEST_F(StdWindowFixture, ARadioGroupKeepsOneChecked) {
  Capture();
  ExpectRadioMark(Sizes[1], u"def", "medium at rest");
  ClickOn(Sizes[1], 40, 6);  // the caption
  EXPECT_TRUE(Sizes[1]->Checked);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"medium:13"}));
  Key(SDL_SCANCODE_DOWN);
  EXPECT_TRUE(Sizes[2]->Checked);
  ClickOn(Sizes[0], 6, 6);  // the round mark
  EXPECT_TRUE(Sizes[0]->Checked);
  int Checked = 0;
  for (auto* R : Sizes) Checked += R->Checked ? 1 : 0;
  EXPECT_EQ(Checked, 1);
  const TPoint M = Sizes[2]->Thumb->ClientToAbsolute(6, 6), R = RootCtl->ClientToAbsolute(0, 0);
  Motion(M.X - R.X, M.Y - R.Y, 0);
  Capture();
  ExpectRadioMark(Sizes[2], u"hot", "large hovered");
  ExpectRadioMark(Sizes[1], u"def", "medium unchecked again");
  // The dot of the checked button is drawn over its ring.
  TImage* Dot = Sizes[0]->Style->GetIcon(cbs_Checked, true);
  ASSERT_NE(Dot, nullptr);
  const TPoint D = StdWindowFindPixel(Dot, true);
  ASSERT_GE(D.X, 0);
  ExpectStdWindowPixel(Sizes[0]->Thumb, D.X, D.Y, Dot, D.X, D.Y, "the dot");
}

TEST_F(StdWindowFixture, TheSpeedButtonsDropDownPartClicksAtThePress) {
  std::vector<int32_t> Parts;
  struct TPartProbe : TEventHandler {
    std::vector<int32_t>* Out = nullptr;
    void EventProc(TRefObject* S, int32_t, TRefObject*) override {
      Out->push_back(static_cast<TFrameSpeedButton*>(S)->ClickPart);
    }
  };
  auto Probe = MakeRef<TPartProbe>();
  Probe->Out = &Parts;
  Tools->GetEvents()->Add(CTRL_EVENT_CLICK, Probe.Get());
  const TPoint P = Tools->ClientToAbsolute(Tools->Width - 6, 10), R = RootCtl->ClientToAbsolute(0, 0);
  Motion(P.X - R.X, P.Y - R.Y, 0);
  Button(true, P.X - R.X, P.Y - R.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Parts, (std::vector<int32_t>{2}));
  Button(false, P.X - R.X, P.Y - R.Y);
  ClickOn(Tools, 10, 10);
  EXPECT_EQ(Parts, (std::vector<int32_t>{2, 1}));
  // Hovered: the flat button shows the hot face.
  Capture();
  TStageView* V = Styles->GetState(u"spdbtn", u"hot")->GetView(Tools->Width, Tools->Height);
  ASSERT_NE(V, nullptr);
  ExpectStdWindowPixel(Tools, 0, 0, V->NeedImage(), 0, 0, "tools hot frame");
  ExpectStdWindowPixel(Tools, 3, Tools->Height - 3, V->NeedImage(), 3, Tools->Height - 3, "tools hot fill");
  V->Free();
}

}  // namespace
