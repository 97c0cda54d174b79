// The GPU executor on the GL back end: slides composed through a filter's
// triangles, edge replication of the cell, and the copy plan of texture
// regions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "../../gpu/compositor/CompositorFixture.h"
#include "TempFolder.h"
#include "gpu/textures/RenderTargetPool.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/D3DEffecter.h"
#include "slideshow/transitions/InstallTransitions.h"
#include "slideshow/transitions/TwoSlidesFilter.h"

namespace {

// Two transparency triangles over the whole frame at one alpha.
class TFlatFilter : public TDrawFilter {
public:
  float Alpha = 128;
  void GenPhase(TEffController* C) override {
    if (!C) return;
    TEffTile* T = C->GetMultiTile();
    const float L = float(PlaceRect.Left), Tp = float(PlaceRect.Top), R = float(PlaceRect.Right),
                B = float(PlaceRect.Bottom);
    T->BeginDraw(true, false);
    const TPointInfo A[3] = {FloatPointEx(L, Tp, Alpha), FloatPointEx(R, Tp, Alpha), FloatPointEx(L, B, Alpha)};
    const TPointInfo Bt[3] = {FloatPointEx(R, B, Alpha), FloatPointEx(L, B, Alpha), FloatPointEx(R, Tp, Alpha)};
    T->AddTransTriangle(A);
    T->AddTransTriangle(Bt);
    T->EndDraw();
  }
};

TDrawFilter* MakeFlat(const TRect& R, TRefObject*, double D1, double, TRefObject*) {
  auto* F = new TFlatFilter;
  F->Init(R, float(D1), 0);
  return F;
}

class Executor : public CompositorTest {
protected:
  TAllocEffecterFunc SavedAlloc = nullptr;
  void SetUp() override {
    SavedAlloc = AllocD3DEffecter;
    InstallTransitions();
    CompositorTest::SetUp();
  }
  void TearDown() override {
    GetFilterHook = nullptr;
    CompositorTest::TearDown();
    AllocD3DEffecter = SavedAlloc;
  }
  TD3DEffecter* Exec() { return dynamic_cast<TD3DEffecter*>(Drawer->Effecter); }
};

TEST_F(Executor, HalfAlphaComposesTheSlidesHalfAndHalf) {
  CompositorTest::TearDown();
  Open(40, 24);
  ASSERT_NE(Exec(), nullptr);
  GetFilterHook = MakeFlat;
  TFnItem A, B;
  A.Fn = [](T3DDrawer* D) { FullBox(D, TFColorA{0, 0, 255, 255}); };   // red
  B.Fn = [](T3DDrawer* D) { FullBox(D, TFColorA{255, 0, 0, 255}); };   // blue
  auto F = MakeRef<TKivFilter>();
  F->Effect = new TRefObject;
  F->Time = 1000;
  F->Phase = 500;
  ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawItemsFiltered(&A, &B, F.Get(), State, {float(W), float(H)}); }));
  ASSERT_NE(F->DrawFilter, nullptr);
  TRef<TSysBitmap> P = Pixels();
  for (int32_t Y : {0, 11, 23})
    for (int32_t X : {0, 20, 39}) ExpectPixel(P->Pixels32(Y)[X], TFColorA{127, 0, 128, 255}, 1, "half and half");
  // The cell went back to the executor's own pool.
  EXPECT_EQ(Exec()->Cells[0], nullptr);
  EXPECT_EQ(Exec()->CellPool->RestingCount(), 1);
}

// Renders a picture whose last column and row differ from black into the
// cell, Viewport (the frame when empty) being the visible part, and reads
// the cell back.
TRef<TSysBitmap> ExpandedCell(T3DScreen* Screen, TD3DEffecter* E, const TRect& Frame, TSize& CellSize,
                              const TRect& Viewport = {}) {
  E->Init(Frame);
  E->SetViewport(Viewport.Right > Viewport.Left ? Viewport : Frame);
  E->InitCells(false);
  TEffController* C = E->GetEffectController(
      [&](const TRect& Clip) {
        // Columns coloured by x, rows by y, inside the clip only.
        Screen->ClearEx(TFColorA{10, 20, 30, 255}, Clip);
        Screen->ClearEx(TFColorA{200, 100, 50, 255},
                        {Clip.Right - 1, Clip.Top, Clip.Right, Clip.Bottom});
        Screen->ClearEx(TFColorA{60, 250, 90, 255},
                        {Clip.Left, Clip.Bottom - 1, Clip.Right, Clip.Bottom});
      },
      true);
  EXPECT_EQ(C, E->Controller);
  CellSize = E->Cells[0]->Size;
  TRef<TSysBitmap> B = ReadBack(E->Cells[0]->GetTexture()->GetSurface(0), CellSize.cx, CellSize.cy);
  E->ClearCells();
  return B;
}

