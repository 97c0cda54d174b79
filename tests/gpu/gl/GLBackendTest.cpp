// The OpenGL back end on the real driver (Mesa llvmpipe, EGL surfaceless):
// orientation, clears, blending, readback formats, programs and samplers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "GLTestDevice.h"
#include "gpu/VectorMath.h"
#include "gpu/gl/GLContext.h"
#include "gpu/gl/GLPrograms.h"
#include "gpu/gl/GLRenderer.h"
#include "gpu/gl/GLShader.h"
#include "gpu/gl/GLTexture.h"

namespace {

// Fields run blue, green, red, alpha, so Red carries its 255 in the third place and Blue in the
// first. Swapped channels in an upload or a readback therefore turn one of them into the other and
// fail the comparisons.
const TFColorA Red{0, 0, 255, 255}, Green{0, 255, 0, 255}, Blue{255, 0, 0, 255}, Clear0{0, 0, 0, 0};

// Pixel (x, y) of a W x H target to clip space, Metal conventions (y up,
// depth 0..1).
TTransformMatrix PixelMatrix(int32_t W, int32_t H) {
  // Worked for W = H = 32: x = 0 gives -1 and x = 32 gives 1, while y = 0 gives 1 and y = 32 gives
  // -1. The negative y scale is what puts picture row 0 at the top of clip space; z passes through
  // unchanged.
  TMat4 M = TMat4::Identity();
  M[0] = 2.0f / float(W);
  M[5] = -2.0f / float(H);
  M[12] = -1;
  M[13] = 1;
  TTransformMatrix T;
  std::copy(std::begin(M.M), std::end(M.M), T.M);
  return T;
}

TVertexParams Vertex(float X, float Y, float U, float V, TFColorA C = {255, 255, 255, 255}) {
  TVertexParams P;
  // Depth 0 is the near end of the 0..1 clip cube the tests set, so no vertex is clipped by depth.
  P.Pos = {X, Y, 0};
  P.Tex[0] = {U, V};
  P.Color = C;
  return P;
}

// Two triangles over the pixel rectangle R, texture (0, 0)..(1, 1).
TRef<T3DVertexList> QuadList(T3DRenderer* Ren, const TRect& R, TFColorA C = {255, 255, 255, 255}) {
  // CreateVertexList hands back a raw pointer; Adopt takes it over, so callers drop the list by
  // letting the TRef go and must not free it.
  auto L = TRef<T3DVertexList>::Adopt(Ren->CreateVertexList(6, vf_Color, 1));
  const float L0 = float(R.Left), T0 = float(R.Top), R0 = float(R.Right), B0 = float(R.Bottom);
  // Both triangles run clockwise as seen on the picture (top-left, top-right, bottom-left, then
  // top-right, bottom-right, bottom-left). Keep that order: the culling test below shows that the
  // other winding disappears while culling is on.
  const TVertexParams V[6] = {Vertex(L0, T0, 0, 0, C), Vertex(R0, T0, 1, 0, C), Vertex(L0, B0, 0, 1, C),
                              Vertex(R0, T0, 1, 0, C), Vertex(R0, B0, 1, 1, C), Vertex(L0, B0, 0, 1, C)};
  L->SetItems(0, V, 0, 6);
  // The count is in triangles, not vertices: 2 for these six.
  L->SetRenderUsage(0, 2, pt_TriangleList);
  return L;
}

TRef<TDrawOperator> Operator(T3DRenderer* R, const char* Program, TSrcBlendFactor Blend) {
  // Program may be the name of a built-in program, such as BASE4, or a whole shader text; tests
  // below pass both through here.
  return TRef<TDrawOperator>::Adopt(T3DRenderer::CreateDrawOperator(R, Data2ByteString(Program), Blend, 1));
}

// One suite per clip convention: clip control when the driver has it, and
// the y flip of the shared vertex stage.
class GLBackend : public testing::TestWithParam<bool> {
protected:
  static constexpr int32_t W = 32, H = 32;
  void SetUp() override {
    // The switch has to be set before Open, as the device is made there, and it is put back
    // straight after, ahead of the assertion, so that a failing BeginScene can't leave clip
    // control off for later tests in the process.
    SetGLClipControlAllowed(GetParam());
    FDev.Open(W, H);
    SetGLClipControlAllowed(true);
    ASSERT_TRUE(FDev.Renderer->BeginScene());
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp failed, so the renderer may be null here. Otherwise
    // the scene begun in SetUp is ended before the device closes.
    if (FDev.Renderer) FDev.Renderer->EndScene();
    FDev.Close();
  }
  T3DRenderer* R() { return FDev.Renderer; }
  // A transparent target bound, its viewport and the pixel matrix set.
  TRef<T3DTexture> Target(TTextureType Type = tt_AlphaRenderTargetTransparent) {
    auto T = TRef<T3DTexture>::Adopt(R()->CreateTexture(Type, {W, H}, {W, H}, false));
    // Binding without keep clears the two alpha types but leaves a tt_RenderTarget as it was, so a
    // test that asks for that type has to cover the whole target before it reads pixels.
    R()->SetRenderTarget(T->GetSurface(0), false);
    R()->SetClipCube(Rect(0, 0, W, H), 0, 1);
    // The matrices have to come after SetRenderTarget: a target switch forgets the world matrix,
    // and a quad drawn then would collapse to a point.
    R()->SetMatrix(mt_World, PixelMatrix(W, H));
    const TTransformMatrix Identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    R()->SetMatrix(mt_Projection, Identity);
    return T;
  }
  TGLTestDevice FDev;
};

}  // namespace

TEST_P(GLBackend, UploadDrawAndReadBackKeepTheTopRowOnTop) {
  // Asymmetric 4 x 4 picture: red top-left, blue bottom-right, green elsewhere.
  std::vector<TFColorA> Pix(16, Green);
  // Texels are stored row by row, so index 15 is 3 * 4 + 3, the last texel of the bottom row.
  Pix[0] = Red;
  Pix[15] = Blue;
  auto Tex = TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 4, 4, Pix));
  auto T = Target();
  auto Op = Operator(R(), "BASE1", bf_Alpha);
  T3DTexture* Stage[] = {Tex.Get()};
  // Four texels stretch over 16 pixels. A fresh texture filters by nearest, so pixel 0 samples at
  // 0.5 / 16 * 4 = 0.125, inside texel 0, and pixel 15 at 3.875, inside texel 3. That is why the
  // checks can ask for exact colours.
  ASSERT_TRUE(R()->DrawPrimitive(Stage, 1, QuadList(R(), Rect(0, 0, 16, 16)).Get(), Op.Get()));
  auto B = ReadBack(T->GetSurface(0), W, H);
  ExpectPixel(B->Pixels32(0)[0], Red, 0, "top-left");
  ExpectPixel(B->Pixels32(15)[15], Blue, 0, "bottom-right of the quad");
  ExpectPixel(B->Pixels32(0)[15], Green, 0, "top-right of the quad");
  ExpectPixel(B->Pixels32(20)[20], Clear0, 0, "outside");
}

