// The slide compositor on the GL back end: item groups, the pass dispatch,
// the state operations, boxes, frames, images and fills, the size rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "CompositorFixture.h"
#include "base/List.h"
#include "gpu/CustomTexture.h"
#include "gpu/Shader.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "gpu/textures/RenderTargetPool.h"
#include "graphics/images/BitmapStore.h"
#include "media/gpu/YUV3D.h"

namespace {

TEST(SizeRules, FitCoverAndMin) {
  struct TCase {
    TSize Size, Box, Fit, Cover, Min;
  };
  for (const TCase& C : {TCase{{1920, 1080}, {1000, 1000}, {1000, 562}, {1778, 1000}, {1000, 562}},
                         TCase{{1080, 1920}, {1000, 1000}, {562, 1000}, {1000, 1778}, {562, 1000}},
                         TCase{{640, 360}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {640, 360}},
                         TCase{{100, 100}, {300, 200}, {200, 200}, {300, 300}, {100, 100}}}) {
    const TSize F = FitSizeKeepAspect(C.Size, C.Box), V = CoverSizeKeepAspect(C.Size, C.Box),
                M = MinSizeKeepAspect(C.Size, C.Box);
    EXPECT_EQ(F.cx, C.Fit.cx) << C.Size.cx << "x" << C.Size.cy;
    EXPECT_EQ(F.cy, C.Fit.cy);
    EXPECT_EQ(V.cx, C.Cover.cx);
    EXPECT_EQ(V.cy, C.Cover.cy);
    EXPECT_EQ(M.cx, C.Min.cx);
    EXPECT_EQ(M.cy, C.Min.cy);
  }
}

TEST(OpacityBytes, TruncatedAndClamped) {
  EXPECT_EQ(OpacityToByte(50), 127);  // 127.5 in double lies just below
  EXPECT_EQ(OpacityToByte(100), 255);
  EXPECT_EQ(OpacityToByte(150), 255);  // once wrapped to 126
  EXPECT_EQ(OpacityToByte(-10), 0);
  EXPECT_EQ(OpacityToByte(std::nan("")), 0);
  EXPECT_EQ(ColorAtOpacity({0, 0, 255, 128}, 50).A, 64);
  EXPECT_EQ(ColorAtOpacity({0, 0, 255, 128}, 100).A, 128);
}

using Compositor = CompositorTest;

TEST_F(Compositor, GroupOfInheritedOpacityIsLaidOnWithItsAlpha) {
  TFnItem Child;
  Child.OpacityInheritable = true;
  Child.Opacity = 50;
  // Two overlapping opaque boxes: in a group they do not show through each
  // other, so the result is one layer at alpha 127.
  Child.Fn = [](T3DDrawer* D) {
    FullBox(D, CLA_WHITE);
    FullBox(D, CLA_WHITE);
  };
  ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawItemWithoutScreenState(&Child); }));
  const TFColorA P = At(16, 16);
  EXPECT_NEAR(P.R, 127, 2);
  EXPECT_NEAR(P.G, 127, 2);
  EXPECT_EQ(Drawer->Targets->RestingCount(), 1);  // the group target went back
}

TEST_F(Compositor, ItemsWithoutPassesDrawDirectly) {
  struct TCase {
    float Opacity, Blur;
    bool Inheritable;
  };
  // Opacity 100, inheritable opacity 0, and blur below the threshold draw
  // without any target.
  for (const TCase& C : {TCase{100, 0, true}, TCase{0, 0, true}, TCase{50, 0.000005f, false}}) {
    TFnItem Child;
    Child.OpacityInheritable = C.Inheritable;
    Child.Opacity = C.Opacity;
    Child.Blur = C.Blur;
    int Drawn = 0;
    Child.Fn = [&](T3DDrawer* D) {
      ++Drawn;
      FullBox(D, CLA_WHITE);
    };
    TearDown();
    Open(32, 32);
    ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawItemWithoutScreenState(&Child); }));
    EXPECT_EQ(Drawn, 1);
    EXPECT_EQ(Drawer->Targets->RestingCount(), 0) << C.Opacity;
    EXPECT_EQ(At(16, 16).R, 255);
  }
}

