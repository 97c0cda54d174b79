// The effect and video programs on the real GL back end against CPU
// references of their formulas, on a few texels each. Offsets are whole
// texels and samples land on texel centres, so filtering adds no error;
// results are compared within 2/255 (8-bit targets).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "GLTestDevice.h"
#include "TempFolder.h"
#include "gpu/VectorMath.h"
#include "gpu/filters/FilterSchedules.h"
#include "gpu/gl/EffectPrograms.h"
#include "gpu/textures/ColorGradeTables.h"

namespace {

using TVec = std::array<float, 4>;  // r, g, b, a in 0..1

// A picture as the programs see it: texels in 0..1, sampled at the nearest
// texel with clamped coordinates.
struct TImg {
  int32_t W = 0, H = 0;
  std::vector<TVec> Px;
  TVec At(float U, float V) const {
    const int32_t X = std::clamp(int32_t(std::floor(U * float(W))), 0, W - 1);
    const int32_t Y = std::clamp(int32_t(std::floor(V * float(H))), 0, H - 1);
    return Px[size_t(Y * W + X)];
  }
};

TVec operator+(TVec A, const TVec& B) {
  for (int I = 0; I < 4; ++I) A[size_t(I)] += B[size_t(I)];
  return A;
}
TVec operator*(TVec A, float K) {
  for (float& V : A) V *= K;
  return A;
}
TVec Max(TVec A, const TVec& B) {
  for (int I = 0; I < 4; ++I) A[size_t(I)] = std::max(A[size_t(I)], B[size_t(I)]);
  return A;
}

TImg RandomImg(int32_t W, int32_t H, uint32_t Seed, bool Premultiplied = false) {
  std::mt19937 Rng(Seed);
  TImg I{W, H, {}};
  for (int32_t K = 0; K < W * H; ++K) {
    TVec V;
    for (float& C : V) C = float(Rng() % 256) / 255.0f;
    if (Premultiplied) {
      V[3] = float(64 + Rng() % 192) / 255.0f;
      for (int C = 0; C < 3; ++C) V[size_t(C)] = std::round(V[size_t(C)] * V[3] * 255.0f) / 255.0f;
    }
    I.Px.push_back(V);
  }
  return I;
}

TTransformMatrix PixelMatrix(int32_t W, int32_t H) {
  TMat4 M = TMat4::Identity();
  M[0] = 2.0f / float(W);
  M[5] = -2.0f / float(H);
  M[12] = -1;
  M[13] = 1;
  TTransformMatrix T;
  std::copy(std::begin(M.M), std::end(M.M), T.M);
  return T;
}

class EffectPrograms : public testing::Test {
protected:
  int32_t W = 8, H = 8;
  TGLTestDevice Dev;
  std::vector<TRef<T3DTexture>> Keep;
  // u3 holds the video programs' luma scale and offset: limited range.
  std::array<TVec, 4> U{TVec{}, TVec{}, TVec{}, TVec{255.0f / 219, 16.0f / 255, 0, 0}};
  TFColorA VertexColor{255, 255, 255, 255};
  int32_t SavedEdge = EDGE;

  void Open(int32_t AW, int32_t AH) {
    W = AW;
    H = AH;
    Dev.Open(W, H);
    ASSERT_TRUE(Dev.Renderer->BeginScene());
  }
  void SetUp() override { Open(8, 8); }
  void TearDown() override {
    if (Dev.Renderer) Dev.Renderer->EndScene();
    Keep.clear();
    Dev.Close();
    EDGE = SavedEdge;
  }
  T3DRenderer* R() { return Dev.Renderer; }

  T3DTexture* Image(const TImg& I, TTextureFiltering F = tf_Nearest) {
    std::vector<TFColorA> P;
    for (const TVec& V : I.Px)
      P.push_back({uint8_t(std::lround(V[2] * 255)), uint8_t(std::lround(V[1] * 255)), uint8_t(std::lround(V[0] * 255)),
                   uint8_t(std::lround(V[3] * 255))});
    T3DTexture* T = MakeTexture(R(), tt_Managed, I.W, I.H, P);
    T->SetFiltering(F);
    T->SetAddressMode(tam_Clamp, tam_Clamp);
    Keep.push_back(TRef<T3DTexture>::Adopt(T));
    return T;
  }
  // A one-channel plane.
  T3DTexture* Plane(const std::vector<uint8_t>& Bytes, int32_t PW, int32_t PH, TTextureFiltering F = tf_Bilinear) {
    T3DTexture* T = R()->CreateTexture(tt_8bit, {PW, PH}, {PW, PH}, false);
    TSysBitmap* B = T->GetSurface(0)->Lock(Rect(0, 0, PW, PH), false);
    for (int32_t Y = 0; Y < PH; ++Y) std::copy_n(Bytes.data() + size_t(Y * PW), PW, B->Pixels8(Y));
    T->GetSurface(0)->Unlock(B);
    T->SetFiltering(F);
    T->SetAddressMode(tam_Clamp, tam_Clamp);
    Keep.push_back(TRef<T3DTexture>::Adopt(T));
    return T;
  }
  // The identity 3-D table of the current EDGE, uploaded bottom-up.
  T3DTexture* IdentityCube() {
    T3DTexture* T = R()->CreateVolumeTexture(EDGE, EDGE, EDGE);
    auto* V = dynamic_cast<TVolumeSurface*>(T->GetSurface(0));
    TSysBitmap* B = V->LockBox(0, 0, 0, 0, EDGE, EDGE, EDGE);
    TSysBitmap* View = BottomUpView(B);
    GetIdentityVol32(View);
    View->Free();
    V->UnlockBox(0, B);
    Keep.push_back(TRef<T3DTexture>::Adopt(T));
    return T;
  }
  // A flat table: the identity ramp, or (Invert) its complement.
  T3DTexture* FlatTable(bool Invert) {
    T3DTexture* T = R()->CreateTexture(tt_Managed, {256, 16}, {256, 16}, false);
    TSysBitmap* B = T->GetSurface(0)->Lock(Rect(0, 0, 256, 16), false);
    GetIdentityFlat32(B);
    if (Invert)
      for (int32_t Y = 0; Y < 16; ++Y)
        for (int32_t X = 0; X < 256; ++X) {
          TFColorA& P = B->Pixels32(Y)[X];
          P.R = uint8_t(255 - P.R);
          P.G = uint8_t(255 - P.G);
          P.B = uint8_t(255 - P.B);
        }
    T->GetSurface(0)->Unlock(B);
    Keep.push_back(TRef<T3DTexture>::Adopt(T));
    return T;
  }

