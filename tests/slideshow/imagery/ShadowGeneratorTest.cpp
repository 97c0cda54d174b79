/*
 * Follows shadows from their parameters to finished pictures. Some tests call TShadowGenerator or
 * its helper functions directly, without an accessor. The others go the whole way: GetShadowImg or
 * GetShadowBox asks the TFileAccessor for a shadow name, TShadowSource parses that name in its
 * load callback and calls the generator, and the generator can ask the same accessor for the
 * source picture. TShadowFiles connects source and accessor and has to exist before such a call.
 * Sizes are checked as canvas plus a blur border on both sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "base/RefObject.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ShadowGenerator.h"

namespace {

// Pictures by name, and shadow names answered by a generator, the way the
// slide host answers them.
class TShadowSource : public TFileSource {
public:
  std::map<String, TRef<TSysBitmap>> Pictures;
  // Names in the order in which they reach the callback, shadow names included, so a test can see
  // what was really asked for.
  std::vector<String> Requests;
  // Plain pointers: the test that fills the list has to keep the images alive while a shadow is
  // made.
  std::vector<TImage*> Glyphs;  // when set, "Shadow: " names with Multi make lists
  TRef<TShadowGenerator> Generator = MakeRef<TShadowGenerator>();
  // A plain pointer back to the accessor, which itself holds this source; a counted reference
  // would tie the two into a cycle.
  TFileAccessor* Accessor = nullptr;

  TShadowSource() {
    // Shadow names are answered before Pictures is searched, and a name found in neither way gives
    // null. Stored pictures are handed out as duplicates, so the bitmap in the map stays as the
    // test made it.
    Handle = RegisterLoadCallback([this](TRefObject*, const String& Name) -> TImage* {
      Requests.push_back(Name);
      if (Name.starts_with(u"Shadow: ")) {
        TShadowParams P;
        StringToShadowParams(Name, P);
        return P.Multi ? Generator->CreateShadowList(P, Glyphs) : Generator->CreateShadow(P, Accessor);
      }
      auto It = Pictures.find(Name);
      return It == Pictures.end() ? nullptr : ALLOCIMAGEFROMBITMAP(It->second->Duplicate(), true, Name);
    });
  }

protected:
  // No file streams here: pictures come from the callback alone.
  TStream* GetStreamInt(const String&) override { return nullptr; }
  void Dispose() override {
    // The callback captures this, so its handle is freed before the base class is disposed. The
    // exchange leaves Handle null, so it cannot be freed twice.
    TRefObject::Free(std::exchange(Handle, nullptr));
    TFileSource::Dispose();
  }

private:
  TCallbackHandle* Handle = nullptr;
};

// Source is declared first because members are built in that order and the accessor's constructor
// needs it. The constructor body then closes the circle by giving the source its accessor.
struct TShadowFiles {
  TRef<TShadowSource> Source = MakeRef<TShadowSource>();
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TShadowFiles() { Source->Accessor = Accessor.Get(); }
};

TRef<TSysBitmap> Picture(int32_t W, int32_t H, TPixelFormat* PF, TFColorA Color) {
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF));
  B->FillRect({0, 0, W, H}, Color);
  return B;
}

// The crop rectangle starts at 0, so Right and Bottom are the width and height. SHADOWBOXNAME as
// the image name asks for the shadow of a plain box, which needs no source picture.
TShadowParams BoxParams(float W, float H, float Size) {
  TShadowParams P;
  P.CropRect = {0, 0, W, H};
  P.ImageName = SHADOWBOXNAME;
  P.Size = Size;
  return P;
}

// Null for a missing image and for a bitmap of another class.
TSysBitmap* BitmapOf(TImage* I) { return I ? dynamic_cast<TSysBitmap*>(I->GetOriginalBitmap()) : nullptr; }

// WorkScale divides both sides in place by a power of two, N = 1 << Level. 800 x 800, or 640000
// pixels, stays as it is, but 4000 x 3000 at N = 4 would still have 750000, so 8 is expected.
// 20000 x 10 is halved despite its small area, because a single side is limited too.
TEST(ShadowGenerator, WorkScale) {
  struct TCase {
    double W, H;
    int32_t N;
    double RW, RH;
  };
  for (const TCase& C : {TCase{2000, 1000, 2, 1000, 500}, TCase{20000, 10, 2, 10000, 5}, TCase{800, 800, 1, 800, 800},
                         TCase{4000, 3000, 8, 500, 375}, TCase{0, 0, 1, 0, 0}}) {
    double W = C.W, H = C.H;
    const TWorkScale S = WorkScale(W, H);
    EXPECT_TRUE(S.Ok);
    EXPECT_EQ(S.N, C.N) << C.W << "x" << C.H;
    EXPECT_EQ(1 << S.Level, S.N);
    EXPECT_DOUBLE_EQ(W, C.RW);
    EXPECT_DOUBLE_EQ(H, C.RH);
  }
  // Halving never makes infinity finite and NaN fails every comparison, so both have to be refused
  // through Ok.
  double W = INFINITY, H = 10;
  EXPECT_FALSE(WorkScale(W, H).Ok);
  W = NAN;
  EXPECT_FALSE(WorkScale(W, H).Ok);
}

TEST(ShadowGenerator, BoxNormalisation) {
  TShadowParams P = BoxParams(800, 200, 16);
  P.BorderOffs = {10, 10};
  P.UID = u"x";
  NormalizeBoxParams(P);
  // The normalised numbers differ from those the cached text was made of, so the text has to go.
  EXPECT_TRUE(P.UID.empty());
  const double W = P.CropRect.Right + 2 * P.BorderOffs.X, H = P.CropRect.Bottom + 2 * P.BorderOffs.Y;
  // The box with its border is scaled to about 40000 pixels. Here the factor is sqrt(40000 /
  // 180400) = 0.4709, which makes the width 800 into 377; the 800 allowed covers the rounding to
  // whole numbers.
  EXPECT_NEAR(W * H, 40000, 800);
  EXPECT_EQ(P.CropRect.Right, std::nearbyint(800 * std::sqrt(40000.0 / (820 * 220))));
  // Boxes of one aspect share one identifier.
  TShadowParams A = BoxParams(400, 100, 16), B = BoxParams(1600, 400, 16);
  // 400 x 100 already has 40000 pixels, and 1600 x 400 shrinks by 4 to the same box. Size must
  // come out equal for both, since it is part of the identifier.
  NormalizeBoxParams(A);
  NormalizeBoxParams(B);
  EXPECT_EQ(ShadowParamsToString(A), ShadowParamsToString(B));
}

TEST(ShadowGenerator, GradientTableOfAllDirections) {
  const int32_t W = 7, H = 5;
  for (int Dir = 0; Dir <= 8; ++Dir) {
    TRef<TSysBitmap> C = Picture(W, H, PF_BGRA8, {1, 2, 3, 4});
    TShadowParams P = BoxParams(W, H, 1);
    P.Alpha1 = 20;
    P.Alpha2 = 230;
    P.Dir = TBoxDirection(Dir);
    ASSERT_TRUE(FillGradient(C.Get(), P, nullptr));
    for (int32_t R = 0; R < H; ++R)
      for (int32_t X = 0; X < W; ++X) {
        // Distance and divisor for each direction: four diagonals over W + H, two vertical and two
        // horizontal ones, and a last row that gives Alpha1 everywhere. For direction 6 at X = 1
        // the alpha is 20 + 210 / 7 = 50. A diagonal ends short of Alpha2: its largest distance is
        // 10 of 12, which gives 195.
        const int32_t Dists[9][2] = {{R + X, W + H},
                                     {R + W - 1 - X, W + H},
                                     {H - 1 - R + W - 1 - X, W + H},
                                     {H - 1 - R + X, W + H},
                                     {H - 1 - R, H},
                                     {R, H},
                                     {X, W},
                                     {W - 1 - X, W},
                                     {0, 1}};
        const int32_t Want = 20 + Dists[Dir][0] * 210 / Dists[Dir][1];
        const TFColorA Got = C->Pixels32(R)[X];
        ASSERT_EQ(Got.A, Want) << "dir " << Dir << " at " << X << "," << R;
        // The colour the canvas was filled with must be gone: a gradient pixel is black with an
        // alpha.
        ASSERT_EQ(Got.R + Got.G + Got.B, 0);
      }
  }
  // A falling gradient truncates toward zero; a direction above 8 leaves the canvas.
  TRef<TSysBitmap> C = Picture(W, H, PF_BGRA8, {1, 2, 3, 4});
  TShadowParams P = BoxParams(W, H, 1);
  P.Alpha1 = 255;
  P.Alpha2 = 0;
  P.Dir = d_Left;
  FillGradient(C.Get(), P, nullptr);
  // 255 / 7 is cut to 36, which gives 219; rounding the falling step downwards would give 218.
  EXPECT_EQ(C->Pixels32(0)[1].A, 255 - 255 / 7);
  P.Dir = TBoxDirection(9);
  TRef<TSysBitmap> D = Picture(W, H, PF_BGRA8, {1, 2, 3, 4});
  FillGradient(D.Get(), P, nullptr);
  EXPECT_EQ(D->Pixels32(2)[2].A, 4);
}

TEST(ShadowGenerator, AngleAndDistance) {
  const T3DPoint P{5, 6, 7};
  const T3DVector V1{100, 0, 0}, V2{0, 100, 0};
  EXPECT_DOUBLE_EQ(GeometricMean(V1, V2), 100);
  T3DPoint Q = ApplyAngleAndDistance(false, P, V1, V2, 0, 10, 1);
  // Angle 0 moves along X and 90 along Y, with Z untouched. The tolerance is needed because the
  // cosine of 90 degrees does not come out as exactly 0.
  EXPECT_NEAR(Q.X, 15, 1e-4);
  EXPECT_NEAR(Q.Y, 6, 1e-4);
  EXPECT_EQ(Q.Z, 7);
  Q = ApplyAngleAndDistance(false, P, V1, V2, 90, 10, 1);
  EXPECT_NEAR(Q.X, 5, 1e-4);
  EXPECT_NEAR(Q.Y, 16, 1e-4);
  // Along the object's own axes: a turned object turns its shadow offset.
  Q = ApplyAngleAndDistance(true, P, {0, 100, 0}, {-100, 0, 0}, 0, 10, 2);
  // The first axis now points along Y, so angle 0 moves Y, by the distance 10 times the scale 2.
  EXPECT_NEAR(Q.X, 5, 1e-4);
  EXPECT_NEAR(Q.Y, 26, 1e-4);
}

TEST(ShadowGenerator, BoxShadows) {
  TRef<TShadowGenerator> G = MakeRef<TShadowGenerator>();
  // An opaque box: the blurred canvas is opaque inside, white everywhere.
  TRef<TImage> I = TRef<TImage>::Adopt(G->CreateShadow(BoxParams(2000, 1000, 4), nullptr));
  ASSERT_TRUE(I);
  // Canvas 1000 x 500 at n = 2, border ceil((4 / 2 + 1) x 2.5) = 8.
  EXPECT_EQ(I->Width(), 1016);
  EXPECT_EQ(I->Height(), 516);
  TSysBitmap* B = BitmapOf(I.Get());
  ASSERT_TRUE(B);
  // The middle of the 1016 x 516 picture, far from any blur; the corner checked below lies in the
  // outer border.
  EXPECT_EQ(B->Pixels32(258)[508].A, 255);
  EXPECT_EQ(B->Pixels32(258)[508].R, 255);
  EXPECT_EQ(B->Pixels32(0)[0].A, 0);

  // A grading from the left: transparent at the left edge.
  TShadowParams P = BoxParams(200, 200, 1);
  P.Alpha1 = 0;
  P.Alpha2 = 255;
  P.Dir = d_Left;
  TRef<TImage> Grad = TRef<TImage>::Adopt(G->CreateShadow(P, nullptr));
  ASSERT_TRUE(Grad);
  TSysBitmap* GB = BitmapOf(Grad.Get());
  const int32_t Y = GB->Height / 2;
  // The border is ceil((1 + 1) x 2.5) = 5, so column 6 is column 1 of the box, with an alpha of
  // about 1. Column 180 is 175 in the box, about 223 before the blur.
  EXPECT_LT(GB->Pixels32(Y)[6].A, 10);
  EXPECT_GT(GB->Pixels32(Y)[180].A, 200);
  EXPECT_LT(GB->Pixels32(Y)[60].A, GB->Pixels32(Y)[120].A);
}

TEST(ShadowGenerator, NamesThatGiveNoPicture) {
  TRef<TShadowGenerator> G = MakeRef<TShadowGenerator>();
  EXPECT_FALSE(G->CreateShadow(BoxParams(INFINITY, 10, 4), nullptr));
  EXPECT_FALSE(G->CreateShadow(BoxParams(0, 10, 4), nullptr));
  EXPECT_FALSE(G->CreateShadow(BoxParams(100, 100, 1e7f), nullptr));  // a blur border beyond the limits
  EXPECT_FALSE(G->CreateShadow(BoxParams(1e30f, 1e30f, 1), nullptr));
  // A source picture without an accessor.
  TShadowParams P = BoxParams(10, 10, 1);
  P.ImageName = u"a.png";
  EXPECT_FALSE(G->CreateShadow(P, nullptr));
  // The load hook stops a grading: no half-made picture.
  TShadowParams Grad = BoxParams(100, 100, 1);
  Grad.Alpha1 = 0;
  Grad.Dir = d_Top;
  // LoadCallBack is global. It is put back before the result is checked, so later tests find the
  // hook they expect.
  const TLoadCallBack Saved = LoadCallBack;
  LoadCallBack = [](TRefObject*) { return false; };
  TImage* Stopped = G->CreateShadow(Grad, nullptr);
  LoadCallBack = Saved;
  EXPECT_FALSE(Stopped);
}

TEST(ShadowGenerator, PictureShadowsThroughTheAccessor) {
  TShadowFiles F;
  // The left half opaque.
  TRef<TSysBitmap> Pic = Picture(100, 50, PF_BGRA8, {0, 0, 255, 0});
  Pic->FillRect({0, 0, 50, 50}, {0, 0, 255, 255});
  F.Source->Pictures[u"pic.png"] = Pic;
  F.Source->Pictures[u"flat.jpg"] = Picture(100, 50, PF_BGR8, {0, 0, 255, 255});

  TRef<TImage> Img = TRef<TImage>::Adopt(F.Accessor->GetImage(u"pic.png"));
  TShadowParams P = BoxParams(100, 50, 2);
  // This call runs through the accessor to the source's callback and into the generator, which
  // loads pic.png through the accessor again.
  TRef<TShadow> S = TRef<TShadow>::Adopt(GetShadowImg(Img.Get(), u"pic.png", P, F.Accessor.Get(), 1));
  ASSERT_TRUE(S->Image);
  EXPECT_EQ(S->Params.ImageName, u"pic.png");
  // 100 plus twice the border ceil((2 + 1) x 2.5) = 8. Column 30 is therefore column 22 of the
  // picture, in the opaque half, and column 90 is column 82, in the clear half.
  EXPECT_EQ(S->Image->Width(), 116);
  TSysBitmap* B = BitmapOf(S->Image);
  EXPECT_GT(B->Pixels32(33)[30].A, 250);
  EXPECT_LT(B->Pixels32(33)[90].A, 5);
  EXPECT_TRUE(S->IsEqualParams(P));
  TShadowParams Other = P;
  Other.SetSpread(3);
  EXPECT_FALSE(S->IsEqualParams(Other));

  // A picture without alpha casts the shadow of its box.
  TRef<TImage> Flat = TRef<TImage>::Adopt(F.Accessor->GetImage(u"flat.jpg"));
  TRef<TShadow> FS = TRef<TShadow>::Adopt(GetShadowImg(Flat.Get(), u"flat.jpg", P, F.Accessor.Get(), 1));
  EXPECT_EQ(FS->Params.ImageName, SHADOWBOXNAME);
  ASSERT_FALSE(F.Source->Requests.empty());
  // The image name is the last field of an identifier, so this ending shows that the shadow was
  // asked for as a box and not under flat.jpg.
  EXPECT_TRUE(F.Source->Requests.back().ends_with(u":N\\A"));
  // The same spot was clear in the shadow of pic.png; a box is opaque there.
  EXPECT_GT(BitmapOf(FS->Image)->Pixels32(33)[90].A, 250);

  // A border of alpha 128 around the crop rectangle.
  TShadowParams WithBorder = BoxParams(50, 50, 1);
  WithBorder.BorderOffs = {10, 10};
  WithBorder.BorderAlpha = 128;
  WithBorder.ImageName = u"pic.png";
  TRef<TImage> BI = TRef<TImage>::Adopt(F.Source->Generator->CreateShadow(WithBorder, F.Accessor.Get()));
  ASSERT_TRUE(BI);
  // 50 plus a border of 10 on each side is 70, and Size 1 adds 5 of blur on each side. Column 10
  // then lies in the middle of the alpha 128 border, and column 40 over the opaque half of the
  // picture.
  EXPECT_EQ(BI->Width(), 70 + 2 * 5);
  EXPECT_NEAR(BitmapOf(BI.Get())->Pixels32(40)[10].A, 128, 6);
  EXPECT_GT(BitmapOf(BI.Get())->Pixels32(40)[40].A, 250);
}

TEST(ShadowGenerator, BoxShadowsShareOnePicturePerAspect) {
  TShadowFiles F;
  TRef<TShadow> A = TRef<TShadow>::Adopt(GetShadowBox(BoxParams(400, 200, 16), F.Accessor.Get()));
  TRef<TShadow> B = TRef<TShadow>::Adopt(GetShadowBox(BoxParams(800, 400, 16), F.Accessor.Get()));
  ASSERT_TRUE(A->Image && B->Image);
  EXPECT_TRUE(A->IsBox);
  EXPECT_EQ(A->Image->Params.FileName, B->Image->Params.FileName);
  TShadowParams Q = BoxParams(400, 200, 16);
  // The comparison works on the normalised box, stores that identifier in Q.BoxUID and then gives
  // Q its own UID back. The next lines rely on both effects.
  EXPECT_TRUE(A->IsEqualParams(Q));
  EXPECT_FALSE(Q.BoxUID.empty());
  EXPECT_TRUE(Q.UID.starts_with(u"Shadow: 0:0:400:200"));  // restored after the comparison
  TShadowParams R = BoxParams(400, 300, 16);
  EXPECT_FALSE(A->IsEqualParams(R));
}

TEST(ShadowGenerator, GlyphShadowLists) {
  TShadowFiles F;
  TRef<TSysBitmap> G1 = Picture(20, 30, PF_BGRA8, {255, 255, 255, 255});
  TRef<TSysBitmap> G2 = Picture(10, 10, PF_BGRA8, {255, 255, 255, 255});
  TRef<TImage> I1 = TRef<TImage>::Adopt(ALLOCIMAGEFROMBITMAP(G1.Get(), false, u"g1"));
  TRef<TImage> I2 = TRef<TImage>::Adopt(ALLOCIMAGEFROMBITMAP(G2.Get(), false, u"g2"));
  F.Source->Glyphs = {I1.Get(), I2.Get()};
  F.Source->Pictures[u"Text: x"] = Picture(40, 30, PF_BGRA8, {255, 255, 255, 255});
  TRef<TImage> Text = TRef<TImage>::Adopt(F.Accessor->GetImage(u"Text: x"));
  TShadowParams P = BoxParams(40, 30, 2);
  P.Multi = true;
  TRef<TShadow> S = TRef<TShadow>::Adopt(GetShadowImg(Text.Get(), u"Text: x", P, F.Accessor.Get(), 1));
  ASSERT_TRUE(S->Image);
  // Twice the blur border of 8 and nothing between: the list's own picture holds no glyph, and the
  // glyphs are in SubShadows, in the order of Glyphs.
  EXPECT_EQ(S->Image->Width(), 16);
  ASSERT_EQ(S->SubShadows.size(), 2u);
  EXPECT_EQ(S->SubShadows[0]->Image->Width(), 20 + 16);
  const TGlyphAndShadow GS = S->SubShadows[1]->GetGlyphShadow({10, 10});
  // The glyph is asked for at its own size of 10 x 10, so the shadow is not scaled and the offset
  // is just the border of 8.
  EXPECT_EQ(GS.Scale, 1);
  EXPECT_EQ(GS.Offset.X, 8);
}

}  // namespace
