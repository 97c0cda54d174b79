// The pictures of the thumbnail loader: the fit rule, scaled pictures,
// folder pictures and the extension lists.
#include "toolkit/thumbnails/ThumbnailImages.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

namespace {

// The smaller of the two side ratios sets the scale: 100x50 in 160x120 has 1.6 and 2.4, so it
// becomes 160x80. Sides are rounded to the nearest pixel, 1920x1080 in 120x80 giving 67.5 and so
// 68, and a side that would round to 0 is held at 1, as with 1x1000 in 100x100.
TEST(FitImageSize, KeepsTheRatioEnlargesAndNeverGivesAZeroSide) {
  struct Case {
    int32_t W, H, BoxW, BoxH, WantW, WantH;
  } Cases[] = {
      {4000, 3000, 160, 120, 160, 120}, {100, 50, 160, 120, 160, 80}, {1, 1000, 100, 100, 1, 100},
      {1000, 1, 10, 10, 10, 1},         {1920, 1080, 120, 80, 120, 68}, {3, 2, 100, 100, 100, 67},
      {200, 200, 64, 48, 48, 48},
  };
  for (const Case& C : Cases) {
    const TSize S = FitImageSize(C.W, C.H, C.BoxW, C.BoxH);
    EXPECT_EQ(S.cx, C.WantW) << C.W << "x" << C.H << " in " << C.BoxW << "x" << C.BoxH;
    EXPECT_EQ(S.cy, C.WantH) << C.W << "x" << C.H << " in " << C.BoxW << "x" << C.BoxH;
  }
}

// The caller owns the returned image and adopts it into a TRef. Colours are written blue first, so
// {10, 150, 240, 255} has red 240.
TImage* SolidTestPicture(int32_t W, int32_t H, TPixelFormat* PF, TFColorA C) {
  auto* B = new TDirectBitmap(W, H, PF);
  B->FillRect(Rect(0, 0, W, H), C);
  return AllocImageWrapper(B, true, u"solid");
}

// Converting to plain BGRA first lets one reader serve 24-bit, straight and premultiplied bitmaps.
// X and Y must lie inside the image.
TFColorA PixelOfThumb(TImage* Image, int32_t X, int32_t Y) {
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
  TFColorA C[1];
  B->GetPixels32(C, 0, X, Y, 1);
  return C[0];
}

TEST(GetResizedImage, FitsTheBoxInTheFormatOfItsAlpha) {
  TRef<TImage> Opaque = TRef<TImage>::Adopt(SolidTestPicture(400, 300, PF_BGR8, {10, 150, 240, 255}));
  // The width decides here: 160/400 is 0.4, and 300 times 0.4 gives 120. An opaque source keeps
  // its 24-bit format.
  TRef<TImage> Small = TRef<TImage>::Adopt(GetResizedImage(Opaque.Get(), {160, 160}));
  ASSERT_TRUE(Small);
  EXPECT_EQ(Small->Width(), 160);
  EXPECT_EQ(Small->Height(), 120);
  EXPECT_EQ(Small->GetOriginalBitmap()->PixelFormat, PF_BGR8);
  const TFColorA C = PixelOfThumb(Small.Get(), 80, 60);
  // The tolerance of 1 leaves room for rounding during resampling.
  EXPECT_NEAR(C.R, 240, 1);
  EXPECT_NEAR(C.B, 10, 1);

  TRef<TImage> Alpha = TRef<TImage>::Adopt(SolidTestPicture(30, 60, PF_BGRA8, {0, 0, 200, 128}));
  // The height decides here: 100/60 enlarges 30x60 to 50x100. A source with alpha comes out
  // premultiplied.
  TRef<TImage> Big = TRef<TImage>::Adopt(GetResizedImage(Alpha.Get(), {100, 100}));
  ASSERT_TRUE(Big);
  EXPECT_EQ(Big->Width(), 50);
  EXPECT_EQ(Big->Height(), 100);
  EXPECT_EQ(Big->GetOriginalBitmap()->PixelFormat, PF_PREMULBGRA8);
  EXPECT_NEAR(PixelOfThumb(Big.Get(), 25, 50).A, 128, 1);
  // A level that matches the box on one side is copied, not resampled.
  TRef<TImage> Same = TRef<TImage>::Adopt(GetResizedImage(Opaque.Get(), {400, 500}));
  // The 400x500 box already matches the width, so the size stays 400x300 and the spare height is
  // not filled.
  EXPECT_EQ(Same->Width(), 400);
  EXPECT_EQ(Same->Height(), 300);
  EXPECT_EQ(GetResizedImage(nullptr, {10, 10}), nullptr);
}

TEST(SolidImage, OpaqueGreyOfTheBox) {
  TRef<TImage> Grey = TRef<TImage>::Adopt(AllocSolidImage({7, 5}));
  EXPECT_EQ(Grey->Width(), 7);
  EXPECT_EQ(Grey->Height(), 5);
  // Reads the last pixel of the 7x5 image, so a fill that stopped short of the far corner would
  // show.
  const TFColorA C = PixelOfThumb(Grey.Get(), 6, 4);
  EXPECT_EQ(C.R, 128);
  EXPECT_EQ(C.G, 128);
  EXPECT_EQ(C.B, 128);
  EXPECT_EQ(C.A, 255);
}

TEST(PaddedImage, TransparentMarginOneBeforeThreeAfter) {
  TRef<TImage> Red = TRef<TImage>::Adopt(SolidTestPicture(20, 10, PF_BGRA8, {0, 0, 255, 255}));
  TRef<TImage> Padded = TRef<TImage>::Adopt(AllocPaddedImage(Red.Get(), {20, 10}));
  ASSERT_TRUE(Padded);
  // 20 plus 1 before and 3 after makes 24, and 10 plus 4 makes 14. The picture then covers columns
  // 1 to 20 and rows 1 to 10, so (20, 10) is its last opaque pixel and (21, 11) is already margin.
  EXPECT_EQ(Padded->Width(), 24);
  EXPECT_EQ(Padded->Height(), 14);
  EXPECT_EQ(PixelOfThumb(Padded.Get(), 0, 0).A, 0);
  EXPECT_EQ(PixelOfThumb(Padded.Get(), 1, 1).A, 255);
  EXPECT_EQ(PixelOfThumb(Padded.Get(), 20, 10).A, 255);
  EXPECT_EQ(PixelOfThumb(Padded.Get(), 21, 11).A, 0);
}

// A W x H 24-bit BMP file of one colour.
void WriteSolidBmpForFolder(const std::string& Path, int32_t W, int32_t H, TFColorA C) {
  // Rounds the row up to a multiple of four bytes: a width of 60 gives 180 and needs no padding,
  // 61 would give 183 and so 184.
  const int32_t Row = (W * 3 + 3) / 4 * 4;
  std::string Data(size_t(54 + Row * H), '\0');
  auto Put32 = [&](size_t At, uint32_t V) {
    for (int I = 0; I < 4; ++I) Data[At + size_t(I)] = char((V >> (8 * I)) & 255);
  };
  Data[0] = 'B', Data[1] = 'M';
  Put32(2, uint32_t(Data.size()));
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, uint32_t(W));
  Put32(22, uint32_t(H));
  Data[26] = 1, Data[28] = 24;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const size_t At = size_t(54 + Y * Row + X * 3);
      // Only the three colour bytes are stored; the alpha of C is dropped, as a 24-bit file has no
      // place for it.
      Data[At] = char(C.B), Data[At + 1] = char(C.G), Data[At + 2] = char(C.R);
    }
  std::ofstream(Path, std::ios::binary) << Data;
}