  // Draws Program over the whole target(s) with the textures and U; both
  // texture point pairs run over 0..1.
  std::vector<TRef<TSysBitmap>> Run(const char* Program, std::vector<T3DTexture*> Textures, int32_t Targets = 1) {
    std::vector<TRef<T3DTexture>> T;
    std::vector<T3DSurface*> S;
    for (int32_t I = 0; I < Targets; ++I) {
      T.push_back(TRef<T3DTexture>::Adopt(R()->CreateTexture(tt_AlphaRenderTargetTransparent, {W, H}, {W, H}, false)));
      S.push_back(T.back()->GetSurface(0));
    }
    if (Targets == 1)
      R()->SetRenderTarget(S[0], false);
    else
      R()->BindRenderTargets(S, Targets);
    R()->SetClipCube(Rect(0, 0, W, H), 0, 1);
    R()->SetMatrix(mt_World, PixelMatrix(W, H));
    const TTransformMatrix Identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    R()->SetMatrix(mt_Projection, Identity);
    auto L = TRef<T3DVertexList>::Adopt(R()->CreateVertexList(6, vf_Color, 2));
    auto V = [&](float X, float Y) {
      TVertexParams P;
      P.Pos = {X * float(W), Y * float(H), 0};
      P.Tex[0] = {X, Y};
      P.Tex[1] = {X, Y};
      P.Color = VertexColor;
      return P;
    };
    const TVertexParams Q[6] = {V(0, 0), V(1, 0), V(0, 1), V(1, 0), V(1, 1), V(0, 1)};
    L->SetItems(0, Q, 0, 6);
    L->SetRenderUsage(0, 2, pt_TriangleList);
    auto Op = TRef<TDrawOperator>::Adopt(T3DRenderer::CreateDrawOperator(R(), Data2ByteString(Program), bf_Bokeh, 1));
    EXPECT_TRUE(Op) << Program;
    for (int32_t I = 0; I < 4; ++I) R()->SetShaderConstantF(I, U[size_t(I)], 4, false);
    EXPECT_TRUE(R()->DrawPrimitive(Textures, int32_t(Textures.size()), L.Get(), Op.Get())) << Program;
    std::vector<TRef<TSysBitmap>> Out;
    for (int32_t I = 0; I < Targets; ++I) Out.push_back(ReadBack(S[size_t(I)], W, H));
    R()->SetRenderTarget(nullptr, false);
    return Out;
  }

  // Compares every pixel of Got with Ref (pixel centre in texture
  // coordinates -> expected colour, clamped to 0..1).
  void Expect(TSysBitmap* Got, const std::function<TVec(float, float)>& Ref, int Tol, const std::string& What) {
    int Bad = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const TVec E = Ref((float(X) + 0.5f) / float(W), (float(Y) + 0.5f) / float(H));
        const TFColorA G = Got->Pixels32(Y)[X];
        const int GotC[4] = {G.R, G.G, G.B, G.A};
        for (int C = 0; C < 4; ++C) {
          const int Want = int(std::lround(std::clamp(E[size_t(C)], 0.0f, 1.0f) * 255));
          if (std::abs(GotC[C] - Want) > Tol && Bad++ < 5)
            ADD_FAILURE() << What << ": pixel " << X << "," << Y << " channel " << C << " got " << GotC[C]
                          << " want " << Want;
        }
      }
    EXPECT_EQ(Bad, 0) << What;
  }
};

TEST_F(EffectPrograms, EveryProgramCompiles) {
  auto Names = EffectProgramNames();
  EXPECT_EQ(Names.size(), 32u);  // PIXELIZE and NOISE serve the pixelization and noise filters
  for (const char* Dropped : {"SIMPLEBLUR", "SIMPLEBLURANDMIX", "ADD", "MAX", "CHROMAKEY", "COLORGRADECHROMAKEY",
                              "COLORGRADECHROMADEINTER"})
    EXPECT_EQ(FindEffectProgram(Dropped), nullptr) << Dropped;
  for (std::string_view N : Names) {
    auto Op = TRef<TDrawOperator>::Adopt(
        T3DRenderer::CreateDrawOperator(R(), Data2ByteString(std::string(N)), bf_One, 1));
    ASSERT_TRUE(Op) << N;
    // Drawing builds the program; a text that does not build is fatal.
    Run(std::string(N).c_str(), {Image(RandomImg(8, 8, 1)), Image(RandomImg(8, 8, 2))},
        N == "BOKEH2OUT" || N == "BOKEH2IN2OUT" ? 2 : 1);
  }
}

TEST_F(EffectPrograms, GaussianPassesAndMix) {
  const TImg A = RandomImg(8, 8, 3), B = RandomImg(8, 8, 4);
  const auto Wt = GaussWeights(0.75f);
  U[0] = {Wt[0], Wt[1], Wt[2], Wt[3]};
  U[1] = {1.0f / 8, 0, 0, 0};
  for (bool Vertical : {false, true}) {
    auto Out = Run(Vertical ? "GAUSSBLURVERT7" : "GAUSSBLURHOR7", {Image(A)});
    Expect(Out[0].Get(), [&](float X, float Y) {
      TVec S{};
      for (int K = -3; K <= 3; ++K) {
        const float D = float(K) / 8;
        S = S + (Vertical ? A.At(X, Y + D) : A.At(X + D, Y)) * Wt[size_t(3 - std::abs(K))];
      }
      return S;
    }, 2, Vertical ? "vertical" : "horizontal");
  }
  U[0] = {0.25f, 0, 0, 0};
  auto Out = Run("GAUSSMIX", {Image(A), Image(B)});
  Expect(Out[0].Get(), [&](float X, float Y) { return A.At(X, Y) * 0.75f + B.At(X, Y) * 0.25f; }, 2, "mix");
}