// A picture with mip levels drawn one to one samples level 0 only, with
// either filter, so a one-pixel checker stays exact; drawn at half size it
// samples level 1 (here flat grey, unlike level 0's average).
TEST_P(GLBackend, MipmappedPicturesStayExactOneToOneAndReduceThroughTheirLevels) {
  constexpr int32_t S = 16;
  auto Tex = TRef<T3DTexture>::Adopt(R()->CreateTexture(tt_Managed, {S, S}, {S, S}, true));
  // 16, 8, 4, 2 and 1 make five levels.
  ASSERT_EQ(Tex->GetLevelsCount(), 5);
  // The checker's average would be near 128, so a grey of 60 can come only from the levels filled
  // by hand below, not from levels derived from level 0.
  const TFColorA White{255, 255, 255, 255}, Black{0, 0, 0, 255}, Grey{60, 60, 60, 255};
  for (int32_t L = 0; L < Tex->GetLevelsCount(); ++L) {
    const int32_t LS = S >> L;
    // Each level is locked at its own size, 16 >> L, and must be filled before the draw: the
    // half-size quad reads level 1.
    TSysBitmap* B = Tex->GetSurface(L)->Lock(Rect(0, 0, LS, LS), false);
    for (int32_t Y = 0; Y < LS; ++Y)
      for (int32_t X = 0; X < LS; ++X) B->Pixels32(Y)[X] = L > 0 ? Grey : (X + Y) % 2 ? White : Black;
    Tex->GetSurface(L)->Unlock(B);
  }
  Tex->SetAddressMode(tam_Clamp, tam_Clamp);
  // Without this the smaller levels stay unused, since a new texture starts with mip use off.
  Tex->SetMipLevelsUsage(true);
  auto Op = Operator(R(), "BASE1", bf_Alpha);
  T3DTexture* Stage[] = {Tex.Get()};
  for (TTextureFiltering F : {tf_Bilinear, tf_Nearest}) {
    SCOPED_TRACE(F == tf_Bilinear ? "bilinear" : "nearest");
    Tex->SetFiltering(F);
    auto T = Target();
    // One texel per pixel: pixel centre 0.5 falls on texel centre 0.5, so even bilinear filtering
    // gives its full weight to a single texel.
    ASSERT_TRUE(R()->DrawPrimitive(Stage, 1, QuadList(R(), Rect(0, 0, S, S)).Get(), Op.Get()));
    // 16 texels over 8 pixels are two texels per pixel, and log2(2) = 1 picks level 1. The quad
    // starts at (16, 16), clear of the first one.
    ASSERT_TRUE(R()->DrawPrimitive(Stage, 1, QuadList(R(), Rect(S, S, S + S / 2, S + S / 2)).Get(), Op.Get()));
    auto B = ReadBack(T->GetSurface(0), W, H);
    // Mismatches are counted and reported once, so a wrong level or a half-texel shift doesn't
    // print up to 256 failures.
    int32_t Off = 0;
    for (int32_t Y = 0; Y < S; ++Y)
      for (int32_t X = 0; X < S; ++X) {
        const TFColorA Want = (X + Y) % 2 ? White : Black;
        const TFColorA Got = B->Pixels32(Y)[X];
        // Green alone is enough to tell the texels apart, as it is 255 in White and 0 in Black.
        if (std::abs(Got.G - Want.G) > 1) ++Off;
      }
    EXPECT_EQ(Off, 0) << "pixels off the one-to-one checker; (1, 0) is " << int(B->Pixels32(0)[1].G);
    // Pixel (20, 19) lies inside the half-size quad, which covers 16 to 23 both ways.
    ExpectPixel(B->Pixels32(S + 3)[S + 4], Grey, 1, "half size samples level 1");
  }
}

TEST_P(GLBackend, TargetSwitchClearsOnlyAlphaTargetsWithoutKeep) {
  struct TCase {
    TTextureType Type;
    bool Keep;
    TFColorA Want;
  };
  // Without keep, the transparent type comes back with zero alpha and tt_AlphaRenderTarget as
  // opaque black, while tt_RenderTarget still shows its green. With keep, both alpha types hold
  // their pixels too.
  const TCase Cases[] = {{tt_AlphaRenderTargetTransparent, false, Clear0},
                         {tt_AlphaRenderTarget, false, {0, 0, 0, 255}},
                         {tt_RenderTarget, false, Green},
                         {tt_AlphaRenderTargetTransparent, true, Green},
                         {tt_AlphaRenderTarget, true, Green}};
  // bf_Bokeh writes the source as it is, so the green fill doesn't depend on what the target held
  // before.
  auto Op = Operator(R(), "BASE4", bf_Bokeh);
  for (const TCase& C : Cases) {
    auto T = Target(C.Type);
    R()->DrawPrimitive({}, 0, QuadList(R(), Rect(0, 0, W, H), Green).Get(), Op.Get());
    // The target is unbound first, so that the next call binds it anew with the keep flag under
    // test; the second unbinding comes before the readback.
    R()->SetRenderTarget(nullptr, true);
    R()->SetRenderTarget(T->GetSurface(0), C.Keep);
    R()->SetRenderTarget(nullptr, true);
    auto B = ReadBack(T->GetSurface(0), 4, 4);
    ExpectPixel(B->Pixels32(1)[1], C.Want, 0, "after switching back");
  }
}

// A read queued after a pass is taken later, after another target was drawn:
// it holds its own target's pixels, those a read at once gives. Each read is
// taken once; a nil destination drops it.
TEST_P(GLBackend, QueuedReadsAreTakenLaterWithTheirOwnPixels) {
  // ReadsInFlight belongs to TGLRenderer, not to the general renderer interface, hence the cast.
  auto* GL = dynamic_cast<TGLRenderer*>(R());
  ASSERT_NE(GL, nullptr);
  auto Op = Operator(R(), "BASE4", bf_Bokeh);
  // 32 * 32 * 4 - 5 = 4091 bytes: the last texel is left out, and so is the final byte of the one
  // before it. The read thus ends neither on a row nor on a texel boundary.
  const size_t Bytes = size_t(W) * size_t(H) * 4 - 5;  // ends inside the last row
  TRef<T3DTexture> Targets[2];
  int32_t Reads[2];
  const TFColorA Colors[2] = {Green, Red};
  for (int32_t I = 0; I < 2; ++I) {
    Targets[I] = Target(tt_RenderTarget);
    ASSERT_TRUE(R()->DrawPrimitive({}, 0, QuadList(R(), Rect(0, 0, W, H), Colors[I]).Get(), Op.Get()));
    // The result is a ticket of 0 or more; a negative value means that nothing was queued. The
    // first read is still waiting while the second target is made and drawn.
    Reads[I] = Targets[I]->GetSurface(0)->QueueReadBytes(Bytes);
    ASSERT_GE(Reads[I], 0);
  }
  EXPECT_EQ(GL->ReadsInFlight(), 2);
  std::vector<uint8_t> Got[2];
  // Taken in the reverse of the queueing order, which shows that a ticket finds its own read and
  // doesn't just get the oldest one.
  for (int32_t I : {1, 0}) {
    // One spare byte with a known pattern sits past the requested count. If TakeReadBytes rounded
    // up to a whole texel or row, it would overwrite that byte. It is popped afterwards so that
    // the sizes match in the comparison with Want.
    Got[I].assign(Bytes + 1, 0xA5);
    ASSERT_TRUE(Targets[I]->GetSurface(0)->TakeReadBytes(Reads[I], Got[I].data(), Bytes)) << I;
    EXPECT_EQ(Got[I].back(), 0xA5) << "past the count";
    Got[I].pop_back();
  }
  EXPECT_EQ(GL->ReadsInFlight(), 0);
  // Rules out both tickets returning the same buffer, which a count of reads alone would not
  // reveal.
  EXPECT_NE(Got[0], Got[1]);
  for (int32_t I = 0; I < 2; ++I) {
    std::vector<uint8_t> Want(Bytes);
    // The immediate read is the reference, with the same odd byte count as the queued one.
    ASSERT_TRUE(Targets[I]->GetSurface(0)->ReadBytes(Want.data(), Bytes));
    EXPECT_EQ(Got[I], Want) << I;
  }
  std::vector<uint8_t> Again(Bytes);
  // The ticket was used up in the loop above, so a second take has to report failure.
  EXPECT_FALSE(Targets[0]->GetSurface(0)->TakeReadBytes(Reads[0], Again.data(), Bytes)) << "taken once";
  const int32_t Dropped = Targets[0]->GetSurface(0)->QueueReadBytes(Bytes);
  ASSERT_GE(Dropped, 0);
  // Dropping counts as success and has to release the read, or ReadsInFlight would stay at 1
  // below.
  EXPECT_TRUE(Targets[0]->GetSurface(0)->TakeReadBytes(Dropped, nullptr, 0));
  EXPECT_EQ(GL->ReadsInFlight(), 0);
  // 4097 bytes are asked of a 4096-byte texture: refused with a negative ticket, not cut short.
  EXPECT_LT(Targets[0]->GetSurface(0)->QueueReadBytes(size_t(W) * H * 4 + 1), 0) << "more than the texture";
}