TEST_F(Compositor, BlurAndSharpeningRedrawTheItemInItsPass) {
  for (float Blur : {0.00001f, 50.0f, -0.5f}) {
    TFnItem Child;
    Child.Blur = Blur;
    int Drawn = 0;
    Child.Fn = [&](T3DDrawer* D) {
      ++Drawn;
      EXPECT_TRUE(Child.InPass);
      TBoxExtParams P = DEFBOXEXTPARAMS;
      P.Color1 = CLA_WHITE;
      P.Size = {8, 8};
      D->DrawBox({12, 12, 0}, ZerroPoint, Unit3DVectorX, Unit3DVectorY, P);
    };
    ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawItemWithoutScreenState(&Child); }));
    EXPECT_EQ(Drawn, 1) << Blur;
    EXPECT_FALSE(Child.InPass);
    EXPECT_EQ(Child.UnsharpTarget, nullptr);
    EXPECT_EQ(Drawer->BlurItems->GetCount(), 0);
    if (Blur > 0) {
      // The box's bounds were collected while the pass ran.
      EXPECT_EQ(Child.BlurRect.Left, 12);
      EXPECT_EQ(Child.BlurRect.Top, 12);
      EXPECT_EQ(Child.BlurRect.Right, 20);
      EXPECT_EQ(Child.BlurRect.Bottom, 20);
    }
  }
  // A wide blur spreads the box beyond its edge.
  EXPECT_EQ(At(16, 16).R, 255);  // the sharpened box stays white inside
}

TEST_F(Compositor, ExceptionsInPassesReturnTheirTargets) {
  for (TFnItem* Make : {new TFnItem, new TFnItem, new TFnItem}) {
    TRef<TFnItem> Child = TRef<TFnItem>::Adopt(Make);
    Child->Fn = [](T3DDrawer*) { throw std::runtime_error("draw failed"); };
    static int Round = 0;
    switch (Round++ % 3) {
      case 0: Child->Blur = 20; break;
      case 1: Child->Blur = -20; break;
      default:
        Child->OpacityInheritable = true;
        Child->Opacity = 50;
    }
    EXPECT_THROW(Frame([&](T3DDrawer* D) { D->DrawItemWithoutScreenState(Child.Get()); }), std::runtime_error);
    // The back buffer and the frame's target, no more.
    EXPECT_EQ(Screen->GetRTCount(), 2) << "a render target was left pushed";
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    EXPECT_EQ(Drawer->DrawDepth, 0);
    EXPECT_FALSE(Child->InPass);
    EXPECT_EQ(Drawer->BlurItems->GetCount(), 0);
    Screen->EndScene(false);
  }
  // Every target came back: the pool holds the one target all three used.
  EXPECT_EQ(Drawer->Targets->RestingCount(), 1);
}

TEST_F(Compositor, StatesForTargetsFiltersAndIdentity) {
  TScreenState S;
  S.ViewRect = {10, 20, 110, 70};
  S.SceneRect = {5, 0, 85, 50};
  S.SceneSize = {160, 100};
  S.Origin = {15, 25};
  const TScreenState R = Drawer->GetStateForRT(S);
  EXPECT_EQ(R.ViewRect.Left, 0);
  EXPECT_EQ(R.ViewRect.Right, 100);
  EXPECT_EQ(R.ViewRect.Bottom, 50);
  EXPECT_FLOAT_EQ(R.Origin.X, 5);
  EXPECT_FLOAT_EQ(R.Origin.Y, 5);
  EXPECT_FLOAT_EQ(R.SceneRect.Left, 5);
  const TScreenState F = Drawer->GetStateForFilter(S);
  EXPECT_FLOAT_EQ(F.Origin.X, 10);
  EXPECT_FLOAT_EQ(F.SceneSize.cx, 80);
  EXPECT_FLOAT_EQ(F.SceneRect.Left, 10);  // (100 - 80) / 2
  EXPECT_FLOAT_EQ(F.SceneRect.Top, 0);
  Drawer->CurState = S;
  EXPECT_DOUBLE_EQ(Drawer->GetWidthForBlur(), 0.5);
  Drawer->CurState.SceneSize.cx = 0;
  EXPECT_DOUBLE_EQ(Drawer->GetWidthForBlur(), 1.0);
  Drawer->SetIdentityState({2.5f, 3.5f});  // halves to even
  EXPECT_EQ(Screen->ViewRect.Left, 2);
  EXPECT_EQ(Screen->ViewRect.Top, 4);
  EXPECT_EQ(Screen->ViewRect.Right, 2 + W);
}

TEST_F(Compositor, ShaderStackPopsToTheOuterOverride) {
  Drawer->SetShader(nullptr);  // empty: nothing happens
  EXPECT_EQ(Drawer->ShaderStack->GetCount(), 0);
  Drawer->SetShader(Drawer->Premul4Shader);
  Drawer->SetShader(Drawer->Premul3Shader);
  Drawer->SetShader(nullptr);
  ASSERT_EQ(Drawer->ShaderStack->GetCount(), 1);
  EXPECT_EQ(Drawer->ShaderStack->Last(), static_cast<TRefObject*>(Drawer->Premul4Shader));
  Drawer->SetShader(nullptr);
  EXPECT_EQ(Drawer->ShaderStack->GetCount(), 0);
}