TEST_F(EffectPrograms, UnsharpSharpensAboveTheThresholdInsideTheClamp) {
  const TImg A = RandomImg(8, 8, 5);
  for (float Threshold : {0.0f, 0.1f}) {
    U[0] = {1.0f / 8, 1.0f / 8, Threshold, 1.5f};
    U[1] = {1.5f / 8, 0.5f / 8, 6.5f / 8, 7.5f / 8};
    auto Out = Run("UNSHARPSHADER", {Image(A)});
    Expect(Out[0].Get(), [&](float X, float Y) {
      const float XL = std::max(X - U[0][0], U[1][0]), XR = std::min(X + U[0][0], U[1][2]);
      const float YT = std::max(Y - U[0][1], U[1][1]), YB = std::min(Y + U[0][1], U[1][3]);
      const TVec C = A.At(X, Y);
      const TVec Blur = (A.At(XL, YT) + A.At(XR, YT) + A.At(XL, YB) + A.At(XR, YB) +
                         (A.At(X, YT) + A.At(X, YB) + A.At(XL, Y) + A.At(XR, Y)) * 2 + C * 4) *
                        (1.0f / 16);
      TVec R = C;
      for (int K = 0; K < 3; ++K) {
        const float D = C[size_t(K)] - Blur[size_t(K)];
        if (std::abs(D) - Threshold >= 0) R[size_t(K)] = C[size_t(K)] + D * U[0][3];
      }
      return R;
    }, 2, "threshold " + std::to_string(Threshold));
  }
}

// The one-sided box sums of the direction and bokeh blurs.
TVec BoxAvg(const TImg& S, float X, float Y, float Dx, float Dy, float N, float M) {
  TVec Sum{};
  for (int I = 0; float(I) <= N - 1; ++I) Sum = Sum + S.At(X + float(I) * Dx, Y + float(I) * Dy);
  Sum = Sum + S.At(X + (M - 1) * Dx, Y + (M - 1) * Dy) * (N - std::trunc(N));
  return Sum * (1 / N);
}
TVec BoxMax(const TImg& S, float X, float Y, float Dx, float Dy, float N, bool Strict) {
  TVec Mx{};
  for (int I = 0; Strict ? float(I) < N - 1 : float(I) <= N - 1; ++I)
    Mx = Max(Mx, S.At(X + float(I) * Dx, Y + float(I) * Dy));
  return Max(Mx, S.At(X + (N - 1) * Dx, Y + (N - 1) * Dy));
}

TEST_F(EffectPrograms, BoxAndBokehSums) {
  const TImg A = RandomImg(8, 8, 6), B = RandomImg(8, 8, 7);
  const float Dx = 1.0f / 8, Dy = 0;
  for (float N : {3.0f, 2.5f, 0.5f, 1.0f}) {
    const std::string Tag = " N=" + std::to_string(N);
    const float M = N == 2.5f ? 2.0f : N;
    U[0] = {Dx, Dy, 0, 0};
    U[1] = {N, M, 0, 0};
    Expect(Run("BOXBLUR", {Image(A)})[0].Get(),
           [&](float X, float Y) { return BoxAvg(A, X, Y, Dx, Dy, N, M); }, 2, "BOXBLUR" + Tag);
    Expect(Run("BOXBLURMAX", {Image(A)})[0].Get(),
           [&](float X, float Y) { return BoxMax(A, X, Y, Dx, Dy, N, true); }, 2, "BOXBLURMAX" + Tag);
    U[1] = {N, 0.4f, 0, 0};
    Expect(Run("BOXUNITED", {Image(A)})[0].Get(), [&](float X, float Y) {
      const TVec Av = BoxAvg(A, X, Y, Dx, Dy, N, N), Mx = BoxMax(A, X, Y, Dx, Dy, N, false);
      return Av + (Mx + Av * -1) * 0.4f;
    }, 2, "BOXUNITED" + Tag);
    U[1] = {N, M, 0, 0};
    auto Two = Run("BOKEH2OUT", {Image(A)}, 2);
    Expect(Two[0].Get(), [&](float X, float Y) { return BoxAvg(A, X, Y, Dx, Dy, N, M); }, 2, "BOKEH2OUT avg" + Tag);
    Expect(Two[1].Get(), [&](float X, float Y) { return BoxMax(A, X, Y, Dx, Dy, N, false); }, 2,
           "BOKEH2OUT max" + Tag);
    Two = Run("BOKEH2IN2OUT", {Image(A), Image(B)}, 2);
    Expect(Two[0].Get(), [&](float X, float Y) { return BoxAvg(A, X, Y, Dx, Dy, N, M); }, 2, "BOKEH2IN2OUT avg" + Tag);
    Expect(Two[1].Get(), [&](float X, float Y) { return BoxMax(B, X, Y, Dx, Dy, N, false); }, 2,
           "BOKEH2IN2OUT max" + Tag);
  }
}

TEST_F(EffectPrograms, BinomialBlursAndMotionBlur) {
  const TImg A = RandomImg(8, 8, 8), B = RandomImg(8, 8, 9);
  U[0] = {1.0f / 8, 1.0f / 8, 0.3f, 0};
  auto Bin = [&](const TImg& S, float X, float Y, float Dx, float Dy) {
    return (S.At(X - 2 * Dx, Y - 2 * Dy) + S.At(X - Dx, Y - Dy) * 4 + S.At(X, Y) * 6 + S.At(X + Dx, Y + Dy) * 4 +
            S.At(X + 2 * Dx, Y + 2 * Dy)) *
           (1.0f / 16);
  };
  Expect(Run("SIMPLEBLURHOR", {Image(A)})[0].Get(), [&](float X, float Y) { return Bin(A, X, Y, 1.0f / 8, 0); }, 2,
         "horizontal");
  Expect(Run("SIMPLEBLURVERT", {Image(A)})[0].Get(), [&](float X, float Y) { return Bin(A, X, Y, 0, 1.0f / 8); }, 2,
         "vertical");
  Expect(Run("SIMPLEBLURMIX", {Image(A), Image(B)})[0].Get(), [&](float X, float Y) {
    const TVec C = A.At(X, Y);
    return C + (Bin(B, X, Y, 1.0f / 8, 0) + C * -1) * 0.3f;
  }, 2, "mix");
  U[0] = {0.5f, 0.6f, 0, 0};
  Expect(Run("MOTIONBLUR", {Image(A), Image(B)})[0].Get(),
         [&](float X, float Y) { return (A.At(X, Y) + B.At(X, Y) * 0.5f) * 0.6f; }, 2, "motion");
}

// Straight colour of a premultiplied texel.
TVec Straight(const TVec& C) { return C[3] > 0 ? TVec{C[0] / C[3], C[1] / C[3], C[2] / C[3], C[3]} : TVec{0, 0, 0, 0}; }

