// The lists library's built-in pictures decode through the image loaders
// at the sizes their users lay out with.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "toolkit/lists/ColorDlgPicturesRes.h"
#include "toolkit/lists/GroupCheckListBoxRes.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/lists/TrackLinkImage.h"
#include "toolkit/lists/TrackListThemeRes.h"

namespace {

// One row of the table. Bytes points at the string_view object instead of copying it, so the
// resource is read when the test body runs, not while the table is built. Ext carries its leading
// dot.
struct TListPictureCase {
  const char* Name;
  const std::string_view* Bytes;
  const char16_t* Ext;
  int32_t W, H;
};

class ListPictures : public testing::TestWithParam<TListPictureCase> {};

TEST_P(ListPictures, DecodeAtTheirSize) {
  // On a null image the ASSERT below leaves the body, so the size checks and Free run on a real
  // image only.
  const TListPictureCase& K = GetParam();
  // The resource is a string_view, so its bytes are copied into a temporary std::string for the
  // call. The returned image belongs to the test, which frees it once the size is checked.
  TImage* I = LoadImageFromStrRes(std::string(*K.Bytes), K.Ext);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), K.W);
  EXPECT_EQ(I->Height(), K.H);
  I->Free();
  // Ext is a raw pointer; wrapping it in a view makes == compare the characters instead of two
  // addresses.
  if (std::u16string_view(K.Ext) == u".bmp") {
    // 32 bits per pixel.
    ASSERT_GT(K.Bytes->size(), 30u);
    // A BMP starts with a 14-byte file header, and the bit count sits 14 bytes into the info
    // header after it: 14 + 14 = 28. It is a little-endian 16-bit field, so 32 is stored as 32, 0
    // and the low byte is enough. The size check above keeps the index in range.
    EXPECT_EQ(uint8_t((*K.Bytes)[28]), 32);
  }
}

// Name becomes the suffix of the test's name, so each row needs its own, made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListPictures,
    testing::Values(TListPictureCase{"DelNormal", &DEL_NORMAL, u".bmp", 11, 11},
                    TListPictureCase{"DelHot", &DEL_HOT, u".bmp", 11, 11},
                    TListPictureCase{"DelPressed", &DEL_PRESSED, u".bmp", 13, 13},
                    TListPictureCase{"Arrow100", &COLORBAR_ARROW100_PNG, u".png", 8, 9},
                    TListPictureCase{"Arrow125", &COLORBAR_ARROW125_PNG, u".png", 10, 11},
                    TListPictureCase{"Arrow150", &COLORBAR_ARROW150_PNG, u".png", 12, 14},
                    TListPictureCase{"Arrow200", &COLORBAR_ARROW200_PNG, u".png", 16, 18},
                    TListPictureCase{"Circle100", &COLORDLG_CIRCLE100_PNG, u".png", 9, 9},
                    TListPictureCase{"Circle125", &COLORDLG_CIRCLE125_PNG, u".png", 11, 11},
                    TListPictureCase{"Circle150", &COLORDLG_CIRCLE150_PNG, u".png", 14, 14},
                    TListPictureCase{"Circle200", &COLORDLG_CIRCLE200_PNG, u".png", 18, 18},
                    TListPictureCase{"Pipette100", &PIPETTE100_PNG, u".png", 20, 20},
                    TListPictureCase{"Pipette125", &PIPETTE125_PNG, u".png", 25, 25},
                    TListPictureCase{"Pipette150", &PIPETTE150_PNG, u".png", 30, 30},
                    TListPictureCase{"Pipette200", &PIPETTE200_PNG, u".png", 40, 40},
                    TListPictureCase{"SlideBlank", &SLIDE_BLANK_PNG, u".png", 64, 64},
                    TListPictureCase{"CropLeft", &CROP_LEFT_BMP, u".bmp", 8, 15},
                    TListPictureCase{"Remove", &REMOVE_PNG, u".png", 32, 32},
                    TListPictureCase{"Mute", &MUTE_PNG, u".png", 16, 16},
                    TListPictureCase{"Lock", &LOCK_PNG, u".png", 12, 14},
                    TListPictureCase{"Link", &LINK_PNG, u".png", 14, 11},
                    TListPictureCase{"EvnDot", &EVN_DOT_PNG, u".png", 7, 7},
                    TListPictureCase{"MargTracker", &MARG_TRACKER_PNG, u".png", 9, 8}),
    [](const testing::TestParamInfo<TListPictureCase>& I) { return std::string(I.param.Name); });

// The link picture of soundtrack items is made once, at the scale of the
// first styles asked, and kept.
TEST(TrackLinkImage, ScaledOnceAndKept) {
  // Both styles objects are built on Store, so it is freed after them.
  TStylesStore* Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
  TControlStyles* Double = new TControlStyles(Store, 2.0, 2.0);
  TControlStyles* Plain = new TControlStyles(Store, 1.0, 1.0);
  // Double has to ask first: its scale 2 turns the 14 x 11 link picture into 28 x 22. An earlier
  // request at scale 1 in the same process would leave the smaller picture in place.
  TImage* I = GetLinkImage(Double);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), 28);
  EXPECT_EQ(I->Height(), 22);
  EXPECT_EQ(GetLinkImage(Plain), I);
  // Once the picture exists, null styles get it too. The test does not free it, because later
  // callers share the same pointer.
  EXPECT_EQ(GetLinkImage(nullptr), I);
  Plain->Free();
  Double->Free();
  Store->Free();
}

}  // namespace