TEST_F(Compositor, BoxGradientsFollowTheirDirection) {
  const TFColorA Red{0, 0, 255, 255}, Blue{255, 0, 0, 255};
  ASSERT_TRUE(Frame(
      [&](T3DDrawer* D) {
        TBoxExtParams P = DEFBOXEXTPARAMS;
        P.Direction = d_Bottom;
        P.Color1 = Red;
        P.Color2 = Blue;
        P.Opacity = 50;
        P.Size = {float(W), float(H)};
        D->DrawBox(ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, P);
      },
      CLA_TRANSPARENT));
  auto B = Pixels();
  // CPU reference: the corner colours at alpha 127 interpolated down the
  // rows, premultiplied over transparent black.
  for (int32_t Y : {0, H / 2, H - 1}) {
    const double T = (Y + 0.5) / H;
    const TFColorA P = B->Pixels32(Y)[W / 2];
    EXPECT_NEAR(P.A, 127, 2) << Y;
    EXPECT_NEAR(P.R, 127 * T, 2) << Y;  // red at the bottom
    EXPECT_NEAR(P.B, 127 * (1 - T), 2) << Y;
  }
}

TEST_F(Compositor, ParallelogramAlphaEntersTwice) {
  ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawParallBox({0, 0}, {32, 0}, {0, 32}, {255, 255, 255, 128}); },
                    CLA_TRANSPARENT));
  EXPECT_NEAR(At(16, 16).A, 64, 1);
}

TEST_F(Compositor, BorderStripsFrameThePicture) {
  TearDown();
  Open(128, 64);
  T3DBasis Basis;
  _3DInitBasis(Basis, {110, 55, 0}, Unit3DVectorX, Unit3DVectorY, Unit3DVectorZ);
  ASSERT_TRUE(Frame([&](T3DDrawer* D) {
    // The rectangle (10, 5) to (110, 55): its point (100, 50) on the origin.
    D->DrawBorderBoxes(Basis, {100, 50}, {10, 5}, {100, 50}, CLA_WHITE, 100, false);
  }));
  auto B = Pixels();
  auto White = [&](int32_t X, int32_t Y) { return B->Pixels32(Y)[X].R == 255; };
  EXPECT_TRUE(White(10, 5) && White(19, 54) && White(100, 30) && White(109, 54));  // side strips 10 x 50
  EXPECT_TRUE(White(20, 5) && White(99, 9) && White(50, 50) && White(60, 54));     // top and bottom 80 x 5
  EXPECT_FALSE(White(20, 10) || White(99, 49) || White(9, 30) || White(110, 30) || White(50, 4) || White(50, 55));
  // Zero width or height draws nothing.
  ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawBorderBoxes(Basis, {100, 50}, {0, 5}, {100, 50}, CLA_WHITE, 100, false); }));
  EXPECT_EQ(At(12, 30).R, 0);
}

TEST_F(Compositor, HiderFillsTheMarginsAroundTheSlide) {
  State.SceneRect = {8, 0, 24, 32};
  ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawHider({0, 255, 0}); }, CLA_TRANSPARENT));
  auto B = Pixels();
  EXPECT_EQ(B->Pixels32(16)[4].G, 255);
  EXPECT_EQ(B->Pixels32(16)[28].G, 255);
  EXPECT_EQ(B->Pixels32(16)[16].A, 0);
  EXPECT_EQ(B->Pixels32(16)[8].A, 0);
}

// An image whose pixels are a texture attached as a tag (as video frames
// are): opaque white.
class TWhiteTexture : public TCustomTexture {
public:
  explicit TWhiteTexture(T3DScreen* S) : TCustomTexture(S) { SetSize({16, 16}); }
  void DoUpdateTexture(TSysBitmap* B) override {
    for (int32_t Y = 0; Y < Size.cy; ++Y)
      for (int32_t X = 0; X < Size.cx; ++X) B->Pixels32(Y)[X] = CLA_WHITE;
  }
};

class TNoPixels : public TBitmapStore {
public:
  TNoPixels() { Params.Size = {16, 16}; }

protected:
  TMipLevelResult GetMipLevel(int32_t, TPixelFormat*, TBitmapClass) override { return {}; }
};

