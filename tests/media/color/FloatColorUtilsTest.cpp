/*
 * Checks the conversion of pixels between YUV and RGB, the gamma curves and the byte curves that
 * bring HDR colours to SDR. Known colours fix the meaning of the single-pixel decode; that route
 * then serves as the reference for the faster line decode, and the line decode in turn for the row
 * decode from separate planes. A fault in the first step would therefore carry through the later
 * comparisons. The remaining tests cover packing to bytes, round trips, and the limits and alpha
 * of operations that work in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/color/FloatColorUtils.h"

namespace {

struct TDecodeCase {
  TYUVColorSpace Space;
  TFColor YUV;  // bytes Y, U, V
  // In the order B, G, R, so red has its high value last.
  TFColor Expected;
};

class YUVDecode : public testing::TestWithParam<TDecodeCase> {};

TEST_P(YUVDecode, LimitedRangeBytesToColour) {
  const TDecodeCase& C = GetParam();
  std::vector<TFColor> Line{C.YUV};
  // The numbers after the line are the first pixel and the count.
  GetYUVConverter(C.Space)->FColorsDecode(Line, 0, 1);
  EXPECT_EQ(Line[0], C.Expected) << "space " << int(C.Space);
}

// Traced for red: luma (81 - 16) / 219 = 0.297 and V (240 - 128) / 224 = 0.5 give R = 0.297 +
// 1.402 x 0.5 = 0.998, which is 254.4 and packs to 254, not 255.
INSTANTIATE_TEST_SUITE_P(
    Standards, YUVDecode,
    testing::Values(
        // Limited-range black and white in every space.
        TDecodeCase{bt_601, {16, 128, 128}, {0, 0, 0}}, TDecodeCase{bt_709, {16, 128, 128}, {0, 0, 0}},
        TDecodeCase{bt_2020, {16, 128, 128}, {0, 0, 0}}, TDecodeCase{bt_601, {235, 128, 128}, {255, 255, 255}},
        TDecodeCase{bt_709, {235, 128, 128}, {255, 255, 255}}, TDecodeCase{bt_2020, {235, 128, 128}, {255, 255, 255}},
        // BT.601 red: small negative blue and green clamp to 0.
        TDecodeCase{bt_601, {81, 90, 240}, {0, 0, 254}},
        // A luma below 16 is negative and packs to 0.
        TDecodeCase{bt_601, {5, 128, 128}, {0, 0, 0}}));

// The line decode gives, byte for byte, the pixel route's colour: unpack,
// the converter's decode, pack; over every luma and a grid of chroma
// (including both ends), in every space and both ranges.
TEST(YUVLineDecode, EqualsThePixelRouteForEveryLumaAndAChromaGrid) {
  for (TYUVColorSpace Space : {bt_601, bt_709, bt_2020})
    for (bool Full : {false, true}) {
      std::vector<int> Chroma;
      for (int C = 0; C < 255; C += 5) Chroma.push_back(C);
      // The steps of 5 end at 250, so the upper end is added by hand. That makes 52 chroma values,
      // and 52 x 52 x 256 = 692,224 pixels for each space and range.
      Chroma.push_back(255);
      std::vector<TFColorA> Line;
      for (int U : Chroma)
        for (int V : Chroma)
          for (int Y = 0; Y < 256; ++Y) Line.push_back({uint8_t(Y), uint8_t(U), uint8_t(V), 77});
      std::vector<TFColorA> Want = Line;
      // The reference keeps Y, U and V in the B, G and R bytes until this loop replaces them with
      // the decoded colour. Alpha 77 is a marker that the line decode must leave alone.
      for (TFColorA& P : Want) {
        const TFColor C = GetYUVConverter(Space)->Decode(UnpackYUV(P.Bytes(), Full)).ToFColor();
        P = {C.B, C.G, C.R, 77};
      }
      DecodeYUVLine(Line, Space, Full);
      size_t Diffs = 0;
      for (size_t I = 0; I < Line.size(); ++I) {
        if (Line[I].B == Want[I].B && Line[I].G == Want[I].G && Line[I].R == Want[I].R && Line[I].A == 77) continue;
        // Only the first three differences are printed, since one wrong factor could otherwise
        // report hundreds of thousands of pixels; the total is checked after the loop.
        if (++Diffs <= 3)
          ADD_FAILURE() << "space " << int(Space) << (Full ? " full" : " limited") << " pixel " << I;
      }
      EXPECT_EQ(Diffs, 0u);
      // The three-byte line decodes alike.
      std::vector<TFColor> Three{{235, 128, 128}, {81, 90, 240}};
      DecodeYUVLine(Three, Space, Full);
      const TFColorA Probe[2] = {{235, 128, 128, 0}, {81, 90, 240, 0}};
      for (int K = 0; K < 2; ++K) {
        const TFColor C = GetYUVConverter(Space)->Decode(UnpackYUV(Probe[K].Bytes(), Full)).ToFColor();
        EXPECT_EQ(Three[size_t(K)], C);
      }
    }
}

// The row decode from separate planes (chroma shared by pixel pairs) gives
// the line decode's bytes with alpha 255, in every space and both ranges,
// over every luma against a spread of chroma pairs and an odd width.
TEST(YUVLineDecode, RowsFromPlanesEqualTheLineDecode) {
  // Four ramps of 256 luma values plus one pixel make 1025, which needs (1025 + 1) / 2 = 513
  // chroma samples. Rounding down would leave the last pixel reading past the end of U and V.
  std::vector<uint8_t> Y, U, V;
  for (int K = 0; K < 4; ++K)
    for (int L = 0; L < 256; ++L) Y.push_back(uint8_t(L));
  Y.push_back(200);  // odd width: the last pixel has chroma of its own
  for (size_t X = 0; X < (Y.size() + 1) / 2; ++X) {
    // 37 and 53 are odd, so over 256 pairs U and V each pass through every byte value, in
    // different orders.
    U.push_back(uint8_t(X * 37 % 256));
    V.push_back(uint8_t(255 - X * 53 % 256));
  }
  for (TYUVColorSpace Space : {bt_601, bt_709, bt_2020})
    for (bool Full : {false, true}) {
      std::vector<TFColorA> Want;
      for (size_t X = 0; X < Y.size(); ++X) Want.push_back({Y[X], U[X / 2], V[X / 2], 255});
      DecodeYUVLine(Want, Space, Full);
      // Filled with values that are not expected, so a pixel or an alpha byte the row decode fails
      // to write is noticed.
      std::vector<TFColorA> Got(Y.size(), TFColorA{1, 2, 3, 4});
      DecodeYUVRow(Y.data(), U.data(), V.data(), Got, Space, Full);
      size_t Diffs = 0;
      for (size_t I = 0; I < Got.size(); ++I)
        if (!(Got[I].B == Want[I].B && Got[I].G == Want[I].G && Got[I].R == Want[I].R && Got[I].A == 255) &&
            ++Diffs <= 3)
          ADD_FAILURE() << "space " << int(Space) << (Full ? " full" : " limited") << " pixel " << I;
      EXPECT_EQ(Diffs, 0u);
    }
}

TEST(FloatColor, LimitedRangePackAndUnpackAreInverse) {
  EXPECT_EQ((TFloatColor{0, 0, 0}.ToFColorYUV()), (TFColor{16, 128, 128}));
  EXPECT_EQ((TFloatColor{1, 0.5f, 0.5f}.ToFColorYUV()), (TFColor{235, 240, 240}));
  const TFloatColor Black = FColorToFloatColorYUV({16, 128, 128});
  EXPECT_EQ(Black.C0, 0);
  EXPECT_EQ(Black.C1, 0);
  EXPECT_EQ(Black.C2, 0);
  const TFloatColor White = FColorToFloatColorYUV({235, 240, 240});
  EXPECT_FLOAT_EQ(White.C0, 1);
  EXPECT_FLOAT_EQ(White.C1, 0.5f);
  EXPECT_FLOAT_EQ(White.C2, 0.5f);
}

TEST(FloatColor, PackingRoundsHalvesToEvenAndClamps) {
  // 0.5 / 255 and 1.5 / 255 land exactly on halves after x 255 only
  // approximately; use values whose products are exact.
  EXPECT_EQ((TFloatColor{-1, 2, std::nanf("")}.ToFColor()), (TFColor{0, 255, 0}));
  // Rounding halves upwards would give 3 here.
  EXPECT_EQ((TFloatColor{0.5f / 255 * 5, 0, 0}.ToFColor().B), 2);  // 2.5 -> 2
  EXPECT_EQ((TFloatColor{0, 0, 0}.ToFColorYUV()), (TFColor{16, 128, 128}));
}

TEST(FloatColor, EncodeThenDecodeReturnsTheColour) {
  for (TYUVColorSpace S : {bt_601, bt_709, bt_2020}) {
    auto* C = GetYUVConverter(S);
    const TFloatColor In{0.2f, 0.6f, 0.9f};
    const TFloatColor Out = C->Decode(C->Encode(In));
    EXPECT_NEAR(Out.C0, In.C0, 1e-5);
    EXPECT_NEAR(Out.C1, In.C1, 1e-5);
    EXPECT_NEAR(Out.C2, In.C2, 1e-5);
  }
  // Repeated calls return the same object, and the tests use it without freeing it.
  EXPECT_EQ(GetYUVConverter(bt_709), GetYUVConverter(bt_709));
}

// The range is a start and a count: a count of 0 changes nothing, and start 1 with count 2 spares
// pixel 0. The three alpha values differ so that a swapped or overwritten one would show.
TEST(FloatColor, LineOperationsKeepAlphaAndHonourTheRange) {
  std::vector<TFColorA> Line{{16, 128, 128, 7}, {235, 128, 128, 9}, {81, 90, 240, 11}};
  const std::vector<TFColorA> Before = Line;
  GetYUVConverter(bt_601)->FColorsADecode(Line, 1, 0);
  EXPECT_EQ(Line, Before);
  GetYUVConverter(bt_601)->FColorsADecode(Line, 1, 2);
  EXPECT_EQ(Line[0], Before[0]);
  EXPECT_EQ(Line[1], (TFColorA{255, 255, 255, 9}));
  EXPECT_EQ(Line[2], (TFColorA{0, 0, 254, 11}));
  // Encoding white takes the pixel back to its first bytes, with alpha 9 still in place.
  GetYUVConverter(bt_601)->FColorsAEncode(Line, 1, 1);
  EXPECT_EQ(Line[1], (TFColorA{235, 128, 128, 9}));
}

TEST(FloatColor, BitmapEncodeDecodeRoundTrip) {
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(3, 2, PF_BGRA8));
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) B->Pixels32(Y)[X] = {uint8_t(40 * X), uint8_t(200 - 30 * Y), 100, 77};
  auto* C = GetYUVConverter(bt_709);
  C->BMP32Encode(B.Get());
  C->BMP32Decode(B.Get());
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) {
      const TFColorA P = B->Pixels32(Y)[X];
      // The encoded picture is stored in bytes and rounded on the way in and again on the way out,
      // so a small difference is allowed for colours but none for alpha.
      EXPECT_NEAR(P.B, 40 * X, 2);
      EXPECT_NEAR(P.G, 200 - 30 * Y, 2);
      EXPECT_NEAR(P.R, 100, 2);
      EXPECT_EQ(P.A, 77);
    }
}

// Negative input is mirrored around zero, not clamped. Close to zero the sRGB curve is a straight
// line with slope 12.92, which -0.02 falls on; 0.5 lies on the power part, 1.055 x 0.5^(1/2.4) -
// 0.055 = 0.735.
TEST(FloatColor, SRGBCurveIsOddAndLinearNearZero) {
  auto* G = GetGammaConverter(true);
  EXPECT_FLOAT_EQ(G->Encode({-0.5f, 0, 0}).C0, -G->Encode({0.5f, 0, 0}).C0);
  EXPECT_FLOAT_EQ(G->Decode({-0.02f, 0, 0}).C0, -0.02f / 12.92f);
  EXPECT_NEAR(G->Encode({0.5f, 0, 0}).C0, 0.735357, 1e-5);
  EXPECT_NEAR(G->Decode({G->Encode({0.3f, 0, 0}).C0, 0, 0}).C0, 0.3f, 1e-5);
  // With false the converter is a plain power of 2.2, without a linear part.
  auto* P = GetGammaConverter(false);
  EXPECT_NEAR(P->Encode({0.25f, 0, 1}).C0, std::pow(0.25, 1 / 2.2), 1e-6);
  EXPECT_EQ(P->Decode({0, 0, 0}).C0, 0);
}

struct TCurveCase {
  uint8_t In;
  float Scale;  // 0: HLG
  uint8_t Out;
};

class HDRCurves : public testing::TestWithParam<TCurveCase> {};

TEST_P(HDRCurves, ByteToSDRByte) {
  const TCurveCase& C = GetParam();
  const TFColor In{C.In, C.In, C.In};
  // Scale doubles as the switch between the two curves, so this table cannot hold a PQ case with
  // scale 0.
  const TFColor Out = C.Scale == 0 ? HLG_Correction(In) : PQ_Correction(In, C.Scale);
  EXPECT_EQ(Out, (TFColor{C.Out, C.Out, C.Out})) << int(C.In) << " scale " << C.Scale;
}

// For PQ a larger scale brightens the result: 128 gives 49, 122 and 252 at scales 1, 10 and 100,
// and 192 at scale 10 already reaches 255. Black stays 0 in both curves.
INSTANTIATE_TEST_SUITE_P(HLGAndPQ, HDRCurves,
                         testing::Values(TCurveCase{0, 0, 0}, TCurveCase{64, 0, 67}, TCurveCase{128, 0, 117},
                                         TCurveCase{192, 0, 178}, TCurveCase{255, 0, 255}, TCurveCase{0, 1, 0},
                                         TCurveCase{128, 1, 49}, TCurveCase{255, 1, 255}, TCurveCase{128, 10, 122},
                                         TCurveCase{128, 100, 252}, TCurveCase{192, 10, 255}));

// The three channels are converted independently: 64, 128 and 192 in one pixel give the same bytes
// as the grey HLG cases above. A count of 1 leaves the second pixel alone.
TEST(FloatColor, CorrectionLinesWorkInPlace) {
  std::vector<TFColor> Line{{64, 128, 192}, {1, 2, 3}};
  HLG_Correction_Line(Line, 1);
  EXPECT_EQ(Line[0], (TFColor{67, 117, 178}));
  EXPECT_EQ(Line[1], (TFColor{1, 2, 3}));
  // With a count of 0 the line stays as the HLG pass left it.
  PQ_Correction_Line(Line, 0, 1);
  EXPECT_EQ(Line[0], (TFColor{67, 117, 178}));
}

}  // namespace
