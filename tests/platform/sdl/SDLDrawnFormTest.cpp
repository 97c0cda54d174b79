// A drawn form in a real window: the SDL controller, the form's surface and
// the GPU drawer paint into the window's retained picture, and what the X
// server shows is probed pixel by pixel (+-1/255).
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <functional>

#include "SDLTestSupport.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "gpu/formdrawer/PictureAtlas.h"
#include "gpu/gl/GLContext.h"
#include "gpu/gl/GLRenderer.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"
#include "platform/forms/Screen.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"

namespace {

class TWindowProbeForm : public TDrawForm {
public:
  TWindowProbeForm() : TDrawForm(ddm_Hardware) {}
  std::function<void(TDevDrawSurface*)> Paint;
  bool* Gone = nullptr;
  int Paints = 0;
  void DoPaint(TDevDrawSurface* S) override {
    ++Paints;
    if (Paint) Paint(S);
  }

protected:
  void Dispose() override {
    if (Gone) *Gone = true;
    TDrawForm::Dispose();
  }
};

// 32 x 32: red top-left, green top-right, blue bottom-left, white
// bottom-right quarters, so a flip or a mirror shows.
uint32_t QuarterColour(int32_t X, int32_t Y) {
  if (Y < 16) return X < 16 ? 0xFFFF0000u : 0xFF00FF00u;
  return X < 16 ? 0xFF0000FFu : 0xFFFFFFFFu;
}

// Variant 1 is the picture mirrored, variant 2 flipped upside down.
uint32_t QuarterVariantColour(int32_t Variant, int32_t X, int32_t Y) {
  return QuarterColour(Variant == 1 ? 31 - X : X, Variant == 2 ? 31 - Y : Y);
}

TRef<TImage> MakeQuarterPicture(int32_t Variant = 0) {
  TSysBitmap* B = AllocSysBitmap(32, 32, PF_BGRA8);
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = 0; X < 32; ++X) {
      const uint32_t C = QuarterVariantColour(Variant, X, Y);
      B->Pixels32(Y)[X] = {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16), 255};
    }
  return TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"quarters"));
}

constexpr uint32_t GreyPixel = 0xFF646464u, YellowPixel = 0xFFFFFF00u;
const TFColorA GreyFill{100, 100, 100, 255}, YellowFill{0, 255, 255, 255};

struct SDLDrawnFormFixture : testing::Test {
  TWindowProbeForm* Form = nullptr;
  TSDLFormController* C = nullptr;
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;

  static void SetUpTestSuite() { InstallHardwareFormDrawer(); }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    Form = new TWindowProbeForm;
    C = dynamic_cast<TSDLFormController*>(Form->Controller);
    ASSERT_NE(C, nullptr);
    ASSERT_NE(Form->Surface, nullptr) << "no GPU drawer";
  }
  void TearDown() override {
    TRefObject::Free(Form);
    sdltest::PumpSDL(2);
    TRefObject::Free(App);
  }
  void Capture(const char* Name) {
    sdltest::PumpSDL(5);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    sdltest::WritePortablePixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  uint32_t At(int32_t X, int32_t Y) const { return Shown[size_t(Y) * size_t(ShownW) + size_t(X)]; }
  void CheckPartialPresents(bool PixelBuffer);
  void Expect(int32_t X, int32_t Y, uint32_t Want, const char* What) {
    const uint32_t Got = At(X, Y);
    for (int S = 0; S < 24; S += 8)
      EXPECT_NEAR(int((Got >> S) & 255), int((Want >> S) & 255), 1)
          << What << " at " << X << "," << Y << std::hex << " got " << Got;
  }
};

