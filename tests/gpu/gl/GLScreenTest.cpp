// The scene screen drawing on the GL back end: quads, textured quads,
// perspective, partial clears and antialiased boxes, probed against CPU
// references of their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GLTestDevice.h"
#include "gpu/BoxAntialiaser.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"

namespace {

const TFColorA ScreenRed{0, 0, 255, 255}, None{0, 0, 0, 0};

// A 5 x 3 picture: pixel (x, y) = (blue 40x, green 80y, red 200, opaque).
class TPictureTexture : public TCustomTexture {
public:
  using TCustomTexture::TCustomTexture;
  void DoUpdateTexture(TSysBitmap* B) override {
    for (int32_t Y = 0; Y < B->Height; ++Y)
      for (int32_t X = 0; X < B->Width; ++X) B->Pixels32(Y)[X] = Picture(X, Y);
  }
  static TFColorA Picture(int32_t X, int32_t Y) { return {uint8_t(40 * X), uint8_t(80 * Y), 200, 255}; }
};

class GLScreen : public testing::Test {
protected:
  static constexpr int32_t W = 32, H = 32;
  void SetUp() override {
    Device = _3DEngine()->AllocOffscreenDevice(W, H);
    Screen = new T3DScreen;
    Screen->AssignDevice(Device);
    ASSERT_TRUE(Screen->GetInited());
    ASSERT_TRUE(Screen->BeginScene());
    Target = Screen->Renderer->CreateTexture(tt_AlphaRenderTargetTransparent, {W, H}, {W, H}, false);
    Screen->SetRenderTarget(Target, 0, 0, false);
  }
  void TearDown() override {
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    Screen->EndScene(false);
    TRefObject::Free(Target);
    TRefObject::Free(Screen);
    TRefObject::Free(Device);
  }
  TRef<TSysBitmap> Pixels() { return ReadBack(Target->GetSurface(0), W, H); }

  TRendererDevice* Device = nullptr;
  T3DScreen* Screen = nullptr;
  T3DTexture* Target = nullptr;
};

}  // namespace

TEST_F(GLScreen, ColourQuadLandsOnItsScenePixels) {
  Screen->Draw2Triangles(ScreenRed, ScreenRed, ScreenRed, ScreenRed, {2, 3, 0}, {10, 3, 0}, {2, 6, 0}, {10, 6, 0});
  auto B = Pixels();
  ExpectPixel(B->Pixels32(3)[2], ScreenRed, 0, "top-left pixel");
  ExpectPixel(B->Pixels32(5)[9], ScreenRed, 0, "bottom-right pixel");
  ExpectPixel(B->Pixels32(2)[2], None, 0, "above");
  ExpectPixel(B->Pixels32(6)[9], None, 0, "below");
  ExpectPixel(B->Pixels32(3)[10], None, 0, "right");
}

// Opaque drawing replaces the target's pixels, alpha included; cleared, draws
// blend again.
TEST_F(GLScreen, OpaqueDrawingReplacesInsteadOfBlending) {
  const TFColorA HalfBlue{255, 0, 0, 128};
  const auto Quad = [&](const TFColorA& C, float X0, float X1) {
    Screen->Draw2Triangles(C, C, C, C, {X0, 0, 0}, {X1, 0, 0}, {X0, 4, 0}, {X1, 4, 0});
  };
  Quad(ScreenRed, 0, 30);
  Screen->Renderer->OpaqueDrawing = true;
  Quad(HalfBlue, 10, 20);
  Screen->Renderer->OpaqueDrawing = false;
  Quad(HalfBlue, 20, 30);
  auto B = Pixels();
  EXPECT_EQ(B->Pixels32(1)[5].A, 255);
  EXPECT_NEAR(B->Pixels32(1)[15].A, 128, 1) << "replaced";
  ExpectPixel(B->Pixels32(1)[25], TFColorA{128, 0, 127, 255}, 2, "blended again");
}

TEST_F(GLScreen, TexturedQuadShowsTheUploadedPictureUpright) {
  auto T = MakeRef<TPictureTexture>(Screen);
  T->SetSize({5, 3});
  T->NearestFilter = true;
  Screen->DrawQuad(T.Get(), {4, 2, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5, 3});
  auto B = Pixels();
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 5; ++X)
      ExpectPixel(B->Pixels32(2 + Y)[4 + X], TPictureTexture::Picture(X, Y), 1, "picture pixel");
  ExpectPixel(B->Pixels32(5)[4], None, 0, "below the picture");
}

