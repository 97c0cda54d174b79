// The controls in a real window: a progress bar, a media button, a media
// slider, a track bar and a scroll bar drawn by the GPU drawer and driven
// by SDL events through the platform's pump. What the X server shows is
// probed (+-1/255) against CPU references of the controls' images.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "toolkit/controls/FrameMediaButton.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/controls/FrameTrackBar.h"
#include "toolkit/controls/StyledScrollBar.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/StageGenerator.h"

namespace {

using controlstest::TControlsEventLog;
using controlstest::TControlsRoot;

// Straight-alpha pixel (X, Y) of an image's level 0.
TFColorA ControlsImagePixel(TImage* Image, int32_t X, int32_t Y) {
  TFColorA C;
  GetDirectBitmap(Image)->GetPixels32(std::span<TFColorA>(&C, 1), 0, X, Y, 1);
  return C;
}

// Pixel (X, Y) of an image as the window's drawer blends it: premultiplied
// the way the image units convert it, then over an opaque background.
TFColorA ControlsImageOver(const TFColorA& Bg, TImage* Image, int32_t X, int32_t Y) {
  TFColorA P;
  GetImageSysBitmap(Image, true, true, true)->GetPixels32(std::span<TFColorA>(&P, 1), 0, X, Y, 1);
  auto Mix = [&](uint8_t B, uint8_t F) { return uint8_t(F + (B * (255 - P.A) + 127) / 255); };
  return {Mix(Bg.B, P.B), Mix(Bg.G, P.G), Mix(Bg.R, P.R), 255};
}

uint32_t ControlsRgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

struct ControlsWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TControlsRoot* RootCtl = nullptr;
  TControlsEventLog* Log = nullptr;
  TFrameSmallProgress* Progress = nullptr;
  TFrameMediaButton* Play = nullptr;
  TFrameMediaTracker* Slider = nullptr;
  TFrameTrackBar* Track = nullptr;
  TStyledScrollBar* Scroll = nullptr;
  sdltest::TSDLEventScript Input;

  static void SetUpTestSuite() { sdltest::PrepareStyledWindowSuite(); }

  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TControlsRoot(Form->Root);
    RootCtl->Styles = Styles;
    Log = new TControlsEventLog;
    Progress = AllocFrameSmallProgress(RootCtl->AddFrame());
    Progress->SetName(u"progress");
    Progress->SetBoundsRect(Rect(20, 20, 220, 50));
    Play = AllocFrameMediaButton(RootCtl->AddFrame(), 1);
    Play->SetName(u"play");
    Play->SetOrigin(240, 20);
    Play->SetBtnIndex(1);
    Slider = AllocFrameMediaTracker(RootCtl->AddFrame(), 1, 1);
    Slider->SetName(u"slider");
    Slider->SetBoundsRect(Rect(20, 70, 220, 86));
    Track = AllocFrameTrackBar(RootCtl->AddFrame(), u"track");
    Track->SetBoundsRect(Rect(20, 100, 224, 100));
    Scroll = static_cast<TStyledScrollBar*>(AllocFrameHScrollBar(RootCtl->AddFrame(), u"scroll"));
    Scroll->SetBoundsRect(Rect(20, 160, 232, 176));
    Scroll->SetParams(0, 0.25f, false);
    Log->Watch(Play, {CTRL_EVENT_CLICK});
    Log->Watch(Slider, {CTRL_EVENT_CHANGE});
    Log->Watch(Track, {CTRL_EVENT_CHANGE});
    Log->Watch(Scroll, {CTRL_EVENT_CHANGE});
    Form->SetBoundsRect(Rect(60, 60, 360, 260));
    RootCtl->SetSize(300, 200);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Input = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(Log);
    TRefObject::Free(App);
  }

  void Click(int X, int Y) {
    Input.Click(X, Y);
    sdltest::PumpSDL(3);
  }
};