TEST_F(EffectPrograms, PremultipliedMasksAndMaps) {
  const TImg S = RandomImg(8, 8, 10), C = RandomImg(8, 8, 11, true);
  VertexColor = {255, 255, 255, 204};  // opacity 0.8
  const float Va = 0.8f;
  Expect(Run("PREMUL4", {Image(C)})[0].Get(), [&](float X, float Y) {
    TVec P = Straight(C.At(X, Y));
    const float A = P[3] * Va;
    return TVec{P[0] * A, P[1] * A, P[2] * A, A};
  }, 2, "PREMUL4");
  auto Tinted = [&](TVec St, const TVec& C1) {
    const float Gray = (1 - std::abs(St[0] - St[1])) * (1 - std::abs(St[1] - St[2])) * (1 - std::abs(St[2] - St[0]));
    const TVec M{St[0] + (1 - St[0]) * Gray, St[1] + (1 - St[1]) * Gray, St[2] + (1 - St[2]) * Gray,
                 std::max({St[0], St[1], St[2]})};
    return TVec{M[0] * C1[0] / C1[3], M[1] * C1[1] / C1[3], M[2] * C1[2] / C1[3], M[3] * C1[3] * Va};
  };
  // Colour channels divided by a small alpha magnify rounding: 3/255.
  Expect(Run("PREMUL3", {Image(S), Image(C)})[0].Get(),
         [&](float X, float Y) { return Tinted(S.At(X, Y), C.At(X, Y)); }, 3, "PREMUL3");
  U[0] = {0.25f, 0.75f, 2.0f, 0};
  Expect(Run("GRADMASK", {Image(S), Image(C)})[0].Get(), [&](float X, float Y) {
    TVec St = S.At(X, Y);
    for (int K = 0; K < 3; ++K) {
      float& V = St[size_t(K)];
      V = V < 0.25f ? 0 : V > 0.75f ? 1 : (V - 0.25f) * 2;
    }
    return Tinted(St, C.At(X, Y));
  }, 3, "GRADMASK");

  // Displacement by whole texels: map values 0, 128 and 255 move by -2, 0
  // and +2 texels with K = 4 texels.
  TImg Map = S;
  std::mt19937 Rng(12);
  for (TVec& V : Map.Px)
    for (int K = 0; K < 2; ++K) V[size_t(K)] = std::array<float, 3>{0, 128.0f / 255, 1}[Rng() % 3];
  U[0] = {4.0f / 8, 4.0f / 8, 0, 0};
  U[1] = {1, 0.5f, -0.5f, 0};
  auto Shift = [&](float X, float Y, float K) {
    const TVec M = Map.At(X, Y);
    return std::array<float, 2>{X + (M[0] - 0.5f) * U[0][0] * K, Y + (M[1] - 0.5f) * U[0][1] * K};
  };
  Expect(Run("NORMALMAP", {Image(Map), Image(C)})[0].Get(), [&](float X, float Y) {
    const auto P = Shift(X, Y, 1);
    TVec Px = Straight(C.At(P[0], P[1]));
    Px[3] *= Va;
    return Px;
  }, 3, "NORMALMAP");
  Expect(Run("CHROMAMAP", {Image(Map), Image(C)})[0].Get(), [&](float X, float Y) {
    const auto P1 = Shift(X, Y, 1), P2 = Shift(X, Y, 0.5f), P3 = Shift(X, Y, -0.5f);
    const TVec C1 = C.At(P1[0], P1[1]), C2 = C.At(P2[0], P2[1]), C3 = C.At(P3[0], P3[1]);
    const float A1 = (C1[3] + C2[3] + C3[3]) * 0.33333f;
    return TVec{C1[0] / A1, C2[1] / A1, C3[2] / A1, A1 * Va};
  }, 3, "CHROMAMAP");
  VertexColor = {255, 255, 255, 255};
  U[0] = {1.0f / 8, 1.0f / 8, 0, 0};
  Expect(Run("HEIGHTMAP", {Image(S)})[0].Get(), [&](float X, float Y) {
    const float D = 1.0f / 8;
    const float Hl = S.At(X - D, Y)[2], Hr = S.At(X + D, Y)[2], Ht = S.At(X, Y - D)[2], Hb = S.At(X, Y + D)[2];
    float N[3] = {(Hl - Hr) * 0.5f, (Hb - Ht) * 0.5f, D};
    const float L = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    return TVec{N[0] / L * 0.5f + 0.5f, N[1] / L * 0.5f + 0.5f, N[2] / L * 0.5f + 0.5f, S.At(X, Y)[3]};
  }, 2, "HEIGHTMAP");
}

TEST_F(EffectPrograms, SixBlendsFollowTheSeparableModes) {
  TImg Src = RandomImg(8, 8, 13, true), Back = RandomImg(8, 8, 14, true);
  // Some backdrop texels nearly transparent: their colour counts as black.
  Back.Px[3] = {0, 0, 0, 1.0f / 255};
  Back.Px[9] = {0, 0, 0, 0};
  VertexColor = {255, 255, 255, 230};
  const float Va = 230.0f / 255;
  for (int Kind = -1; Kind <= 9; ++Kind) {
    U[0] = {float(Kind) + 0.7f, 0, 0, 0};  // truncated to the kind
    auto Out = Run("SIXBLENDS", {Image(Src), Image(Back)});
    Expect(Out[0].Get(), [&](float X, float Y) {
      const TVec S = Src.At(X, Y), B = Back.At(X, Y);
      auto Col = [](const TVec& C, int K) { return C[3] > 1.0f / 255 ? C[size_t(K)] / C[3] : 0.0f; };
      TVec R{};
      for (int K = 0; K < 3; ++K) {
        const float Cb = Col(B, K), Cs = Col(S, K);
        auto Hard = [](float A, float Bv, bool Low) { return Low ? 2 * A * Bv : 1 - 2 * (1 - A) * (1 - Bv); };
        float V = Cb;
        switch (int(float(Kind) + 0.7f)) {
          case 0: V = Cb + Cs; break;
          case 1: V = Cb - Cs; break;
          case 2: V = Cb * Cs; break;
          case 3: V = 1 - (1 - Cb) * (1 - Cs); break;
          case 4: V = std::max(Cb, Cs); break;
          case 5: V = std::min(Cb, Cs); break;
          case 6: V = Hard(Cb, Cs, Cb <= 0.5f); break;
          case 7: V = Hard(Cb, Cs, Cs <= 0.5f); break;
          case 8: {
            const float D = Cb <= 0.25f ? ((16 * Cb - 12) * Cb + 4) * Cb : std::sqrt(Cb);
            V = Cs <= 0.5f ? Cb - (1 - 2 * Cs) * Cb * (1 - Cb) : Cb + (2 * Cs - 1) * (D - Cb);
            break;
          }
          default: break;
        }
        V = std::clamp(V, 0.0f, 1.0f);
        const float Mixed = (1 - B[3]) * Cs + B[3] * V;
        R[size_t(K)] = S[3] * Mixed + B[3] * (1 - S[3]) * Cb;
      }
      R[3] = (S[3] + B[3] * (1 - S[3])) * Va;
      return R;
    }, 2, "kind " + std::to_string(Kind));
  }
}