TEST_P(GLBackend, ClearBlendsAColourQuadOverTheRectangle) {
  auto T = Target();
  // A partial clear of the top-left 8 x 4 pixels, then a half-transparent one
  // over everything: FLATCOLOR quads blended with bf_Alpha.
  const TRect Part[] = {Rect(0, 0, 8, 4)};
  R()->Clear(Part, 1, Red, 0, cf_BackBuffer);
  // Reaches one pixel past every edge, so the clear is given a rectangle larger than the target
  // and still has to cover it to the border.
  const TRect All[] = {Rect(-1, -1, W + 1, H + 1)};
  R()->Clear(All, 1, TFColorA{255, 0, 0, 128}, 1, cf_BackBuffer | cf_ZBuffer);
  auto B = ReadBack(T->GetSurface(0), W, H);
  // Over red: colour = blue * a + red * (1 - a); alpha = a + 1 * (1 - a).
  const double A = 128 / 255.0;
  // With A = 128 / 255, about 0.502, this is blue 128, red 127 and alpha 255.
  const TFColorA OverRed{uint8_t(std::lround(255 * A)), 0, uint8_t(std::lround(255 * (1 - A))), 255};
  // The target starts at zero here, so the source's share is all there is. Alpha stays 128 and
  // isn't scaled by itself to 64: source alpha enters with a factor of one.
  const TFColorA OverNothing{uint8_t(std::lround(255 * A)), 0, 0, 128};
  ExpectPixel(B->Pixels32(0)[0], OverRed, 2, "top-left, inside the partial clear");
  ExpectPixel(B->Pixels32(3)[7], OverRed, 2, "last pixel of the partial clear");
  ExpectPixel(B->Pixels32(4)[0], OverNothing, 2, "row below it");
  ExpectPixel(B->Pixels32(31)[0], OverNothing, 2, "bottom row");
}