TEST_F(SDLDrawnFormFixture, FillsImagesPartialUpdatesResizeAndClose) {
  auto Picture = MakeQuarterPicture();
  Form->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), GreyFill);
    S->FillRect(Rect(10, 10, 50, 30), YellowFill);
    S->DrawImage(Picture.Get(), Rect(0, 0, 10000, 10000), 100, 60);
  };
  Form->SetBoundsRect(Rect(30, 30, 230, 180));
  Form->Show();
  Capture("sdl_drawn_form.ppm");
  ASSERT_EQ(ShownW, 200);
  ASSERT_EQ(ShownH, 150);
  Expect(0, 0, GreyPixel, "background");
  Expect(10, 10, YellowPixel, "fill top-left");
  Expect(49, 29, YellowPixel, "fill bottom-right");
  Expect(50, 30, GreyPixel, "past the fill");
  for (int32_t Y : {0, 15, 16, 31})
    for (int32_t X : {0, 15, 16, 31}) Expect(100 + X, 60 + Y, QuarterColour(X, Y), "picture");
  Expect(199, 149, GreyPixel, "far corner");
  // The screen services see the display and read its pixels.
  TScreen* Sc = Screen();
  ASSERT_NE(Sc, nullptr);
  ASSERT_GE(Sc->GetMonitorsCount(), 1);
  EXPECT_EQ(Sc->GetScreenSize(), (TSize{1280, 1024}));
  TFColor Sampled;
  ASSERT_TRUE(Sc->SampleColor(Form->ClientToScreen({20, 15}), Sampled));
  EXPECT_EQ(Sampled, (TFColor{0, 255, 255}));

  // A later partial update repaints one rectangle; the rest stays.
  Form->Paint = [&](TDevDrawSurface* S) { S->FillRect(Rect(0, 0, 10000, 10000), YellowFill); };
  Form->Surface->Refresh(Rect(150, 100, 190, 140));
  Capture("sdl_drawn_form_partial.ppm");
  Expect(150, 100, YellowPixel, "updated");
  Expect(189, 139, YellowPixel, "updated corner");
  Expect(149, 100, GreyPixel, "kept left of it");
  Expect(100, 60, QuarterColour(0, 0), "kept picture");
  Expect(10, 10, YellowPixel, "kept fill");
  Expect(60, 40, GreyPixel, "kept background");

  // Resizing repaints the whole client area at the new size.
  Form->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), GreyFill);
    S->DrawImage(Picture.Get(), Rect(0, 0, 10000, 10000), 250, 150);
  };
  Form->SetBoundsRect(Rect(30, 30, 330, 230));
  Capture("sdl_drawn_form_resized.ppm");
  ASSERT_EQ(ShownW, 300);
  ASSERT_EQ(ShownH, 200);
  Expect(10, 10, GreyPixel, "repainted");
  Expect(250, 150, QuarterColour(0, 0), "picture at its new place, top-left");
  Expect(281, 181, QuarterColour(31, 31), "picture bottom-right");
  Expect(299, 199, GreyPixel, "new far corner");

  // Closing frees the form from a post, after hiding it at once.
  bool Gone = false;
  Form->Gone = &Gone;
  Form->Close();
  EXPECT_FALSE(Form->Visible);
  EXPECT_FALSE(Gone);
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Gone);
  Form = nullptr;
}

}  // namespace

// A resize by the window system gives the window's screen a new renderer:
// pictures drawn before it are made again on the new one, and the tiles a
// freed picture gave back to the drawer's pool are filled on the new one
// when the next picture takes them.
TEST_F(SDLDrawnFormFixture, PicturesDrawnAfterAResizeComeFromTheNewRenderer) {
  auto Kept = MakeQuarterPicture(0);
  auto Freed = MakeQuarterPicture(1);
  TRef<TImage> Later;
  Form->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), GreyFill);
    S->DrawImage(Kept.Get(), Rect(0, 0, 10000, 10000), 10, 10);
    if (TImage* Second = Freed ? Freed.Get() : Later.Get()) S->DrawImage(Second, Rect(0, 0, 10000, 10000), 60, 10);
  };
  Form->SetBoundsRect(Rect(30, 30, 230, 180));
  Form->Show();
  Capture("sdl_drawn_form_before_resize.ppm");
  ASSERT_EQ(ShownW, 200);
  for (int32_t Y : {0, 31})
    for (int32_t X : {0, 31}) {
      Expect(10 + X, 10 + Y, QuarterColour(X, Y), "kept picture");
      Expect(60 + X, 10 + Y, QuarterVariantColour(1, X, Y), "picture to be freed");
    }

  // The freed picture's tiles go back to the pool; the next picture of the
  // same size takes them after the resize.
  Freed.Reset();
  Later = MakeQuarterPicture(2);
  SDL_Window* Window = SDL_GetWindowFromID(C->View->WindowID());
  ASSERT_NE(Window, nullptr);
  SDL_SetWindowSize(Window, 300, 200);
  Capture("sdl_drawn_form_after_resize.ppm");
  ASSERT_EQ(ShownW, 300);
  ASSERT_EQ(ShownH, 200);
  for (int32_t Y : {0, 15, 16, 31})
    for (int32_t X : {0, 15, 16, 31}) {
      Expect(10 + X, 10 + Y, QuarterColour(X, Y), "kept picture after the resize");
      Expect(60 + X, 10 + Y, QuarterVariantColour(2, X, Y), "new picture on given-back tiles");
    }
  Expect(299, 199, GreyPixel, "new far corner");
}

