// The playback engine drawing on the GL back end: the still picture of a
// paused show lands in the screen's back buffer (slide colour inside, the
// hider's bars outside the slide), a seek shows its target, and a snapshot
// command answers with the picture of the draw rectangle.
#include <gtest/gtest.h>

#include <string>

#include "../../base/FakeApplication.h"
#include "../../gpu/gl/GLTestDevice.h"
#include "../SlideIniUtil.h"
#include "base/Threads.h"
#include "gpu/Screen3D.h"
#include "graphics/images/BitmapStore.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/PlaybackClock.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivDrawController.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/player/KivSlideLoader.h"

namespace {

constexpr int32_t GLEngineW = 320, GLEngineH = 240;

std::atomic<uint32_t> GLEngineNow{50000};
uint32_t GLEngineTick() { return GLEngineNow.load(); }

// A 16:9 show of a red and a green slide (5000 ms each) with bars in
// 0x336699 (BGR) above and below the slide in a 4:3 rectangle.
std::string GLEngineShow() {
  return "[Main]\nopt_scr_width=64\nopt_scr_height=36\nopt_scr_hidercolor=3368601\n"
         "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=10000\n"
         "[Slide1]\nbstyle=1\nbcolor=255\nobject TheEffect:AnEffect\n  time=1000\nend\n"
         "[Slide2]\nbstyle=1\nbcolor=65280\nobject TheEffect:AnEffect\n  time=1000\nend\n";
}

class TGLEngineHost {
public:
  void FirstDraw(TCustomKivEngine*) { ++FirstDraws; }
  void Event(TCustomKivEngine*, TKivEventData* D) {
    if (D->EventID == KivEventSnapshot)
      if (auto* I = dynamic_cast<TImage*>(D->Obj)) SnapshotSize = {I->Width(), I->Height()};
  }
  int FirstDraws = 0;
  TSize SnapshotSize{0, 0};
};

class KivEngineGL : public testing::Test {
protected:
  void SetUp() override {
    FakeApp = new TFakeApp;
    GLEngineNow = 50000;
    PlaybackTickFunc = &GLEngineTick;
    MusicAlloc = nullptr;
    T3DEngine* E = _3DEngine();
    ASSERT_NE(E, nullptr);
    Device = TRef<TDrawDevice>::Adopt(E->AllocOffscreenDevice(GLEngineW, GLEngineH));
    Screen = MakeRef<T3DScreen>();
    Screen->AssignDevice(Device.Get());
    Engine = new TKivEngine(Screen.Get(), true, true);
    Engine->GetController()->SetDrawRect({0, 0, GLEngineW, GLEngineH});
    Engine->OnFirstDraw = MakeMethod<&TGLEngineHost::FirstDraw>(&Host);
    Engine->OnEvent = MakeMethod<&TGLEngineHost::Event>(&Host);
  }
  void TearDown() override {
    if (Engine) Engine->Free();
    FakeApp->Deliver();
    Screen = nullptr;
    Device = nullptr;
    PlaybackTickFunc = &TimeGetTime;
    FakeApp->Free();
  }
  void Frame() {
    FakeApp->Deliver();
    Engine->DirectUpdate(true);
    FakeApp->Deliver();
  }
  template <class F>
  bool FramesUntil(F Cond) {
    for (int I = 0; I < 1500 && !Cond(); ++I) {
      Frame();
      Sleep(2);
    }
    return Cond();
  }
  TRef<TSysBitmap> Pixels() {
    T3DSurface* BB = nullptr;
    EXPECT_TRUE(Screen->Renderer && Screen->Renderer->GetBackBuffer(BB));
    return ReadBack(BB, GLEngineW, GLEngineH, PF_BGRA8);
  }
  // The slide set covers T and the frame of T was drawn.
  bool ShowsSlide(int32_t Index) {
    const TSlidesCache* S = Engine->GetSlides();
    return S->GetCount() == 1 && S->GetItem(0)->Index == Index && Engine->GetDrawn();
  }

  TFakeApp* FakeApp = nullptr;
  TRef<TDrawDevice> Device;
  TRef<T3DScreen> Screen;
  TKivEngine* Engine = nullptr;
  TGLEngineHost Host;
};

void ExpectEnginePixel(const TFColorA& Got, int R, int G, int B, const char* What) {
  EXPECT_NEAR(Got.R, R, 1) << What;
  EXPECT_NEAR(Got.G, G, 1) << What;
  EXPECT_NEAR(Got.B, B, 1) << What;
}

}  // namespace

TEST_F(KivEngineGL, DrawsTheStillPictureAndASeekShowsItsTarget) {
  TRef<TIniFile> Ini = IniFromText(GLEngineShow());
  Engine->Open(AllocRealFileAccessor(), Ini.Get(), true, false, 2500);
  ASSERT_TRUE(FramesUntil([&] { return Host.FirstDraws == 1 && ShowsSlide(0); }));
  Frame();
  {
    auto P = Pixels();
    // 320 x 240 holds the 16:9 slide as 320 x 180, 30 px bars above and below.
    ExpectEnginePixel(P->Pixels32(120)[160], 255, 0, 0, "slide 0 centre");
    ExpectEnginePixel(P->Pixels32(32)[5], 255, 0, 0, "slide 0 top left");
    ExpectEnginePixel(P->Pixels32(10)[160], 0x99, 0x66, 0x33, "top bar");
    ExpectEnginePixel(P->Pixels32(230)[300], 0x99, 0x66, 0x33, "bottom bar");
  }
  Engine->SetPosition(7500);
  ASSERT_TRUE(FramesUntil([&] { return ShowsSlide(1); }));
  Frame();
  {
    auto P = Pixels();
    ExpectEnginePixel(P->Pixels32(120)[160], 0, 255, 0, "slide 1 centre");
    ExpectEnginePixel(P->Pixels32(10)[160], 0x99, 0x66, 0x33, "top bar");
  }
  EXPECT_EQ(Host.FirstDraws, 1);
}

TEST_F(KivEngineGL, ASnapshotIsThePictureOfTheDrawRectangle) {
  TRef<TIniFile> Ini = IniFromText(GLEngineShow());
  Engine->Open(AllocRealFileAccessor(), Ini.Get(), true, false, 1000);
  ASSERT_TRUE(FramesUntil([&] { return Host.FirstDraws == 1 && ShowsSlide(0); }));
  Engine->GetQueue()->Post(KivCommandSnapshot, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return Host.SnapshotSize.cx > 0; }));
  EXPECT_EQ(Host.SnapshotSize, (TSize{GLEngineW, GLEngineH}));
}
