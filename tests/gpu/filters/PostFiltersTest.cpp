// The post-filters on the GL back end: where the blurred item lands, that the
// kernels keep its coverage, which directions they spread along, and the edge
// strips of the enlarge filter.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../textures/ScreenFixture.h"
#include "gpu/CustomTexture.h"
#include "gpu/filters/BlurFilter.h"
#include "gpu/filters/DirectionBlurFilter.h"
#include "gpu/filters/DrawItem.h"
#include "gpu/filters/NormalMapEnlargeFilter.h"

namespace {

// The screen is N x N with its centre at C; the square covers C - 8 to
// C + 7 on both axes.
constexpr int32_t N = 128, C = 64;

// A premultiplied picture: the opaque square on transparent (N x N), or a
// red ramp of 64 x 64.
class TPicture : public TCustomTexture {
public:
  TPicture(T3DScreen* S, bool Ramp) : TCustomTexture(S), FRamp(Ramp) {
    SetSize(Ramp ? TSize{64, 64} : TSize{N, N});
    SetPremultipled(true);
  }
  void DoUpdateTexture(TSysBitmap* B) override {
    for (int32_t Y = 0; Y < Size.cy; ++Y)
      for (int32_t X = 0; X < Size.cx; ++X)
        B->Pixels32(Y)[X] = FRamp ? TFColorA{0, 0, uint8_t(4 * X), 255}
                                  : (X >= C - 8 && X < C + 8 && Y >= C - 8 && Y < C + 8 ? TFColorA{200, 200, 200, 255}
                                                                                         : TFColorA{0, 0, 0, 0});
  }

private:
  bool FRamp;
};

class PostFilters : public ScreenTest {
protected:
  void SetUp() override {
    OpenScreen(N, N);
    State.ViewRect = {0, 0, N, N};
    State.SceneRect = {0, 0, float(N), float(N)};
    State.SceneSize = {float(N), float(N)};
    Screen->SetScreenState(State);
    Square = MakeRef<TPicture>(Screen, false);
    NearestCopy();
  }
  void NearestCopy() { Square->NearestFilter = true; }
  // Coverage sum and centroid of the target.
  struct TMass {
    double Sum = 0, X = 0, Y = 0;
  };
  TMass Mass() {
    auto B = Pixels();
    TMass M;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const double A = B->Pixels32(Y)[X].A;
        M.Sum += A;
        M.X += A * (X + 0.5);
        M.Y += A * (Y + 0.5);
      }
    if (M.Sum > 0) {
      M.X /= M.Sum;
      M.Y /= M.Sum;
    }
    return M;
  }
  uint8_t Alpha(int32_t X, int32_t Y) { return Pixels()->Pixels32(Y)[X].A; }
  // Binding the target again clears it.
  void Reset() {
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    Screen->SetRenderTarget(Target, 0, 0, false);
    Screen->SetScreenState(State);
  }
  static constexpr double SquareMass = 16.0 * 16 * 255;
  const TRect Item{C - 8, C - 8, C + 8, C + 8};
  const TFloatRect Whole{0, 0, float(N), float(N)};
  TScreenState State;
  TRef<TPicture> Square;
};

TEST_F(PostFilters, GaussianBlurSpreadsTheItemAndKeepsItsCoverage) {
  auto F = MakeRef<TBlurFilter>(Screen);
  F->Init();
  EXPECT_EQ(F->FScreenRect, (TRect{0, 0, N, N}));
  for (double Amount : {0.0, 1.0, 8.0, 20.0, 40.0}) {
    Reset();
    F->SetParams(Amount, Item, Whole, false, false);
    F->Draw(Square.Get(), State);
    const TMass M = Mass();
    EXPECT_NEAR(M.Sum / SquareMass, 1.0, 0.06) << Amount;
    EXPECT_NEAR(M.X, C, 1.01) << Amount;
    EXPECT_NEAR(M.Y, C, 1.01) << Amount;
    EXPECT_EQ(Alpha(2, 2), 0) << Amount;
    EXPECT_GT(Alpha(C, C), Amount <= 8 ? 100 : 0) << Amount;
    if (Amount >= 8) {
      EXPECT_GT(Alpha(C - 11, C), 0) << Amount;
    }
    if (Amount == 0) {
      EXPECT_EQ(Alpha(C - 12, C), 0);
    }
  }
  // Between 0.00001 and 1 half-resolution pixel: a mix of the source and its
  // half-size copy, still in place.
  Reset();
  F->SetParams(1.0, Item, Whole, false, false);
  F->Draw(Square.Get(), State);
  EXPECT_NEAR(Mass().Sum / SquareMass, 1.0, 0.06);
}

TEST_F(PostFilters, GaussianBlurWithRepeatedEdgesStaysOpaqueAtTheClip) {
  auto F = MakeRef<TBlurFilter>(Screen);
  F->Init();
  Reset();
  // The clip equals the item: all sides repeat, so the blurred item stays
  // opaque to its edges instead of fading.
  const TFloatRect Clip{C - 8, C - 8, C + 8, C + 8};
  F->SetParams(8, Item, Clip, true, false);
  F->Draw(Square.Get(), State);
  const int Repeated = Alpha(C - 7, C);
  auto G = MakeRef<TBlurFilter>(Screen);
  G->Init();
  Reset();
  G->SetParams(8, Item, Clip, false, false);
  G->Draw(Square.Get(), State);
  const int Faded = Alpha(C - 7, C);
  EXPECT_GE(Repeated, 250);
  EXPECT_LT(Faded, Repeated - 20);
}

