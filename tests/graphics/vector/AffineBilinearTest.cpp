// Bilinear affine drawing against a direct per-pixel bilinear evaluation in
// double precision, for each source kind and both targets.
#include "graphics/vector/AffineBilinear.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/core/SysBitmap.h"
#include "graphics/vector/AffineParams.h"

namespace {

// An 8 x 8 picture with a different slope in each channel, so that swapped channels, swapped axes
// or a shift by one pixel show up. The factors keep each value within a byte: blue ends at 7 * 28
// + 7 * 3 = 217 and alpha at 255 - 140 = 115.
TRef<TSysBitmap> BilinearPicture(TPixelFormat* PF, bool VaryAlpha) {
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF));
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      const uint8_t A = VaryAlpha ? uint8_t(255 - Y * 20) : 255;
      TFColorA C{uint8_t(X * 28 + Y * 3), uint8_t(Y * 30), uint8_t(255 - X * 20), A};
      // Premultiplied formats need colours no larger than alpha. In the last row, green 210 at
      // alpha 115 becomes 94.
      if (PF->Premultiplied) C = {uint8_t(C.B * A / 255), uint8_t(C.G * A / 255), uint8_t(C.R * A / 255), A};
      if (PF->BytesPerPixel == 3)
        B->Pixels24(Y)[X] = C.Color();
      else
        B->Pixels32(Y)[X] = C;
    }
  return B;
}

// One turn of the picture: the angle, the source format and the target, which is premultiplied
// 32-bit or plain 24-bit. SrcPF points to the global format pointer, so the format is read when
// the test runs and not when the case list is built.
struct TBilinearCase {
  double Deg;
  TPixelFormat** SrcPF;
  bool Premul32;
};

// The reference: the premultiplied bilinear sample at the centre of (X, Y),
// neighbours clamped to the source.
TFColorA BilinearReference(TSysBitmap* Src, const TBasis& B, int32_t X, int32_t Y) {
  // The pixel's centre relative to the origin, since a pixel is sampled at its middle.
  const double DX = X + 0.5 - B.Origin.X, DY = Y + 0.5 - B.Origin.Y;
  const double Det = double(B.XAxis.X) * B.YAxis.Y - double(B.YAxis.X) * B.XAxis.Y;
  // Solves the 2 x 2 basis for the source position. The 0.5 taken off turns positions into
  // indexes: 0.5, the centre of the first source pixel, becomes index 0 with no fraction.
  const double U = (DX * B.YAxis.Y - DY * B.YAxis.X) / Det - 0.5;
  const double V = (DY * B.XAxis.X - DX * B.XAxis.Y) / Det - 0.5;
  // Splits a coordinate into two neighbours and a fraction. The fraction is taken before clamping:
  // -0.3 gives 0.7 with both indexes at 0, so the edge pixel gets the full weight. The limit 7 is
  // tied to the 8 x 8 picture.
  auto Idx = [](double C, int32_t& I0, int32_t& I1, double& F) {
    const double Fl = std::floor(C);
    F = C - Fl;
    I0 = std::clamp(int32_t(Fl), 0, 7);
    I1 = std::clamp(int32_t(Fl) + 1, 0, 7);
  };
  int32_t X0, X1, Y0, Y1;
  double FX, FY;
  Idx(U, X0, X1, FX);
  Idx(V, Y0, Y1, FY);
  const bool HasAlpha = Src->PixelFormat->HasAlpha, Pre = Src->PixelFormat->Premultiplied;
  double Acc[4] = {0, 0, 0, 0};
  const int32_t Xs[2] = {X0, X1}, Ys[2] = {Y0, Y1};
  for (int32_t J = 0; J < 2; ++J)
    for (int32_t I = 0; I < 2; ++I) {
      // The weights of the four neighbours add up to 1.
      const double W = (I ? FX : 1 - FX) * (J ? FY : 1 - FY);
      TFColorA P = HasAlpha ? Src->Pixels32(Ys[J])[Xs[I]] : FColorToFColorA(Src->Pixels24(Ys[J])[Xs[I]], 255);
      // Straight colours are scaled by their own alpha before they are summed. Opaque and
      // premultiplied sources are taken as they are.
      const double K = HasAlpha && !Pre ? P.A / 255.0 : 1.0;
      Acc[0] += W * P.B * K;
      Acc[1] += W * P.G * K;
      Acc[2] += W * P.R * K;
      Acc[3] += W * P.A;
    }
  return {uint8_t(std::lround(Acc[0])), uint8_t(std::lround(Acc[1])), uint8_t(std::lround(Acc[2])),
          uint8_t(std::lround(Acc[3]))};
}