// The cell is the frame's own size, whatever it is: nothing beyond the
// frame to clear or to fill by copies.
TEST_F(Executor, CellIsTheFramesSize) {
  TSize S;
  TRef<TSysBitmap> B = ExpandedCell(Screen, Exec(), {0, 0, 20, 12}, S);
  ASSERT_EQ(S, (TSize{20, 12}));
  EXPECT_EQ(Exec()->CopyBuffer, nullptr);  // nothing was copied
  ExpectPixel(B->Pixels32(11)[19], TFColorA{60, 250, 90, 255}, 1, "bottom right");
  ExpectPixel(B->Pixels32(3)[19], TFColorA{200, 100, 50, 255}, 1, "last column");
}

TEST_F(Executor, VisiblePartSmallerThanTheCellRepeatsItsLastColumnAndRow) {
  TSize S;
  TRef<TSysBitmap> B = ExpandedCell(Screen, Exec(), {0, 0, 20, 12}, S, {0, 0, 16, 10});
  ASSERT_EQ(S, (TSize{20, 12}));
  ExpectPixel(B->Pixels32(3)[16], B->Pixels32(3)[15], 0, "column 16 repeats 15");
  ExpectPixel(B->Pixels32(3)[15], TFColorA{200, 100, 50, 255}, 1, "last column");
  ExpectPixel(B->Pixels32(10)[5], B->Pixels32(9)[5], 0, "row 10 repeats 9");
  ExpectPixel(B->Pixels32(10)[16], B->Pixels32(9)[15], 0, "the corner");
  ExpectPixel(B->Pixels32(3)[17], CLA_BLACK, 0, "one column only");
  ExpectPixel(B->Pixels32(11)[5], CLA_BLACK, 0, "one row only");
}

TEST_F(Executor, CellOfTheFramesSizeIsNotExpanded) {
  TSize S;
  TRef<TSysBitmap> B = ExpandedCell(Screen, Exec(), {0, 0, 32, 32}, S);
  ASSERT_EQ(S, (TSize{32, 32}));
  EXPECT_EQ(Exec()->CopyBuffer, nullptr);  // nothing was copied
  ExpectPixel(B->Pixels32(31)[31], TFColorA{60, 250, 90, 255}, 1, "bottom right");
}

TEST_F(Executor, ViewportOutsideTheEffectOnlyClears) {
  TD3DEffecter* E = Exec();
  E->Init({0, 0, 20, 12});
  E->SetViewport({100, 100, 140, 140});
  TRect Seen{1, 1, 1, 1};
  EXPECT_NE(E->GetEffectController([&](const TRect& Clip) { Seen = Clip; }, true), nullptr);
  EXPECT_EQ(Seen, (TRect{}));
  EXPECT_EQ(E->CopyBuffer, nullptr);
  E->ClearCells();
}

// A 100 x 50 picture of ffmpeg's (rgb24 bytes) as an image.
TRef<TImage> ExecPicture(const std::vector<uint8_t>& Rgb, int32_t W, int32_t H) {
  TSysBitmap* B = AllocSysBitmap(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const uint8_t* P = &Rgb[size_t((Y * W + X) * 3)];
      B->Pixels32(Y)[X] = TFColorA{P[2], P[1], P[0], 255};
    }
  auto Store = TRef<TWrapperBitmapStore>::Adopt(new TWrapperBitmapStore(u"", B, true, {}));
  return MakeRef<TImage>(Store.Get());
}

std::vector<uint8_t> ExecRead(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(F), {}};
}