TEST_F(PostFilters, RectangleBlurSpreadsAlongItsAngleOnly) {
  auto F = MakeRef<TDirectionBlurFilter>(Screen);
  F->Init();
  for (double Amount : {16.0, 60.0}) {  // one pass per direction, then levels
    for (double Angle : {0.0, std::numbers::pi / 2}) {
      Reset();
      F->SetParams(Amount, Item, tdt_Rectangle, false, Whole, 0.5, Angle, false);
      F->Draw(Square.Get(), State);
      const TMass M = Mass();
      const bool Hor = Angle == 0;
      EXPECT_NEAR(M.Sum / SquareMass, 1.0, 0.08) << Amount << " " << Angle;
      EXPECT_NEAR(M.X, C, 1.5) << Amount << " " << Angle;
      EXPECT_NEAR(M.Y, C, 1.5) << Amount << " " << Angle;
      // Spread along the angle, nothing across it.
      EXPECT_GT(Hor ? Alpha(C - 12, C) : Alpha(C, C - 12), 0) << Amount << " " << Angle;
      EXPECT_EQ(Hor ? Alpha(C, C - 12) : Alpha(C - 12, C), 0) << Amount << " " << Angle;
    }
  }
}

TEST_F(PostFilters, BokehAndFixedBlursSpreadIntoHexagons) {
  auto F = MakeRef<TDirectionBlurFilter>(Screen);
  F->Init();
  struct TCase {
    TDirectionBlurType Type;
    double Amount, Coeff;
  };
  for (const TCase& C_ : {TCase{tdt_Bokeh, 24, 0}, TCase{tdt_BokehOptimized, 100, 0}, TCase{tdt_Fixed, 24, 0},
                         TCase{tdt_FixedOptim, 24, 0}, TCase{tdt_Bokeh, 3, 0}}) {
    const TCase& K = C_;
    Reset();
    F->SetParams(K.Amount, Item, K.Type, false, Whole, K.Coeff, 0, false);
    F->Draw(Square.Get(), State);
    const TMass M = Mass();
    const std::string What = std::to_string(int(K.Type)) + " amount " + std::to_string(K.Amount);
    EXPECT_NEAR(M.Sum / SquareMass, 1.0, 0.1) << What;
    EXPECT_GT(Alpha(C, C - 10), 0) << What;
    EXPECT_GT(Alpha(C - 10, C), 0) << What;
    EXPECT_EQ(Alpha(1, 1), 0) << What;
  }
  // The highlight weight 1 takes the maximum: the square stays opaque.
  Reset();
  F->SetParams(100, Item, tdt_BokehOptimized, false, Whole, 1, 0, false);
  F->Draw(Square.Get(), State);
  EXPECT_EQ(Alpha(C, C), 255);
  EXPECT_GT(Mass().Sum, SquareMass * 1.2);
}

TEST_F(PostFilters, EnlargeFilterStretchesTheClipEdges) {
  auto Ramp = MakeRef<TPicture>(Screen, true);
  Ramp->NearestFilter = true;
  auto F = MakeRef<TNormalMapEnlargeFilter>(Screen);
  F->Init();
  // A cropped view port: clip (10, 10)-(50, 50) inside the whole item, r = 4.
  Reset();
  F->SetParams(8, {0, 0, 64, 64}, {10, 10, 50, 50});
  F->Draw(Ramp.Get(), State);
  auto B = Pixels();
  EXPECT_NEAR(B->Pixels32(30)[30].R, 120, 1);  // inside: the copy
  EXPECT_NEAR(B->Pixels32(30)[51].R, 4 * 48.5, 5);  // right strip: the last two columns stretched
  EXPECT_NEAR(B->Pixels32(30)[56].R, 224, 1);  // beyond the reach: the copy again
  EXPECT_NEAR(B->Pixels32(30)[8].R, 4 * 10.5, 5);  // left strip
  // Amount 0: nothing but the copy.
  Reset();
  F->SetParams(0, {0, 0, 64, 64}, {10, 10, 50, 50});
  F->Draw(Ramp.Get(), State);
  EXPECT_NEAR(Pixels()->Pixels32(30)[51].R, 204, 1);
}

TEST_F(PostFilters, FilterStatesMapSceneToTheView) {
  SetClipState(Screen, {10.5f, 20.5f, 30.5f, 40.5f}, {2, 3});
  TScreenState S;
  Screen->StoreState(S);
  EXPECT_EQ(S.ViewRect, (TRect{12, 24, 32, 44}));  // 12.5 and 23.5 round to even
  EXPECT_EQ(S.SceneSize.cx, 20);
  EXPECT_EQ(S.Origin.X, 2);
}

// A drawable item that overrides only DrawTo answers the plain defaults.
class TPlainItem : public TDrawItem {
public:
  void DrawTo(T3DDrawer*) override {}
};

TEST(DrawItems, BaseAnswers) {
  auto I = MakeRef<TPlainItem>();
  EXPECT_EQ(I->GetBlur(), 0);
  EXPECT_EQ(I->GetOpacity(), 100);
  EXPECT_FALSE(I->IsOpacityInheritable());
  EXPECT_FALSE(I->IsColorisationInheritable());
  EXPECT_EQ(I->GetBlurType(), 1);
  EXPECT_EQ(I->GetBokehCoefF(), 0.5);
  EXPECT_EQ(I->GetColorGrade(nullptr).Type, cgt_None);
  EXPECT_FALSE(I->GetModified());
  I->PlacementChanged = true;
  EXPECT_TRUE(I->GetModified());
  I->PlacementChanged = false;
  I->Changed = true;
  EXPECT_TRUE(I->GetModified());
}

}  // namespace
