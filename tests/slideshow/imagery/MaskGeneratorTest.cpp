/*
 * Checks generated mask pictures from their text form to their pixels. The tests mostly go through
 * Make, which parses a "PresetedMask:" name into TMaskParams and has a TMaskGenerator draw it; Px
 * then reads single pixels of the 24-bit result. Rectangles, ellipses and plasma are grey
 * pictures, while lenses, rings and waves store surface normals as colours, which Decode turns
 * back into vectors. Expected values come from formulas written out in the tests or, for plasma,
 * from fixture files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "TestPaths.h"
#include "base/RefObject.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "slideshow/imagery/MaskGenerator.h"

namespace {

// Without a generator from the caller a temporary one is used. Adopt takes over the reference
// CreateMask returns, and a refused or cancelled mask gives an empty TRef, which the tests read as
// false.
TRef<TImage> Make(const String& Name, TMaskGenerator* G = nullptr) {
  TMaskParams P;
  StringToMaskParams(Name, P);
  TRef<TMaskGenerator> Own = MakeRef<TMaskGenerator>();
  return TRef<TImage>::Adopt((G ? G : Own.Get())->CreateMask(P));
}

// The bitmap still belongs to the image, so the pointer is good only while the caller holds that
// image.
TSysBitmap* Bits(const TRef<TImage>& I) { return dynamic_cast<TSysBitmap*>(I->GetOriginalBitmap()); }

TFColor Px(const TRef<TImage>& I, int32_t X, int32_t Y) { return Bits(I)->Pixels24(Y)[X]; }

// The normal a pixel stores, decoded.
void Decode(const TFColor& C, double& X, double& Y, double& Z) {
  // 128 stands for zero and 127 steps make one unit, so R 255 gives 1 and R 1 gives -1. Z has no
  // negative half.
  X = (C.R - 128) / 127.0;
  Y = (C.G - 128) / 127.0;
  Z = C.B / 255.0;
}

TEST(MaskText, FormAndReading) {
  TMaskParams P;
  StringToMaskParams(u"PresetedMask:640:480:1:10:0:0:0:0:0", P);
  EXPECT_EQ(P.Size.cx, 640);
  EXPECT_EQ(P.Size.cy, 480);
  EXPECT_EQ(P.MaskType, mt_Circle);
  EXPECT_EQ(P.Value1, 10);
  EXPECT_EQ(MaskParamsToString(P), u"PresetedMask:640:480:1:10:0:0:0:0:0");
  // The float is written with the digits of its double value, so that reading the text back gives
  // exactly the same float.
  P.Value2 = 0.1f;
  P.Flag = true;
  P.Direction = 3;
  const String S = MaskParamsToString(P);
  EXPECT_EQ(S, u"PresetedMask:640:480:1:10:0.1000000014901161:0:0:1:3");
  TMaskParams Q;
  StringToMaskParams(S, Q);
  EXPECT_TRUE(IsEqualMaskParams(P, Q));
  // Compared on its own because IsEqualMaskParams skips Value2 for a circle.
  EXPECT_EQ(Q.Value2, P.Value2);
  EXPECT_TRUE(Q.Flag);
  EXPECT_EQ(Q.Direction, 3);

  TMaskParams R;
  // Set beforehand to tell a field that is reset to 0 from one that is left alone: "inf" must
  // overwrite the 7.
  R.Value3 = 7;
  StringToMaskParams(u"PresetedMask:abc: 200:9: 5:x:inf", R);
  EXPECT_EQ(R.Size.cx, 512);
  EXPECT_EQ(R.Size.cy, 200);  // blanks before a field are skipped
  EXPECT_EQ(R.MaskType, mt_Rect);
  EXPECT_EQ(R.Value1, 5);
  EXPECT_EQ(R.Value2, 0);
  EXPECT_EQ(R.Value3, 0);  // not finite
  EXPECT_EQ(R.Angle, 0);   // not reached: kept
  const char16_t* Names[] = {u"Rect", u"Circle", u"Lens", u"Wave", u"CircleWaves", u"PlasmaWaves"};
  for (int I = 0; I < 6; ++I) EXPECT_EQ(MaskType2Name(TMaskType(I)), Names[I]);
  EXPECT_EQ(MaskType2Name(TMaskType(6)), u"Unknown");
}

TEST(MaskText, EqualityLooksAtTheFieldsTheKindUses) {
  TMaskParams A;
  A.MaskType = mt_Circle;
  TMaskParams B = A;
  B.Value2 = 5;
  B.Value3 = 7;
  B.Angle = 3;
  EXPECT_TRUE(IsEqualMaskParams(A, B));
  B.Value1 = 1;
  EXPECT_FALSE(IsEqualMaskParams(A, B));
  A.MaskType = B.MaskType = mt_Wave;
  // Value1 now differs, 9 against 1, but a wave does not use it. The other fields are made equal
  // first, so that Flag alone decides the last check.
  A.Value1 = 9;
  A.Value2 = B.Value2;
  A.Value3 = B.Value3;
  A.Angle = B.Angle;
  EXPECT_TRUE(IsEqualMaskParams(A, B));
  A.Flag = true;
  EXPECT_FALSE(IsEqualMaskParams(A, B));
}

TEST(MaskShapes, EllipseWithItsSoftBand) {
  TRef<TImage> I = Make(u"PresetedMask:640:480:1:10:0:0:0:0:0");
  ASSERT_TRUE(I);
  EXPECT_EQ(I->Params.FileName, u"PresetedMask:640:480:1:10:0:0:0:0:0");
  // The centre of pixels 0 to 639 lies at 319.5, and the band of 24 is 10 percent of half the
  // height. Inside the band the grey follows two parabolas that meet in the middle: at X = 627, D
  // is 307.5 and T is 0.5, so 127.5 rounds to 128 and the pixel is 255 - 128 = 127.
  const double CX = 319.5, F = 24;
  // Along the horizontal axis: white to CX - 24 from the centre, black beyond CX.
  for (int32_t X = 320; X < 640; ++X) {
    const double D = X - CX;
    const int Want = D < CX - F ? 255 : D > CX ? 0 : 255 - int(std::nearbyint(255 * [&] {
      const double T = (D - CX + F) / F;
      return T < 0.5 ? 2 * T * T : 1 - 2 * (1 - T) * (1 - T);
    }()));
    ASSERT_EQ(Px(I, X, 240).R, Want) << X;
  }
  // D is 295.5 here, exactly where the band starts; T is 0 and the pixel is still white.
  EXPECT_EQ(Px(I, 320 + 295, 240).R, 255);
  EXPECT_EQ(Px(I, 639, 240).R, 0);
  // Along the vertical axis the distance is stretched by 640 / 480.
  EXPECT_EQ(Px(I, 320, 240 + 220).R, 255);  // 293.3 from the centre
  // Still inside the band by a fraction of a pixel, but so near its end that the grey rounds to 0.
  EXPECT_EQ(Px(I, 320, 479).R, 0);           // 319.3
  EXPECT_GT(Px(I, 320, 240 + 230).R, 0);     // 306.7: inside the band
  EXPECT_LT(Px(I, 320, 240 + 230).R, 255);
  const TFColor C = Px(I, 10, 10);
  EXPECT_EQ(C.R, 0);
  EXPECT_EQ(C.G, C.B);
}

TEST(MaskShapes, RoundedRectangles) {
  TRef<TImage> White = Make(u"PresetedMask:64:48:0:50:0");  // Value2 0: no corners
  for (int32_t Y : {0, 24, 47})
    for (int32_t X : {0, 32, 63}) EXPECT_EQ(Px(White, X, Y).B, 255);
  TRef<TImage> Round = Make(u"PresetedMask:64:48:0:0:100");  // R 24, a one-pixel band
  // The corner pixel lies more than 33 from the centre of a circle of radius 24.
  EXPECT_EQ(Px(Round, 0, 0).B, 0);    // outside the corner's circle
  EXPECT_EQ(Px(Round, 24, 24).B, 255);
  EXPECT_EQ(Px(Round, 32, 1).B, 255);  // top band, middle columns
  // The picture without corners keeps this edge white, so the band comes with the rounding.
  EXPECT_EQ(Px(Round, 32, 0).B, 0);  // the band ends at the edge
  // A kind number outside 1..5 is a rectangle.
  TRef<TImage> Nine = Make(u"PresetedMask:64:48:9:0:0");
  EXPECT_EQ(Px(Nine, 0, 0).B, 255);
}

// With a band of width 0 the soft formula would compute 0 / 0 at the radius itself. The rule is a
// plain comparison instead, and a distance equal to the radius counts as inside.
TEST(MaskShapes, HardEdgeOfAnEmptyBand) {
  EXPECT_EQ(MaskColor(10, 10, 0), 255);
  EXPECT_EQ(MaskColor(10.5, 10, 0), 0);
  EXPECT_EQ(MaskColor(9, 10, 0), 255);
  TRef<TImage> I = Make(u"PresetedMask:64:64:1:0:0");
  EXPECT_EQ(Px(I, 32, 32).B, 255);
  EXPECT_EQ(Px(I, 0, 0).B, 0);
}

// Samples every third pixel and allows 0.04 for components rounded to 8 bits. A failed ASSERT
// leaves only this helper; the calling test goes on.
void ExpectUnitNormals(const TRef<TImage>& I) {
  TSysBitmap* B = Bits(I);
  for (int32_t Y = 0; Y < B->Height; Y += 3)
    for (int32_t X = 0; X < B->Width; X += 3) {
      double NX, NY, NZ;
      Decode(B->Pixels24(Y)[X], NX, NY, NZ);
      ASSERT_NEAR(NX * NX + NY * NY + NZ * NZ, 1.0, 0.04) << X << "," << Y;
    }
}

TEST(NormalMaps, LensRingsAndWaves) {
  // Decodes to the normal (0, 0, 1), a surface that is not tilted.
  const TFColor Flat{255, 128, 128};
  auto IsFlat = [&](const TFColor& C) { return C.B == Flat.B && C.G == Flat.G && C.R == Flat.R; };
  TRef<TImage> Lens = Make(u"PresetedMask:100:80:2:50");
  ExpectUnitNormals(Lens);
  EXPECT_TRUE(IsFlat(Px(Lens, 1, 1)));
  EXPECT_TRUE(IsFlat(Px(Lens, 98, 40)));
  // Left of the centre the normal leans left (red above 128 means +x toward the centre's side).
  EXPECT_GT(Px(Lens, 20, 40).R, 140);
  EXPECT_LT(Px(Lens, 80, 40).R, 116);

  TRef<TImage> Rings = Make(u"PresetedMask:100:80:4:0:3:10");
  ExpectUnitNormals(Rings);
  EXPECT_TRUE(IsFlat(Px(Rings, 50, 40)));  // the centre
  EXPECT_TRUE(IsFlat(Px(Rings, 2, 2)));    // beyond radius 40
  // A wave is level at its crests and troughs, so a single pixel could be flat by chance; one
  // tilted pixel along the radius is enough.
  bool Tilted = false;
  for (int32_t X = 52; X < 88; ++X) Tilted = Tilted || !IsFlat(Px(Rings, X, 40));
  EXPECT_TRUE(Tilted);

  // No waves: flat everywhere with the flag, one uniform tilt without it.
  TRef<TImage> FlatWave = Make(u"PresetedMask:40:30:3:0:0:0:0:1:0");
  TRef<TImage> Uniform = Make(u"PresetedMask:40:30:3:0:0:25:30:0:0");
  const TFColor U = Px(Uniform, 0, 0);
  EXPECT_FALSE(IsFlat(U));
  for (int32_t Y = 0; Y < 30; Y += 7)
    for (int32_t X = 0; X < 40; X += 7) {
      EXPECT_TRUE(IsFlat(Px(FlatWave, X, Y)));
      const TFColor V = Px(Uniform, X, Y);
      EXPECT_TRUE(V.B == U.B && V.G == U.G && V.R == U.R);
    }
  // Waves running down the picture change along Y only.
  TRef<TImage> Down = Make(u"PresetedMask:40:30:3:0:2:0:0:0:1");
  ExpectUnitNormals(Down);
  EXPECT_EQ(Px(Down, 0, 5).R, Px(Down, 39, 5).R);
  EXPECT_NE(Px(Down, 0, 5).R, Px(Down, 0, 12).R);
}

// A file that cannot be opened yields an empty vector, which the size check in the plasma test
// then catches.
std::vector<uint8_t> ReadFixture(const char* Name) {
  std::ifstream F(std::string(TestDataDir()) + "/imagery/" + Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

TEST(Plasma, MatchesTheIndependentSimplexNoise) {
  const struct {
    const char* File;
    const char16_t* Name;
    int32_t W, H;
  } Cases[] = {{"plasma_seed37.gray", u"PresetedMask:96:64:5:20:2.5:0.37", 96, 64},
               {"plasma_negative_seed.gray", u"PresetedMask:80:48:5:0:10:-12.5", 80, 48}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::vector<uint8_t> Want = ReadFixture(C.File);
    ASSERT_EQ(Want.size(), size_t(C.W * C.H));
    TRef<TImage> I = Make(C.Name);
    ASSERT_TRUE(I);
    int32_t Off = 0, Levels = 0;
    for (int32_t Y = 0; Y < C.H; ++Y)
      for (int32_t X = 0; X < C.W; ++X) {
        const TFColor P = Px(I, X, Y);
        ASSERT_TRUE(P.R == P.G && P.G == P.B);
        const int D = std::abs(int(P.R) - int(Want[size_t(Y * C.W + X)]));
        // A difference of one level per pixel is left for rounding, and the sum below allows just
        // three in the whole picture, so a slightly different pattern cannot pass.
        ASSERT_LE(D, 1) << X << "," << Y;
        Off += D;
        Levels = std::max<int32_t>(Levels, P.R);
      }
    EXPECT_LE(Off, 3);
    EXPECT_GT(Levels, 150);  // a pattern, not a flat picture
  }
  // The same seed, the same pattern.
  TRef<TImage> A = Make(u"PresetedMask:32:32:5:0:1:4"), B = Make(u"PresetedMask:32:32:5:0:1:4");
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = 0; X < 32; ++X) ASSERT_EQ(Px(A, X, Y).R, Px(B, X, Y).R);
}

TEST(MaskGenerator, SizesAndCancellingGiveNoPicture) {
  // Besides the limit of 16384 for a side there is one for the whole picture: 16384 x 16384 is
  // refused although both sides are allowed, while 16384 x 1 is drawn.
  for (const char16_t* Name : {u"PresetedMask:0:10:1", u"PresetedMask:10:-4:1", u"PresetedMask:16385:10:1",
                               u"PresetedMask:16384:16384:1"})
    EXPECT_FALSE(Make(Name)) << std::string(Name, Name + std::char_traits<char16_t>::length(Name));
  EXPECT_TRUE(Make(u"PresetedMask:16384:1:0"));
  for (int Kind = 0; Kind <= 5; ++Kind) {
    TRef<TMaskGenerator> G = MakeRef<TMaskGenerator>();
    int32_t Rows = 0;
    // Cancels at the third call. Rows staying at 3 shows that drawing stops at once, and that no
    // kind skips the progress call.
    G->OnProgress = [&](TRefObject*, bool& Cancel) { Cancel = ++Rows == 3; };
    EXPECT_FALSE(Make(u"PresetedMask:20:20:" + IntToStr(Kind) + u":10:10:1", G.Get())) << Kind;
    EXPECT_EQ(Rows, 3);
  }
}

}  // namespace