// The push of two pictures against ffmpeg's xfade slides of the same
// pictures: whole-pixel shifts (2 px a frame), equal away from the seam.
TEST_F(Executor, PushOfPicturesFollowsXfadeSlides) {
  CompositorTest::TearDown();
  Open(100, 50);
  TTempFolder Tmp;
  const std::string A = Tmp.SysPath() + "/a.rgb", B = Tmp.SysPath() + "/b.rgb";
  const std::string Make = "ffmpeg -v error -y -f lavfi -i testsrc2=s=100x50 -frames:v 1 -pix_fmt rgb24 -f rawvideo '" +
                           A + "' && ffmpeg -v error -y -f lavfi -i rgbtestsrc=s=100x50 -frames:v 1 -pix_fmt rgb24 "
                           "-f rawvideo '" + B + "'";
  ASSERT_EQ(std::system(Make.c_str()), 0) << "Debian's ffmpeg could not make the pictures";
  const std::vector<uint8_t> PA = ExecRead(A), PB = ExecRead(B);
  ASSERT_EQ(PA.size(), size_t(100 * 50 * 3));
  TRef<TImage> IA = ExecPicture(PA, 100, 50), IB = ExecPicture(PB, 100, 50);
  TFnItem SA, SB;
  SA.Fn = [&](T3DDrawer* D) { D->DrawImage(IA.Get(), ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, DEFBITMAPEXTPARAMS); };
  SB.Fn = [&](T3DDrawer* D) { D->DrawImage(IB.Get(), ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, DEFBITMAPEXTPARAMS); };
  struct TCase {
    int32_t FlagIndex;
    const char* Slide;
    bool Vertical, FromFar;
  };
  for (const TCase& C : {TCase{0, "slideleft", false, true}, TCase{2, "slideright", false, false},
                         TCase{1, "slideup", true, true}, TCase{3, "slidedown", true, false}}) {
    SCOPED_TRACE(C.Slide);
    const std::string Out = Tmp.SysPath() + "/ref.rgb";
    const std::string Ref = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 100x50 -r 25 -stream_loop -1 -i '" + A +
                            "' -f rawvideo -pix_fmt rgb24 -s 100x50 -r 25 -stream_loop -1 -i '" + B +
                            "' -filter_complex \"[0]format=gbrp[a];[1]format=gbrp[b];[a][b]xfade=transition=" + C.Slide +
                            ":duration=2:offset=1,format=rgb24\" -frames:v 76 -f rawvideo '" + Out + "'";
    ASSERT_EQ(std::system(Ref.c_str()), 0) << Ref;
    const std::vector<uint8_t> R = ExecRead(Out);
    ASSERT_EQ(R.size(), size_t(76 * 100 * 50 * 3));
    auto E = MakeRef<TKivEffect>(7);
    E->Flags = {false, false, false, false};
    E->Flags[size_t(C.FlagIndex)] = true;
    for (int K : {1, 10, 25, 40, 49}) {
      auto F = MakeRef<TKivFilter>();
      TRefObject::AddRef(E.Get());
      F->SetEffect(E.Get());
      F->Time = 2000;
      F->Phase = K * 40;
      ASSERT_TRUE(Frame([&](T3DDrawer* D) { D->DrawItemsFiltered(&SA, &SB, F.Get(), State, {float(W), float(H)}); }));
      TRef<TSysBitmap> P = Pixels();
      const uint8_t* Want = &R[size_t((25 + K) * 100 * 50 * 3)];
      const double Size = C.Vertical ? 50 : 100, Seam = C.FromFar ? Size - Size * K / 50 : Size * K / 50;
      int Bad = 0;
      for (int32_t Y = 0; Y < 50; ++Y)
        for (int32_t X = 0; X < 100; ++X) {
          const int32_t Along = C.Vertical ? Y : X, Last = C.Vertical ? 49 : 99;
          // Away from the seam, and inside the first and last line along
          // the motion (where the neighbour below is missing).
          if (std::abs(Along + 0.5 - Seam) <= 2 || Along == 0 || Along == Last) continue;
          const TFColorA G = P->Pixels32(Y)[X];
          // xfade truncates its shift, which comes out a pixel short at some
          // frames: the neighbours along the motion count too.
          bool Ok = false;
          for (int D : {0, -1, 1}) {
            const int32_t RX = C.Vertical ? X : std::clamp(X + D, 0, 99), RY = C.Vertical ? std::clamp(Y + D, 0, 49) : Y;
            const uint8_t* Wp = Want + (RY * 100 + RX) * 3;
            Ok = Ok || (std::abs(G.R - Wp[0]) <= 2 && std::abs(G.G - Wp[1]) <= 2 && std::abs(G.B - Wp[2]) <= 2);
          }
          const uint8_t* Wp = Want + (Y * 100 + X) * 3;
          if (!Ok && Bad++ < 3)
            ADD_FAILURE() << "frame " << K << " at " << X << "," << Y << ": got " << int(G.R) << "," << int(G.G) << ","
                          << int(G.B) << " want " << int(Wp[0]) << "," << int(Wp[1]) << "," << int(Wp[2]);
        }
      EXPECT_EQ(Bad, 0) << "frame " << K;
    }
  }
}

