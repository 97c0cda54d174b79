// Preview sizing and the bilinear image resize of whole images.
#include "graphics/images/ImageResize.h"

#include <gtest/gtest.h>

#include "graphics/images/SysImage.h"

namespace {

// One colour throughout, so interpolated pixels equal the source and the tests can compare them
// exactly after a resize.
TImage* Solid(int32_t W, int32_t H, TPixelFormat* PF, TFColorA C) {
  auto* B = new TDirectBitmap(W, H, PF);
  B->FillRect(Rect(0, 0, W, H), C);
  return AllocImageWrapper(B, true, u"pic.png");
}

TEST(PreviewSizing, FitAndCorrectness) {
  // The smaller of the two ratios wins: 200/400 = 0.5 against 200/300 = 0.667, so 400 x 300
  // becomes 200 x 150.
  EXPECT_EQ(FitSizeIntoBox({400, 300}, {200, 200}), (TSize{200, 150}));
  EXPECT_EQ(FitSizeIntoBox({300, 400}, {200, 200}), (TSize{150, 200}));
  // The fit enlarges too: the ratios are 2 and 2.667, so the picture doubles.
  EXPECT_EQ(FitSizeIntoBox({100, 75}, {200, 200}), (TSize{200, 150}));
  EXPECT_EQ(FitSizeIntoBox({3, 1}, {4, 4}), (TSize{4, 1}));  // 1.333 rounds to 1
  EXPECT_TRUE(IsCorrectPreviewSize({200, 150}, {200, 200}));
  // Has the right proportions and lies within the box but touches neither side, so it does not
  // count as the fitted size.
  EXPECT_FALSE(IsCorrectPreviewSize({100, 75}, {200, 200}));
  EXPECT_FALSE(IsCorrectPreviewSize({201, 150}, {200, 200}));
  // 50.5 goes down to 50 and 25.5 goes up to 26.
  EXPECT_EQ(ScaledImageSize({101, 51}, 0.5f), (TSize{50, 26}));  // halves to even
}

TEST(ResizeBilinear, GradientsAndFrames) {
  // A horizontal 0..255 ramp keeps its ends and its middle.
  auto* B = new TDirectBitmap(256, 4, PF_BGR8);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 256; ++X) B->Row24(Y)[X] = {uint8_t(X), 0, 0};
  TImage* I = AllocImageWrapper(B, true, u"ramp");
  TImage* R = ResizeImageBilinear(I, 52, 3, false);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Params.FileName, u"ramp");
  TDirectBitmap* D = GetDirectBitmap(R);
  EXPECT_EQ(D->PixelFormat, PF_BGR8);
  EXPECT_EQ(D->Row24(1)[0].B, 0);
  EXPECT_NEAR(D->Row24(1)[51].B, 255, 1);
  // The end columns map onto each other, so one step is 255/51 = 5 source columns and column 26
  // samples column 130.
  EXPECT_NEAR(D->Row24(2)[26].B, 130, 2);
  TRefObject::Free(R);
  // A one-pixel-wide destination samples column 0 only.
  R = ResizeImageBilinear(I, 1, 2, false);
  EXPECT_EQ(GetDirectBitmap(R)->Row24(1)[0].B, 0);
  TRefObject::Free(R);
  // The frame makes 32 bits with a transparent ring.
  R = ResizeImageBilinearEx(I, 0, 6, 5, true);
  // The ring lies inside the requested 6 x 5, which leaves 4 x 3 opaque pixels.
  D = GetDirectBitmap(R);
  ASSERT_EQ(D->PixelFormat, PF_BGRA8);
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 6; ++X)
      EXPECT_EQ(D->Row32(Y)[X].A, (X == 0 || Y == 0 || X == 5 || Y == 4) ? 0 : 255) << X << "," << Y;
  TRefObject::Free(R);
  TRefObject::Free(I);
}

TEST(PreviewImage, LevelAndSize) {
  EXPECT_EQ(GetPreviewImage(nullptr, 10, 10, false, false), nullptr);
  TImage* I = Solid(100, 75, PF_BGRA8, {1, 2, 3, 200});
  // A plain fit would give 200 x 150, but this function does not enlarge, so the picture keeps its
  // own size.
  TImage* P = GetPreviewImage(I, 200, 200, false, false);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Params.Size, (TSize{100, 75}));  // the fit would be taller than the picture
  TRefObject::Free(P);
  P = GetPreviewImage(I, 40, 40, false, false);
  // The ratios are 40/100 = 0.4 and 40/75 = 0.533; the smaller gives 40 x 30.
  EXPECT_EQ(P->Params.Size, (TSize{40, 30}));
  EXPECT_EQ(GetDirectBitmap(P)->Row32(15)[20], (TFColorA{1, 2, 3, 200}));
  TRefObject::Free(P);
  TRefObject::Free(I);
}

}  // namespace

namespace {

TEST(ResizeImage, ReleaseAndLevels) {
  TImage* I = Solid(101, 51, PF_BGR8, {9, 8, 7, 255});
  EXPECT_EQ(ResizeImage(I, 101, 51, true), I);  // same size, released: the image itself
  TImage* S = ScaleImage(I, 0.5f, false);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Params.Size, (TSize{50, 26}));
  EXPECT_EQ(GetDirectBitmap(S)->Row24(20)[40], (TFColor{9, 8, 7}));
  // The source's name "pic.png" is not carried over, whereas ResizeImageBilinear kept "ramp".
  EXPECT_EQ(S->Params.FileName, u"");
  TRefObject::Free(S);
  // A scale of zero yields no usable size, so the source itself comes back with its reference
  // intact.
  EXPECT_EQ(ScaleImage(I, 0.0f, true), I);
  TRefObject::AddRef(I);
  S = ResizeImage(I, 10, 10, true);  // releases our extra reference
  EXPECT_EQ(I->RefCount(), 1);
  TRefObject::Free(S);
  TRefObject::Free(I);
}

TEST(ImagePreview, FitsIntoTheBox) {
  TImage* I = Solid(100, 75, PF_BGR8, {40, 50, 60, 255});
  // A box with a zero side gives no preview.
  EXPECT_EQ(GetImagePreview(I, false, 0, 10, false, u"p"), nullptr);
  // The flag after the box forbids enlarging: with true the picture stays 100 x 75, with false it
  // grows to 200 x 150.
  TImage* P = GetImagePreview(I, false, 200, 200, true, u"p");
  EXPECT_EQ(P->Params.Size, (TSize{100, 75}));
  EXPECT_EQ(P->Params.FileName, u"p");
  TRefObject::Free(P);
  P = GetImagePreview(I, false, 200, 200, false, u"p");
  EXPECT_EQ(P->Params.Size, (TSize{200, 150}));
  EXPECT_EQ(GetDirectBitmap(P)->Row24(100)[150], (TFColor{40, 50, 60}));
  TRefObject::Free(P);
  P = GetImagePreview(I, false, 100, 200, false, u"p");  // already the fitted size
  // The ratios are 1 and 2.667, so nothing has to be resampled and the preview shares the source's
  // store instead of copying pixels.
  EXPECT_EQ(P->Store, I->Store);
  TRefObject::Free(P);
  // With release set and the size already right, the source itself is returned, so the single Free
  // below is enough.
  EXPECT_EQ(GetImagePreview(I, true, 100, 200, false, u"p"), I);
  TRefObject::Free(I);
}

}  // namespace
