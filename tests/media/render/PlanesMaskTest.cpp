#include "media/render/PlanesMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/compositor/TransitionFilters.h"
#include "graphics/core/VideoColorSpace.h"
#include "media/render/PlanesMove.h"

namespace {

TMaskTriangle Tri(TFloatPoint A, TFloatPoint B, TFloatPoint C, uint8_t Alpha = 255) {
  TMaskTriangle T;
  T.P[0] = A;
  T.P[1] = B;
  T.P[2] = C;
  T.Alpha[0] = T.Alpha[1] = T.Alpha[2] = Alpha;
  return T;
}

}  // namespace

// Quadrilaterals cut in two along an edge through pixel centres (a 45-degree
// diagonal, a horizontal and a vertical line on the centres), both halves at
// half opacity, both windings: every pixel whose centre lies inside is
// covered once (a pixel covered twice would blend to 3/4), a centre on the
// outline only on its top or left side.
TEST(PlanesMaskTest, TrianglesSharingAnEdgeCoverEachPixelOnce) {
  const TSize Size{8, 8};
  struct TCase {
    const char* Name;
    TFloatPoint P[4];  // outline order; cut along P[0] - P[2]
    // The pixels covered: the centres inside the outline, or on a top or a
    // left edge of it.
    bool (*Covers)(double X, double Y);
  } Cases[] = {
      {"square cut on its diagonal",
       {{1.5f, 1.5f}, {5.5f, 1.5f}, {5.5f, 5.5f}, {1.5f, 5.5f}},
       [](double X, double Y) { return X >= 1.5 && X < 5.5 && Y >= 1.5 && Y < 5.5; }},
      {"diamond cut on a row of centres",
       {{0.5f, 3.5f}, {3.5f, 0.5f}, {6.5f, 3.5f}, {3.5f, 6.5f}},
       nullptr},
      {"rectangle cut on a column of centres",
       {{2.5f, 0.25f}, {6.25f, 0.25f}, {2.5f, 7.75f}, {0.75f, 7.75f}},
       nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const bool Reversed : {false, true}) {
      std::vector<TMaskTriangle> Tris = {Tri(C.P[0], C.P[1], C.P[2], 128), Tri(C.P[0], C.P[2], C.P[3], 128)};
      if (Reversed)
        for (TMaskTriangle& T : Tris) std::swap(T.P[1], T.P[2]);
      std::vector<float> Mask;
      RasterMaskTriangles(Size, Tris, Mask);
      ASSERT_EQ(Mask.size(), 64u);
      int32_t Covered = 0;
      for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X) {
          const float M = Mask[size_t(Y * 8 + X)];
          EXPECT_TRUE(M == 0 || M == 128.0f / 255) << X << "," << Y << ": " << M;
          Covered += M > 0;
          if (C.Covers) {
            EXPECT_EQ(M > 0, C.Covers(X + 0.5, Y + 0.5)) << X << "," << Y;
          }
        }
      EXPECT_GT(Covered, 8);
    }
  }
}

// Opacity from the corners' bytes: interpolated at the centre and rounded
// to a byte; two triangles over one another blend in turn; a triangle all
// transparent, flat or out of bounds leaves the mask.
TEST(PlanesMaskTest, OpacityIsInterpolatedRoundedAndBlendedInTurn) {
  const TSize Size{4, 1};
  TMaskTriangle Ramp = Tri({0, -1}, {4, -1}, {0, 3});
  Ramp.Alpha[0] = 0;
  Ramp.Alpha[1] = 255;
  Ramp.Alpha[2] = 0;
  std::vector<float> Mask;
  RasterMaskTriangles(Size, {Ramp}, Mask);
  // Along y = 0.5 the opacity is x / 4 of the full byte where covered: the
  // centres left of the hypotenuse x + y = 3 (x = 2.5 lies on it, a right
  // edge, and is left out).
  for (int32_t X = 0; X < 2; ++X)
    EXPECT_FLOAT_EQ(Mask[size_t(X)], float(std::nearbyint((X + 0.5) / 4 * 255) / 255)) << X;
  EXPECT_EQ(Mask[2], 0.0f);
  EXPECT_EQ(Mask[3], 0.0f);
  const TMaskTriangle Half = Tri({-1, -1}, {9, -1}, {-1, 9}, 102);
  RasterMaskTriangles(Size, {Half, Half}, Mask);
  const float A = 102.0f / 255;
  EXPECT_FLOAT_EQ(Mask[0], A + (1 - A) * A);
  RasterMaskTriangles(Size, {Tri({-1, -1}, {9, -1}, {-1, 9}, 0), Tri({0, 0}, {4, 0}, {8, 0}),
                             Tri({-1, -1}, {9, -1}, {NAN, 9})},
                      Mask);
  EXPECT_EQ(Mask, std::vector<float>(4, 0.0f));
  EXPECT_FALSE(MaskTrianglesFit({Tri({-1, -1}, {2e6f, -1}, {-1, 9})}));
}

// Two coded frames alone (a flat grey and a flat colour) shown through a
// mask over the left half of a 6 x 3 frame: luma and each chroma sample's
// left column by the mask, an odd height's last chroma row from its one row.
TEST(PlanesMaskTest, PlanesAreMixedByTheMaskAndSampledByTheLeftColumn) {
  const TSize Size{6, 3};
  const TVideoYUVCoding Coding{vm_BT709, false};
  std::vector<float> Grey(6 * 3 * 4, 0.5f), Red(6 * 3 * 4, 0.0f);
  for (size_t I = 0; I < Red.size(); I += 4) Red[I] = Red[I + 3] = 1.0f;
  TMovablePlanes Under, Over;
  ASSERT_TRUE(MakeMovablePlanes(Grey.data(), Grey.size(), Size, Coding, Under));
  ASSERT_TRUE(MakeMovablePlanes(Red.data(), Red.size(), Size, Coding, Over));
  std::vector<uint8_t> Alone(Planes420Bytes(Size)), OverAlone(Planes420Bytes(Size)), Got(Planes420Bytes(Size));
  ASSERT_TRUE(MovePlanes(Under, {}, Under, {}, Alone.data()));
  ASSERT_TRUE(MovePlanes(Over, {}, Over, {}, OverAlone.data()));
  std::vector<float> Mask;
  // Columns 0 to 2 (centres 0.5 to 2.5) through the mask; column 3 not.
  ASSERT_TRUE(MaskPlanes(Under, Over, {Tri({0, -1}, {3, -1}, {0, 9}), Tri({3, -1}, {3, 9}, {0, 9})}, Mask, Got.data()));
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 6; ++X)
      EXPECT_EQ(Got[size_t(Y * 6 + X)], (X < 3 ? OverAlone : Alone)[size_t(Y * 6 + X)]) << X << "," << Y;
  // Chroma blocks 0 and 1 take columns 0 and 2 (over), block 2 column 4.
  for (size_t Plane = 0; Plane < 2; ++Plane)
    for (size_t R = 0; R < 2; ++R)
      for (size_t K = 0; K < 3; ++K) {
        const size_t I = 18 + Plane * 6 + R * 3 + K;
        EXPECT_EQ(Got[I], (K < 2 ? OverAlone : Alone)[I]) << Plane << " " << R << " " << K;
      }
  EXPECT_NE(OverAlone, Alone);
  // Frames of two sizes are refused.
  TMovablePlanes Small;
  ASSERT_TRUE(MakeMovablePlanes(Grey.data(), Grey.size(), {2, 2}, Coding, Small));
  EXPECT_FALSE(MaskPlanes(Under, Small, {}, Mask, Got.data()));
}