namespace {

// Paints the window once and answers the GL context its drawing used.
SDL_GLContext SDLPaintedContext(TWindowProbeForm* F, std::function<void(TDevDrawSurface*)> Paint) {
  SDL_GLContext Used = nullptr;
  F->Paint = [&](TDevDrawSurface* S) {
    Paint(S);
    Used = SDL_GL_GetCurrentContext();
  };
  F->SetBoundsRect(Rect(40, 40, 140, 120));
  F->Show();
  sdltest::PumpSDL(5);
  F->Paint = nullptr;
  return Used;
}

}  // namespace

TEST_F(SDLDrawnFormFixture, AWindowMadeAfterAnotherWentReusesItsContextAndDrawsAsNew) {
  auto Picture = MakeQuarterPicture();
  const SDL_GLContext First = SDLPaintedContext(Form, [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), YellowFill);
    S->DrawImage(Picture.Get(), Rect(0, 0, 10000, 10000), 10, 10);
  });
  ASSERT_NE(First, nullptr);
  TRefObject::Free(Form);
  sdltest::PumpSDL(2);
  Form = new TWindowProbeForm;
  C = dynamic_cast<TSDLFormController*>(Form->Controller);
  ASSERT_NE(C, nullptr);
  const SDL_GLContext Second = SDLPaintedContext(Form, [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), GreyFill);
    S->DrawImage(Picture.Get(), Rect(0, 0, 10000, 10000), 50, 30);
  });
  EXPECT_EQ(Second, First) << "the context of the window that went";
  Capture("sdl_drawn_form_reused_context.ppm");
  ASSERT_EQ(ShownW, 100);
  Expect(0, 0, GreyPixel, "background");
  Expect(20, 20, GreyPixel, "nothing left of the first window's picture");
  for (int32_t Y : {0, 15, 16, 31})
    for (int32_t X : {0, 15, 16, 31}) Expect(50 + X, 30 + Y, QuarterColour(X, Y), "picture");
}

namespace {

// A pattern that differs for every Step: bands of colour by x and y.
uint32_t PartialPresentPattern(int32_t Step, int32_t X, int32_t Y) {
  const uint32_t R = uint32_t((X / 7 * 40 + Step * 90) & 255), G = uint32_t((Y / 5 * 30 + Step * 50) & 255);
  return 0xFF000000u | R << 16 | G << 8 | uint32_t((Step * 70) & 255);
}

void PaintPartialPresentPattern(TDevDrawSurface* S, int32_t Step, int32_t W, int32_t H) {
  for (int32_t Y = 0; Y < H; Y += 5)
    for (int32_t X = 0; X < W; X += 7) {
      const uint32_t C = PartialPresentPattern(Step, X, Y);
      S->FillRect(Rect(X, Y, X + 7, Y + 5), {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16), 255});
    }
}

TGLRenderer* PartialPresentRenderer(TDrawForm* F) {
  auto* D = dynamic_cast<TDev3DDrawer*>(F->Surface->Drawer);
  return D ? dynamic_cast<TGLRenderer*>(D->Screen->Renderer) : nullptr;
}

}  // namespace