TEST_P(GLBackend, BlendFactorsFollowTheirEquations) {
  struct TCase {
    TSrcBlendFactor Blend;
    TFColorA Want;  // a (0.5 red, alpha 0.5) source over opaque blue
  };
  // Src is the red value of the source and A its alpha. They are equal here, yet play different
  // parts in the equations below.
  const double A = 128 / 255.0, Src = 128 / 255.0;
  const auto Byte = [](double V) { return uint8_t(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
  // In numbers, bf_Alpha gives red 0.502 * 0.502 = 64 over blue 127, bf_One adds the red unscaled
  // and gives 128 over blue 127, and bf_Bokeh ignores the target, so even its alpha drops from 255
  // to 128.
  const TCase Cases[] = {
      {bf_Alpha, {Byte(1 - A), 0, Byte(Src * A), Byte(A + (1 - A))}},
      {bf_One, {Byte(1 - A), 0, Byte(Src + 0), Byte(A + (1 - A))}},
      {bf_Bokeh, {0, 0, 128, 128}},
  };
  auto Base = Operator(R(), "BASE4", bf_Bokeh);
  for (const TCase& C : Cases) {
    auto T = Target();
    // The opaque blue ground is written with bf_Bokeh for every case, so only the second draw uses
    // the blend under test.
    R()->DrawPrimitive({}, 0, QuadList(R(), Rect(0, 0, W, H), Blue).Get(), Base.Get());
    auto Op = Operator(R(), "BASE4", C.Blend);
    R()->DrawPrimitive({}, 0, QuadList(R(), Rect(0, 0, W, H), TFColorA{0, 0, 128, 128}).Get(), Op.Get());
    auto B = ReadBack(T->GetSurface(0), 2, 2);
    ExpectPixel(B->Pixels32(0)[0], C.Want, 2, "blended");
  }
}

TEST_P(GLBackend, TriangleFanDrawsNothingAndSucceeds) {
  auto T = Target();
  // Red would show at once if a single triangle of the fan were drawn.
  auto L = QuadList(R(), Rect(0, 0, W, H), Red);
  // Changes how the six vertices are read, without filling the list again. The draw must report
  // success though it leaves the target alone.
  L->SetRenderUsage(0, 2, pt_TriangleFan);
  EXPECT_TRUE(R()->DrawPrimitive({}, 0, L.Get(), Operator(R(), "BASE4", bf_Alpha).Get()));
  auto B = ReadBack(T->GetSurface(0), 2, 2);
  ExpectPixel(B->Pixels32(0)[0], Clear0, 0, "untouched");
}

TEST_P(GLBackend, ForcedShaderOverridesAndNilRestores) {
  auto T = Target();
  auto Bokeh = Operator(R(), "BASE4", bf_Bokeh);
  auto Alpha = Operator(R(), "BASE4", bf_Alpha);
  // From here until SetShader(nullptr), this operator is used in place of the one passed to
  // DrawPrimitive.
  R()->SetShader(Bokeh.Get());
  // Alpha is passed but Bokeh is in force, so the red of 100 arrives unscaled.
  R()->DrawPrimitive({}, 0, QuadList(R(), Rect(0, 0, 4, 4), TFColorA{0, 0, 100, 100}).Get(), Alpha.Get());
  R()->SetShader(nullptr);
  R()->DrawPrimitive({}, 0, QuadList(R(), Rect(4, 0, 8, 4), TFColorA{0, 0, 100, 100}).Get(), Alpha.Get());
  auto B = ReadBack(T->GetSurface(0), 8, 1);
  ExpectPixel(B->Pixels32(0)[0], TFColorA{0, 0, 100, 100}, 1, "replaced");
  // Back under bf_Alpha the red is scaled by its alpha: 100 * 100 / 255 = 39.
  ExpectPixel(B->Pixels32(0)[4], TFColorA{0, 0, uint8_t(std::lround(100 * 100 / 255.0)), 100}, 2, "blended");
}

// An operator compiles its program's stages and the first draw links them
// (a screen gives every shader an operator and draws few of them); another
// shader of the same text draws with the same program.
TEST_P(GLBackend, OperatorsCompileTheirStagesAndTheFirstDrawLinksTheProgram) {
  // The test runs once for each clip convention in one process. The counter gives each run its own
  // text; with a fixed one the second run could find the program already linked and the build
  // count would differ.
  static int Made = 0;
  // A text no other shader of the process has, so no cached program serves it.
  const std::string Text = std::string(FindGLProgram("BASE4")->Text) + "\n// program " + std::to_string(++Made) + "\n";
  auto T = Target();
  auto Op = Operator(R(), Text.c_str(), bf_Alpha);
  auto* S = static_cast<TGLShader*>(Op->Shader);
  // Must be read before the first draw, as the draw itself raises the count to 1.
  EXPECT_EQ(S->BuildCount(), 0) << "nothing linked before a draw";
  ASSERT_TRUE(R()->DrawPrimitive({}, 0, QuadList(R(), Rect(0, 0, 8, 8), Red).Get(), Op.Get()));
  EXPECT_EQ(S->BuildCount(), 1);
  auto Op2 = Operator(R(), Text.c_str(), bf_Alpha);
  ASSERT_TRUE(R()->DrawPrimitive({}, 0, QuadList(R(), Rect(8, 0, 16, 8), Green).Get(), Op2.Get()));
  // MakePipeline returns the GL program name, so equal values mean one shared program, not two
  // alike. Op2 has a shader object of its own.
  EXPECT_EQ(static_cast<TGLShader*>(Op2->Shader)->MakePipeline(false, 1), S->MakePipeline(false, 1));
  auto B = ReadBack(T->GetSurface(0), W, H);
  ExpectPixel(B->Pixels32(4)[4], Red, 0, "the first shader's quad");
  ExpectPixel(B->Pixels32(4)[12], Green, 0, "the second shader's quad");
  ExpectPixel(B->Pixels32(20)[20], Clear0, 0, "outside");
}

TEST_P(GLBackend, TargetSwitchForgetsTheMatrix) {
  // Sets the matrices for the first target, which is what the following switch has to discard.
  auto T = Target();
  auto T2 = TRef<T3DTexture>::Adopt(R()->CreateTexture(tt_AlphaRenderTargetTransparent, {W, H}, {W, H}, false));
  // Also clears T2, so the transparent pixel expected below doesn't depend on the new texture's
  // first contents.
  R()->SetRenderTarget(T2->GetSurface(0), false);
  // No matrix set since the switch: every vertex lands on the origin.
  R()->DrawPrimitive({}, 0, QuadList(R(), Rect(0, 0, W, H), Red).Get(), Operator(R(), "BASE4", bf_Alpha).Get());
  auto B = ReadBack(T2->GetSurface(0), W, H);
  ExpectPixel(B->Pixels32(8)[8], Clear0, 0, "nothing drawn");
}

TEST_P(GLBackend, CullingDropsTrianglesThatRunCounterClockwiseOnThePicture) {
  auto T = Target();
  auto Op = Operator(R(), "BASE4", bf_Alpha);
  // Draws the half of Box above its falling-left diagonal. The pixels checked later sit one in
  // from the top-left corner, well inside that half.
  const auto Triangle = [&](bool Clockwise, const TRect& Box) {
    auto L = TRef<T3DVertexList>::Adopt(R()->CreateVertexList(3, vf_Color, 1));
    const float X0 = float(Box.Left), Y0 = float(Box.Top), X1 = float(Box.Right), Y1 = float(Box.Bottom);
    // Clockwise as seen on the picture (y down): top-left, top-right, bottom-left.
    const TVertexParams Cw[3] = {Vertex(X0, Y0, 0, 0, Red), Vertex(X1, Y0, 0, 0, Red), Vertex(X0, Y1, 0, 0, Red)};
    // Swapping the last two corners reverses the winding and covers the same pixels.
    const TVertexParams Ccw[3] = {Cw[0], Cw[2], Cw[1]};
    L->SetItems(0, Clockwise ? Cw : Ccw, 0, 3);
    L->SetRenderUsage(0, 1, pt_TriangleList);
    R()->DrawPrimitive({}, 0, L.Get(), Op.Get());
  };
  // The flag reads the other way round from culling: false culls counter-clockwise triangles, true
  // lets them through. Both clip conventions must agree on this, though mirroring y turns the
  // winding around.
  R()->ReverseTrianglesSwitch(false);
  Triangle(true, Rect(0, 0, 8, 8));
  Triangle(false, Rect(16, 0, 24, 8));
  R()->ReverseTrianglesSwitch(true);
  Triangle(false, Rect(0, 16, 8, 24));
  auto B = ReadBack(T->GetSurface(0), W, H);
  ExpectPixel(B->Pixels32(1)[1], Red, 0, "clockwise, culling on");
  ExpectPixel(B->Pixels32(1)[17], Clear0, 0, "counter-clockwise, culling on");
  ExpectPixel(B->Pixels32(17)[1], Red, 0, "counter-clockwise, culling off");
}

// ---- Texture stages ---------------------------------------------------------------------

namespace {

// Replaces every From in S by To.
std::string Replaced(std::string S, std::string_view From, std::string_view To) {
  // The search resumes behind the inserted text, so a To that contains From isn't replaced again.
  // From must not be empty, or it would match at every step and the loop would not end.
  for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + To.size())) S.replace(P, From.size(), To);
  return S;
}

// The text of TEXTURE sampling stage 1 instead (taken as GLSL, so without
// TEXTURE's own sampler); Volume: a volume on stage 1 at its centre.
std::string Stage1Program(bool Volume = false) {
  // Renames the sampler everywhere in the text, declaration and use alike, so that the two still
  // match.
  std::string S = Replaced(std::string(FindGLProgram("TEXTURE")->Text), "texture0", "texture1");
  return Volume ? Replaced(Replaced(S, "sampler2D", "sampler3D"), "vTexpos.xy", "vec3(0.5)") : S;
}

// What a sampler with Filter and Address gives at U on the row Texels.
TFColorA SampleRow(const std::vector<TFColorA>& Texels, float U, TTextureFiltering Filter, TTextureAddressMode Address) {
  const int32_t N = int32_t(Texels.size());
  const auto At = [&](int32_t I) {
    // In C++, -1 % 2 is -1, so N is added and the remainder taken again: index -1 on a row of two
    // gives 1. With clamping it gives 0.
    return Texels[size_t(Address == tam_Clamp ? std::clamp(I, 0, N - 1) : ((I % N) + N) % N)];
  };
  if (Filter == tf_Nearest) return At(int32_t(std::floor(U * float(N))));
  // Texel centres lie at half positions, hence the 0.5. For pixel 0 of 32 on two texels, U =
  // 0.015625, X = -0.46875, I0 = -1 and F = 0.53125. On the row Red, Blue wrapping mixes blue 120
  // with red 135, whereas clamping gives pure red.
  const float X = U * float(N) - 0.5f, I0 = std::floor(X), F = X - I0;
  const TFColorA A = At(int32_t(I0)), B = At(int32_t(I0) + 1);
  const auto Mix = [&](uint8_t P, uint8_t Q) { return uint8_t(std::lround(float(P) * (1 - F) + float(Q) * F)); };
  return {Mix(A.B, B.B), Mix(A.G, B.G), Mix(A.R, B.R), Mix(A.A, B.A)};
}

// A 1 x 1 x 1 volume table of colour C.
TRef<T3DTexture> VolumeOf(T3DRenderer* R, TFColorA C) {
  auto T = TRef<T3DTexture>::Adopt(R->CreateVolumeTexture(1, 1, 1));
  // LockBox and UnlockBox exist on the volume surface, so the general surface pointer has to be
  // cast.
  auto* V = dynamic_cast<TVolumeSurface*>(T->GetSurface(0));
  TSysBitmap* B = V->LockBox(0, 0, 0, 0, 1, 1, 1);
  B->Pixels32(0)[0] = C;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which doesn't compile in a
  // function that returns one.
  EXPECT_TRUE(V->UnlockBox(0, B));
  return T;
}

}  // namespace