TEST_F(Compositor, DirectTextureImagesTakeTheirOpacityClamped) {
  auto Store = MakeRef<TNoPixels>();
  auto Image = MakeRef<TImage>(Store.Get());
  auto Tex = MakeRef<TWhiteTexture>(Screen);
  Image->GetTags()->Add(Tex.Get());
  for (const auto& [Opacity, Alpha] : {std::pair{50.0f, 127}, std::pair{100.0f, 255}, std::pair{150.0f, 255}}) {
    TBitmapExtParams P = DEFBITMAPEXTPARAMS;
    P.Opacity = Opacity;
    ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawImage(Image.Get(), {8, 8, 0}, ZerroPoint, Unit3DVectorX, Unit3DVectorY, P); },
                      CLA_TRANSPARENT));
    auto B = Pixels();
    EXPECT_NEAR(B->Pixels32(16)[16].A, Alpha, 1) << Opacity;
    EXPECT_EQ(B->Pixels32(4)[4].A, 0);     // outside the image
    EXPECT_NEAR(B->Pixels32(8)[8].A, Alpha, 1);   // its top-left pixel
    EXPECT_NEAR(B->Pixels32(23)[23].A, Alpha, 1);  // and its bottom-right one
  }
  Image->GetTags()->Clear();
}

TEST_F(Compositor, MotionBlurWeighsItsSubFrames) {
  const TFColorA Red{0, 0, 255, 255}, Green{0, 255, 0, 255};
  // Two steps of (1, 0.5): 0.25 of the first sub-frame and 0.5 of the second.
  ASSERT_TRUE(Frame(
      [&](T3DDrawer* D) {
        D->StartMotionBlur();
        FullBox(D, Red);
        D->MotionBlurStep(1, 0.5);
        FullBox(D, Green);
        D->MotionBlurStep(1, 0.5);
        D->EndMotionBlur();
      },
      CLA_TRANSPARENT));
  TFColorA P = At(16, 16);
  EXPECT_NEAR(P.R, 64, 2);
  EXPECT_NEAR(P.G, 128, 2);
  // Ended right after the start: the one sub-frame as it is.
  ASSERT_TRUE(Frame(
      [&](T3DDrawer* D) {
        D->StartMotionBlur();
        FullBox(D, Red);
        D->EndMotionBlur();
      },
      CLA_TRANSPARENT));
  P = At(16, 16);
  EXPECT_EQ(P.R, 255);
  EXPECT_EQ(P.G, 0);
  EXPECT_EQ(Drawer->MotionAccum, nullptr);
  EXPECT_EQ(Drawer->MotionPrev, nullptr);
  EXPECT_LE(Drawer->AccumTargets->RestingCount(), 3);
}

TEST_F(Compositor, BlurBoundsFollowTheProjectedCorners) {
  ASSERT_TRUE(Frame([&](T3DDrawer* D) {
    D->UpdateBlurAroundBox2({1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0});  // no pass: nothing to widen
    D->StartBlurring();
    TRenderTargetTexture* First = D->BlurTarget;
    D->StartBlurring();  // a second start keeps the first target and bounds
    EXPECT_EQ(D->BlurTarget, First);
    EXPECT_EQ(D->BlurBounds.Left, EmptyBlurRect.Left);
    // Corners in the scene plane: the box rounded outwards.
    D->UpdateBlurAroundBox({4.5f, 6.2f, 0}, ZerroPoint, Unit3DVectorX, Unit3DVectorY, {0, 0, 5.1f, 5.3f});
    EXPECT_EQ(D->BlurBounds.Left, 4);
    EXPECT_EQ(D->BlurBounds.Top, 6);
    EXPECT_EQ(D->BlurBounds.Right, 10);
    EXPECT_EQ(D->BlurBounds.Bottom, 12);
    // A corner at the eye's depth: the whole buffer.
    D->UpdateBlurAroundBox2({4, 4, 0}, {8, 4, 0}, {8, 8, -float(H)}, {4, 8, 0});
    EXPECT_EQ(D->BlurBounds.Left, 0);
    EXPECT_EQ(D->BlurBounds.Top, 0);
    EXPECT_EQ(D->BlurBounds.Right, W);
    EXPECT_EQ(D->BlurBounds.Bottom, H);
    D->EndBlurring(1, false);
    EXPECT_EQ(D->BlurTarget, nullptr);
  }));
  EXPECT_EQ(Drawer->Targets->RestingCount(), 1);
}

}  // namespace