// Counts the pixels of a colour close to C.
int32_t CountNear(TImage* Image, TFColorA C) {
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
  std::vector<TFColorA> Row(size_t(B->Width));
  int32_t N = 0;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    B->GetPixels32(Row, 0, 0, Y, B->Width);
    // A pixel counts if each colour channel is less than 12 away from C and it is nearly opaque.
    // This allows for slight changes from scaling, while blended or see-through edge pixels are
    // left out.
    for (const TFColorA& P : Row)
      N += std::abs(P.R - C.R) < 12 && std::abs(P.G - C.G) < 12 && std::abs(P.B - C.B) < 12 && P.A > 240;
  }
  return N;
}

TEST(FolderPreview, BackAndFrontWithTheFolderPicturesTiltedBetween) {
  TTempFolder Folder;
  const String Path = SysPathToString(Folder.SysPath());
  TRef<TImage> Empty = TRef<TImage>::Adopt(GetFolderPreview(Path, {100, 80}));
  ASSERT_TRUE(Empty);
  // The 100x80 box gives a square picture with the shorter side, 80.
  EXPECT_EQ(Empty->Width(), 80);
  EXPECT_EQ(Empty->Height(), 80);
  EXPECT_GT(PixelOfThumb(Empty.Get(), 40, 60).A, 200) << "the front covers the lower middle";
  EXPECT_EQ(PixelOfThumb(Empty.Get(), 0, 0).A, 0) << "around the folder stays transparent";
  const TFColorA Green{0, 220, 0, 255};
  // With no green in the empty folder's picture, the green counted later must come from the file
  // added below.
  EXPECT_EQ(CountNear(Empty.Get(), Green), 0);

  // One picture of the folder (and a file that is no picture) shows one
  // tilted picture between back and front.
  WriteSolidBmpForFolder(Folder.SysPath() + "/green.bmp", 60, 40, Green);
  std::ofstream(Folder.SysPath() + "/notes.txt") << "not a picture";
  // The same path is asked for again, so the preview must reflect the folder's present contents
  // and not the earlier empty result.
  TRef<TImage> One = TRef<TImage>::Adopt(GetFolderPreview(Path, {100, 80}));
  ASSERT_TRUE(One);
  // The front hides part of the picture and the tilt changes its outline, so the test asks for a
  // clear patch of green and not an exact count.
  EXPECT_GT(CountNear(One.Get(), Green), 200);
}

TEST(PreviewNames, ImageVideoAndAudioLists) {
  struct Case {
    const char16_t* Name;
    bool CanLoad, Check;
  } Cases[] = {{u"a.JPG", true, true},  {u"b.mp4", true, true},   {u"c.mxf", true, true}, {u"d.mp3", false, true},
               {u"e.flac", false, true}, {u"f.txt", false, false}, {u"noext", false, false}};
  // Audio names pass only the wider check, while image and video names pass both. "a.JPG" shows
  // that letter case does not matter, and a name without an extension fails both.
  for (const Case& C : Cases) {
    EXPECT_EQ(CanLoadPreviewName(C.Name), C.CanLoad) << WideStringToUTF8(C.Name);
    EXPECT_EQ(CheckPreviewName(C.Name), C.Check) << WideStringToUTF8(C.Name);
  }
}

}  // namespace