class AffineBilinearTurn : public testing::TestWithParam<TBilinearCase> {};

TEST_P(AffineBilinearTurn, MatchesDirectEvaluation) {
  const TBilinearCase& C = GetParam();
  TRef<TSysBitmap> Src = BilinearPicture(*C.SrcPF, (*C.SrcPF)->HasAlpha);
  // At scale 3 the picture is 24 pixels wide with a diagonal of about 34, so it fits the 40 x 40
  // target at every angle and leaves pixels outside it to check.
  const double A = C.Deg * 3.14159265358979 / 180, K = 3;
  const double Co = std::cos(A) * K, Si = std::sin(A) * K;
  // Puts the picture's centre (4, 4) at (20, 20) for every angle. At 0 degrees the origin is 20 -
  // 12 = 8, and the picture covers 8 to 32.
  const TFloatPoint Origin{float(20 - (Co * 4 - Si * 4)), float(20 - (Si * 4 + Co * 4))};
  TAffineParams P;
  ASSERT_TRUE(SetAffineParams(P, 8, 8, Origin, {float(Co), float(Si)}, {float(-Si), float(Co)}));
  TRef<TSysBitmap> D = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(40, 40, C.Premul32 ? PF_PREMULBGRA8 : PF_BGR8));
  if (C.Premul32)
    DrawAffineBilinear_BmpToBmp32Premul(P, D.Get(), Src.Get(), Rect(0, 0, 40, 40), 255);
  else
    DrawAffineBilinear_BmpToBmp24(P, D.Get(), Src.Get(), Rect(0, 0, 40, 40), 255);
  int32_t Checked = 0, Untouched = 0;
  for (int32_t Y = 0; Y < 40; ++Y)
    for (int32_t X = 0; X < 40; ++X) {
      const double DX = X + 0.5 - Origin.X, DY = Y + 0.5 - Origin.Y;
      // The axes are perpendicular and of length K, so projecting on them and dividing by K * K
      // gives the source position without a general inverse.
      const double U = (DX * Co + DY * Si) / (K * K), V = (DY * Co - DX * Si) / (K * K);
      const TFColorA Got = C.Premul32 ? D->Pixels32(Y)[X] : FColorToFColorA(D->Pixels24(Y)[X], 255);
      // Clearly outside the picture the target must keep its initial zeros.
      if (U < -0.01 || V < -0.01 || U > 8.01 || V > 8.01) {
        Untouched += Got.B == 0 && Got.G == 0 && Got.R == 0;
        EXPECT_TRUE(Got.B == 0 && Got.G == 0 && Got.R == 0) << X << "," << Y;
        continue;
      }
      // Within 0.01 of the outline, float and double may disagree about which side a pixel is on,
      // so those pixels are not judged.
      if (U < 0.01 || V < 0.01 || U > 7.99 || V > 7.99) continue;
      // Uses the basis stored in P, so the reference starts from the same rounded floats as the
      // drawing.
      const TFColorA Want = BilinearReference(Src.Get(), P.Basis, X, Y);
      // Straight sources: the interior interpolates the colour and then
      // scales by the interpolated alpha, which differs from premultiplying
      // each sample first by up to a few levels where the alpha varies.
      const int32_t Tol = (*C.SrcPF)->HasAlpha && !(*C.SrcPF)->Premultiplied ? 3 : 1;
      EXPECT_NEAR(Got.B, Want.B, Tol) << X << "," << Y;
      EXPECT_NEAR(Got.G, Want.G, Tol) << X << "," << Y;
      EXPECT_NEAR(Got.R, Want.R, Tol) << X << "," << Y;
      if (C.Premul32) {
        EXPECT_NEAR(Got.A, (*C.SrcPF)->HasAlpha ? Want.A : 255, 1) << X << "," << Y;
      }
      ++Checked;
    }
  // Guards against a loop that skips everything. The picture covers about 24 * 24 = 576 of the
  // 1600 pixels.
  EXPECT_GT(Checked, 400);
  EXPECT_GT(Untouched, 100);
}

// 0 and 90 degrees keep the axes aligned with the pixel grid, while 33 gives slanted edges and
// mixed fractions. The straight alpha source runs against both targets.
INSTANTIATE_TEST_SUITE_P(Cases, AffineBilinearTurn,
                         testing::Values(TBilinearCase{0, &PF_BGR8, false}, TBilinearCase{90, &PF_BGR8, false},
                                         TBilinearCase{33, &PF_BGR8, false}, TBilinearCase{33, &PF_BGR8, true},
                                         TBilinearCase{90, &PF_PREMULBGRA8, true},
                                         TBilinearCase{33, &PF_PREMULBGRA8, true},
                                         TBilinearCase{33, &PF_BGRA8, true}, TBilinearCase{33, &PF_BGRA8, false}));

