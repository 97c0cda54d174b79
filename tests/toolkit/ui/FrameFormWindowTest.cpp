// A frame form in a real window: a tree of styled boxes painted by the GPU
// drawer, driven by SDL events through the platform's pump; what the X
// server shows is probed (+-1/255) after every step.
#include "toolkit/core/FrameForm.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "StateWait.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "StyledTestControls.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"

namespace {

using toolkittest::TStyledTestBox;
using toolkittest::TStyledTestRoot;

uint32_t Rgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

// Frees the box it is linked to from inside the box's own click.
class TFreeInClick : public TEventHandler {
public:
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
    auto* C = static_cast<TFrameControl*>(Sender);
    C->Free();
  }
};

struct FrameFormWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  std::vector<TStyledTestBox*> Boxes;
  std::vector<std::string> Log;
  sdltest::TSDLEventScript Input;

  static void SetUpTestSuite() { sdltest::PrepareStyledWindowSuite(); }

  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    // Four buttons; the third disabled.
    const TRect Places[] = {Rect(20, 20, 100, 50), Rect(120, 20, 200, 50), Rect(20, 80, 100, 110),
                            Rect(120, 80, 200, 110)};
    const char16_t* Names[] = {u"one", u"two", u"three", u"four"};
    for (int I = 0; I < 4; ++I) {
      auto* B = new TStyledTestBox(RootCtl->AddFrame(), u"btn");
      B->SetName(Names[I]);
      B->SetBoundsRect(Places[I]);
      B->Log = &Log;
      Boxes.push_back(B);
    }
    Boxes[2]->SetEnabled(false);
    Form->SetBoundsRect(Rect(60, 60, 300, 200));
    RootCtl->SetSize(240, 140);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Input = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
    Log.clear();
  }
  void TearDown() override {
    Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(App);
  }

  // The fill at a box's centre and its frame at its top-left pixel.
  void ExpectBox(int I, const char16_t* State, const std::string& What) {
    TStyleState* St = Styles->GetState(u"btn", State);
    const TRect B = Boxes[size_t(I)]->GetBounds();
    Expect((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2, Rgb(St->Fone), What + " fill");
    Expect(B.Left, B.Top, Rgb(St->Color), What + " frame");
  }
};

TEST_F(FrameFormWindowFixture, HoverPressClickTabAndWheelChangeTheStatesShown) {
  Capture("toolkit_form_start.ppm");
  ASSERT_EQ(ShownW, 240);
  Expect(5, 5, Rgb(Styles->DefFone), "background");
  ExpectBox(0, u"def", "one at rest");
  ExpectBox(2, u"disabled", "three disabled");
  // Hover and leave.
  Input.Motion(60, 35, 0);
  Capture("toolkit_form_hover.ppm");
  ExpectBox(0, u"hot", "one hovered");
  ExpectBox(1, u"def", "two not hovered");
  Input.Motion(110, 65, 0);
  Capture("toolkit_form_left.ppm");
  ExpectBox(0, u"def", "one after the leave");
  // Press on two, drag out of the window and release there: two keeps the
  // mouse throughout, and the release outside is no click.
  Log.clear();
  Input.Motion(160, 35, 0);
  Input.Button(true, 160, 35);
  Input.Motion(-40, 300, SDL_BUTTON_LMASK);
  Input.Button(false, -40, 300);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Boxes[1]->Clicks, 0);
  ASSERT_GE(Log.size(), 4u);
  EXPECT_EQ(Log[0], "two:move 40,15");
  EXPECT_EQ(Log[1], "two:down 40,15");
  EXPECT_EQ(Log[2], "two:move -160,280");
  EXPECT_EQ(Log[3], "two:up -160,280");
  // A click focuses and clicks.
  Input.Click(160, 35);
  Input.Motion(110, 65, 0);
  Capture("toolkit_form_focused.ppm");
  EXPECT_EQ(Boxes[1]->Clicks, 1);
  EXPECT_TRUE(Boxes[1]->Focused);
  ExpectBox(1, u"focused", "two focused");
  // Tab skips the disabled box; Shift+Tab comes back.
  Input.Key(SDL_SCANCODE_TAB, 0);
  Capture("toolkit_form_tab.ppm");
  EXPECT_TRUE(Boxes[3]->Focused);
  ExpectBox(3, u"focused", "four focused by Tab");
  ExpectBox(1, u"def", "two after Tab");
  ExpectBox(2, u"disabled", "three skipped");
  Input.Key(SDL_SCANCODE_TAB, KMOD_LSHIFT);
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Boxes[1]->Focused);
  // The wheel goes to the box under the mouse, which claims it.
  Input.Motion(60, 95, 0);
  Input.Wheel(1, 60, 95);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Boxes[2]->Wheels, 0);  // disabled: the box counts nothing
  Input.Motion(160, 95, 0);
  Input.Wheel(1, 160, 95);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Boxes[3]->Wheels, 1);
}

TEST_F(FrameFormWindowFixture, TheMouseWatchGivesTheHoveredBoxItsLeaveWhenThePointerLeavesUnreported) {
  Input.Motion(60, 35, 0);
  sdltest::PumpSDL(2);
  ASSERT_EQ(Boxes[0]->StateName, u"hot");
  // The pointer goes elsewhere on the screen without a motion event for
  // this window: the 50 ms watch notices.
  SDL_WarpMouseGlobal(900, 900);
  EXPECT_TRUE(testwait::WaitFor("the watch's leave", [&] { return Boxes[0]->StateName != u"hot"; },
                                [] { sdltest::PumpSDL(1); }));
  EXPECT_EQ(Boxes[0]->StateName, u"def");
  Capture("toolkit_form_watch.ppm");
  ExpectBox(0, u"def", "one after the watch's leave");
}

TEST_F(FrameFormWindowFixture, AControlFreedInItsOwnClickLeavesTheTreeAndTheScreenConsistent) {
  auto Killer = MakeRef<TFreeInClick>();
  Boxes[0]->GetEvents()->Add(CTRL_EVENT_CLICK, Killer.Get());
  Input.Click(60, 35);
  Input.Motion(110, 65, 0);
  Capture("toolkit_form_freed.ppm");
  Boxes.erase(Boxes.begin());
  ASSERT_EQ(RootCtl->Children.Count(), 3);
  EXPECT_EQ(RootCtl->FirstChild(), Boxes[0]);
  EXPECT_EQ(RootCtl->Frame->ChildCount(), 3);
  EXPECT_EQ(Form->Device->Hover, RootCtl->Frame);
  // The freed box's area shows the background again.
  Expect(60, 35, Rgb(Styles->DefFone), "freed box area");
  Expect(20, 20, Rgb(Styles->DefFone), "freed box frame");
  ExpectBox(0, u"def", "two untouched");
  // The rest still works: Tab from nothing reaches two.
  Input.Key(SDL_SCANCODE_TAB, 0);
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Boxes[0]->Focused);
}

}  // namespace
