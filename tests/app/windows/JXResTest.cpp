// The data the windows carry in the program: the icons and the open-file
// button decode to pictures of their sizes with transparent corners, and the
// project templates load into trees the preview can fill.
#include "app/windows/JXIconRes.h"
#include "app/windows/JXRes.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/RefObject.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"

namespace {

// Checks embedded byte resources by running them through the program's own loaders and looking at
// the results. Each picture is copied from its constant into a string, decoded with the extension
// that names its format, and read back through JXResPixels so that single alpha values can be
// tested. The project templates are parsed into ini trees and queried by section and key. Every
// loaded object is adopted into a TRef, which releases it when the test ends.
struct TJXIconCase {
  const char* Name;
  // Only the address is kept, so the resource must outlive the tests.
  const std::string_view* Bytes;
  int32_t Size;
};

class JXIconPictures : public testing::TestWithParam<TJXIconCase> {};

// The picture's pixels as straight BGRA, row by row.
std::vector<TFColorA> JXResPixels(TImage* Image) {
  // Converting first gives one pixel layout to read, whatever format the decoder chose.
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
  std::vector<TFColorA> Px(size_t(Image->Width()) * size_t(Image->Height()));
  for (int32_t Y = 0; Y < Image->Height(); ++Y) B->GetPixels32(Px, Y * Image->Width(), 0, Y, Image->Width());
  return Px;
}

TEST_P(JXIconPictures, DecodeAtTheirSizeWithAlpha) {
  const TJXIconCase& C = GetParam();
  // The signature is checked before decoding, so wrong bytes stop the case here.
  ASSERT_EQ(C.Bytes->substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  TRef<TImage> Image = TRef<TImage>::Adopt(LoadImageFromStrRes(std::string(*C.Bytes), u".png"));
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->Width(), C.Size);
  EXPECT_EQ(Image->Height(), C.Size);
  // The corner is clear and the middle carries the drawing.
  const std::vector<TFColorA> Px = JXResPixels(Image.Get());
  EXPECT_EQ(Px[0].A, 0);
  int32_t Opaque = 0;
  for (const TFColorA& P : Px) Opaque += P.A > 200;
  // At least a twentieth must be nearly opaque: for size 16, 256 / 20 is 12, so 13 pixels pass.
  EXPECT_GT(Opaque, C.Size * C.Size / 20);
}

// Sizes grow with the number in the name: 16 * 1.25 = 20, and for the arrows 24 * 1.25 = 30. The
// names become test names, so they must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Icons, JXIconPictures,
    testing::Values(TJXIconCase{"Del100", &DELICON_100_PNG, 16}, TJXIconCase{"Del125", &DELICON_125_PNG, 20},
                    TJXIconCase{"Del150", &DELICON_150_PNG, 24}, TJXIconCase{"Del200", &DELICON_200_PNG, 32},
                    TJXIconCase{"Edit100", &EDITICON_100_PNG, 16}, TJXIconCase{"Edit125", &EDITICON_125_PNG, 20},
                    TJXIconCase{"Edit150", &EDITICON_150_PNG, 24}, TJXIconCase{"Edit200", &EDITICON_200_PNG, 32},
                    TJXIconCase{"Arrow100", &ARROW_100_PNG, 24}, TJXIconCase{"Arrow125", &ARROW_125_PNG, 30},
                    TJXIconCase{"Arrow150", &ARROW_150_PNG, 36}, TJXIconCase{"Arrow200", &ARROW_200_PNG, 48},
                    TJXIconCase{"App256", &ICON_256X256_PNG, 256}),
    [](const testing::TestParamInfo<TJXIconCase>& I) { return std::string(I.param.Name); });

TEST(JXOpenButton, IsA16By16BitmapOf32BitsWithItsHeaders) {
  // 54 header bytes + 16 * 16 pixels * 4 bytes = 1078. A mismatch ends the test before the fixed
  // offsets below are read.
  ASSERT_EQ(BTNOPEN_BMP.size(), 1078u);
  EXPECT_EQ(BTNOPEN_BMP.substr(0, 2), "BM");
  EXPECT_EQ(uint8_t(BTNOPEN_BMP[10]), 54);  // pixels after 54 bytes of headers
  EXPECT_EQ(uint8_t(BTNOPEN_BMP[28]), 32);  // bits a pixel
  TRef<TImage> Image = TRef<TImage>::Adopt(LoadImageFromStrRes(std::string(BTNOPEN_BMP), u".bmp"));
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->Width(), 16);
  EXPECT_EQ(Image->Height(), 16);
  const std::vector<TFColorA> Px = JXResPixels(Image.Get());
  // Index 15 is the last pixel of the top row, the right corner.
  EXPECT_EQ(Px[15].A, 0);
  // Row 10, column 8: index 168.
  EXPECT_EQ(Px[10 * 16 + 8].A, 255);
}

TEST(JXTemplates, LoadIntoTreesTheWindowsFill) {
  TRef<TIniFile> Empty = TRef<TIniFile>::Adopt(LoadJXTemplate(CEMPTY_KIV));
  ASSERT_TRUE(Empty);
  EXPECT_EQ(Empty->ReadString(u"Main", u"projectname", u""), u"Empty");
  // The default differs from the expected value, so a missing key fails.
  EXPECT_EQ(Empty->ReadInteger(u"Main", u"opt_scr_width", 0), 1920);
  EXPECT_EQ(Empty->ReadInteger(u"Main", u"opt_scr_height", 0), 1080);
  EXPECT_EQ(Empty->ReadInteger(u"Times", u"opt_synchpos1", 0), 1);

  TRef<TIniFile> Video = TRef<TIniFile>::Adopt(LoadJXTemplate(CVIDEOSAMPLE_KIV));
  ASSERT_TRUE(Video);
  EXPECT_EQ(Video->ReadString(u"Main", u"projectname", u""), u"VideoPrj");
  EXPECT_EQ(Video->ReadString(u"Main", u"AspectRatio", u""), u"16-9");
  // Here 0 is expected, so the default is -1; with 0 a missing key would pass.
  EXPECT_EQ(Video->ReadInteger(u"Times", u"opt_synchpos1", -1), 0);
  TIniSection* Slide = Video->FindSection(u"Slide1");
  ASSERT_TRUE(Slide);
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Slide, u"Container:MainVideo:FitMode", false)), u"PlaceInto");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Slide, u"Container:MainVideo:KeyPoint1:Origin", false)), u"SlideBegin");
  EXPECT_TRUE(Video->FindSection(u"Effects"));
}

// Empty input still yields a tree, not null, just without the section.
TEST(JXTemplates, AnEmptyTextGivesAnEmptyTree) {
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(LoadJXTemplate(TByteString()));
  ASSERT_TRUE(Ini);
  EXPECT_FALSE(Ini->FindSection(u"Main"));
}

}  // namespace
