// Slides drawn through a transition: the branch table over the filter
// classes, the cached filter, and the view-port mask modes on the GL back end.
#include <gtest/gtest.h>

#include <string>

#include "CompositorFixture.h"
#include "gpu/compositor/TransitionFilters.h"
#include "gpu/textures/RenderTargetPool.h"

namespace {

std::string Log;

// A slide that logs its drawing and its preloads.
class TSlide : public TDrawItem {
public:
  explicit TSlide(std::string AName) : Name(std::move(AName)) {}
  std::string Name;
  void DrawTo(T3DDrawer*) override { Log += Name; }
  void PreloadEx(T3DDrawer*, double, double) override { Log += "p" + Name; }
};

template <class Base>
class TFake : public Base {
public:
  void GenPhase(TEffController*) override {
    Log += "E";
    if (auto* P = dynamic_cast<TPushFilter*>(this)) Log += std::to_string(P->Direction);
  }
};

enum TKind { k_Overturn, k_TwoSlides, k_Push, k_Other };
TKind MadeKind = k_Other;
bool MadeReverse = false;
int Made = 0;

TDrawFilter* MakeFake(const TRect&, TRefObject*, double, double, TRefObject*) {
  ++Made;
  TDrawFilter* F;
  switch (MadeKind) {
    case k_Overturn: F = new TFake<TOverturnEffect>; break;
    case k_TwoSlides: F = new TFake<TTwoSlidesEffect>; break;
    case k_Push: {
      auto* P = new TFake<TPushFilter>;
      P->Direction = 1;
      F = P;
      break;
    }
    default: F = new TFake<TDrawFilter>;
  }
  F->MaxPhase = 1;
  F->InvMaxPhase = 1;
  F->Reverse = MadeReverse;
  return F;
}

class Transitions : public CompositorTest {
protected:
  void SetUp() override {
    CompositorTest::SetUp();
    GetFilterHook = MakeFake;
    Made = 0;
  }
  void TearDown() override {
    GetFilterHook = nullptr;
    CompositorTest::TearDown();
  }
  std::string Run(TKivFilter* F) {
    Log.clear();
    TSlide A("A"), B("B");
    Drawer->DrawItemsFiltered(&A, &B, F, State, {float(W), float(H)});
    return Log;
  }
  TRef<TKivFilter> Filter(float Phase) {
    auto F = MakeRef<TKivFilter>();
    F->Effect = new TRefObject;
    F->Phase = Phase;
    return F;
  }
};

TEST_F(Transitions, BranchTableByClassDirectionAndProgress) {
  struct TCase {
    TKind Kind;
    bool Reverse;
    float Phase;
    const char* Want;
  };
  // ctrl(X) draws X into the executor's cell, then the filter's tiles (E).
  for (const TCase& C : {
           TCase{k_Overturn, false, 0.25f, "AEpB"}, TCase{k_Overturn, false, 0.75f, "BE"},
           TCase{k_Overturn, true, 0.25f, "BEpA"}, TCase{k_Overturn, true, 0.75f, "AE"},
           TCase{k_TwoSlides, false, 0.25f, "BEAE"}, TCase{k_TwoSlides, false, 0.75f, "AEBE"},
           TCase{k_TwoSlides, true, 0.25f, "AEBE"}, TCase{k_TwoSlides, true, 0.75f, "BEAE"},
           TCase{k_Push, false, 0.25f, "AE2BE1"}, TCase{k_Push, true, 0.25f, "BAE1"},
           TCase{k_Other, false, 0.5f, "ABE"}, TCase{k_Other, true, 0.5f, "BAE"},
       }) {
    MadeKind = C.Kind;
    MadeReverse = C.Reverse;
    auto F = Filter(C.Phase);
    EXPECT_EQ(Run(F.Get()), C.Want) << C.Kind << " reverse " << C.Reverse << " phase " << C.Phase;
    ASSERT_NE(F->DrawFilter, nullptr);
    if (auto* P = dynamic_cast<TPushFilter*>(F->DrawFilter)) {
      // The push is restored after running backwards.
      EXPECT_EQ(P->Direction, 1);
      EXPECT_FLOAT_EQ(P->PhaseOffs, C.Phase);
    }
  }
  EXPECT_EQ(Drawer->Targets->RestingCount(), 1);  // the executor's cell went back
}

TEST_F(Transitions, OutsideThePhaseOnlyOneSlideIsDrawn) {
  MadeKind = k_Other;
  EXPECT_EQ(Run(nullptr), "A");
  for (float Phase : {-0.1f, 1.0f, 2.0f}) EXPECT_EQ(Run(Filter(Phase).Get()), "B") << Phase;
  // No effect: no filter is made.
  auto F = Filter(0.5f);
  TRefObject::Free(std::exchange(F->Effect, nullptr));
  EXPECT_EQ(Run(F.Get()), "B");
  EXPECT_EQ(F->DrawFilter, nullptr);
}

TEST_F(Transitions, FilterIsKeptForItsRectangle) {
  MadeKind = k_Other;
  auto F = Filter(0.5f);
  Run(F.Get());
  TDrawFilter* First = F->DrawFilter;
  Run(F.Get());
  EXPECT_EQ(F->DrawFilter, First);
  EXPECT_EQ(Made, 1);
  State.SceneRect = {0, 0, 16, 16};
  Run(F.Get());
  EXPECT_EQ(Made, 2);
}

TEST(DrawFilters, PhaseClampsAndPushReverses) {
  TFake<TPushFilter> P;
  P.MaxPhase = 2;
  P.SetPhaseOffs(-1);
  EXPECT_EQ(P.PhaseOffs, 0);
  P.SetPhaseOffs(5);
  EXPECT_EQ(P.PhaseOffs, 2);
  P.SetPhaseOffs(0.5f);
  for (int D : {1, 2, 3, 4, 7}) {
    P.Direction = D;
    P.RevDirOffs();
    EXPECT_EQ(P.Direction, D == 1 ? 2 : D == 2 ? 1 : D == 3 ? 4 : D == 4 ? 3 : 7);
    EXPECT_FLOAT_EQ(P.PhaseOffs, 1.5f);
    P.RevDirOffs();
    EXPECT_EQ(P.Direction, D);
    EXPECT_FLOAT_EQ(P.PhaseOffs, 0.5f);
  }
}

// View ports: a stencil and a content item, each filling the scene with one
// colour.
class Viewports : public CompositorTest {
protected:
  TFColorA RunMode(int32_t Mode, TFColorA Stencil, TFColorA Content, double Opacity, TFlatVector Displacement = {},
                   int32_t Blend = 0) {
    TFnItem S, C;
    S.Fn = [&](T3DDrawer* D) { FullBox(D, Stencil); };
    C.Fn = [&](T3DDrawer* D) { FullBox(D, Content); };
    EXPECT_TRUE(Frame(
        [&](T3DDrawer* D) {
          D->DrawViewport(&S, &C, nullptr, Mode, Blend, Opacity, Displacement, {0, 0, 0});
        },
        CLA_TRANSPARENT));
    // Every target went back (a pool keeps at most the three one call uses).
    EXPECT_LE(Drawer->Targets->RestingCount(), 3);
    EXPECT_LE(Drawer->AccumTargets->RestingCount(), 1);
    const TFColorA P = At(W / 2, H / 2);
    return P;
  }
};

TEST_F(Viewports, NeutralStencilsShowTheContentInEveryMode) {
  const TFColorA Red{0, 0, 255, 255};
  // A white luminance mask, a flat normal map (no displacement), a wipe at
  // full opacity, and the normal blend mode all show the content as it is.
  struct TCase {
    int32_t Mode;
    TFColorA Stencil;
  };
  for (const TCase& C : {TCase{0, CLA_WHITE}, TCase{1, {255, 128, 128, 255}}, TCase{2, {255, 128, 128, 255}},
                         TCase{3, {128, 128, 128, 255}}, TCase{4, CLA_TRANSPARENT}}) {
    const TFColorA P = RunMode(C.Mode, C.Stencil, Red, 100);
    EXPECT_NEAR(P.R, 255, 2) << C.Mode;
    EXPECT_NEAR(P.G, 0, 2) << C.Mode;
    EXPECT_NEAR(P.A, 255, 2) << C.Mode;
  }
  // A black luminance mask hides everything.
  EXPECT_NEAR(RunMode(0, CLA_BLACK, Red, 100).A, 0, 2);
}

TEST_F(Viewports, GradientWipeMapsTheStencilOntoItsEdge) {
  // Opacity 50 and width 40: L = 1 - 0.5 x 1.4 = 0.3, fully shown from 0.7.
  struct TCase {
    uint8_t Stencil;
    double Want;
  };
  for (const TCase& C : {TCase{51, 0}, TCase{77, 0}, TCase{128, 255 * (128 / 255.0 - 0.3) / 0.4}, TCase{191, 255},
                         TCase{230, 255}}) {
    const TFColorA P = RunMode(3, {C.Stencil, C.Stencil, C.Stencil, 255}, CLA_WHITE, 50, {40, 0});
    EXPECT_NEAR(P.A, C.Want, 3) << int(C.Stencil);
  }
  // Width 0 is a hard edge at L = 0.5, with no division by zero.
  EXPECT_NEAR(RunMode(3, {115, 115, 115, 255}, CLA_WHITE, 50, {0, 0}).A, 0, 2);
  EXPECT_NEAR(RunMode(3, {140, 140, 140, 255}, CLA_WHITE, 50, {0, 0}).A, 255, 2);
}

}  // namespace
