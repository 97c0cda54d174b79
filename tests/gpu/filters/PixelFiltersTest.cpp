// The pixelization, noise and motion-blur post-filters on the GL back end
// against CPU references of what each must draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../textures/ScreenFixture.h"
#include "gpu/CustomTexture.h"
#include "gpu/filters/MotionBlurFilter.h"
#include "gpu/filters/NoiseFilter.h"
#include "gpu/filters/PixelizationFilter.h"

namespace {

// Both block sizes tested, 4 and 8, divide 128, so no block of the averaging reference runs past
// the picture's edge.
constexpr int32_t PixN = 128;

// An opaque picture of PixN x PixN: a pattern of many levels below Max, or
// one flat grey.
class TPixPicture : public TCustomTexture {
public:
  TPixPicture(T3DScreen* S, int Max, bool Flat) : TCustomTexture(S), FMax(Max), FFlat(Flat) {
    SetSize({PixN, PixN});
    SetPremultipled(true);
    // The references are compared pixel for pixel, so sampling must not blend neighbouring texels.
    NearestFilter = true;
  }
  // Static, so the tests work out expected pixels from the same formula that fills the texture.
  // Without Flat, Max is a modulus and must not be 0: At(10, 3, 100, false) gives 79, 15, 9.
  static TFColorA At(int32_t X, int32_t Y, int Max, bool Flat) {
    if (Flat) return TFColorA{uint8_t(Max), uint8_t(Max), uint8_t(Max), 255};
    return TFColorA{uint8_t((X * 7 + Y * 3) % Max), uint8_t((X * X + Y * 5) % Max), uint8_t((X ^ Y) % Max), 255};
  }
  void DoUpdateTexture(TSysBitmap* B) override {
    for (int32_t Y = 0; Y < Size.cy; ++Y)
      for (int32_t X = 0; X < Size.cx; ++X) B->Pixels32(Y)[X] = At(X, Y, FMax, FFlat);
  }

private:
  int FMax;
  bool FFlat;
};

// View, scene and picture share one size, so a scene unit is one pixel and target pixel (x, y) can
// be checked against picture pixel (x, y).
class PixelFilters : public ScreenTest {
protected:
  void SetUp() override {
    OpenScreen(PixN, PixN);
    State.ViewRect = {0, 0, PixN, PixN};
    State.SceneRect = {0, 0, float(PixN), float(PixN)};
    State.SceneSize = {float(PixN), float(PixN)};
    Screen->SetScreenState(State);
  }
  // Unbinding the target and binding it again clears it, so nothing of an earlier draw can pass
  // for the next one's result.
  void Reset() {
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    Screen->SetRenderTarget(Target, 0, 0, false);
    Screen->SetScreenState(State);
  }
  // The largest channel difference between the target and Want(x, y).
  template <class F>
  int MaxDiff(F Want) {
    auto B = Pixels();
    int M = 0;
    for (int32_t Y = 0; Y < PixN; ++Y)
      for (int32_t X = 0; X < PixN; ++X) {
        // The bytes are promoted to int before the subtraction, so 3 - 5 gives -2, not 254, and
        // abs sees the true distance.
        const TFColorA G = B->Pixels32(Y)[X], E = Want(X, Y);
        M = std::max({M, std::abs(G.R - E.R), std::abs(G.G - E.G), std::abs(G.B - E.B), std::abs(G.A - E.A)});
      }
    return M;
  }
  const TRect Item{0, 0, PixN, PixN};
  const TFloatRect Whole{0, 0, float(PixN), float(PixN)};
  TScreenState State;
};

TEST_F(PixelFilters, PixelizationAveragesEachBlockFromItsCorner) {
  auto Src = MakeRef<TPixPicture>(Screen, 250, false);
  auto F = MakeRef<TPixelizationFilter>(Screen);
  F->Init();
  for (double Amount : {1.0, 0.0, -3.0}) {  // below 1 counts as 1: the picture itself
    Reset();
    F->SetParams(Amount, Item, Whole);
    F->Draw(Src.Get(), State);
    EXPECT_LE(MaxDiff([](int32_t X, int32_t Y) { return TPixPicture::At(X, Y, 250, false); }), 1) << Amount;
  }
  for (int Block : {4, 8}) {
    Reset();
    F->SetParams(Block, Item, Whole);
    F->Draw(Src.Get(), State);
    EXPECT_LE(MaxDiff([Block](int32_t X, int32_t Y) {
                // Integer division snaps to the block's corner: X = 13 with Block = 8 gives 8.
                const int32_t X0 = X / Block * Block, Y0 = Y / Block * Block;
                int S[3] = {};
                for (int32_t V = Y0; V < Y0 + Block; ++V)
                  for (int32_t U = X0; U < X0 + Block; ++U) {
                    const TFColorA P = TPixPicture::At(U, V, 250, false);
                    S[0] += P.R, S[1] += P.G, S[2] += P.B;
                  }
                const int Nn = Block * Block;
                TFColorA Avg{0, 0, 0, 255};
                // Adding half the count rounds to nearest: a sum of 1000 over 16 pixels is 62.5
                // and becomes 1008 / 16 = 63.
                Avg.R = uint8_t((S[0] + Nn / 2) / Nn);
                Avg.G = uint8_t((S[1] + Nn / 2) / Nn);
                Avg.B = uint8_t((S[2] + Nn / 2) / Nn);
                return Avg;
              }),
              1)
        << Block;
  }
}

TEST_F(PixelFilters, MotionBlurAccumulatesOverBlackAndRestartsOnANewSize) {
  auto Src = MakeRef<TPixPicture>(Screen, 100, false);
  auto F = MakeRef<TMotionBlurFilter>(Screen);
  F->Init();
  auto Pic = [](int32_t X, int32_t Y) { return TPixPicture::At(X, Y, 100, false); };
  // Over opaque black, the first frame is the picture; then FAccum + Src
  // with decay 1 (and with 0, which counts as 1), FAccum / 4 + Src with 4.
  std::vector<int> Acc(size_t(PixN) * PixN * 3);
  // The returned lambda outlives this call, so it copies Decay and First; Acc stays a reference
  // and is read when the comparison runs.
  auto Expect = [&](double Decay, bool First) {
    return [&, Decay, First](int32_t X, int32_t Y) {
      const TFColorA P = Pic(X, Y);
      int* A = &Acc[(size_t(Y) * PixN + size_t(X)) * 3];
      const int In[3] = {P.R, P.G, P.B};
      TFColorA Out{0, 0, 0, 255};
      uint8_t* O[3] = {&Out.R, &Out.G, &Out.B};
      // 82 kept and 50 new with decay 4 make 70.5, rounded to 71. A channel of 99 runs through 99,
      // 124, 223 and then 322, which is clamped to 255.
      for (int C = 0; C < 3; ++C) *O[C] = uint8_t(std::min(255.0, (First ? 0 : A[C]) / Decay + In[C] + 0.5));
      return Out;
    };
  };
  // Stores the drawn pixels rather than the reference, so a rounding difference of 1 does not
  // build up over the steps. It must run after MaxDiff, which still needs the previous frame in
  // Acc.
  auto Keep = [&] {
    auto B = Pixels();
    for (int32_t Y = 0; Y < PixN; ++Y)
      for (int32_t X = 0; X < PixN; ++X) {
        const TFColorA G = B->Pixels32(Y)[X];
        int* A = &Acc[(size_t(Y) * PixN + size_t(X)) * 3];
        A[0] = G.R, A[1] = G.G, A[2] = G.B;
      }
  };
  struct TStep {
    double Decay;
    bool First;
  };
  for (TStep S : {TStep{4, true}, TStep{4, false}, TStep{1, false}, TStep{0, false}}) {
    Reset();
    F->SetParams(S.Decay, Item, Whole);
    F->Draw(Src.Get(), State);
    // Decay 0 is turned into 1 here, which also keeps Expect from dividing by zero.
    EXPECT_LE(MaxDiff(Expect(S.Decay > 0 ? S.Decay : 1, S.First)), 1) << S.Decay;
    Keep();
  }
  // Init at another size drops the accumulation: black again.
  TScreenState Small = State;
  Small.ViewRect = {0, 0, 64, 64};
  Screen->SetScreenState(Small);
  F->Init();
  EXPECT_EQ(F->FAccum, nullptr);
  Screen->SetScreenState(State);
  F->Init();
  Reset();
  F->SetParams(4, Item, Whole);
  F->Draw(Src.Get(), State);
  // Acc still holds the last frame of the loop; First = true makes the reference ignore it.
  EXPECT_LE(MaxDiff(Expect(4, true)), 1);
  // Init at the same size keeps it.
  F->Init();
  EXPECT_NE(F->FAccum, nullptr);
}

TEST_F(PixelFilters, NoiseKeepsAlphaAndTheMeanAndChangesEveryDraw) {
  // Mid grey leaves room on both sides, so clamping at 0 or 255 is less likely to shift the mean.
  auto Src = MakeRef<TPixPicture>(Screen, 128, true);
  auto F = MakeRef<TNoiseFilter>(Screen);
  F->Init();
  std::vector<std::vector<uint8_t>> Draws;
  // The first two draws share their parameters, so a difference between them comes from the noise
  // itself. Grain 0 must still change the picture.
  for (double Grain : {2.0, 2.0, 0.0}) {
    Reset();
    F->SetParams(Grain, Item, Whole);
    F->Draw(Src.Get(), State);
    auto B = Pixels();
    double Sum = 0;
    int Changed = 0;
    std::vector<uint8_t> Bytes;
    for (int32_t Y = 0; Y < PixN; ++Y)
      for (int32_t X = 0; X < PixN; ++X) {
        const TFColorA P = B->Pixels32(Y)[X];
        ASSERT_EQ(P.A, 255);
        EXPECT_EQ(P.R, P.G);
        Sum += P.R;
        Changed += P.R != 128;
        Bytes.push_back(P.R);
      }
    EXPECT_NEAR(Sum / (PixN * PixN), 128, 2) << Grain;
    EXPECT_GT(Changed, PixN * PixN / 2) << Grain;
    // Bytes holds one value per pixel, row by row, so indices 0 and 1 are neighbours in the top
    // row.
    Draws.push_back(Bytes);
  }
  EXPECT_NE(Draws[0], Draws[1]);
  // Grains of 2 pixels: the two pixels of a grain agree.
  EXPECT_EQ(Draws[0][0], Draws[0][1]);
}

}  // namespace