// The compound filters of the show's kinds through the compositor.
class CompoundExec : public Executor {
protected:
  // A red outgoing and a blue incoming slide through F at Phase (of 1000).
  TRef<TSysBitmap> CompoundFrame(TKivFilter* F, double Phase) {
    TFnItem A, B;
    A.Fn = [](T3DDrawer* D) { FullBox(D, TFColorA{0, 0, 255, 255}); };
    B.Fn = [](T3DDrawer* D) { FullBox(D, TFColorA{255, 0, 0, 255}); };
    F->Phase = Phase;
    EXPECT_TRUE(Frame([&](T3DDrawer* D) { D->DrawItemsFiltered(&A, &B, F, State, {float(W), float(H)}); }));
    return Pixels();
  }
  static TRef<TKivFilter> CompoundFilter(int32_t Kind, std::vector<bool> Flags, std::vector<float> Floats,
                                         std::vector<int32_t> Ints = {}) {
    auto F = MakeRef<TKivFilter>();
    auto* E = new TKivEffect(Kind);
    E->Flags = std::move(Flags);
    E->FloatParams = std::move(Floats);
    E->IntParams = std::move(Ints);
    F->Effect = E;
    F->Time = 1000;
    return F;
  }
};

TEST_F(CompoundExec, FlipTurnsTheCardOnBlack) {
  CompositorTest::TearDown();
  Open(40, 24);
  TRef<TKivFilter> F = CompoundFilter(10, {true, false, false, false, false, false}, {1});
  const TFColorA Red{0, 0, 255, 255}, Blue{255, 0, 0, 255}, Black{0, 0, 0, 255};
  TRef<TSysBitmap> P = CompoundFrame(F.Get(), 0);  // flat: the outgoing slide
  for (int32_t Y : {0, 12, 23})
    for (int32_t X : {0, 20, 39}) ExpectPixel(P->Pixels32(Y)[X], Red, 0, "flat at the start");
  P = CompoundFrame(F.Get(), 500);  // edge-on: black but for the centre line
  for (int32_t Y : {0, 12, 23})
    for (int32_t X : {0, 10, 17, 23, 30, 39}) ExpectPixel(P->Pixels32(Y)[X], Black, 0, "edge-on");
  P = CompoundFrame(F.Get(), 999);  // flat again: the incoming slide
  for (int32_t Y : {1, 12, 22})
    for (int32_t X : {1, 20, 38}) ExpectPixel(P->Pixels32(Y)[X], Blue, 2, "flat at the end");
}

TEST_F(CompoundExec, SwapDrawsTheCardsInTheOrderOfTheirPhase) {
  CompositorTest::TearDown();
  Open(40, 24);
  // From the left, flat cards moving a quarter of the width apart.
  TRef<TKivFilter> F = CompoundFilter(11, {false, false, true, false}, {0, 0.25f, 0});
  const TFColorA Red{0, 0, 255, 255}, Blue{255, 0, 0, 255};
  // t = 0.4: the outgoing (red) card in front, 8.4 px to the right; the
  // incoming one as far to the left.
  TRef<TSysBitmap> P = CompoundFrame(F.Get(), 400);
  ExpectPixel(P->Pixels32(12)[3], Blue, 0, "incoming left of the outgoing");
  ExpectPixel(P->Pixels32(12)[20], Red, 0, "outgoing in front");
  ExpectPixel(P->Pixels32(12)[35], Red, 0, "outgoing");
  // From t = 0.5 on the incoming card is in front, 10 px to the left.
  for (const int32_t Lost : {0, 1}) {
    // A run lost from an earlier frame does not turn the order round.
    if (auto* S = dynamic_cast<TTwoSlidesEffect*>(F->DrawFilter)) S->RunCount += Lost;
    P = CompoundFrame(F.Get(), 500);
    ExpectPixel(P->Pixels32(12)[5], Blue, 0, "incoming");
    ExpectPixel(P->Pixels32(12)[25], Blue, 0, "incoming in front");
    ExpectPixel(P->Pixels32(12)[33], Red, 0, "outgoing");
  }
}