TEST_F(GLScreen, DepthRecedesTowardsTheCentre) {
  // The whole target at depth SceneSize.cy shrinks by 1 / (1 + tan 30) about
  // the centre: edges at 16 -+ 16 K.
  const double K = 1 / (1 + DEPTHCOEFF), Lo = 16 - 16 * K, Hi = 16 + 16 * K;
  Screen->Draw2Triangles(ScreenRed, ScreenRed, ScreenRed, ScreenRed, {0, 0, 32}, {32, 0, 32}, {0, 32, 32}, {32, 32, 32});
  auto B = Pixels();
  for (int32_t X = 0; X < W; ++X) {
    const double C = X + 0.5;
    if (std::fabs(C - Lo) < 0.05 || std::fabs(C - Hi) < 0.05) continue;  // on an edge
    const bool Inside = C > Lo && C < Hi;
    ExpectPixel(B->Pixels32(16)[X], Inside ? ScreenRed : None, 0, Inside ? "inside" : "outside");
  }
}

TEST_F(GLScreen, PartialClearExCoversItsRectangleFromTheTop) {
  Screen->ClearEx(ScreenRed, Rect(0, 0, 8, 4));
  auto B = Pixels();
  ExpectPixel(B->Pixels32(0)[0], ScreenRed, 0, "first row");
  ExpectPixel(B->Pixels32(3)[7], ScreenRed, 0, "last pixel");
  ExpectPixel(B->Pixels32(4)[0], None, 0, "row 4");
  ExpectPixel(B->Pixels32(31)[0], None, 0, "bottom row");
}

TEST_F(GLScreen, AntialiasedBoxFadesOverOnePixel) {
  auto Box = MakeRef<TBoxAntialiaser>(Screen);
  Box->Draw({8, 8, 0}, {16, 16, -1000}, {16, 0, 0}, {0, 16, 0}, ScreenRed, ScreenRed, ScreenRed, ScreenRed, ALLSIDES);
  auto B = Pixels();
  ExpectPixel(B->Pixels32(16)[16], ScreenRed, 2, "inside");
  ExpectPixel(B->Pixels32(4)[4], None, 0, "outside");
  // The left fringe runs from x = 7 (alpha 0) to x = 8 (alpha 1): the pixel
  // centre 7.5 gets half coverage, blended over nothing.
  ExpectPixel(B->Pixels32(16)[7], TFColorA{0, 0, 128, 128}, 2, "left fringe");
  ExpectPixel(B->Pixels32(24)[16], TFColorA{0, 0, 128, 128}, 2, "bottom fringe");
  // Without fringes the edge is hard.
  auto Hard = MakeRef<TBoxAntialiaser>(Screen);
  Hard->Draw({20, 0, 0}, {16, 16, -1000}, {8, 0, 0}, {0, 8, 0}, ScreenRed, ScreenRed, ScreenRed, ScreenRed, 0);
  auto C = Pixels();
  ExpectPixel(C->Pixels32(4)[19], None, 0, "left of the hard box");
  ExpectPixel(C->Pixels32(4)[20], ScreenRed, 0, "hard box");
}

TEST_F(GLScreen, BoxCornerColoursInterpolate) {
  auto Box = MakeRef<TBoxAntialiaser>(Screen);
  const TFColorA Blue{255, 0, 0, 255};
  // Left corners red, right corners blue: the middle column mixes them.
  Box->Draw({0, 0, 0}, {16, 16, -1000}, {32, 0, 0}, {0, 32, 0}, ScreenRed, Blue, ScreenRed, Blue, 0);
  auto B = Pixels();
  const double T = 15.5 / 32;  // pixel centre 15.5 across 32 pixels
  ExpectPixel(B->Pixels32(10)[15], TFColorA{uint8_t(std::lround(255 * T)), 0, uint8_t(std::lround(255 * (1 - T))), 255},
              2, "middle");
}

