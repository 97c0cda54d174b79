/*
 * Checks how a slide's background is read from INI sections, how a texture is scaled and tiled
 * over the slide, and when the slide's setters report a change. Parameters come from the slide's
 * own section or from the show-wide one, depending on the slide's style key. For a texture, the
 * tile size is worked out first, and both the bitmap reduction and the tile count then build on
 * it.
 */
#include <gtest/gtest.h>

#include "../SlideIniUtil.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/SlideBackground.h"

namespace {

// Main and Slide are INI lines, each ending in a line break, because they are pasted directly
// under their section headers.
struct TBgCase {
  const char* Main;
  const char* Slide;
  TFillMode Mode;
  TFColor Color1, Color2;
  const char16_t* Texture;
  float Size;
};

class BackgroundKeys : public testing::TestWithParam<TBgCase> {};

TEST_P(BackgroundKeys, ReadFromSlideOrMain) {
  const TBgCase& C = GetParam();
  auto Ini = IniFromText(std::string("[Main]\n") + C.Main + "[Slide]\n" + C.Slide);
  const TBackgroundParams B = ReadBackgroundParams(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), nullptr);
  EXPECT_EQ(B.FillMode, C.Mode);
  EXPECT_EQ(B.Color1, C.Color1);
  EXPECT_EQ(B.Color2, C.Color2);
  EXPECT_EQ(B.TextureName, C.Texture);
  EXPECT_EQ(B.TextureSize, C.Size);
  EXPECT_EQ(B.DrawColor1, B.Color1);
  // A solid fill draws with Color1 at both ends, while Color2 keeps its own value.
  EXPECT_EQ(B.DrawColor2, B.FillMode == fm_Solid ? B.Color1 : B.Color2);
}

// Components are listed blue, green, red, whereas the INI number has red in its lowest byte: 255
// is red, 65280 green, 16711680 blue.
constexpr TFColor Black{0, 0, 0}, Red{0, 0, 255}, Green{0, 255, 0}, Blue{255, 0, 0};

// With bstyle 0 or no style the main section's keys apply. A texture style without a file name and
// a gradient with colour style 0 both fall back to solid, and the latter ignores bcolor1.
INSTANTIATE_TEST_SUITE_P(
    Styles, BackgroundKeys,
    testing::Values(
        TBgCase{"", "", fm_Solid, Black, Black, u"", 100},
        TBgCase{"opt_bstyle=1\nopt_bcolor=255\n", "bstyle=0\n", fm_Solid, Red, Black, u"", 100},
        TBgCase{"opt_bstyle=1\nopt_bcolor=255\n", "bstyle=1\nbcolor=65280\n", fm_Solid, Green, Black, u"", 100},
        TBgCase{"", "bstyle=2\nbfn=\nbsize=50\n", fm_Solid, Black, Black, u"", 50},
        TBgCase{"opt_bstyle=2\nopt_bfn=Tex.jpg\nopt_bsize=50\n", "", fm_Texture, Black, Black, u"Tex.jpg", 50},
        TBgCase{"", "bstyle=3\nbcolorstyle=1\nbcolor1=255\nbcolor2=16711680\n", fm_VGradient, Red, Blue, u"", 100},
        TBgCase{"", "bstyle=3\nbcolorstyle=2\nbcolor1=255\nbcolor2=16711680\n", fm_HGradient, Red, Blue, u"", 100},
        TBgCase{"", "bstyle=3\nbcolorstyle=0\nbcolor1=255\n", fm_Solid, Black, Black, u"", 100},
        // An unreadable colour keeps the current one.
        TBgCase{"", "bstyle=1\nbcolor=red\n", fm_Solid, Black, Black, u"", 100}));

TEST(BackgroundTexture, CacheKey) {
  TBackgroundParams B;
  B.TextureName = u"Tex.jpg";
  B.TextureSize = 50;
  EXPECT_EQ(BackgroundTextureKey(B), u"SlideBg: 50:Tex.jpg");
  B.TextureSize = 12.5;
  EXPECT_EQ(BackgroundTextureKey(B), u"SlideBg: 12.5:Tex.jpg");
}