TEST_F(ControlsWindowFixture, TheProgressBarShowsBarEdgeColumnAndTrackAsItsImagesGiveThem) {
  Capture("controls_progress_0.ppm");
  ASSERT_EQ(ShownW, 300);
  const TFColorA Bg = Styles->DefFone;
  // Rate 0: the track everywhere (probed on row 3, above the text).
  for (int32_t X : {0, 1, 50, 199})
    Expect(20 + X, 23, ControlsRgb(ControlsImageOver(Bg, Progress->Layers.Track, X, 3)), "empty track");
  // 37.3 %: boundary round(0.373 x 1584) = 591 eighths + 8: p = 74, f = 7.
  // A change from code runs as the window's guarded entry, as a timer's or a
  // post's handler does, and settles into one repaint.
  Form->EventEnter(1);
  Progress->SetRate(37.3f);
  Form->EventLeave();
  ASSERT_EQ(Progress->GetDivPos(), 599);
  Capture("controls_progress_37.ppm");
  for (int32_t X : {0, 1, 40, 73})
    Expect(20 + X, 23, ControlsRgb(ControlsImageOver(Bg, Progress->Layers.Bar, X, 3)), "bar");
  for (int32_t X : {75, 120, 199})
    Expect(20 + X, 23, ControlsRgb(ControlsImageOver(Bg, Progress->Layers.Track, X, 3)), "track");
  ASSERT_NE(Progress->EdgeImage, nullptr);
  const TFColorA Under = ControlsImageOver(Bg, Progress->Layers.Track, 74, 3);
  EXPECT_EQ(ControlsImagePixel(Progress->EdgeImage, 0, 3).A, ControlsImagePixel(Progress->Layers.Bar, 74, 3).A * 7 / 8);
  Expect(20 + 74, 23, ControlsRgb(ControlsImageOver(Under, Progress->EdgeImage, 0, 3)), "edge column");
  // The text is drawn: some pixel of the middle row differs from the images.
  int32_t TextPixels = 0;
  for (int32_t X = 0; X < 200; ++X) {
    TImage* Img = X < 74 ? Progress->Layers.Bar : Progress->Layers.Track;
    const uint32_t Want = ControlsRgb(ControlsImageOver(Bg, Img, X, 15));
    const uint32_t Got = Shown[size_t(35) * size_t(ShownW) + size_t(20 + X)];
    TextPixels += (Got & 0xFFFFFF) != (Want & 0xFFFFFF);
  }
  EXPECT_GT(TextPixels, 5);
}

TEST_F(ControlsWindowFixture, AScriptedSessionClicksDragsAndKeepsTheScrollThumbCapturedOutsideTheWindow) {
  const TFColorA Bg = Styles->DefFone;
  // The media button clicks; a press dragged off it does not.
  Click(250, 30);
  Input.Motion(250, 30, 0);
  Input.Button(true, 250, 30);
  Input.Motion(290, 150, SDL_BUTTON_LMASK);
  Input.Button(false, 290, 150);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Log->Take(), std::vector<std::string>{"play:13"});
  // The slider's thumb follows a drag: its centre goes where the pointer is.
  Input.Motion(25, 78, 0);
  Input.Button(true, 25, 78);
  Input.Motion(120, 78, SDL_BUTTON_LMASK);
  Input.Button(false, 120, 78);
  Capture("controls_session_slider.ppm");
  EXPECT_FLOAT_EQ(Slider->Pos, float((100.0 - 5) / 190));
  const auto SliderLog = Log->Take();
  ASSERT_GE(SliderLog.size(), 2u);
  const int32_t Offs = Slider->GetOffs();
  EXPECT_EQ(Offs, 95);
  Expect(20 + Offs + 5, 70 + 8, ControlsRgb(ControlsImageOver(Bg, Slider->Image, 5, 8)), "slider thumb");
  // The track bar takes a click at its fourth tick.
  const int32_t Tick3 = 20 + 2 + int32_t(std::nearbyint((200 - 11) * 0.75f)) + 5;
  Click(Tick3, 110);
  EXPECT_EQ(Track->Index, 3);
  EXPECT_EQ(Log->Take(), std::vector<std::string>{"track:1"});
  // The scroll thumb is dragged out of the window to the right, the left
  // and the right again and released outside: the bar keeps the mouse
  // throughout. (The events go in one batch: between them the window's
  // mouse watch would see the real pointer's button up and end the drag.)
  Log->Extra = [this](TRefObject* S, int32_t) {
    return S == Scroll ? " " + std::to_string(int(std::lround(Scroll->Pos * 100))) : std::string();
  };
  const TRect T = Scroll->GetThumbBounds();
  Input.Motion(20 + T.Left + 5, 168, 0);
  Input.Button(true, 20 + T.Left + 5, 168);
  Input.Motion(900, 400, SDL_BUTTON_LMASK);
  Input.Motion(-60, 400, SDL_BUTTON_LMASK);
  Input.Motion(900, 168, SDL_BUTTON_LMASK);
  Input.Button(false, 900, 168);
  Capture("controls_session_scroll.ppm");
  EXPECT_EQ(Scroll->Pos, 1.0f);
  EXPECT_FALSE(Scroll->IsThumbPressed());
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"scroll:1 100", "scroll:1 0", "scroll:1 100"}));
  // The thumb shows its "def" view at its new place, over the page fill.
  const TRect T2 = Scroll->GetThumbBounds();
  EXPECT_EQ(T2.Right, 212 - 16);
  TStageView* V = Scroll->Style->GetView(u"def", T2.Right - T2.Left, T2.Bottom - T2.Top);
  if (V && V->NeedImage()) {
    const int32_t CX = (T2.Right - T2.Left) / 2, CY = 8;
    Expect(20 + T2.Left + CX, 160 + CY,
           ControlsRgb(ControlsImageOver(Bg, V->Image, CX - V->Bounds.Left, CY - V->Bounds.Top)), "scroll thumb");
  }
  TStyleState::FreeView(V);
  // The first arrow steps back at once.
  Click(25, 168);
  Capture("controls_session_end.ppm");
  EXPECT_FLOAT_EQ(Scroll->Pos, 0.99f);
}

}  // namespace