TEST_P(GLBackend, StagesBoundApartSampleWithTheStateOfStageZero) {
  struct TCase {
    TTextureFiltering Filter;
    TTextureAddressMode Address;
  };
  const std::vector<TFColorA> Row{Red, Blue};
  // Green occurs nowhere in Row, so a draw that sampled stage 0 by mistake would stand out.
  auto Stage0 = TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 1, 1, {Green}));
  auto Table = TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 2, 1, Row));
  auto Op = Operator(R(), Stage1Program().c_str(), bf_Bokeh);
  for (const TCase& C : {TCase{tf_Nearest, tam_Wrap}, TCase{tf_Bilinear, tam_Clamp}, TCase{tf_Bilinear, tam_Wrap}}) {
    SCOPED_TRACE(testing::Message() << "filter " << int(C.Filter) << ", address " << int(C.Address));
    Stage0->SetFiltering(C.Filter);
    Stage0->SetAddressMode(C.Address, C.Address);
    // The table's own settings are the other ones: they must not count.
    Table->SetFiltering(C.Filter == tf_Nearest ? tf_Bilinear : tf_Nearest);
    Table->SetAddressMode(C.Address == tam_Wrap ? tam_Clamp : tam_Wrap, tam_Clamp);
    auto T = Target();
    // Stage 1 is bound apart from the draw. DrawPrimitive is given just one texture, for stage 0,
    // and must leave stage 1 as set here.
    ASSERT_TRUE(R()->SetTextureOnStage(1, Table.Get()));
    T3DTexture* Stages[] = {Stage0.Get()};
    ASSERT_TRUE(R()->DrawPrimitive(Stages, 1, QuadList(R(), Rect(0, 0, W, H)).Get(), Op.Get()));
    auto B = ReadBack(T->GetSurface(0), W, H);
    for (int32_t X = 0; X < W; ++X) {
      const std::string What = "x = " + std::to_string(X);
      // U is taken at the pixel centre, where the rasteriser samples. The tolerance of 3 leaves
      // room for the limited precision of the driver's filter weights.
      ExpectPixel(B->Pixels32(4)[X], SampleRow(Row, (float(X) + 0.5f) / float(W), C.Filter, C.Address), 3,
                  What.c_str());
    }
  }
}

TEST_P(GLBackend, MakingAndFillingTexturesKeepsTheStagesAndNilEmptiesOne) {
  auto Stage0 = TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 1, 1, {Green}));
  T3DTexture* Stages[] = {Stage0.Get()};
  for (const bool Volume : {false, true}) {
    SCOPED_TRACE(Volume ? "volume table" : "plane table");
    auto Op = Operator(R(), Stage1Program(Volume).c_str(), bf_Bokeh);
    // Makes a new target and switches to it on each call, so the binding on stage 1 has to outlast
    // that as well. The lambda returns the colour by value, as the bitmap it comes from is gone
    // when the call ends.
    const auto Drawn = [&] {
      auto T = Target();
      EXPECT_TRUE(R()->DrawPrimitive(Stages, 1, QuadList(R(), Rect(0, 0, W, H)).Get(), Op.Get()));
      return ReadBack(T->GetSurface(0), 4, 4)->Pixels32(1)[1];
    };
    auto Table = Volume ? VolumeOf(R(), Red) : TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 1, 1, {Red}));
    ASSERT_TRUE(R()->SetTextureOnStage(1, Table.Get()));
    // Tables of both kinds made and filled after the first was bound.
    auto OtherPlane = TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 1, 1, {Blue}));
    auto OtherVolume = VolumeOf(R(), Blue);
    ExpectPixel(Drawn(), Red, 0, "stage 1 after making other tables");
    // The false result means that no texture is bound now, not that the call had no effect; the
    // next draw proves the stage was emptied.
    EXPECT_FALSE(R()->SetTextureOnStage(1, nullptr));  // emptied, nothing bound
    // An empty stage samples as opaque black.
    ExpectPixel(Drawn(), {0, 0, 0, 255}, 0, "stage 1 emptied");
  }
  // A stage index below zero is turned down without further effect on the test.
  EXPECT_FALSE(R()->SetTextureOnStage(-1, nullptr));
}

// The renderer rebinds only what changed between draws: a texture made
// after another was freed (its name and storage may come back) is the one
// drawn, and so is each of two textures drawn in turn.
TEST_P(GLBackend, EachDrawSamplesItsOwnTextureWhateverWasBoundBefore) {
  auto T = Target();
  auto Op = Operator(R(), "BASE1", bf_Bokeh);
  // Every draw covers the full target with bf_Bokeh, so the pixel returned is from this draw
  // alone, not from an earlier one.
  const auto DrawWith = [&](T3DTexture* Tex) {
    T3DTexture* Stage[] = {Tex};
    EXPECT_TRUE(R()->DrawPrimitive(Stage, 1, QuadList(R(), Rect(0, 0, W, H)).Get(), Op.Get()));
    return ReadBack(T->GetSurface(0), 1, 1)->Pixels32(0)[0];
  };
  // Held as a raw pointer so that it can be freed at a chosen moment, between two draws and after
  // the renderer has bound it.
  T3DTexture* First = MakeTexture(R(), tt_Managed, 1, 1, {Red});
  ExpectPixel(DrawWith(First), Red, 0, "first texture");
  TRefObject::Free(First);
  auto Second = TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 1, 1, {Blue}));
  ExpectPixel(DrawWith(Second.Get()), Blue, 0, "a texture made after the first went");
  auto Third = TRef<T3DTexture>::Adopt(MakeTexture(R(), tt_Managed, 1, 1, {Green}));
  ExpectPixel(DrawWith(Third.Get()), Green, 0, "another texture");
  // Going back to Second after Third catches a record of the bound texture that wasn't updated by
  // the draw in between.
  ExpectPixel(DrawWith(Second.Get()), Blue, 0, "the earlier texture again");
}

// The parameter reaches SetUp through GetParam. The names returned have to be unique and made of
// letters, digits or underscores to be valid GoogleTest names.
INSTANTIATE_TEST_SUITE_P(ClipConventions, GLBackend, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& I) { return I.param ? "ClipControl" : "FlipY"; });

// ---- Without a drawing pass -----------------------------------------------------------

class GLTextures : public testing::Test {
protected:
  // No scene is begun here. Tests that draw call BeginScene and EndScene themselves; several
  // others make and read textures outside a scene.
  void SetUp() override { FDev.Open(16, 16); }
  void TearDown() override { FDev.Close(); }
  TGLTestDevice FDev;
};