TEST_F(EffectPrograms, GradingThroughIdentityTablesKeepsColours) {
  EDGE = 32;  // the lookup's fixed scale and offset hit the end texel centres of edge 32
  const TImg A = RandomImg(8, 8, 15), P = RandomImg(8, 8, 16, true);
  VertexColor = {255, 255, 255, 255};
  T3DTexture* Cube = IdentityCube();
  T3DTexture* Flat = FlatTable(false);
  T3DTexture* Inverse = FlatTable(true);
  U[0] = {0, 0, 0, 0};
  auto Same = [&](const TImg& I) { return [&](float X, float Y) { return I.At(X, Y); }; };
  Expect(Run("COLORGRADING", {Image(A, tf_Bilinear), Cube, Cube})[0].Get(), Same(A), 2, "COLORGRADING");
  Expect(Run("COLORGRADELINEAR", {Image(A, tf_Bilinear), Flat, Flat})[0].Get(), Same(A), 2, "COLORGRADELINEAR");
  Expect(Run("COLORGRADEPREM", {Image(P, tf_Bilinear), Cube, Cube})[0].Get(), Same(P), 2, "COLORGRADEPREM");
  Expect(Run("COLORGRADELINEARPREM", {Image(P, tf_Bilinear), Flat, Flat})[0].Get(), Same(P), 2,
         "COLORGRADELINEARPREM");
  // The mix factor blends towards the second table.
  U[0] = {0.25f, 0, 0, 0};
  Expect(Run("COLORGRADELINEAR", {Image(A, tf_Bilinear), Flat, Inverse})[0].Get(), [&](float X, float Y) {
    TVec C = A.At(X, Y);
    for (int K = 0; K < 3; ++K) C[size_t(K)] = C[size_t(K)] * 0.75f + (1 - C[size_t(K)]) * 0.25f;
    return C;
  }, 2, "mixed tables");
}

// BT.709 limited range: V to red, V to green, U to green, U to blue.
constexpr TVec BT709{1.79274f, 0.53291f, 0.21325f, 2.11240f};

TEST_F(EffectPrograms, VideoMaskAndConstantPlanes) {
  EDGE = 32;
  T3DTexture* Cube = IdentityCube();
  const int32_t N = 64;
  for (int32_t Invert : {0, 1}) {
    U[0] = {float(Invert), 0, 0, 0};
    auto Out = Run("VIDEOMASK", {Plane(std::vector<uint8_t>(N, 16), 8, 8)});
    const TFColorA G = Out[0]->Pixels32(3)[3];
    EXPECT_EQ(G.A, Invert ? 255 : 0) << "luma 16 with invert " << Invert;
  }
  // 16 x 16 constant planes through COLORGRADEVIDEO: the decode within 1/255.
  TearDown();
  Open(16, 16);
  Cube = IdentityCube();
  struct TYUV {
    uint8_t Y, U, V;
  };
  for (const TYUV& C : {TYUV{16, 128, 128}, TYUV{235, 128, 128}, TYUV{81, 90, 240}, TYUV{145, 54, 34},
                        TYUV{41, 240, 110}, TYUV{126, 128, 128}}) {
    U[0] = BT709;
    U[1] = {0, 0, 0, 0};
    auto Out = Run("COLORGRADEVIDEO", {Plane(std::vector<uint8_t>(256, C.Y), 16, 16),
                                       Plane(std::vector<uint8_t>(64, C.U), 8, 8),
                                       Plane(std::vector<uint8_t>(64, C.V), 8, 8), Cube, Cube});
    const float Yf = C.Y / 255.0f, Uf = C.U / 255.0f, Vf = C.V / 255.0f;
    const float Sy = (Yf - 0.0625f) * 1.16438f;
    const TVec Want{Sy + (Vf - 0.50196f) * BT709[0], Sy - (Vf - 0.50196f) * BT709[1] - (Uf - 0.50196f) * BT709[2],
                    Sy + (Uf - 0.50196f) * BT709[3], 1};
    Expect(Out[0].Get(), [&](float, float) { return Want; }, 1,
           "constant " + std::to_string(C.Y) + "," + std::to_string(C.U) + "," + std::to_string(C.V));
  }
}