// A capture records where draws land, in target pixels with the rows from
// the top, and their stage-0 coordinates; with its Draw off nothing is
// drawn, else the draws are made and their bounds kept, through the
// perspective divide too.
TEST_F(GLScreen, CapturedDrawsLandWhereTheyWouldBeDrawn) {
  auto T = MakeRef<TPictureTexture>(Screen);
  T->SetSize({5, 3});
  TDrawCapture Recorded;
  Recorded.Draw = false;
  Screen->Renderer->Capture = &Recorded;
  Screen->DrawQuad(T.Get(), {4, 2, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5, 3});
  Screen->Renderer->Capture = nullptr;
  ExpectPixel(Pixels()->Pixels32(3)[5], None, 0, "recorded, not drawn");
  ASSERT_GE(Recorded.Vertices, 3);
  EXPECT_EQ(Recorded.PixelBounds({W, H}, 0), Rect(4, 2, 9, 5));
  for (int32_t I = 0; I < 3; ++I) {
    // Each corner's coordinates are its place in the picture.
    const float X = Recorded.Pixel[I][0] - 4, Y = Recorded.Pixel[I][1] - 2;
    EXPECT_NEAR(Recorded.Tex[I][0] * float(T->TexWidth), X, 1e-3) << I;
    EXPECT_NEAR(Recorded.Tex[I][1] * float(T->TexHeight), Y, 1e-3) << I;
  }
  TDrawCapture Bounds;
  Screen->Renderer->Capture = &Bounds;
  Screen->Draw2Triangles(ScreenRed, ScreenRed, ScreenRed, ScreenRed, {0, 0, 32}, {32, 0, 32}, {0, 32, 32}, {32, 32, 32});
  Screen->Renderer->Capture = nullptr;
  ExpectPixel(Pixels()->Pixels32(16)[16], ScreenRed, 0, "drawn");
  const double K = 1 / (1 + DEPTHCOEFF), Lo = 16 - 16 * K, Hi = 16 + 16 * K;
  EXPECT_NEAR(Bounds.Bounds[0], Lo, 1e-3);
  EXPECT_NEAR(Bounds.Bounds[1], Lo, 1e-3);
  EXPECT_NEAR(Bounds.Bounds[2], Hi, 1e-3);
  EXPECT_NEAR(Bounds.Bounds[3], Hi, 1e-3);
}

// A target rectangle cleared exactly: colour and alpha replaced, nothing
// around it touched, rows from the top.
TEST_F(GLScreen, TargetRectangleClearReplacesOnlyItsPixels) {
  Screen->ClearEx(ScreenRed, Rect(0, 0, W, H));
  ASSERT_TRUE(Screen->Renderer->ClearTargetRect(Rect(2, 1, 6, 3), None));
  auto B = Pixels();
  ExpectPixel(B->Pixels32(1)[2], None, 0, "first pixel");
  ExpectPixel(B->Pixels32(2)[5], None, 0, "last pixel");
  ExpectPixel(B->Pixels32(0)[2], ScreenRed, 0, "above");
  ExpectPixel(B->Pixels32(3)[5], ScreenRed, 0, "below");
  ExpectPixel(B->Pixels32(1)[6], ScreenRed, 0, "right");
}

// A rectangle of a target read back as RGBA floats, its first row first; a
// rectangle leaving the target is refused.
TEST_F(GLScreen, ARectangleReadsBackAsFloatsFromItsFirstRow) {
  Screen->ClearEx(ScreenRed, Rect(0, 0, W, H));
  ASSERT_TRUE(Screen->Renderer->ClearTargetRect(Rect(2, 1, 6, 3), None));
  std::vector<float> Read(2 * 3 * 4, -1);
  ASSERT_TRUE(Target->GetSurface(0)->ReadRectFloats(Rect(1, 1, 3, 4), Read.data()));
  const float Red[4] = {1, 0, 0, 1}, Clear[4] = {0, 0, 0, 0};
  // Rows 1 to 3, columns 1 and 2: column 2 is cleared on rows 1 and 2.
  const float* Want[6] = {Red, Clear, Red, Clear, Red, Red};
  for (size_t P = 0; P < 6; ++P)
    for (size_t C = 0; C < 4; ++C) EXPECT_FLOAT_EQ(Read[P * 4 + C], Want[P][C]) << "pixel " << P << " channel " << C;
  for (const TRect& Outside : {Rect(30, 0, 33, 2), Rect(-1, 0, 2, 2), Rect(3, 3, 3, 5)})
    EXPECT_FALSE(Target->GetSurface(0)->ReadRectFloats(Outside, Read.data()));
}
