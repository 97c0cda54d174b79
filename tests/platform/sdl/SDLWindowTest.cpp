/*
 * Opens real SDL windows, draws coloured rectangles through the GPU renderer and reads back the
 * pixels that the windows show. A view record comes first, then its native window, then a draw
 * device that finds the window by the record's index, and last a renderer made for that device.
 * Drawing between BeginScene and EndScene goes into a retained picture, and Present brings the
 * given rectangles of it to the window. SDL events must be pumped in between for the window to
 * appear and its events to arrive. Teardown runs the other way: renderer, device, native window,
 * application.
 */
#include "platform/sdl/SDLWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "SDLTestSupport.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Texture3D.h"
#include "gpu/gl/GLShader.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/sdl/SDLVideo.h"

namespace {

// Records the types of the events it is given and counts close requests. It never destroys a
// window, so a test can tell a request from an actual close.
struct TWindowTestClient : TSDLViewClient {
  int Closes = 0;
  std::vector<uint32_t> Types;
  void HandleViewEvent(const SDL_Event& E) override { Types.push_back(E.type); }
  void HandleViewClose() override { ++Closes; }
};

// Shows the view's native window at Bounds and makes a device and a
// renderer of the window's size for it.
void OpenTestWindow(TViewWrapper* Wrapper, TSDLView* View, const TRect& Bounds, const String& Caption,
                    TDrawDevice*& Device, T3DRenderer*& Renderer) {
  // A fatal assertion leaves only this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(View->MakeNativeWindow(Bounds, {}, Caption));
  SDL_ShowWindow(static_cast<SDL_Window*>(View->NativeWindow()));
  // The window gets time to appear before a device is made for it.
  sdltest::PumpSDL(10);
  Device = new TDrawDevice(uint32_t(Wrapper->Index));
  // The device's area starts at 0,0 whatever the window's place on screen: bounds of 40,40 to
  // 200,160 give 160 by 120.
  Device->SetParams(Rect(0, 0, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top), {0, 0}, false);
  Renderer = _3DEngine()->CreateRenderer(Device, {});
  ASSERT_NE(Renderer, nullptr);
}

// Device and Renderer stay null in a test that doesn't call OpenWindow, and TearDown passes them
// to Free either way. View is null at the end if the test closed the window itself.
struct SDLWindowFixture : testing::Test {
  TWindowTestClient Client;
  TViewWrapper* Wrapper = nullptr;
  TSDLView* View = nullptr;
  TDrawDevice* Device = nullptr;
  T3DRenderer* Renderer = nullptr;
  static constexpr int32_t W = 160, H = 120;