TEST_F(GLTextures, EngineFactsOfAHeadlessDevice) {
  T3DEngine* E = _3DEngine();
  EXPECT_EQ(E->GetInfoValue(Data2ByteString("MaxTexWidth"), 0), 4096u);
  EXPECT_EQ(E->GetInfoValue(Data2ByteString("MaxTexHeight"), 0), 4096u);
  // Keys are matched by case: the lower-case spelling isn't recognised and yields 0.
  EXPECT_EQ(E->GetInfoValue(Data2ByteString("maxtexwidth"), 0), 0u);
  // Vendor is recognised, but has no number and no text to offer on this device, so the two
  // queries give all bits set and an empty string.
  EXPECT_EQ(E->GetInfoValue(Data2ByteString("Vendor"), 0), 0xFFFFFFFFu);
  EXPECT_TRUE(E->GetInfoChar(Data2ByteString("Vendor"), 0).empty());
  TDisplayMode M;
  EXPECT_TRUE(E->GetDisplayMode(M, 0));
  EXPECT_EQ(M.RefreshRate, 60);
  EXPECT_EQ(E->GetMonitorIndex(Rect(0, 0, 100, 100)), 0);
  EXPECT_TRUE(IS3DENABLED());
}

TEST_F(GLTextures, OffscreenSetSizeReinitialisesOnlyOnChange) {
  TRendererDevice* D = FDev.Device;
  // An unchanged handle after SetSize(16, 16) shows that the same size doesn't set the device up
  // again.
  const uint32_t Handle = D->Handle;
  D->SetSize(16, 16);
  EXPECT_EQ(D->Handle, Handle);
  D->SetSize(0, 0);
  EXPECT_EQ(D->GetSize(), (TSize{0, 0}));
  D->SetSize(0, 5);  // another empty size: nothing
  // The height of 5 must not reach Bounds, since one empty size following another counts as no
  // change.
  EXPECT_EQ(D->Bounds, Rect(0, 0, 0, 0));
  // A 0 x 0 device draws into a 64 x 64 back buffer.
  ASSERT_TRUE(FDev.Renderer->BeginScene());
  T3DSurface* BB = nullptr;
  ASSERT_TRUE(FDev.Renderer->GetBackBuffer(BB));
  EXPECT_EQ(BB->GetSize(), (TSize{64, 64}));
  FDev.Renderer->EndScene();
}

TEST_F(GLTextures, MipLevelCounts) {
  struct TCase {
    TSize Size;
    int32_t Levels;
  };
  // Halving goes on until a side reaches 1: 32 x 32 passes through 16, 8, 4 and 2 to 1 for six
  // levels, and 100 x 100 through 50, 25, 12, 6 and 3 for seven. A 1 x 8 picture is there from the
  // start and has one level.
  for (const TCase& C : {TCase{{1024, 600}, 9}, TCase{{100, 100}, 7}, TCase{{32, 32}, 6}, TCase{{1, 8}, 1}}) {
    auto T = TRef<T3DTexture>::Adopt(FDev.Renderer->CreateTexture(tt_Managed, C.Size, C.Size, true));
    EXPECT_EQ(T->GetLevelsCount(), C.Levels) << C.Size.cx << "x" << C.Size.cy;
    auto N = TRef<T3DTexture>::Adopt(FDev.Renderer->CreateTexture(tt_Managed, C.Size, C.Size, false));
    EXPECT_EQ(N->GetLevelsCount(), 1);
  }
}

TEST_F(GLTextures, SurfacesAreCachedAndUnlockChecksTheSize) {
  auto T = TRef<T3DTexture>::Adopt(FDev.Renderer->CreateTexture(tt_Managed, {8, 8}, {8, 8}, true));
  // The same pointer comes back for the same level, so callers can ask for a surface repeatedly
  // and don't free it.
  EXPECT_EQ(T->GetSurface(0), T->GetSurface(0));
  EXPECT_EQ(T->GetSurface(2), T->GetSurface(2));
  EXPECT_EQ(T->GetSurface(0)->GetSize(), (TSize{8, 8}));
  EXPECT_EQ(T->GetSurface(0)->GetPixelFormat(), PF_BGRA8);
  TSysBitmap* B = T->GetSurface(0)->Lock(Rect(0, 0, 4, 4), false);
  ASSERT_NE(B, nullptr);
  // 3 x 4 against the 4 x 4 that was locked. A refused bitmap stays with the caller, who has to
  // free it, and the lock stays open for the right one.
  TSysBitmap* Other = AllocSysBitmap(3, 4, PF_BGRA8);
  EXPECT_FALSE(T->GetSurface(0)->Unlock(Other));
  TRefObject::Free(Other);
  EXPECT_TRUE(T->GetSurface(0)->Unlock(B));
  // Unlock takes the pointer by reference and sets it to null once it accepts the bitmap, so the
  // caller can't go on using it or free it again.
  EXPECT_EQ(B, nullptr);
}

TEST_F(GLTextures, ReadbackFormatsKeepTheirRowOrderAndTexelSize) {
  T3DRenderer* R = FDev.Renderer;
  // 1-byte texels, top row first.
  auto A8 = TRef<T3DTexture>::Adopt(R->CreateTexture(tt_8bit, {4, 2}, {4, 2}, false));
  TSysBitmap* L = A8->GetSurface(0)->Lock(Rect(0, 0, 4, 2), false);
  // The rows use ranges far apart, 10 to 13 and 200 to 203, so rows in the wrong order would read
  // 201 where 11 is expected.
  for (int X = 0; X < 4; ++X) {
    L->Pixels8(0)[X] = uint8_t(10 + X);
    L->Pixels8(1)[X] = uint8_t(200 + X);
  }
  A8->GetSurface(0)->Unlock(L);
  auto B8 = ReadBack(A8->GetSurface(0), 4, 2, PF_ALPHA8);
  EXPECT_EQ(B8->Pixels8(0)[1], 11);
  EXPECT_EQ(B8->Pixels8(1)[3], 203);
  // 16-bit texels of a 64-bit target by their real size.
  auto T64 = TRef<T3DTexture>::Adopt(R->CreateTexture(tt_RT64bit, {2, 2}, {2, 2}, false));
  EXPECT_EQ(T64->GetSurface(0)->GetPixelFormat(), PF_BGRA16);
  TSysBitmap* L64 = T64->GetSurface(0)->Lock(Rect(0, 0, 2, 2), false);
  // Values such as 1000 don't survive a trip through 8 bits, so exact results prove that the full
  // 16 bits were kept. The fields again start with blue: B is 1000 and R is 3000.
  L64->Pixels64(0)[0] = {1000, 2000, 3000, 65535};
  L64->Pixels64(1)[1] = {40000, 50000, 60000, 32768};
  T64->GetSurface(0)->Unlock(L64);
  auto B64 = ReadBack(T64->GetSurface(0), 2, 2, PF_BGRA16);
  EXPECT_EQ(B64->Pixels64(0)[0].B, 1000);
  EXPECT_EQ(B64->Pixels64(0)[0].R, 3000);
  EXPECT_EQ(B64->Pixels64(1)[1].G, 50000);
  EXPECT_EQ(B64->Pixels64(1)[1].A, 32768);
  // A bitmap smaller than the texture reads its top-left part; two readbacks
  // in a row give the same pixels.
  std::vector<TFColorA> Pix(16, Green);
  Pix[0] = Red;
  auto M = TRef<T3DTexture>::Adopt(MakeTexture(R, tt_Managed, 4, 4, Pix));
  auto P1 = ReadBack(M->GetSurface(0), 2, 2);
  auto P2 = ReadBack(M->GetSurface(0), 2, 2);
  ExpectPixel(P1->Pixels32(0)[0], Red, 0, "first");
  ExpectPixel(P2->Pixels32(0)[0], Red, 0, "second");
  ExpectPixel(P2->Pixels32(1)[1], Green, 0, "second");
}

