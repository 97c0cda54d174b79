// The trim row in a real window on the test display, driven by SDL events
// through the platform's pump: the handles of a clip's trim bar dragged
// past each other and past the bar's ends stay clamped while the three time
// edits follow, the frame picture floats above the row within the window
// while a handle is held and goes when it is let go, and a turned clip's
// frame shows upright in a portrait picture 200 pixels high. Clips are made
// at test time by the ffmpeg command-line tool.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "../../media/ffmpeg/TestClips.h"
#include "StateWait.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "app/convert/FrameTrimControl.h"
#include "app/convert/TrimHelper.h"
#include "app/convert/TrimVideoFrame.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "media/sources/FrameSourceStartup.h"
#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameTimeEdit.h"

namespace {

struct TrimRowWindowFixture : testing::Test, sdltest::TFormTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    InstallFFmpegFrameSource();
  }
  void SetUp() override {
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(40, 40, 840, 440)));
    Body = new TFramePanel(Win->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 800, 400});
    if (TControlStyles* St = Win->Root->GetControlStyles()) Body->SetColor(St->DlgFone);
    const char16_t* Names[3] = {u"start", u"length", u"end"};
    for (int I = 0; I < 3; ++I) {
      Edits[I] = AllocFrameTimeEdit(Body->AddFrame(), Names[I]);
      Edits[I]->FormatFlags = TIMEFIELD_SECOND | TIMEFIELD_MSEC;
      Edits[I]->TrimZeros = true;
      Edits[I]->SetBoundsRect({20 + 140 * I, 20, 140 + 140 * I, 44});
    }
    Host = new TFramePanel(Body->AddFrame());
    Host->SetBoundsRect({20, 320, 780, 330});
  }
  void TearDown() override {
    TRefObject::Free(Helper);
    CloseFormTestWindow();
  }
  void MakeRow(const std::string& Clip, int32_t Total) {
    Helper = new TTrimHelper(nullptr, Host, nullptr, Edits[0], Edits[1], Edits[2], 0, Total, Total);
    Helper->SetFilename(SysPathToString(Clip));
    ASSERT_TRUE(ShowFormTestWindow());
  }
  TFrameSegmentEditor* Bar() { return Helper->TrimControl->Editor; }
  TPoint HandlePoint(int32_t Part) {
    const TRect R = Bar()->GetRect(Part);
    return sdltest::FormPoint(Win, Bar(), Part == TFrameSegmentEditor::PartStart ? R.Left : R.Right - 1,
                              (R.Top + R.Bottom) / 2);
  }
  TPoint BarPoint(int32_t X) {
    const TRect R = Bar()->GetRect(TFrameSegmentEditor::PartStart);
    return sdltest::FormPoint(Win, Bar(), X, (R.Top + R.Bottom) / 2);
  }
  // Puts the real pointer on P and lets its own motion pass (so that it
  // cannot end the press), then presses there.
  void Press(const TPoint& P) {
    sdltest::PushMotion(Window, P.X, P.Y);
    sdltest::PumpSDL(4);
    sdltest::PushButton(Window, true, P.X, P.Y);
    sdltest::PumpSDL(3);
  }
  void MoveHeld(const TPoint& P) {
    sdltest::PushHeldMotion(Window, P.X, P.Y);
    sdltest::PumpSDL(3);
  }
  void Release(const TPoint& P) {
    sdltest::PushButton(Window, false, P.X, P.Y);
    sdltest::PumpSDL(3);
  }
  // Pumps until the picture shows a frame.
  testing::AssertionResult WaitFrame() {
    return testwait::WaitFor("a frame in the picture", [&] { return Helper->LastFrame >= 0; }, [] {
      sdltest::PumpSDL(1);
      SDL_Delay(20);
    });
  }
  std::string TimeEditText() {
    std::string R;
    for (TFrameTimeEdit* E : Edits) {
      const String T = E->GetText();
      R += (R.empty() ? "" : "|") + std::string(T.begin(), T.end());
    }
    return R;
  }
  // The window's picture as the X server shows it, kept as Name in the
  // test's temporary folder.
  void Capture(const char* Name) {
    sdltest::PumpSDL(4);
    auto* C = dynamic_cast<TSDLFormController*>(Win->Form->Controller);
    ASSERT_NE(C, nullptr);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    sdltest::WritePortablePixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  // The mean of the shown pixel's channels.
  int32_t Brightness(const TPoint& P) {
    const uint32_t V = Shown[size_t(P.Y) * size_t(ShownW) + size_t(P.X)];
    return int32_t(((V >> 16) & 255) + ((V >> 8) & 255) + (V & 255)) / 3;
  }
  std::vector<int64_t> Rows() { return {Edits[0]->GetMsTime(), Edits[1]->GetMsTime(), Edits[2]->GetMsTime()}; }

  TTestClips Clips;
  TFramePanel* Body = nullptr;
  TFramePanel* Host = nullptr;
  TFrameTimeEdit* Edits[3] = {};
  TTrimHelper* Helper = nullptr;
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;
};