  void SetUp() override {
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    Wrapper = GetSDLWrapper(&Client, true);
    View = ViewOf(Wrapper);
    ASSERT_NE(View, nullptr);
  }
  void TearDown() override {
    TRefObject::Free(Renderer);
    TRefObject::Free(Device);
    if (View) {
      // The client is detached first, so that destroying the window can't call back into it.
      View->Client = nullptr;
      View->DestroyNativeWindow();
    }
    TRefObject::Free(App);
  }
  void OpenWindow() {
    ASSERT_NO_FATAL_FAILURE(
        OpenTestWindow(Wrapper, View, Rect(40, 40, 40 + W, 40 + H), u"Window test", Device, Renderer));
  }
  // Red top-left quarter, green bottom band, blue elsewhere: no symmetry.
  void DrawAsymmetric() {
    ASSERT_TRUE(Renderer->BeginScene());
    Renderer->SetClipCube(Rect(0, 0, W, H), 0, 1);
    // With H = 120 the band covers rows 100 to 119 and the quarter rows 0 to 59, so they don't
    // overlap. A flipped or mirrored picture changes at least one sampled corner.
    const TRect All = Rect(0, 0, W, H), TopLeft = Rect(0, 0, W / 2, H / 2), Bottom = Rect(0, H - 20, W, H);
    // Colours are blue, green, red, alpha, so this ground is blue and the next one red. The ground
    // must come first, as the later fills replace parts of it.
    Renderer->Clear({&All, 1}, 1, TFColorA{255, 0, 0, 255}, 0, {});
    Renderer->Clear({&TopLeft, 1}, 1, TFColorA{0, 0, 255, 255}, 0, {});
    Renderer->Clear({&Bottom, 1}, 1, TFColorA{0, 255, 0, 255}, 0, {});
    ASSERT_TRUE(Renderer->EndScene());
  }
};

void ExpectBGRA(uint32_t Got, uint32_t Want, const char* What) {
  // Compares the three low bytes, each with a tolerance of 1 for rounding in blends. The top byte
  // is not compared, so the FF in the expected values has no effect.
  for (int S = 0; S < 24; S += 8)
    EXPECT_NEAR(int((Got >> S) & 255), int((Want >> S) & 255), 1) << What << std::hex << " got " << Got;
}

TEST_F(SDLWindowFixture, PresentShowsTheRetainedPictureUprightAndKeepsItForPartialUpdates) {
  OpenWindow();
  DrawAsymmetric();
  // The retained picture, before it is shown.
  T3DSurface* Back = nullptr;
  ASSERT_TRUE(Renderer->GetBackBuffer(Back));
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF_PREMULBGRA8));
  // Reading the picture before Present tells a drawing error from one made on the way to the
  // window, such as a vertical flip.
  ASSERT_TRUE(Back->GetData(B.Get()));
  auto Retained = [&](int X, int Y) {
    const TFColorA C = B->Pixels32(Y)[X];
    // Repacks the bitmap's pixel into the 0xFFRRGGBB order that captures use, so both go through
    // the same comparison.
    return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B;
  };
  ExpectBGRA(Retained(5, 5), 0xFFFF0000, "retained top-left is red");
  ExpectBGRA(Retained(W - 5, 5), 0xFF0000FF, "retained top-right is blue");
  ExpectBGRA(Retained(5, H - 5), 0xFF00FF00, "retained bottom is green");

  const TRect All = Rect(0, 0, W, H);
  ASSERT_TRUE(Renderer->Present({&All, 1}, {&All, 1}, 0));
  sdltest::PumpSDL(3);
  int32_t CW = 0, CH = 0;
  std::vector<uint32_t> Shown;
  ASSERT_TRUE(CaptureViewPixels(View, CW, CH, Shown));
  ASSERT_EQ(CW, W);
  ASSERT_EQ(CH, H);
  sdltest::WritePortablePixmap(testing::TempDir() + "sdl_window_present.ppm", CW, CH, Shown);
  // The index is row times width plus column: 5 * 160 + 5 = 805 is the point 5,5.
  ExpectBGRA(Shown[size_t(5 * W + 5)], 0xFFFF0000, "shown top-left is red");
  ExpectBGRA(Shown[size_t(5 * W + W - 5)], 0xFF0000FF, "shown top-right is blue");
  ExpectBGRA(Shown[size_t((H - 5) * W + 5)], 0xFF00FF00, "shown bottom is green");

  // A later partial update paints one small square; the rest stays.
  ASSERT_TRUE(Renderer->BeginScene());
  // The square spans 130,10 to 150,30; the sample below at 140,20 is its centre.
  const TRect Square = Rect(W - 30, 10, W - 10, 30);
  Renderer->SetClipCube(Rect(0, 0, W, H), 0, 1);
  Renderer->Clear({&Square, 1}, 1, TFColorA{255, 255, 255, 255}, 0, {});
  ASSERT_TRUE(Renderer->EndScene());
  // Only the square is presented, so the corners sampled afterwards must still come from the
  // earlier Present.
  ASSERT_TRUE(Renderer->Present({&Square, 1}, {&Square, 1}, 0));
  sdltest::PumpSDL(3);
  ASSERT_TRUE(CaptureViewPixels(View, CW, CH, Shown));
  ExpectBGRA(Shown[size_t(20 * W + W - 20)], 0xFFFFFFFF, "the updated square is white");
  ExpectBGRA(Shown[size_t(5 * W + 5)], 0xFFFF0000, "top-left stays red");
  ExpectBGRA(Shown[size_t((H - 5) * W + W - 5)], 0xFF00FF00, "bottom stays green");
}

TEST_F(SDLWindowFixture, EventsOfTheWindowReachTheClientAndCloseIsAsked) {
  OpenWindow();
  // Opening the window has produced events of its own; they are dropped so that the search below
  // finds only the pushed one.
  Client.Types.clear();
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  // Events are matched to a view by the window id, so a made-up event must carry the right one.
  E.motion.windowID = View->WindowID();
  SDL_PushEvent(&E);
  SDL_Event C{};
  C.type = SDL_WINDOWEVENT;
  // A close request is a subtype of the general window event, not an event type of its own.
  C.window.event = SDL_WINDOWEVENT_CLOSE;
  C.window.windowID = View->WindowID();
  SDL_PushEvent(&C);
  sdltest::PumpSDL(2);
  EXPECT_NE(std::find(Client.Types.begin(), Client.Types.end(), uint32_t(SDL_MOUSEMOTION)), Client.Types.end());
  EXPECT_EQ(Client.Closes, 1);
  // Nothing closes the native window but its owner.
  EXPECT_NE(View->NativeWindow(), nullptr);
}