TEST_F(CompoundExec, RollUnrollsTheIncomingPage) {
  CompositorTest::TearDown();
  Open(40, 24);
  const TFColorA Red{0, 0, 255, 255}, Blue{255, 0, 0, 255};
  for (const bool Is3D : {false, true}) {
    SCOPED_TRACE(Is3D);
    std::vector<bool> Flags(12, false);
    Flags[6] = true;  // from the left edge
    Flags[11] = Is3D;
    TRef<TKivFilter> F = CompoundFilter(9, Flags, {0.25f, 0.5f}, {0, 0});
    TRef<TSysBitmap> P = CompoundFrame(F.Get(), 0);  // rolled up beyond the left edge
    for (int32_t Y : {0, 12, 23})
      for (int32_t X : {0, 20, 39}) ExpectPixel(P->Pixels32(Y)[X], Red, 0, "rolled up");
    P = CompoundFrame(F.Get(), 999);  // all but flat
    for (int32_t Y : {1, 12, 22})
      for (int32_t X : {1, 20, 38}) ExpectPixel(P->Pixels32(Y)[X], Blue, 2, "flat");
  }
}

TEST(ExecutorCopy, PiecesAndBatches) {
  // 600 x 300: rows of 256 and 44, pieces of 256, 256 and 88.
  auto Plan = TD3DEffecter::PlanCopy(10, 20, 600, 300, 700, 0);
  size_t Pieces = 0;
  for (const auto& B : Plan) {
    Pieces += B.size();
    for (const TCopyPiece& P : B) {
      EXPECT_LE(P.Src.Right - P.Src.Left, 256);
      EXPECT_LE(P.Src.Bottom - P.Src.Top, 256);
      EXPECT_EQ(P.Dst.Left - P.Src.Left, 690);
      EXPECT_EQ(P.Dst.Top - P.Src.Top, -20);
      EXPECT_LE(P.Buf.Right, 256);
      EXPECT_LE(P.Buf.Bottom, 256);
    }
  }
  EXPECT_EQ(Pieces, 6u);
  EXPECT_EQ(Plan[0][0].Src, (TRect{10, 20, 266, 276}));
  // A full-size piece fills the buffer: the next one starts a new batch.
  EXPECT_EQ(Plan[0].size(), 1u);
  // Thin pieces stack in one buffer until 20 are queued.
  Plan = TD3DEffecter::PlanCopy(0, 0, 21 * 256, 1, 0, 5);
  ASSERT_EQ(Plan.size(), 2u);
  EXPECT_EQ(Plan[0].size(), 20u);
  EXPECT_EQ(Plan[1].size(), 1u);
  EXPECT_EQ(Plan[0][19].Buf, (TRect{0, 19, 256, 20}));
  Plan = TD3DEffecter::PlanCopy(0, 0, 1, 300, 5, 0);  // tall pieces side by side
  ASSERT_EQ(Plan.size(), 1u);
  EXPECT_EQ(Plan[0][1].Buf, (TRect{1, 0, 2, 44}));
}