TEST(BackgroundTexture, TileCoversTheSlideAndBitmapIsHalvedWhileItFitsTwice) {
  double W = 0, H = 0;
  ASSERT_TRUE(GetTextureTileSize(100, {4000, 3000}, 1920, 1080, W, H));
  EXPECT_DOUBLE_EQ(W, 1920);
  EXPECT_DOUBLE_EQ(H, 1440);
  // 4000 x 3000 holds the 1920 x 1440 tile twice each way (3840 x 2880), so it is halved once;
  // 2000 x 1500 no longer does.
  EXPECT_EQ(ReduceTextureSize({4000, 3000}, W, H), (TSize{2000, 1500}));
  // A tall image on a wide slide is sized by the slide's height.
  ASSERT_TRUE(GetTextureTileSize(100, {1000, 4000}, 1920, 1080, W, H));
  EXPECT_DOUBLE_EQ(W, 1920);
  // At the slide's width this image would be only 480 high, so the height sets the scale: 1080 x 4
  // = 4320.
  ASSERT_TRUE(GetTextureTileSize(100, {4000, 1000}, 1920, 1080, W, H));
  EXPECT_DOUBLE_EQ(H, 1080);
  EXPECT_DOUBLE_EQ(W, 4320);
  // Odd sizes round up.
  EXPECT_EQ(ReduceTextureSize({1001, 999}, 100, 100), (TSize{126, 125}));
}

TEST(BackgroundTexture, TileCounts) {
  double W = 0, H = 0;
  ASSERT_TRUE(GetTextureTileSize(50, {500, 500}, 1920, 1080, W, H));
  EXPECT_DOUBLE_EQ(W, 960);
  // The count is 1 although 1920 is two tiles of 960 wide, so it is not the total number of tiles.
  EXPECT_EQ(TextureTileCount(1920, W), 1);
  EXPECT_EQ(TextureTileCount(1080, H), 1);
}

TEST(BackgroundTexture, BadSizesEndWithoutTiles) {
  double W = 1, H = 1;
  EXPECT_FALSE(GetTextureTileSize(0, {500, 500}, 1920, 1080, W, H));
  // W started at 1, so this shows that a refused size also clears the output.
  EXPECT_EQ(W, 0);
  EXPECT_FALSE(GetTextureTileSize(-5, {500, 500}, 1920, 1080, W, H));
  EXPECT_FALSE(GetTextureTileSize(100, {500, 500}, 0, 1080, W, H));
  EXPECT_FALSE(GetTextureTileSize(100, {0, 500}, 1920, 1080, W, H));
  EXPECT_EQ(ReduceTextureSize({4000, 3000}, 0, 0), (TSize{4000, 3000}));
  EXPECT_EQ(TextureTileCount(1920, 0), 0);
  // A tiny size is drawn at the smallest size: at most 50 tiles each way.
  ASSERT_TRUE(GetTextureTileSize(0.0001f, {500, 500}, 1920, 1080, W, H));
  EXPECT_LE(TextureTileCount(1920, W), 50);
  // Halving with rounding up runs 4000, 2000, 1000, 500, 250, 125, 63, 32 and ends there.
  EXPECT_EQ(ReduceTextureSize({4000, 4000}, W, H), (TSize{32, 32}));
}

TEST(BackgroundTexture, SlideSettersMarkRealChanges) {
  TRef<TKivSlide> S = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
  // A new slide already has no texture and a solid fill, so setting these again must leave Changed
  // alone.
  S->SetTextureName(u"");
  S->SetFillMode(fm_Solid);
  EXPECT_FALSE(S->Changed);
  S->SetColor1(Red);
  EXPECT_TRUE(S->Changed);
  EXPECT_EQ(S->Background1.DrawColor2, Red);
  S->Changed = false;
  S->SetTextureName(u"A.JPG");
  S->Changed = false;
  // Texture names are compared without regard to case, so this is the same file.
  S->SetTextureName(u"a.jpg");
  EXPECT_FALSE(S->Changed);
}

}  // namespace