TEST_F(SDLWindowFixture, HandlesAreNeverReusedAndHiddenRecordsHaveNoView) {
  const int32_t First = Wrapper->Index;
  TViewWrapper* Hidden = GetSDLWrapper(nullptr, false);
  TViewWrapper* Third = GetSDLWrapper(nullptr, false);
  // Indexes are handed out in sequence, and records without a window take a number as well.
  EXPECT_EQ(Hidden->Index, First + 1);
  EXPECT_EQ(Third->Index, First + 2);
  EXPECT_EQ(Hidden->NativeWindow, nullptr);
  EXPECT_EQ(GetViewWrapper(First), Wrapper);
}

TEST_F(SDLWindowFixture, AStyleChangeMakesANewNativeWindowTheContextFollows) {
  OpenWindow();
  DrawAsymmetric();
  const TRect All = Rect(0, 0, W, H);
  ASSERT_TRUE(Renderer->Present({&All, 1}, {&All, 1}, 0));
  TSDLWindowStyle S;
  S.Borderless = true;
  // Calling this on a view that already has a window replaces the native one. The device and
  // renderer are kept, so they must find the new window through the same view record.
  ASSERT_TRUE(View->MakeNativeWindow(Rect(60, 60, 60 + W, 60 + H), S, u"Again"));
  SDL_ShowWindow(static_cast<SDL_Window*>(View->NativeWindow()));
  sdltest::PumpSDL(10);
  // The picture is drawn and presented in full again, so the check covers drawing after the switch
  // and not old contents.
  DrawAsymmetric();
  ASSERT_TRUE(Renderer->Present({&All, 1}, {&All, 1}, 0));
  sdltest::PumpSDL(3);
  int32_t CW = 0, CH = 0;
  std::vector<uint32_t> Shown;
  ASSERT_TRUE(CaptureViewPixels(View, CW, CH, Shown));
  ASSERT_EQ(CW, W);
  ExpectBGRA(Shown[size_t(5 * W + 5)], 0xFFFF0000, "the new window shows the picture");
}

// A second window of the process: its own record, native window, device and
// renderer.
struct TSecondWindow {
  TWindowTestClient Client;
  TSDLView* View = nullptr;
  TDrawDevice* Device = nullptr;
  T3DRenderer* Renderer = nullptr;

  void Open(int32_t W, int32_t H) {
    TViewWrapper* Wrapper = GetSDLWrapper(&Client, true);
    View = ViewOf(Wrapper);
    ASSERT_NE(View, nullptr);
    // Starting at x = 260, the window lies clear of the first one, which ends at 200, so neither
    // hides pixels that the other test window needs.
    ASSERT_NO_FATAL_FAILURE(
        OpenTestWindow(Wrapper, View, Rect(260, 40, 260 + W, 40 + H), u"Second window", Device, Renderer));
  }
  void Close() {
    // Exchanging with null before freeing lets Close run twice, once by hand and once from the
    // destructor.
    TRefObject::Free(std::exchange(Renderer, nullptr));
    TRefObject::Free(std::exchange(Device, nullptr));
    if (View) {
      View->Client = nullptr;
      View->DestroyNativeWindow();
      View = nullptr;
    }
  }
  // A local of the test body is destroyed before the fixture's TearDown, so this window goes while
  // the application still exists.
  ~TSecondWindow() { Close(); }
};

// The pixel at X, Y of what a window shows, 0xFFRRGGBB.
uint32_t ShownPixel(TSDLView* View, int32_t X, int32_t Y) {
  int32_t CW = 0, CH = 0;
  std::vector<uint32_t> Shown;
  // A failed capture or a point beyond the right or bottom edge gives 0, which matches none of the
  // colours expected in these tests. X and Y must not be negative.
  if (!CaptureViewPixels(View, CW, CH, Shown) || X >= CW || Y >= CH) return 0;
  return Shown[size_t(Y * CW + X)];
}

// Fills All opaque, then lays a translucent colour (a program draw, not a
// clear) over Part. Colours are given blue first.
void DrawTwoTone(T3DRenderer* R, const TRect& All, const TFColorA& Ground, const TRect& Part, const TFColorA& Over) {
  R->SetClipCube(All, 0, 1);
  R->Clear({&All, 1}, 1, Ground, 0, {});
  R->Clear({&Part, 1}, 1, Over, 0, {});
}