TEST_F(GLTextures, SamplerIsRebuiltOnlyWhenASettingChanges) {
  auto T = TRef<TGLTex>::Adopt(
      static_cast<TGLTex*>(FDev.Renderer->CreateTexture(tt_Managed, {4, 4}, {4, 4}, false)));
  // The first call builds the sampler; the count is 1 from here on.
  T->GetSamplerState();
  EXPECT_EQ(T->SamplerBuilds(), 1);
  // These three calls set the values a new texture already has, so nothing has changed and the
  // next GetSamplerState must reuse the sampler.
  T->SetAddressMode(tam_Wrap, tam_Wrap);
  T->SetFiltering(tf_Nearest);
  T->SetMipLevelsUsage(false);
  T->GetSamplerState();
  EXPECT_EQ(T->SamplerBuilds(), 1);
  // A real change, from nearest to bilinear. The rebuild is seen after the next GetSamplerState.
  T->SetFiltering(tf_Bilinear);
  T->GetSamplerState();
  EXPECT_EQ(T->SamplerBuilds(), 2);
}

TEST_F(GLTextures, ProgramBuildsOnceAndFailuresAreFatal) {
  auto Op = Operator(FDev.Renderer, "FLATCOLOR", bf_Alpha);
  auto* S = static_cast<TGLShader*>(Op->Shader);
  // Three calls with different arguments still link once: the program depends on neither of the
  // two.
  S->MakePipeline(false, 1);
  S->MakePipeline(true, 1);
  S->MakePipeline(false, 2);
  EXPECT_EQ(S->BuildCount(), 1);
  // Setting a source drops the linked program, whatever the stage, so the next MakePipeline builds
  // again and the count reaches 2.
  S->SetSource(sct_CS, Data2ByteString("ignored"));
  S->MakePipeline(false, 1);
  EXPECT_EQ(S->BuildCount(), 2);

  auto Bad = TRef<TDevShader>::Adopt(_3DEngine()->CreateDevShader(bf_Alpha, 1));
  Bad->SetCodeStr(Data2ByteString("void main() { this is not GLSL; }"));
  testing::internal::CaptureStderr();
  try {
    // Compiling happens in GetOperator, so that is the call expected to throw. The Free around it
    // merely releases an operator if one comes back after all.
    TRefObject::Free(Bad->GetOperator(FDev.Renderer));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"fatal");
  }
  // Reached on both paths, as ADD_FAILURE doesn't leave the test; the capture has to be closed
  // before another one can start. The driver's own message may follow the prefix looked for here.
  const std::string Out = testing::internal::GetCapturedStderr();
  EXPECT_NE(Out.find("error compiling vertex program -> "), std::string::npos) << Out;
}

TEST_F(GLTextures, VolumeTexturesTakeStackedSlices) {
  auto V = TRef<T3DTexture>::Adopt(FDev.Renderer->CreateVolumeTexture(2, 2, 3));
  EXPECT_EQ(V->TextureType, tt_Volume);
  auto* S = static_cast<TVolumeSurface*>(V->GetSurface(0));
  // A volume surface has no plain two-dimensional size and reports 0 x 0; its texels are reached
  // through LockBox.
  EXPECT_EQ(S->GetSize(), (TSize{0, 0}));
  TSysBitmap* B = S->LockBox(0, 0, 0, 0, 2, 2, 3);
  ASSERT_NE(B, nullptr);
  // Slices lie below one another in one bitmap: width 2, height 2 * 3 = 6. Slice z starts at row 2
  // * z.
  EXPECT_EQ(B->GetSize(), (TSize{2, 6}));
  EXPECT_TRUE(S->UnlockBox(0, B));
  TSysBitmap* Wrong = AllocSysBitmap(2, 6, PF_BGRA8);  // not a DIB
  // The size is right, so what gets it refused is the kind of bitmap alone.
  EXPECT_FALSE(S->UnlockBox(0, Wrong));
  TRefObject::Free(Wrong);
  // The second LockBox replaces the size expected by UnlockBox. Short is 2 x 4 and no longer fits
  // the 2 x 6 asked for last, so it is refused and freed here, while Full is accepted and handed
  // over.
  TSysBitmap* Short = S->LockBox(0, 0, 0, 0, 2, 2, 2);
  TSysBitmap* Full = S->LockBox(0, 0, 0, 0, 2, 2, 3);
  EXPECT_FALSE(S->UnlockBox(0, Short));
  TRefObject::Free(Short);
  EXPECT_TRUE(S->UnlockBox(0, Full));
}

TEST_F(GLTextures, ReadbackConvertsIntoOtherFormatsAndSizes) {
  // Texels of the managed and alpha types are premultiplied: a plain BGRA
  // bitmap gets them unpremultiplied.
  std::vector<TFColorA> Pix(16, TFColorA{64, 0, 0, 128});
  auto T = TRef<T3DTexture>::Adopt(MakeTexture(FDev.Renderer, tt_Managed, 4, 4, Pix));
  auto Plain = ReadBack(T->GetSurface(0), 4, 4, PF_BGRA8);
  // 64 * 255 / 128 = 127.5, so either neighbour is right and a tolerance of 1 is needed. Alpha
  // itself isn't changed.
  EXPECT_NEAR(Plain->Pixels32(2)[2].B, 128, 1);
  EXPECT_EQ(Plain->Pixels32(2)[2].A, 128);
  // A bitmap larger than the texture gets the texture in its top-left part.
  auto Big = ReadBack(T->GetSurface(0), 6, 5);
  // ReadBack's default format keeps the colour premultiplied, so 64 comes back as stored.
  ExpectPixel(Big->Pixels32(3)[3], TFColorA{64, 0, 0, 128}, 0, "inside");
  // Column 5 and row 4 lie outside the 4 x 4 texture; that part of the bitmap is zero.
  ExpectPixel(Big->Pixels32(4)[5], TFColorA{0, 0, 0, 0}, 0, "beyond the texture");
}