// Updates of a rectangle reach the window as that rectangle alone: every
// other pixel keeps what earlier presents showed, the rectangle shows what a
// repaint of the whole window shows, also after a resize. Under Xvfb the
// window system puts the pixels itself (shared memory); without that, GL
// copies the rectangle.
void SDLDrawnFormFixture::CheckPartialPresents(bool PixelBuffer) {
  SetGLWindowPixelsAllowed(PixelBuffer);
  struct TAllowAgain {
    ~TAllowAgain() { SetGLWindowPixelsAllowed(true); }
  } AllowAgain;
  int32_t Step = 0;
  Form->Paint = [&](TDevDrawSurface* S) { PaintPartialPresentPattern(S, Step, 260, 200); };
  Form->SetBoundsRect(Rect(30, 30, 250, 190));
  Form->Show();
  Capture("sdl_partial_present_0.ppm");
  TGLRenderer* R = PartialPresentRenderer(Form);
  ASSERT_NE(R, nullptr);
  // What the window should show: each pixel the step of its last update.
  std::vector<int32_t> Model(size_t(220) * 160, 0);
  const auto Check = [&](const char* What) {
    ASSERT_EQ(ShownW, 220);
    ASSERT_EQ(ShownH, 160);
    int32_t Wrong = 0;
    for (int32_t Y = 0; Y < 160; ++Y)
      for (int32_t X = 0; X < 220; ++X)
        if ((At(X, Y) & 0xFFFFFFu) != (PartialPresentPattern(Model[size_t(Y * 220 + X)], X, Y) & 0xFFFFFFu) &&
            Wrong++ < 3)
          ADD_FAILURE() << What << ": pixel " << X << "," << Y << std::hex << " " << At(X, Y);
    EXPECT_EQ(Wrong, 0) << What;
  };
  Check("first paint");
  const int64_t Before = R->PartialPresents;
  const TRect Updates[] = {Rect(10, 10, 60, 40), Rect(200, 150, 220, 160), Rect(0, 70, 220, 71), Rect(-20, -20, 5, 5)};
  for (const TRect& U : Updates) {
    ++Step;
    Form->Surface->Refresh(U);
    for (int32_t Y = std::max(U.Top, 0); Y < std::min(U.Bottom, 160); ++Y)
      for (int32_t X = std::max(U.Left, 0); X < std::min(U.Right, 220); ++X) Model[size_t(Y * 220 + X)] = Step;
    Capture("sdl_partial_present.ppm");
    Check("partial update");
  }
  // Under Xvfb the window system copies rectangles: the updates went as such.
  EXPECT_EQ(R->PartialPresents - Before, 4);
  EXPECT_EQ(R->PixelPresents > 0, PixelBuffer);
  EXPECT_EQ(R->LastPartialPresent, Rect(0, 0, 5, 5));
  // The whole window repainted at the last step matches, pixel for pixel.
  Form->Surface->Refresh(Rect(0, 0, 220, 160));
  std::fill(Model.begin(), Model.end(), Step);
  Capture("sdl_partial_present_whole.ppm");
  Check("whole repaint");

  // After a resize the whole window is presented once, then rectangles again.
  ++Step;
  Form->SetBoundsRect(Rect(30, 30, 280, 210));
  Capture("sdl_partial_present_resized.ppm");
  ASSERT_EQ(ShownW, 250);
  for (int32_t Y : {0, 100, 179})
    for (int32_t X : {0, 120, 249})
      EXPECT_EQ(At(X, Y) & 0xFFFFFFu, PartialPresentPattern(Step, X, Y) & 0xFFFFFFu) << X << "," << Y;
  // (A new size may bring a new renderer.)
  R = PartialPresentRenderer(Form);
  ASSERT_NE(R, nullptr);
  const int64_t AfterResize = R->PartialPresents;
  ++Step;
  Form->Surface->Refresh(Rect(240, 170, 250, 180));
  Capture("sdl_partial_present_resized_partial.ppm");
  EXPECT_EQ(R->PartialPresents, AfterResize + 1);
  EXPECT_EQ(At(245, 175) & 0xFFFFFFu, PartialPresentPattern(Step, 245, 175) & 0xFFFFFFu);
  EXPECT_EQ(At(239, 175) & 0xFFFFFFu, PartialPresentPattern(Step - 1, 239, 175) & 0xFFFFFFu);
  EXPECT_EQ(At(0, 0) & 0xFFFFFFu, PartialPresentPattern(Step - 1, 0, 0) & 0xFFFFFFu);
}