TEST_F(EffectPrograms, VideoFramesMatchTheReferenceConversion) {
  // A yuv420p frame of the test source (BT.709, limited range) and the
  // reference conversion of the same frame to BGRA, chroma taken from the
  // nearest sample as the planes are sampled here.
  constexpr int32_t FW = 64, FH = 48;
  TTempFolder Dir;
  const std::string Yuv = Dir.SysPath() + "/f.yuv", Bgra = Dir.SysPath() + "/f.bgra";
  const std::string Make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=1 -frames:v 1 -pix_fmt yuv420p "
                           "-colorspace bt709 -f rawvideo '" + Yuv + "'";
  const std::string Ref = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 64x48 -i '" + Yuv +
                          "' -vf scale=in_color_matrix=bt709:in_range=tv:flags=neighbor+accurate_rnd+full_chroma_int,"
                          "format=bgra -f rawvideo '" + Bgra + "'";
  ASSERT_EQ(std::system(Make.c_str()), 0) << "Debian's ffmpeg could not make the test frame";
  ASSERT_EQ(std::system(Ref.c_str()), 0) << "Debian's ffmpeg could not convert the test frame";
  std::ifstream YF(Yuv, std::ios::binary), BF(Bgra, std::ios::binary);
  const std::vector<uint8_t> Frame((std::istreambuf_iterator<char>(YF)), {});
  const std::vector<uint8_t> Want((std::istreambuf_iterator<char>(BF)), {});
  ASSERT_EQ(Frame.size(), size_t(FW * FH * 3 / 2));
  ASSERT_EQ(Want.size(), size_t(FW * FH * 4));

  TearDown();
  EDGE = 32;
  Open(FW, FH);
  T3DTexture* Cube = IdentityCube();
  const size_t YS = size_t(FW * FH), CS = YS / 4;
  // Every program samples all stages with the state of stage 0, bilinear
  // here for the tables: the chroma planes are given at full size, each
  // sample repeated over its 2 x 2 block as the reference's nearest
  // upsampling does, so sampling at pixel centres reads them unchanged.
  auto FullSize = [&](size_t Start) {
    std::vector<uint8_t> P(YS);
    for (int32_t Y = 0; Y < FH; ++Y)
      for (int32_t X = 0; X < FW; ++X) P[size_t(Y * FW + X)] = Frame[Start + size_t((Y / 2) * (FW / 2) + X / 2)];
    return P;
  };
  T3DTexture* Yp = Plane({Frame.begin(), Frame.begin() + ptrdiff_t(YS)}, FW, FH);
  T3DTexture* Up = Plane(FullSize(YS), FW, FH);
  T3DTexture* Vp = Plane(FullSize(YS + CS), FW, FH);
  U[0] = BT709;
  U[1] = {0, 0, 0, 0};
  // The programs filter chroma at its siting, the reference repeats each
  // sample over its block: they agree where the reference is flat around
  // the pixel.
  auto FlatAt = [&](int32_t X, int32_t Y) {
    for (int32_t DY = -1; DY <= 1; ++DY)
      for (int32_t DX = -1; DX <= 1; ++DX) {
        const int32_t NX = std::clamp(X + DX, 0, FW - 1), NY = std::clamp(Y + DY, 0, FH - 1);
        for (int C = 0; C < 3; ++C)
          if (Want[size_t((NY * FW + NX) * 4 + C)] != Want[size_t((Y * FW + X) * 4 + C)]) return false;
      }
    return true;
  };
  auto CheckFrame = [&](TSysBitmap* Got, const std::string& What) {
    int Worst = 0;
    for (int32_t Y = 0; Y < FH; ++Y)
      for (int32_t X = 0; X < FW; ++X) {
        if (!FlatAt(X, Y)) continue;
        const TFColorA G = Got->Pixels32(Y)[X];
        const uint8_t* W0 = &Want[size_t((Y * FW + X) * 4)];
        Worst = std::max({Worst, std::abs(G.B - W0[0]), std::abs(G.G - W0[1]), std::abs(G.R - W0[2])});
      }
    EXPECT_LE(Worst, 3) << What;
  };
  CheckFrame(Run("COLORGRADEVIDEO", {Yp, Up, Vp, Cube, Cube})[0].Get(), "COLORGRADEVIDEO");
  // Without a grade, no lookups: the same frame.
  CheckFrame(Run("YUVVIDEO", {Yp, Up, Vp})[0].Get(), "YUVVIDEO");
  // Two frames mixed before decoding: the same frame twice is that frame.
  U[1] = {0, 0.5f, 0, 0};
  CheckFrame(Run("COLORGRADEVIDEO2", {Yp, Up, Vp, Yp, Up, Vp, Cube, Cube})[0].Get(), "COLORGRADEVIDEO2");
  // A grey key leaves the colour alone; far from the key everything stays opaque.
  U[1] = {0, 0, 0.05f, 0};
  U[2] = {0, 0.50196f, 0.50196f, 0};
  auto Keyed = Run("CHROMAKEYV2", {Yp, Up, Vp, Cube, Cube});
  CheckFrame(Keyed[0].Get(), "CHROMAKEYV2 colour");
  // Coverage, keyed on the chroma (16, 146) of one of the source's bars:
  // chroma within the tolerance of the key is keyed out, chroma well beyond
  // the soft band (tolerance 0.05, band to 0.075) stays opaque. The coverage
  // averages four points half a pixel around the centre, so only pixels
  // whose neighbours carry the same chroma are checked.
  const int KeyU = 16, KeyV = 146;
  U[2] = {0, KeyU / 255.0f, KeyV / 255.0f, 0};
  Keyed = Run("CHROMAKEYV2", {Yp, Up, Vp, Cube, Cube});
  auto Chroma = [&](int32_t X, int32_t Y) {
    const size_t C = size_t((Y / 2) * (FW / 2) + X / 2);
    return std::pair<int, int>{Frame[YS + C] - KeyU, Frame[YS + CS + C] - KeyV};
  };
  int32_t Grey = 0, Coloured = 0;
  for (int32_t Y = 1; Y < FH - 1; ++Y)
    for (int32_t X = 1; X < FW - 1; ++X) {
      const auto C = Chroma(X, Y);
      bool Alike = true;
      for (int32_t DY = -1; DY <= 1; ++DY)
        for (int32_t DX = -1; DX <= 1; ++DX) Alike = Alike && Chroma(X + DX, Y + DY) == C;
      if (!Alike) continue;
      const uint8_t A = Keyed[0]->Pixels32(Y)[X].A;
      if (std::hypot(C.first, C.second) < 0.04 * 255) {
        EXPECT_EQ(A, 0) << X << "," << Y;
        ++Grey;
      } else if (std::hypot(C.first, C.second) > 0.1 * 255) {
        EXPECT_EQ(A, 255) << X << "," << Y;
        ++Coloured;
      }
    }
  EXPECT_GT(Grey, 0);
  EXPECT_GT(Coloured, 0);
}