TEST_F(SDLWindowFixture, WindowsDrawWithOneContextAndTheFirstWindowsProgramsAlsoAfterItCloses) {
  OpenWindow();
  const TRect All = Rect(0, 0, W, H), Left = Rect(0, 0, W / 2, H);
  // Red, the left half under half-opaque blue.
  ASSERT_TRUE(Renderer->BeginScene());
  // Blue at alpha 128 over red leaves 255 - 128 = 127 of red and adds 128 of blue: 7F0080.
  DrawTwoTone(Renderer, All, {0, 0, 255, 255}, Left, {255, 0, 0, 128});
  ASSERT_TRUE(Renderer->EndScene());
  ASSERT_TRUE(Renderer->Present({&All, 1}, {&All, 1}, 0));
  // The counts are taken after the first window has drawn both an opaque and a translucent fill,
  // so the programs for both are already linked. Any later rise comes from the second window or
  // from the closing.
  const uint64_t Links = GLProgramsLinked(), Contexts = SDLGLContextsCreated();

  // The second window draws with the first one's context and programs.
  TSecondWindow Second;
  constexpr int32_t W2 = 100, H2 = 80;
  ASSERT_NO_FATAL_FAILURE(Second.Open(W2, H2));
  EXPECT_EQ(SDLGLContextsCreated(), Contexts) << "the second window made a context of its own";
  const TRect All2 = Rect(0, 0, W2, H2), Top2 = Rect(0, 0, W2, H2 / 2);

  // The first window's scene is interrupted by a whole paint of the second
  // one; it goes on into its own picture afterwards.
  ASSERT_TRUE(Renderer->BeginScene());
  Renderer->SetClipCube(All, 0, 1);
  const TRect Square = Rect(W - 40, 10, W - 10, 40);
  Renderer->Clear({&Square, 1}, 1, TFColorA{255, 255, 255, 255}, 0, {});
  ASSERT_TRUE(Second.Renderer->BeginScene());
  // Green, the top half under half-opaque red.
  DrawTwoTone(Second.Renderer, All2, {0, 255, 0, 255}, Top2, {0, 0, 255, 128});
  ASSERT_TRUE(Second.Renderer->EndScene());
  ASSERT_TRUE(Second.Renderer->Present({&All2, 1}, {&All2, 1}, 0));
  const TRect Band = Rect(0, H - 20, W, H);
  // The clip cube is not set again, so the one from before the interruption must still hold.
  // Half-opaque green over red gives 7F8000 at the sampled right end.
  Renderer->Clear({&Band, 1}, 1, TFColorA{0, 255, 0, 128}, 0, {});
  ASSERT_TRUE(Renderer->EndScene());
  // The rectangle starts at row 10 and takes in both the square and the band. The samples in row 5
  // lie outside it and show what the first Present left.
  const TRect Changed = Rect(0, 10, W, H);
  ASSERT_TRUE(Renderer->Present({&Changed, 1}, {&Changed, 1}, 0));
  EXPECT_EQ(GLProgramsLinked(), Links) << "the second window linked programs again";
  sdltest::PumpSDL(3);

  ExpectBGRA(ShownPixel(View, W - 5, 5), 0xFFFF0000, "first window: red stays");
  ExpectBGRA(ShownPixel(View, W / 4, 5), 0xFF7F0080, "first window: blue over red, blended");
  ExpectBGRA(ShownPixel(View, W - 25, 25), 0xFFFFFFFF, "first window: the square after the other paint");
  ExpectBGRA(ShownPixel(View, W - 5, H - 5), 0xFF7F8000, "first window: the band after the other paint, blended");
  ExpectBGRA(ShownPixel(Second.View, 5, H2 - 5), 0xFF00FF00, "second window: green");
  // Red comes on top here, so the halves are the other way round from the first window: 128 of red
  // and 127 of green.
  ExpectBGRA(ShownPixel(Second.View, 5, 5), 0xFF807F00, "second window: red over green, blended");

  // The first window goes; the second one draws on as before.
  TRefObject::Free(std::exchange(Renderer, nullptr));
  TRefObject::Free(std::exchange(Device, nullptr));
  View->Client = nullptr;
  View->DestroyNativeWindow();
  // Null tells TearDown that the window is already gone.
  View = nullptr;
  sdltest::PumpSDL(3);
  ASSERT_TRUE(Second.Renderer->BeginScene());
  // Blue, the top half under half-opaque white.
  DrawTwoTone(Second.Renderer, All2, {255, 0, 0, 255}, Top2, {255, 255, 255, 128});
  ASSERT_TRUE(Second.Renderer->EndScene());
  ASSERT_TRUE(Second.Renderer->Present({&All2, 1}, {&All2, 1}, 0));
  sdltest::PumpSDL(3);
  ExpectBGRA(ShownPixel(Second.View, 5, H2 - 5), 0xFF0000FF, "second window alone: blue");
  ExpectBGRA(ShownPixel(Second.View, 5, 5), 0xFF8080FF, "second window alone: white over blue, blended");
  // Unchanged counts show that the context and programs outlived the window they were made for,
  // and were not made anew.
  EXPECT_EQ(GLProgramsLinked(), Links);
  EXPECT_EQ(SDLGLContextsCreated(), Contexts);
}

}  // namespace