TEST_F(SDLDrawnFormFixture, PartialPresentsPutOnlyTheUpdatedRectangle) { CheckPartialPresents(true); }

TEST_F(SDLDrawnFormFixture, PartialPresentsCopyOnlyTheUpdatedRectangleThroughGL) { CheckPartialPresents(false); }

namespace {

// 800 x 600, 24-bit: four solid quarters whose colours change with Variant.
TRef<TImage> MakeQuarterPhoto(int32_t Variant) {
  TSysBitmap* B = AllocSysBitmap(800, 600, PF_BGR8);
  for (int32_t Y = 0; Y < 600; ++Y)
    for (int32_t X = 0; X < 800; ++X) {
      const uint32_t C = QuarterVariantColour(Variant, X * 32 / 800, Y * 32 / 600);
      uint8_t* P = B->Pixels8(Y) + X * 3;
      P[0] = uint8_t(C);
      P[1] = uint8_t(C >> 8);
      P[2] = uint8_t(C >> 16);
    }
  return TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"quarters"));
}

// Such a picture reduced to a quarter at (10, 10), clipped to 200 x 140:
// written on the CPU.
void DrawQuarterPhoto(TDevDrawSurface* S, TImage* Photo) {
  TDrawTransform T;
  T.Reset();
  T.Origin = {10, 10};
  T.SetVectors({0.25f, 0}, {0, 0.25f});
  S->DrawImageEx(Photo, Rect(10, 10, 210, 150), T);
}

}  // namespace

// A large picture reduced on the CPU is written where the window shows it
// as well as into the back buffer: the present puts those rows without
// reading them back, unless something is drawn over them after them.
TEST_F(SDLDrawnFormFixture, ReducedPicturesShowWithoutBeingReadBack) {
  auto Photos = std::array{MakeQuarterPhoto(0), MakeQuarterPhoto(1)};
  int32_t Variant = 0;
  bool Covered = false;
  const TRect Over = Rect(40, 30, 80, 60);
  Form->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), GreyFill);
    DrawQuarterPhoto(S, Photos[size_t(Variant)].Get());
    if (Covered) S->FillRect(Over, YellowFill);
  };
  Form->SetBoundsRect(Rect(30, 30, 250, 190));
  Form->Show();
  TGLRenderer* R = PartialPresentRenderer(Form);
  ASSERT_NE(R, nullptr);
  // The colour of picture variant V at window pixel P (inside a quarter).
  const auto Photo = [](int32_t V, TPoint P) {
    return QuarterVariantColour(V, (P.X - 10) * 4 * 32 / 800, (P.Y - 10) * 4 * 32 / 600);
  };
  const TPoint Probes[] = {{50, 40}, {170, 40}, {50, 120}, {170, 120}, {60, 45}};
  // Each probe shows New where Updated lies, else Old; the fill over it
  // when Covered; grey outside the picture's clip.
  const auto Check = [&](const char* What, const TRect& Updated, int32_t New, int32_t Old) {
    Capture("sdl_reduced_picture.ppm");
    ASSERT_EQ(ShownW, 220);
    for (const TPoint P : Probes)
      Expect(P.X, P.Y, Covered && PtInRect(Over, P) ? YellowPixel : Photo(PtInRect(Updated, P) ? New : Old, P), What);
    Expect(5, 5, GreyPixel, What);
    Expect(215, 155, GreyPixel, What);
  };
  const TRect Whole = Rect(0, 0, 220, 160);
  Check("first paint", Whole, 0, 0);
  ASSERT_GT(R->PixelPresents, 0) << "the window system shows no pixel buffer";

  int64_t Unread = R->WrittenRowPresents;
  Variant = 1;
  Form->Surface->Refresh(Whole);
  Check("a new picture", Whole, 1, 1);
  EXPECT_EQ(R->WrittenRowPresents, Unread + 1) << "the picture's rows were read back";

  // Drawn over after it by the device: the rows are read back, the fill
  // with them. (Put together on the CPU, the fill is in the rows too.)
  for (const bool OnCPU : {false, true}) {
    TDev3DDrawer::SetCPUFramesAllowed(OnCPU);
    Unread = R->WrittenRowPresents;
    Variant = OnCPU ? 1 : 0;
    Covered = true;
    Form->Surface->Refresh(Whole);
    Check(OnCPU ? "a fill over the picture, on the CPU" : "a fill over the picture", Whole, Variant, Variant);
    EXPECT_EQ(R->WrittenRowPresents, Unread + (OnCPU ? 1 : 0));
  }
  Variant = 0;
  Form->Surface->Refresh(Whole);

  // Part of the window: the rest keeps what it showed, the fill too.
  Unread = R->WrittenRowPresents;
  Covered = false;
  Variant = 1;
  Form->Surface->Refresh(Rect(0, 0, 110, 160));
  Capture("sdl_reduced_picture_part.ppm");
  for (const TPoint P : Probes) Expect(P.X, P.Y, Photo(P.X < 110 ? 1 : 0, P), "half updated");
  EXPECT_EQ(R->WrittenRowPresents, Unread + 1);
}