TEST_F(EffectPrograms, DeinterlacingReadsRowsOfOneParity) {
  // Luma rows alternate 50 and 200. With u2 = (8, 1/8, 0, 0) the reader
  // takes even rows only: an even row as it is, an odd row as the mean of
  // the even rows around it (the last one clamped to the last row).
  EDGE = 32;
  T3DTexture* Cube = IdentityCube();
  std::vector<uint8_t> L(64);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) L[size_t(Y * 8 + X)] = Y % 2 ? 200 : 50;
  U[0] = BT709;
  U[1] = {0, 0, 0, 0};
  U[2] = {8, 1.0f / 8, 0, 0};
  auto Out = Run("COLORGRADEDEINTER", {Plane(L, 8, 8, tf_Nearest), Plane(std::vector<uint8_t>(16, 128), 4, 4),
                                       Plane(std::vector<uint8_t>(16, 128), 4, 4), Cube, Cube});
  auto Grey = [](float Luma) {
    const float G = (Luma / 255 - 0.0625f) * 1.16438f;
    return TVec{G, G, G, 1};
  };
  // The table is sampled nearest too (stage 0 is): compare rows by their
  // order instead of exact values.
  const uint8_t Even = Out[0]->Pixels32(0)[0].G, Odd = Out[0]->Pixels32(1)[0].G, Last = Out[0]->Pixels32(7)[0].G;
  EXPECT_NEAR(Even, Grey(50)[1] * 255, 5);
  EXPECT_NEAR(Odd, Grey(50)[1] * 255, 5);
  EXPECT_NEAR(Last, Grey(125)[1] * 255, 5);
  for (int32_t Y = 0; Y < 6; ++Y) EXPECT_EQ(Out[0]->Pixels32(Y)[3].G, Even) << Y;
}

// Interlaced 4:2:0 keeps each field's chroma in the chroma rows of its
// parity: with Cb rows alternating 80 and 176, the field of parity 0 shows
// the Cb of 80 on every row and the field of parity 1 that of 176 (a reader
// that mixes the rows of both fields gives about 128 between them).
TEST_F(EffectPrograms, DeinterlacingTakesChromaFromTheFieldsOwnRows) {
  EDGE = 32;
  T3DTexture* Cube = IdentityCube();
  std::vector<uint8_t> Cb(16);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) Cb[size_t(Y * 4 + X)] = Y % 2 ? 176 : 80;
  U[0] = BT709;
  U[1] = {0, 0, 0, 0};
  int32_t Blue[2][8] = {};
  for (int32_t Parity = 0; Parity < 2; ++Parity) {
    U[2] = {8, 1.0f / 8, float(Parity), -float(Parity)};
    auto Out = Run("COLORGRADEDEINTER", {Plane(std::vector<uint8_t>(64, 126), 8, 8, tf_Nearest), Plane(Cb, 4, 4),
                                         Plane(std::vector<uint8_t>(16, 128), 4, 4), Cube, Cube});
    for (int32_t Y = 0; Y < 8; ++Y) Blue[Parity][Y] = Out[0]->Pixels32(Y)[3].B;
  }
  for (int32_t Y = 0; Y < 8; ++Y) {
    SCOPED_TRACE(Y);
    EXPECT_EQ(Blue[0][Y], Blue[0][0]);
    EXPECT_EQ(Blue[1][Y], Blue[1][0]);
  }
  // Cb 80 takes blue well below the grey of 126, 176 well above it.
  EXPECT_LT(Blue[0][0], 60);
  EXPECT_GT(Blue[1][0], 200);
}

// A part of the frame whose other field continues the picture (its rows lie
// within the range of the rows around them: a still part) is read whole,
// luma and chroma; where the other field's luma combs (a moving part) each
// field keeps to its own rows. Luma rows 60 above row 4 and 180 from it on
// keep the step where it is in both fields (one field alone would put 120
// on the row at the step); chroma rows of Cb 120 and 136 show as they are
// under a luma without a comb, and as one field's Cb under a combed luma.
TEST_F(EffectPrograms, DeinterlacingReadsStillPartsWhole) {
  EDGE = 32;
  T3DTexture* Cube = IdentityCube();
  U[0] = BT709;
  U[1] = {0, 0, 0, 0};
  const std::vector<uint8_t> Grey(16, 128);
  std::vector<uint8_t> Step(64), Combed(64), Cb(16);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      Step[size_t(Y * 8 + X)] = Y < 4 ? 60 : 180;
      Combed[size_t(Y * 8 + X)] = Y % 2 ? 200 : 50;
    }
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) Cb[size_t(Y * 4 + X)] = Y % 2 ? 136 : 120;
  auto Luma = [](float V) { return (V / 255 - 0.0625f) * 1.16438f * 255; };
  for (int32_t Parity = 0; Parity < 2; ++Parity) {
    SCOPED_TRACE(Parity);
    U[2] = {8, 1.0f / 8, float(Parity), -float(Parity)};
    auto Still =
        Run("COLORGRADEDEINTER", {Plane(Step, 8, 8, tf_Nearest), Plane(Grey, 4, 4), Plane(Grey, 4, 4), Cube, Cube});
    EXPECT_NEAR(Still[0]->Pixels32(3)[3].G, Luma(60), 5);
    EXPECT_NEAR(Still[0]->Pixels32(4)[3].G, Luma(180), 5);
  }
  U[2] = {8, 1.0f / 8, 0, 0};
  auto Whole = Run("COLORGRADEDEINTER", {Plane(std::vector<uint8_t>(64, 126), 8, 8, tf_Nearest), Plane(Cb, 4, 4),
                                         Plane(Grey, 4, 4), Cube, Cube});
  auto Field =
      Run("COLORGRADEDEINTER", {Plane(Combed, 8, 8, tf_Nearest), Plane(Cb, 4, 4), Plane(Grey, 4, 4), Cube, Cube});
  // Frame rows 2 and 3 lie on the second chroma row (Cb 136), which belongs
  // to the other field.
  EXPECT_GT(int(Whole[0]->Pixels32(3)[3].B) - int(Whole[0]->Pixels32(0)[3].B), 8);
  for (int32_t Y = 0; Y < 6; ++Y) EXPECT_NEAR(Field[0]->Pixels32(Y)[3].B, Field[0]->Pixels32(0)[3].B, 2) << Y;
}