TEST_F(GLTextures, UploadOnAnotherThreadIsSeenByTheRenderer) {
  // A worker makes and fills the texture on its own context of the share
  // group; the render thread's draw waits for the upload's fence.
  std::vector<TFColorA> Pix(16, Green);
  Pix[0] = Red;
  T3DTexture* Tex = nullptr;
  std::thread Worker([&] { Tex = MakeTexture(FDev.Renderer, tt_Managed, 4, 4, Pix); });
  // The join has to come before Tex is read: the worker writes that variable through a reference,
  // and the join orders the two threads. It doesn't order the GPU work, which is left to the
  // fence.
  Worker.join();
  ASSERT_NE(Tex, nullptr);
  T3DRenderer* R = FDev.Renderer;
  ASSERT_TRUE(R->BeginScene());
  auto T = TRef<T3DTexture>::Adopt(R->CreateTexture(tt_AlphaRenderTargetTransparent, {16, 16}, {16, 16}, false));
  R->SetRenderTarget(T->GetSurface(0), false);
  R->SetClipCube(Rect(0, 0, 16, 16), 0, 1);
  const TTransformMatrix Identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  // Set after SetRenderTarget for the same reason as in the other fixture: the switch forgets the
  // matrix.
  R->SetMatrix(mt_World, PixelMatrix(16, 16));
  R->SetMatrix(mt_Projection, Identity);
  T3DTexture* Stage[] = {Tex};
  ASSERT_TRUE(R->DrawPrimitive(Stage, 1, QuadList(R, Rect(0, 0, 4, 4)).Get(), Operator(R, "BASE1", bf_Alpha).Get()));
  R->SetRenderTarget(nullptr, true);
  R->EndScene();
  auto B = ReadBack(T->GetSurface(0), 4, 4);
  ExpectPixel(B->Pixels32(0)[0], Red, 0, "top-left");
  ExpectPixel(B->Pixels32(3)[3], Green, 0, "bottom-right");
  TRefObject::Free(Tex);
}

TEST_F(GLTextures, AFreedTextureIsReusedForTheSameFormatSizeAndLevelsOnly) {
  T3DRenderer* R = FDev.Renderer;
  ASSERT_TRUE(R->BeginScene());
  auto NameOf = [](T3DTexture* T) { return static_cast<TGLTex*>(T)->Name; };
  // The second size is the one of the storage. Its shorter side of 128 gives the eight levels
  // checked below, where 100 would give seven.
  T3DTexture* A = R->CreateTexture(tt_Managed, {300, 100}, {512, 128}, true);
  const uint32_t Name = NameOf(A);
  // The GL name isn't given up here but kept for a later texture of the same kind.
  TRefObject::Free(A);
  // Another format, size or level count gets a texture of its own.
  auto Other = TRef<T3DTexture>::Adopt(R->CreateTexture(tt_RT64bit, {300, 100}, {512, 128}, true));
  // The picture size is the same and only the storage differs, 64 rows for 128, and that alone
  // rules out reuse.
  auto Smaller = TRef<T3DTexture>::Adopt(R->CreateTexture(tt_Managed, {300, 100}, {512, 64}, true));
  auto NoMips = TRef<T3DTexture>::Adopt(R->CreateTexture(tt_Managed, {300, 100}, {512, 128}, false));
  EXPECT_NE(NameOf(Other.Get()), Name);
  EXPECT_NE(NameOf(Smaller.Get()), Name);
  EXPECT_NE(NameOf(NoMips.Get()), Name);
  // The same again: the kept name, with its levels, and it works as new.
  T3DTexture* B = MakeTexture(R, tt_Managed, 4, 4, std::vector<TFColorA>(16, TFColorA{0, 0, 255, 255}));
  TRefObject::Free(B);
  auto Again = TRef<T3DTexture>::Adopt(R->CreateTexture(tt_Managed, {300, 100}, {512, 128}, true));
  EXPECT_EQ(NameOf(Again.Get()), Name);
  EXPECT_EQ(Again->GetLevelsCount(), 8);
  R->EndScene();
  const std::vector<TFColorA> Green(16, TFColorA{0, 255, 0, 255});
  // The scene has ended by now, so this shows that names are kept and reused outside a scene too.
  T3DTexture* C = MakeTexture(R, tt_Managed, 4, 4, Green);
  const uint32_t CName = NameOf(C);
  TRefObject::Free(C);
  T3DTexture* D = MakeTexture(R, tt_Managed, 4, 4, Green);
  EXPECT_EQ(NameOf(D), CName);
  auto Pixels = ReadBack(D->GetSurface(0), 4, 4);
  ExpectPixel(Pixels->Pixels32(2)[1], Green[0], 0, "the reused texture shows its new pixels");
  TRefObject::Free(D);
}

TEST_F(GLTextures, ShadersOfTheSameSourcesShareOneLinkedProgramAcrossDevices) {
  auto Program = [](TDrawOperator* Op) { return static_cast<TGLShader*>(Op->Shader)->MakePipeline(false, 1); };
  uint32_t Flat = 0;
  {
    auto A = Operator(FDev.Renderer, "FLATCOLOR", bf_Alpha);
    // Differs from A in the blend factor alone. Blending isn't part of the linked program, so A
    // and B share one.
    auto B = Operator(FDev.Renderer, "FLATCOLOR", bf_Bokeh);
    auto C = Operator(FDev.Renderer, "BASE1", bf_Alpha);
    Flat = Program(A.Get());
    EXPECT_NE(Flat, 0u);
    EXPECT_EQ(Program(B.Get()), Flat);
    EXPECT_NE(Program(C.Get()), Flat);
  }
  // A device made later finds the program linked, also after the first
  // shaders went.
  TGLTestDevice Later;
  Later.Open(8, 8);
  {
    // A and B are gone by now, so the name can match only if the program outlives its shaders. The
    // inner block releases this operator before its device closes.
    auto D = Operator(Later.Renderer, "FLATCOLOR", bf_Alpha);
    EXPECT_EQ(Program(D.Get()), Flat);
  }
  Later.Close();
}

TEST_F(GLTextures, TextureFreedOnAThreadWithoutContextGoesAtTheNextFrame) {
  T3DRenderer* R = FDev.Renderer;
  // An empty frame before the texture is made, so that objects queued earlier are dealt with and
  // the later frame has this test's texture to delete.
  ASSERT_TRUE(R->BeginScene());
  R->EndScene();
  T3DTexture* Tex = MakeTexture(R, tt_Managed, 4, 4, std::vector<TFColorA>(16, Green));
  ASSERT_NE(Tex, nullptr);
  // A plain worker thread has no GL context: the name is queued.
  std::thread Worker([&] { TRefObject::Free(Tex); });
  Worker.join();
  // At least one, not exactly one: the count isn't tied to this texture, and other objects may be
  // waiting as well.
  EXPECT_GE(PendingGLObjectCount(), 1u);
  // The render thread's context is current already; its next frame deletes
  // the queue.
  ASSERT_TRUE(R->BeginScene());
  R->EndScene();
  EXPECT_EQ(PendingGLObjectCount(), 0u);
}

TEST_F(GLTextures, WithoutADeviceRenderersFailLoudly) {
  testing::internal::CaptureStderr();
  // With a false condition GLFatal neither prints nor throws, so callers can use it as a plain
  // check.
  GLFatal(false, "not printed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SetGLDeviceHidden(true);
  // Allocating the offscreen device still works while the GL device is hidden; the failure comes
  // from CreateRenderer.
  auto Dev = TRef<TRendererDevice>::Adopt(_3DEngine()->AllocOffscreenDevice(8, 8));
  testing::internal::CaptureStderr();
  try {
    TRefObject::Free(_3DEngine()->CreateRenderer(Dev.Get(), {}));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"fatal");
  }
  // Put back before the remaining checks and on both paths, or later tests in the process would
  // find no device.
  SetGLDeviceHidden(false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no gpu device found.\n");
  // The renderer that failed must not stay behind in the device's list.
  EXPECT_EQ(Dev->Renderers->GetCount(), 0);
}