namespace {

// W x H, 32-bit: colours and alpha that vary across it, so that blending
// over what lies under shows every rounding.
TRef<TImage> MakeTranslucentPicture(int32_t W, int32_t H) {
  TSysBitmap* B = AllocSysBitmap(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      B->Pixels32(Y)[X] = {uint8_t(X * 255 / W), uint8_t(200 - Y * 7), uint8_t(50 + X + Y), uint8_t((X * 37 + Y * 11) % 256)};
  return TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"translucent"));
}

}  // namespace

// A frame whose draws are opaque fills, atlas pictures placed pixel for
// pixel (opaque and translucent), a translucent picture too wide for the
// atlas (tiles of its own) and a picture reduced on the CPU is put
// together on the CPU when the window's rows are in memory: the window
// shows what the device draws for it (+-1), for a whole repaint and for an
// update of a part cutting through the translucent picture.
TEST_F(SDLDrawnFormFixture, FramesPutTogetherOnTheCPUShowWhatTheDeviceDraws) {
  auto Quarters = MakeQuarterPicture();
  auto Glass = MakeTranslucentPicture(60, 25);
  auto Band = MakeTranslucentPicture(TPictureAtlas::MaxPictureSide + 44, 9);
  auto Photo = MakeQuarterPhoto(1);
  int32_t Step = 0;
  Form->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), GreyFill);
    DrawQuarterPhoto(S, Photo.Get());
    S->FillRect(Rect(20 + Step, 100, 90, 130), YellowFill);
    S->DrawImage(Quarters.Get(), Rect(0, 0, 10000, 10000), 150 - Step, 20);
    // Over the photo, the fill and the background.
    S->DrawImage(Glass.Get(), Rect(0, 0, 10000, 10000), 60, 110 + Step);
    S->DrawImage(Glass.Get(), Rect(0, 0, 10000, 10000), 150, 140);
    S->DrawImage(Band.Get(), Rect(0, 0, 10000, 10000), -60 + Step, 115);
  };
  Form->SetBoundsRect(Rect(30, 30, 250, 200));
  Form->Show();
  auto* D = dynamic_cast<TDev3DDrawer*>(Form->Surface->Drawer);
  ASSERT_NE(D, nullptr);
  struct TAllowAgain {
    ~TAllowAgain() { TDev3DDrawer::SetCPUFramesAllowed(true); }
  } AllowAgain;
  // Each update drawn both ways from the same window: by the device, then
  // on the CPU.
  const auto Compare = [&](const char* What, const TRect& Update) {
    TDev3DDrawer::SetCPUFramesAllowed(false);
    Form->Surface->Refresh(Rect(0, 0, 220, 170));
    Form->Surface->Refresh(Update);
    Capture("sdl_cpu_frame_device.ppm");
    const std::vector<uint32_t> ByDevice = Shown;
    TDev3DDrawer::SetCPUFramesAllowed(true);
    Form->Surface->Refresh(Rect(0, 0, 220, 170));
    const int64_t Before = D->FramesPutTogetherOnCPU;
    Form->Surface->Refresh(Update);
    EXPECT_EQ(D->FramesPutTogetherOnCPU, Before + 1) << What << ": drawn by the device";
    Capture("sdl_cpu_frame.ppm");
    ASSERT_EQ(Shown.size(), ByDevice.size());
    int32_t Wrong = 0;
    for (size_t I = 0; I < Shown.size(); ++I)
      for (int S = 0; S < 24; S += 8)
        if (std::abs(int((Shown[I] >> S) & 255) - int((ByDevice[I] >> S) & 255)) > 1 && Wrong++ < 3)
          ADD_FAILURE() << What << ": pixel " << I % size_t(ShownW) << "," << I / size_t(ShownW) << std::hex
                        << " on the CPU " << Shown[I] << ", by the device " << ByDevice[I];
    EXPECT_EQ(Wrong, 0) << What;
  };
  Compare("whole window", Rect(0, 0, 220, 170));
  Step = 3;
  Compare("a part through the translucent picture", Rect(70, 105, 130, 160));
  // A translucent fill cannot be put together so: the device draws it.
  const int64_t Before = D->FramesPutTogetherOnCPU;
  Form->Paint = [&](TDevDrawSurface* S) { S->FillRect(Rect(0, 0, 10000, 10000), {10, 20, 30, 128}); };
  Form->Surface->Refresh(Rect(0, 0, 50, 50));
  EXPECT_EQ(D->FramesPutTogetherOnCPU, Before);
}