// Frame images made by the drawer are listed while they live; the drawer's
// end takes their textures, never their lives, and they no longer call back.
TEST_F(Compositor, FrameImagesAreListedUntilDisposedAndOutliveTheDrawer) {
  TYUVImage* Kept = Drawer->AllocYUV(16, 8, false, false);
  TYUVImage* Freed = Drawer->AllocYUV(16, 8, false, false);
  ASSERT_NE(dynamic_cast<T3DYUV*>(Kept), nullptr);
  EXPECT_EQ(Drawer->YUVList->GetCount(), 2);
  TRefObject::Free(Freed);
  ASSERT_EQ(Drawer->YUVList->GetCount(), 1);
  EXPECT_EQ(Drawer->YUVList->GetItems(0), Kept);

  auto* Yuv = static_cast<T3DYUV*>(Kept);
  EXPECT_NE(Yuv->TexY, nullptr);
  TRefObject::Free(std::exchange(Drawer, nullptr));
  EXPECT_EQ(Yuv->TexY, nullptr);
  EXPECT_EQ(Yuv->LockTexture(fc_y), nullptr);
  TRefObject::Free(Kept);
}

// ---- Colour grades ----------------------------------------------------------------------

namespace {

// A table whose every channel zigzags between two levels from one entry to
// the next along its own axis: a lookup between entries shows whether the
// table is interpolated.
uint8_t Zigzag(int32_t I) { return I % 2 ? 200 : 40; }

TSysBitmap* ZigzagTable() {
  TSysBitmap* B = AllocSysBitmap(EDGE, EDGE * EDGE, PF_BGRA8);
  for (int32_t Blue = 0; Blue < EDGE; ++Blue)
    for (int32_t Green = 0; Green < EDGE; ++Green)
      for (int32_t Red = 0; Red < EDGE; ++Red)
        B->Pixels32(Blue * EDGE + Green)[Red] = {Zigzag(Blue), Zigzag(Green), Zigzag(Red), 255};
  return B;
}

// The trilinear lookup of channel value V in a table of EDGE entries per
// axis whose entry I is Entry(I), clamped at both ends.
template <typename F>
double Lookup(uint8_t V, F Entry) {
  const double X = std::clamp(V / 255.0 * (EDGE - 1), 0.0, double(EDGE - 1));
  const int32_t I0 = int32_t(std::floor(X)), I1 = std::min(I0 + 1, EDGE - 1);
  return Entry(I0) + (Entry(I1) - Entry(I0)) * (X - I0);
}

}  // namespace

TEST_F(Compositor, GradedBoxesInterpolateTheirTablesAndClampTheEnds) {
  struct TEdgeSaver {
    int32_t Saved = EDGE;
    ~TEdgeSaver() { EDGE = Saved; }
  } EdgeSaver;
  EDGE = 32;  // the grading programs' lookup hits the end entries of edge 32
  // Probes between table entries and at both ends, one 8 x 8 box each.
  const TFColorA Probes[] = {{200, 37, 128, 255}, {128, 251, 4, 255}, {66, 255, 0, 255}, {190, 0, 255, 255}};
  for (const float Factor : {0.0f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "factor " << Factor);
    // New tables each time: both are made on their first use while drawing,
    // the second after the first was bound.
    auto Table1 = MakeRef<TCustomColorGradeTexture>(Screen, ctt_Volume);
    Table1->SetProfile(ZigzagTable(), true);
    auto Table2 = MakeRef<TCustomColorGradeTexture>(Screen, ctt_Volume);
    TBoxExtParams P = DEFBOXEXTPARAMS;
    P.Size = {8, 8};
    P.ColorGrade = {Factor, Table1.Get(), Table2.Get(), cgt_Cube};
    ASSERT_TRUE(Frame([&](T3DDrawer* D) {
      for (int32_t I = 0; I < 4; ++I) {
        P.Color1 = P.Color2 = Probes[I];
        D->DrawBox({float(8 * I), 0, 0}, ZerroPoint, Unit3DVectorX, Unit3DVectorY, P);
      }
    }));
    auto B = Pixels();
    for (int32_t I = 0; I < 4; ++I) {
      const TFColorA C = Probes[I], Got = B->Pixels32(4)[8 * I + 4];
      const auto Want = [&](uint8_t V) {
        return Factor == 0 ? Lookup(V, [](int32_t E) { return double(Zigzag(E)); })
                           : Lookup(V, [](int32_t E) { return double(IdentityValue(E)); });
      };
      EXPECT_NEAR(Got.R, Want(C.R), 3) << "probe " << I << " red";
      EXPECT_NEAR(Got.G, Want(C.G), 3) << "probe " << I << " green";
      EXPECT_NEAR(Got.B, Want(C.B), 3) << "probe " << I << " blue";
      EXPECT_EQ(Got.A, 255) << "probe " << I;
    }
  }
}