TEST_F(TrimRowWindowFixture, HandlesDraggedPastEachOtherAndTheEndsStayClamped) {
  const std::string Clip = Clips.Make("four-three.mp4", TestSource("64x48", "10", "4") + " -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  MakeRow(Clip, 4000);
  EXPECT_EQ(Host->Height, 25);
  // The start handle to the middle: the rows follow, the picture floats
  // above the row, 250 pixels wide for a 4:3 clip.
  Press(HandlePoint(TFrameSegmentEditor::PartStart));
  MoveHeld(BarPoint(Bar()->GetX(2000)));
  const int32_t A = Helper->TrimControl->GetStartTime();
  EXPECT_NEAR(A, 2000, 30);
  EXPECT_EQ(Rows(), (std::vector<int64_t>{A, 4000 - A, 4000}));
  ASSERT_NE(Helper->FramePicture, nullptr);
  EXPECT_EQ(Helper->FramePicture->Width, 250);
  EXPECT_EQ(Helper->FramePicture->Height, 188);
  EXPECT_EQ(Helper->FramePicture->GetOrigin().Y, 320 - 188);
  ASSERT_TRUE(WaitFrame());
  Capture("trim-start-held");
  // Far left: the start stops at 0 and the picture keeps one pixel from the
  // window's edge.
  MoveHeld(BarPoint(-300));
  EXPECT_EQ(Helper->TrimControl->GetStartTime(), 0);
  EXPECT_EQ(Rows(), (std::vector<int64_t>{0, 4000, 4000}));
  EXPECT_EQ(Helper->FramePicture->GetOrigin().X, 1);
  Release(BarPoint(-300));
  EXPECT_EQ(Helper->FramePicture, nullptr);

  // The end handle past the start handle stops at the start.
  Helper->UpdateTimes(1000, 2000, 4000);
  Press(HandlePoint(TFrameSegmentEditor::PartEnd));
  MoveHeld(BarPoint(Bar()->GetX(300)));
  EXPECT_EQ(Helper->TrimControl->GetStartTime(), 1000);
  EXPECT_EQ(Helper->TrimControl->GetDuration(), 0);
  EXPECT_EQ(Rows(), (std::vector<int64_t>{1000, 0, 1000}));
  // Far right: the end stops at the total; the picture stays within the row.
  MoveHeld(BarPoint(Bar()->Width + 400));
  EXPECT_EQ(Rows(), (std::vector<int64_t>{1000, 3000, 4000}));
  ASSERT_NE(Helper->FramePicture, nullptr);
  EXPECT_EQ(Helper->FramePicture->GetOrigin().X + Helper->FramePicture->Width, 20 + Helper->TrimControl->Width);
  Release(BarPoint(Bar()->Width + 400));
  EXPECT_EQ(Helper->FramePicture, nullptr);

  // The start handle past the end handle stops at the end.
  Press(HandlePoint(TFrameSegmentEditor::PartStart));
  MoveHeld(BarPoint(Bar()->Width + 400));
  EXPECT_EQ(Rows(), (std::vector<int64_t>{4000, 0, 4000}));
  Release(BarPoint(Bar()->Width + 400));
  EXPECT_EQ(TimeEditText(), "4.0|0.0|4.0");
}

TEST_F(TrimRowWindowFixture, ATurnedClipsFrameShowsInAPortraitPicture) {
  const std::string Plain = Clips.Make(
      "plain.mp4", "-f lavfi -i color=c=black:s=64x32:r=10:d=4 -vf drawbox=x=0:y=0:w=16:h=8:color=white:t=fill "
                   "-pix_fmt yuv420p");
  ASSERT_FALSE(Plain.empty());
  const std::string Turned = Clips.Make("turned.mp4", "-i '" + Plain + "' -c copy -metadata:s:v:0 rotate=90");
  ASSERT_FALSE(Turned.empty());
  MakeRow(Turned, 4000);
  Press(HandlePoint(TFrameSegmentEditor::PartEnd));
  MoveHeld(BarPoint(Bar()->GetX(2500)));
  ASSERT_NE(Helper->FramePicture, nullptr);
  // 32 by 64 upright, fitted 200 pixels high.
  EXPECT_EQ(Helper->FramePicture->Width, 100);
  EXPECT_EQ(Helper->FramePicture->Height, 200);
  ASSERT_TRUE(WaitFrame());
  ASSERT_NE(Helper->FramePicture->Image, nullptr);
  EXPECT_EQ(Helper->FramePicture->Image->Width(), 32);
  EXPECT_EQ(Helper->FramePicture->Image->Height(), 64);
  Capture("trim-turned-held");
  // The picture on screen: the clip's white block, turned as the tool shows
  // it, lies at the picture's bottom-left; the top-left stays dark.
  auto At = [&](int32_t X, int32_t Y) { return sdltest::FormPoint(Win, Helper->FramePicture, X, Y); };
  EXPECT_GT(Brightness(At(13, 176)), 200);
  EXPECT_GT(Brightness(At(8, 160)), 200);
  EXPECT_LT(Brightness(At(13, 13)), 60);
  EXPECT_LT(Brightness(At(80, 60)), 60);
  Release(BarPoint(Bar()->GetX(2500)));
  EXPECT_EQ(Helper->FramePicture, nullptr);
}

}  // namespace