// A 2 x 2 block's two luma rows show the block's chroma a quarter of a
// chroma row above and below its place, sloped by the rows around it, so
// that the 4:2:0 picture made from the drawn one (each chroma sample the
// mean of its block's two rows) gets the block's chroma back as it is: in a
// moving part (luma combed 110 / 150) a block on a chroma row of the
// field's parity shows that row, a block on the other field's row the
// field's rows around it interpolated; in a still part (flat luma, chroma
// rows differing little) every block shows its own row. The slope is none
// across a peak, and a ramp shows each row at its own place, from the
// field's own rows alone where the picture moves (the other rows 60). A
// filter at each luma row's place (the mean of two rows of 150 and 100,
// or 120 and 132, at a quarter and three quarters) would give each block
// a quarter to a fifth of its neighbours. A moving colour edge between the
// field's chroma rows is placed by the field's luma row of each block.
// Blocks away from the picture's edges, which have no row beyond them.
TEST_F(EffectPrograms, DeinterlacingGivesEachChromaBlockItsOwnRow) {
  TearDown();
  EDGE = 32;
  Open(8, 16);
  T3DTexture* Cube = IdentityCube();
  U[0] = BT709;
  U[1] = {0, 0, 0, 0};
  const std::vector<uint8_t> Grey(32, 128);
  std::vector<uint8_t> Combed(128), Flat(128, 126);
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 8; ++X) Combed[size_t(Y * 8 + X)] = Y % 2 ? 150 : 110;
  struct TCase {
    const char* What;
    int32_t Parity;
    bool Moving;
    std::array<int32_t, 8> Rows;  // Cb of the chroma rows
    std::array<float, 10> Shown;  // Cb of luma rows 2 to 11
    std::array<uint8_t, 16> LumaRows = {};  // of the luma, where not the combed or flat one
  } Cases[] = {
      {"moving, field 0", 0, true, {100, 60, 150, 60, 112, 60, 140, 60},
       {118.75f, 131.25f, 150, 150, 135.75f, 126.25f, 112, 112, 122.5f, 129.5f}},
      {"moving, field 1", 1, true, {60, 100, 60, 150, 60, 112, 60, 140},
       {100, 100, 118.75f, 131.25f, 150, 150, 135.75f, 126.25f, 112, 112}},
      {"still", 0, false, {120, 132, 124, 136, 128, 140, 122, 134}, {132, 132, 124, 124, 136, 136, 128, 128, 140, 140}},
      {"still ramp", 0, false, {96, 104, 112, 120, 128, 136, 144, 152},
       {102, 106, 110, 114, 118, 122, 126, 130, 134, 138}},
      {"moving ramp", 0, true, {96, 60, 112, 60, 128, 60, 144, 60}, {102, 106, 110, 114, 118, 122, 126, 130, 134, 138}},
      // A moving colour edge between the field's chroma rows 2 and 4 (Cb 100
      // above, 150 below) that the field's luma places below luma row 6
      // (luma 110 above it, 170 from it on, the other field's rows 140): the
      // block under luma rows 6 and 7 has the colour below the edge (a
      // mean of 150), not the mean of the rows around it (125).
      {"moving edge placed by its luma", 0, true, {100, 60, 100, 60, 150, 60, 150, 60},
       {100, 100, 100, 100, 143.75f, 156.25f, 150, 150, 150, 150},
       {110, 140, 110, 140, 110, 140, 170, 140, 170, 140, 170, 140, 170, 140, 170, 140}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<uint8_t> Cb(32);
    for (int32_t Y = 0; Y < 8; ++Y)
      for (int32_t X = 0; X < 4; ++X) Cb[size_t(Y * 4 + X)] = uint8_t(C.Rows[size_t(Y)]);
    std::vector<uint8_t> Luma = C.Moving ? Combed : Flat;
    if (C.LumaRows[0] != 0)
      for (int32_t Y = 0; Y < 16; ++Y)
        for (int32_t X = 0; X < 8; ++X) Luma[size_t(Y * 8 + X)] = C.LumaRows[size_t(Y)];
    U[2] = {16, 1.0f / 16, float(C.Parity), -float(C.Parity)};
    // Bilinear, as the table on the same state needs: every read lands on
    // texel centres.
    auto Out = Run("COLORGRADEDEINTER", {Plane(Luma, 8, 16), Plane(Cb, 4, 8), Plane(Grey, 4, 8), Cube, Cube});
    for (int32_t Y = 2; Y < 12; ++Y) {
      // Under a grey Cr, red is the luma alone: blue less red is Cb's part.
      const TFColorA P = Out[0]->Pixels32(Y)[3];
      const float Shown = (float(P.B - P.R) / 255 / BT709[3] + 0.50196f) * 255;
      EXPECT_NEAR(Shown, C.Shown[size_t(Y - 2)], 1.0) << "row " << Y;
    }
  }
}

// A picture whose colour alone moves: flat luma, and each field's chroma
// rows of one colour, the fields' Cb and Cr 14 apart (a comb of about 20
// levels in colour, less than either plane's own comb that a still part may
// hold): each field shows its own colour on every row. So it does where the
// planes are allocated taller than the picture (u1.y its rows), their last
// row repeated below it: the rows past the picture are not the field's.
TEST_F(EffectPrograms, DeinterlacingTakesColourMotionFieldByField) {
  TearDown();
  EDGE = 32;
  Open(8, 16);
  T3DTexture* Cube = IdentityCube();
  U[0] = BT709;
  const std::vector<uint8_t> Flat(128, 126);
  for (const int32_t Rows : {16, 12}) {
    std::vector<uint8_t> Cb(32), Cr(32);
    for (int32_t Y = 0; Y < 8; ++Y)
      for (int32_t X = 0; X < 4; ++X) {
        const int32_t Row = std::min(Y, Rows / 2 - 1);
        Cb[size_t(Y * 4 + X)] = Row % 2 ? 135 : 121;
        Cr[size_t(Y * 4 + X)] = Row % 2 ? 135 : 121;
      }
    U[1] = {0, Rows == 16 ? 0.0f : float(Rows), 0, 0};
    int32_t Blue[2] = {};
    for (int32_t Parity = 0; Parity < 2; ++Parity) {
      SCOPED_TRACE(testing::Message() << Rows << " rows, field " << Parity);
      U[2] = {16, 1.0f / 16, float(Parity), -float(Parity)};
      auto Out = Run("COLORGRADEDEINTER", {Plane(Flat, 8, 16), Plane(Cb, 4, 8), Plane(Cr, 4, 8), Cube, Cube});
      const TFColorA First = Out[0]->Pixels32(0)[3];
      Blue[Parity] = First.B;
      for (int32_t Y = 1; Y < Rows; ++Y) {
        const TFColorA P = Out[0]->Pixels32(Y)[3];
        EXPECT_NEAR(P.B, First.B, 2) << "row " << Y;
        EXPECT_NEAR(P.R, First.R, 2) << "row " << Y;
      }
    }
    // Cb 14 apart moves blue by about 30.
    EXPECT_GT(Blue[1] - Blue[0], 20);
  }
}

}  // namespace