TEST(ExecutorTile, EdgesAndValues) {
  const TRect E{0, 0, 100, 50};
  const auto P = [&](float X, float Y) { return TD3DTriTile::EdgePoint({X, Y}, E); };
  EXPECT_EQ(P(0, 0).X, -2);
  EXPECT_EQ(P(0, 0).Y, -2);
  EXPECT_EQ(P(0.5f, 10).X, 0.5f);
  EXPECT_EQ(P(0.5f, 10).Y, 10);
  EXPECT_EQ(P(100, 50).X, 100);  // right and bottom edges stay
  EXPECT_EQ(P(100, 50).Y, 50);
  EXPECT_EQ(TD3DTriTile::ValueByte(128.9f), 128);
  EXPECT_EQ(TD3DTriTile::ValueByte(300), 255);
  EXPECT_EQ(TD3DTriTile::ValueByte(256), 255);
  EXPECT_EQ(TD3DTriTile::ValueByte(-3), 0);
  EXPECT_EQ(TD3DTriTile::ValueByte(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Transparency triangles reaching outside the frame are given to the device
// cut to it a quarter pixel in, as a fan wound as they were: every corner
// inside, the area inside kept, the bytes interpolated along the cut edges.
// A triangle inside is given as it is, bit for bit.
TEST(ExecutorTile, TrianglesReachingOutAreCutToTheFrame) {
  const TRect E{0, 0, 100, 50};
  const auto Area = [](const TFloatPoint& A, const TFloatPoint& B, const TFloatPoint& C) {
    return 0.5 * ((double(B.X) - A.X) * (double(C.Y) - A.Y) - (double(B.Y) - A.Y) * (double(C.X) - A.X));
  };
  struct TCase {
    const char* Name;
    TPointInfo Pts[3];
    int32_t Count;  // triangles given when cut
    double Inside;  // the area inside the frame cut a quarter pixel in
  } Cases[] = {
      {"inside", {{{10.3f, 10.1f}, 255}, {{20.7f, 10}, 255}, {{10, 20.9f}, 255}}, 1,
       0.5 * ((20.7 - 10.3) * (20.9 - 10.1) - (10 - 10.1) * (10 - 10.3))},
      {"a hand a million pixels long", {{{50, 25}, 255}, {{51, 25}, 255}, {{50.5f, 1e6f}, 255}}, 2,
       // Cut at y = 49.75: a trapezoid 24.75 high.
       0.5 * (1 + (1 - 24.75 / (1e6 - 25))) * 24.75},
      {"soft, past the right edge", {{{50, 25}, 0}, {{150, 25}, 255}, {{50, 35}, 0}}, 2,
       500 - 0.5 * (150 - 99.75) * (10 * (150 - 99.75) / 100)},
      {"outside", {{{200, 200}, 255}, {{300, 200}, 255}, {{200, 300}, 255}}, 0, 0},
      {"over every edge", {{{-1000, -1000}, 255}, {{3000, 25}, 255}, {{-1000, 2000}, 255}}, 2, 99.5 * 49.5},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TD3DTriTile::TTransCorner Out[5][3];
    ASSERT_EQ(TD3DTriTile::TransTriangles(C.Pts, E, false, Out), 1);  // uncut: as given
    EXPECT_EQ(Out[0][2].P.X, C.Pts[2].Point.X);
    const double Whole = Area(C.Pts[0].Point, C.Pts[1].Point, C.Pts[2].Point);
    const int32_t N = TD3DTriTile::TransTriangles(C.Pts, E, true, Out);
    EXPECT_EQ(N, C.Count);
    double Sum = 0;
    for (int32_t K = 0; K < N; ++K) {
      const double A = Area(Out[K][0].P, Out[K][1].P, Out[K][2].P);
      EXPECT_GE(A * Whole, 0) << "triangle " << K << " wound the other way";
      Sum += A;
      for (const auto& Corner : Out[K]) {
        EXPECT_GE(Corner.P.X, 0.25f);
        EXPECT_LE(Corner.P.X, 99.75f);
        EXPECT_GE(Corner.P.Y, 0.25f);
        EXPECT_LE(Corner.P.Y, 49.75f);
      }
    }
    EXPECT_NEAR(std::abs(Sum), C.Inside, 1e-3);
  }
  // Inside: the very corners.
  const TPointInfo In[3] = {{{10.3f, 10.1f}, 200.7f}, {{20.7f, 10}, 3}, {{10, 20.9f}, 99}};
  TD3DTriTile::TTransCorner Out[5][3];
  ASSERT_EQ(TD3DTriTile::TransTriangles(In, E, true, Out), 1);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Out[0][I].P.X, In[I].Point.X);
    EXPECT_EQ(Out[0][I].P.Y, In[I].Point.Y);
    EXPECT_EQ(Out[0][I].Alpha, TD3DTriTile::ValueByte(In[I].Value));
  }
  // Soft: where the edge from 0 to 255 meets x = 99.75, 49.75 % of the way.
  const TPointInfo Soft[3] = {{{50, 25}, 0}, {{150, 25}, 255}, {{50, 35}, 0}};
  ASSERT_EQ(TD3DTriTile::TransTriangles(Soft, E, true, Out), 2);
  int32_t Met = 0;
  for (int32_t K = 0; K < 2; ++K)
    for (const auto& Corner : Out[K])
      if (Corner.P.X == 99.75f && Corner.P.Y == 25) {
        EXPECT_EQ(Corner.Alpha, 127);  // 126.86 rounded
        ++Met;
      }
  EXPECT_GE(Met, 1);
}

}  // namespace