// A picture made for one paint and gone before the paint ends is still read
// when the frame is put together on the CPU (the held draw keeps its
// pixels), and its atlas cell is never written; the device drawing the same
// frame writes it once and shows the same pixels (+-1).
TEST_F(SDLDrawnFormFixture, PicturesGoneBeforeThePaintEndsAreReadOnTheCPUAndWrittenOnlyForTheDevice) {
  Form->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, 10000, 10000), GreyFill);
    auto Glass = MakeTranslucentPicture(60, 25);
    S->DrawImage(Glass.Get(), Rect(0, 0, 10000, 10000), 20, 30);
  };
  Form->SetBoundsRect(Rect(30, 30, 250, 200));
  Form->Show();
  auto* D = dynamic_cast<TDev3DDrawer*>(Form->Surface->Drawer);
  ASSERT_NE(D, nullptr);
  struct TAllowAgain {
    ~TAllowAgain() { TDev3DDrawer::SetCPUFramesAllowed(true); }
  } AllowAgain;
  const TRect Whole = Rect(0, 0, 220, 170);
  Form->Surface->Refresh(Whole);
  ASSERT_NE(D->Atlas, nullptr);
  const int64_t Frames = D->FramesPutTogetherOnCPU;
  const uint64_t Uploads = D->Atlas->Uploads;
  Form->Surface->Refresh(Whole);
  EXPECT_EQ(D->FramesPutTogetherOnCPU, Frames + 1);
  EXPECT_EQ(D->Atlas->Uploads, Uploads) << "nothing written into the atlas for the CPU";
  Capture("sdl_cpu_frame_gone_picture.ppm");
  const std::vector<uint32_t> OnCPU = Shown;
  TDev3DDrawer::SetCPUFramesAllowed(false);
  Form->Surface->Refresh(Whole);
  EXPECT_EQ(D->Atlas->Uploads, Uploads + 1) << "written for the device";
  Capture("sdl_cpu_frame_gone_picture_device.ppm");
  ASSERT_EQ(Shown.size(), OnCPU.size());
  int32_t Wrong = 0;
  for (size_t I = 0; I < Shown.size(); ++I)
    for (int S = 0; S < 24; S += 8)
      if (std::abs(int((Shown[I] >> S) & 255) - int((OnCPU[I] >> S) & 255)) > 1 && Wrong++ < 3)
        ADD_FAILURE() << "pixel " << I % size_t(ShownW) << "," << I / size_t(ShownW) << std::hex << " by the device "
                      << Shown[I] << ", on the CPU " << OnCPU[I];
  EXPECT_EQ(Wrong, 0);
  // The picture shows: its first pixel (alpha 0) keeps the grey, one with
  // alpha 255 would show its colour.
  EXPECT_NE(OnCPU[size_t(31 * ShownW + 21)], OnCPU[size_t(5 * ShownW + 5)]) << "the picture is drawn";
}
