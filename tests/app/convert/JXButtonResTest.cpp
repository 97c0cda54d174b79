// The encoder options dialog's button pictures carried in the program: BMP
// files of 16 x 16 pixels with 32 bits a pixel, 1078 bytes each, decoding
// to pictures with clear corners and an opaque drawing.
#include "app/convert/JXButtonRes.h"

#include <gtest/gtest.h>

#include "ButtonPicturePixels.h"

namespace {

struct TEncOptPictureCase {
  const char* Name;
  const std::string_view* Bytes;
};

class EncoderOptionsPictures : public testing::TestWithParam<TEncOptPictureCase> {};

// A little-endian field of the BMP headers.
uint32_t BmpField(std::string_view B, size_t At, size_t Size) {
  uint32_t V = 0;
  for (size_t I = 0; I < Size; ++I) V |= uint32_t(uint8_t(B[At + I])) << (8 * I);
  return V;
}

TEST_P(EncoderOptionsPictures, AreSixteenSquareBitmapsOf32Bits) {
  const std::string_view B = *GetParam().Bytes;
  ASSERT_EQ(B.size(), 1078u);
  EXPECT_EQ(B.substr(0, 2), "BM");
  EXPECT_EQ(BmpField(B, 2, 4), 1078u);   // file size
  EXPECT_EQ(BmpField(B, 10, 4), 54u);    // pixels after the two headers
  EXPECT_EQ(BmpField(B, 14, 4), 40u);    // the info header's size
  EXPECT_EQ(BmpField(B, 18, 4), 16u);    // width
  EXPECT_EQ(BmpField(B, 22, 4), 16u);    // height, rows from the bottom
  EXPECT_EQ(BmpField(B, 26, 2), 1u);     // planes
  EXPECT_EQ(BmpField(B, 28, 2), 32u);    // bits a pixel
  EXPECT_EQ(BmpField(B, 30, 4), 0u);     // not compressed
  EXPECT_EQ(BmpField(B, 34, 4), 1024u);  // pixel bytes
  const converttest::TButtonPicture P = converttest::DecodeButtonPicture(B);
  ASSERT_EQ(P.Width, 16);
  ASSERT_EQ(P.Height, 16);
  int32_t Opaque = 0;
  for (const TFColorA& C : P.Px) Opaque += C.A == 255;
  EXPECT_GT(Opaque, 64);
  EXPECT_EQ(P.At(0, 0).A, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, EncoderOptionsPictures,
                         testing::Values(TEncOptPictureCase{"Save", &BTNSAVE_BMP}, TEncOptPictureCase{"Lock", &LOCK_BMP}),
                         [](const testing::TestParamInfo<TEncOptPictureCase>& I) { return std::string(I.param.Name); });

// The two pictures differ from each other and from the open-file button.
TEST(EncoderOptionsPictureSet, AreTheirOwnDrawings) {
  EXPECT_NE(BTNSAVE_BMP, LOCK_BMP);
  EXPECT_NE(BTNSAVE_BMP, BTNOPEN_BMP);
  EXPECT_NE(LOCK_BMP, BTNOPEN_BMP);
}

}  // namespace