TEST(AffineBilinear, IdentityOpacityAndTransparentSources) {
  TRef<TSysBitmap> Src = BilinearPicture(PF_BGR8, false);
  TAffineParams P;
  // With unit axes at the origin each target centre falls on a source centre, so one neighbour has
  // the full weight and the interior must be an exact copy.
  ASSERT_TRUE(SetAffineParams(P, 8, 8, {0, 0}, {1, 0}, {0, 1}));
  TRef<TSysBitmap> D = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_BGR8));
  DrawAffineBilinear_BmpToBmp24(P, D.Get(), Src.Get(), Rect(0, 0, 8, 8), 255);
  for (int32_t Y = 0; Y < 7; ++Y)
    for (int32_t X = 0; X < 7; ++X) EXPECT_TRUE(D->Pixels24(Y)[X].IsEqual(Src->Pixels24(Y)[X])) << X << "," << Y;
  // The last column goes through the border path: up to one level of the
  // old destination (0 here) stays.
  EXPECT_NEAR(D->Pixels24(3)[7].R, Src->Pixels24(3)[7].R, 1);
  // Opacity 0 draws nothing; above 255 behaves as 255 in the interior.
  TRef<TSysBitmap> Z = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_BGR8));
  DrawAffineBilinear_BmpToBmp24(P, Z.Get(), Src.Get(), Rect(0, 0, 8, 8), 0);
  EXPECT_EQ(Z->Pixels24(2)[2].R, 0);
  DrawAffineBilinear_BmpToBmp24(P, Z.Get(), Src.Get(), Rect(0, 0, 8, 8), 1000);
  EXPECT_TRUE(Z->Pixels24(2)[2].IsEqual(Src->Pixels24(2)[2]));
  // Half opacity onto 24-bit: s + floor((255 - g)(d - s) / 256).
  TRef<TSysBitmap> H = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_BGR8));
  H->FillRect(Rect(0, 0, 8, 8), FColorA(200, 200, 200, 255));
  DrawAffineBilinear_BmpToBmp24(P, H.Get(), Src.Get(), Rect(0, 0, 8, 8), 128);
  const int32_t S = Src->Pixels24(2)[2].R;
  // The source value is 255 - 2 * 20 = 215, so the term is 127 * -15 / 256 = -7.44. Rounding down
  // gives -8 and a result of 207, where truncation would give 208.
  EXPECT_EQ(H->Pixels24(2)[2].R, S + int32_t(std::floor((255 - 128) * (200 - S) / 256.0)));
  // A transparent source leaves both targets unchanged.
  TRef<TSysBitmap> T = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_BGRA8));
  TRef<TSysBitmap> T24 = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_BGR8));
  // Distinct channel values make any blending with the empty source visible. On the 32-bit target
  // alpha has to stay 255 as well.
  T24->FillRect(Rect(0, 0, 8, 8), FColorA(5, 6, 7, 255));
  TRef<TSysBitmap> T32 = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_PREMULBGRA8));
  T32->FillRect(Rect(0, 0, 8, 8), FColorA(5, 6, 7, 255));
  DrawAffineBilinear_BmpToBmp24(P, T24.Get(), T.Get(), Rect(0, 0, 8, 8), 255);
  DrawAffineBilinear_BmpToBmp32Premul(P, T32.Get(), T.Get(), Rect(0, 0, 8, 8), 255);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      EXPECT_EQ(T24->Pixels24(Y)[X].R, 5);
      EXPECT_EQ(T32->Pixels32(Y)[X].R, 5);
      EXPECT_EQ(T32->Pixels32(Y)[X].A, 255);
    }
  // Premultiplied source into a cleared premultiplied target: interior and
  // border give the same pixel for the same sample.
  TRef<TSysBitmap> Pm = BilinearPicture(PF_PREMULBGRA8, true);
  TRef<TSysBitmap> Out = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_PREMULBGRA8));
  DrawAffineBilinear_BmpToBmp32Premul(P, Out.Get(), Pm.Get(), Rect(0, 0, 8, 8), 255);
  // All 64 pixels are compared exactly here, including the last row and column, which the 24-bit
  // check above leaves out.
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      const TFColorA G = Out->Pixels32(Y)[X], W = Pm->Pixels32(Y)[X];
      EXPECT_TRUE(G.B == W.B && G.G == W.G && G.R == W.R && G.A == W.A) << X << "," << Y;
    }
}

}  // namespace
