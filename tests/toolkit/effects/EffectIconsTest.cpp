// The built-in effect icons: every constant decodes through the PNG loader
// as 8-bit RGBA of its size, and the hook answers them by name.
#include <gtest/gtest.h>

#include <string>

#include "graphics/core/Bitmap.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "toolkit/effects/EffectIcons.h"
#include "toolkit/effects/EffectIconsRes.h"
#include "toolkit/effects/InstallEffectIcons.h"

namespace {

uint32_t IconBE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

String IconName(const char* A) { return String(A, A + std::char_traits<char>::length(A)); }

class EffectIcons : public testing::Test {
protected:
  static void SetUpTestSuite() { InstallImageUnits(); }
};

TEST_F(EffectIcons, EveryConstantDecodesAtItsSize) {
  struct TSize2 {
    const char* Name;
    int32_t W, H;
  };
  // Sizes fixed for the editors (the exceptions included).
  for (const TSize2& S : {TSize2{"CCLOCKWISE100_PNG", 19, 22}, TSize2{"CCOUNTERCLOCKWISE200_PNG", 38, 44},
                          TSize2{"CHOURHANDBR_125_PNG", 42, 42}, TSize2{"CHOURHANDL_150_PNG", 51, 51},
                          TSize2{"CHOURHANDT_150_PNG", 41, 41}, TSize2{"CHOURHANDC_200_PNG", 54, 54},
                          TSize2{"CSQUARE_125_PNG", 26, 26}, TSize2{"CBTNOPEN_PNG", 16, 16},
                          TSize2{"CSPEEDBTN_PRESSED_PNG", 64, 64}, TSize2{"CGATESTROUT_150_PNG", 30, 30},
                          TSize2{"CDIRECTIONBL_200_PNG", 40, 40}, TSize2{"BTNRES100_PNG", 160, 60},
                          TSize2{"BTNRES200_PNG", 320, 120}, TSize2{"PRESET8V3_100_PNG", 60, 30},
                          TSize2{"PRESETBTNCUSTOM_100_PNG", 60, 60}}) {
    bool Found = false;
    for (const TEffectIconRes& R : EffectIconResTable)
      if (std::string(R.Name) == S.Name) {
        Found = true;
        EXPECT_EQ(R.Width, S.W) << S.Name;
        EXPECT_EQ(R.Height, S.H) << S.Name;
      }
    EXPECT_TRUE(Found) << S.Name;
  }
  EXPECT_EQ(EffectIconResCount, 134);
  InstallEffectIcons();
  for (const TEffectIconRes& R : EffectIconResTable) {
    SCOPED_TRACE(R.Name);
    // The file itself: a PNG of 8-bit RGBA (colour type 6) of the size.
    ASSERT_GT(R.Size, 33u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(R.Data) + 1, 3), "PNG");
    EXPECT_EQ(IconBE32(R.Data + 16), uint32_t(R.Width));
    EXPECT_EQ(IconBE32(R.Data + 20), uint32_t(R.Height));
    EXPECT_EQ(R.Data[24], 8);
    EXPECT_EQ(R.Data[25], 6);
    // Decoded through the hook by the PNG loader.
    TImage* Img = LoadEffectIcon(IconName(R.Name));
    ASSERT_NE(Img, nullptr);
    EXPECT_EQ(Img->Width(), R.Width);
    EXPECT_EQ(Img->Height(), R.Height);
    TRefObject::Free(Img);
  }
  EXPECT_EQ(LoadEffectIcon(u"NOSUCH_PNG"), nullptr);
  EXPECT_EQ(LoadEffectIcon(u"BTNRES100_PN"), nullptr);
  ALLOCEFFECTICON = nullptr;
}

}  // namespace
