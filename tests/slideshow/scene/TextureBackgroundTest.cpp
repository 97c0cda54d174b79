// Texture backgrounds: loading through the host's file accessor, the cache
// of two with its keys, the reduction and the colour lookup; tiles drawn on
// the GL back end against a CPU reference.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFiles.h"
#include "SlideRender.h"
#include "gpu/textures/ColorGradeTables.h"
#include "graphics/core/PixelFormat.h"

namespace {

constexpr TFColorA RedA{0, 0, 255, 255}, GreenA{0, 255, 0, 255};

// A picture whose left half is red and right half green.
TRef<TSysBitmap> HalvesPicture(int32_t W, int32_t H) {
  TRef<TSysBitmap> B = PlainPicture(W, H, PF_BGRA8, RedA);
  B->FillRect({W / 2, 0, W, H}, GreenA);
  return B;
}

TBackgroundParams Texture(const String& Name, float Size) {
  TBackgroundParams B;
  B.FillMode = fm_Texture;
  B.TextureName = Name;
  B.TextureSize = Size;
  return B;
}

class TextureCache : public testing::Test {
protected:
  TFakeHost H;
  TRef<TKivSlide> Slide;
  void SetUp() override {
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(H.Host.Get(), 0, nullptr));
    Slide->SetSize({192, 108});
  }
  void TearDown() override { Slide.Reset(); }
};

TEST_F(TextureCache, ReducedWhileTheTileFitsTwiceAndNamedByTheKey) {
  H.Source->Pictures[u"big"] = PlainPicture(400, 300, PF_BGR8, RedA);
  double W = 0, Ht = 0;
  TImage* I = Slide->NeedTexture(Texture(u"big", 100), W, Ht);
  ASSERT_NE(I, nullptr);
  // Tile 192 x 144: 384 <= 400 and 288 <= 300 halve once, to 200 x 150.
  EXPECT_DOUBLE_EQ(W, 192);
  EXPECT_DOUBLE_EQ(Ht, 144);
  EXPECT_EQ(I->Width(), 200);
  EXPECT_EQ(I->Height(), 150);
  EXPECT_EQ(I->Params.FileName, u"SlideBg: 100:big");
  EXPECT_EQ(Slide->NeedTexture(Texture(u"big", 100), W, Ht), I);
  EXPECT_DOUBLE_EQ(Ht, 144);
  EXPECT_EQ(H.Asked(u"big"), 1);
}

TEST_F(TextureCache, AnUnreducedTextureKeepsItsNameAndIsFoundAgain) {
  H.Source->Pictures[u"small"] = PlainPicture(16, 16, PF_BGR8, RedA);
  double W = 0, Ht = 0;
  TImage* I = Slide->NeedTexture(Texture(u"small", 50), W, Ht);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Params.FileName, u"small");
  EXPECT_DOUBLE_EQ(W, 96);  // a square tile sized by the slide's width
  EXPECT_DOUBLE_EQ(Ht, 96);
  EXPECT_EQ(Slide->NeedTexture(Texture(u"small", 50), W, Ht), I);
  EXPECT_EQ(H.Asked(u"small"), 1);
  // Another size is another texture (of the same picture).
  EXPECT_NE(Slide->NeedTexture(Texture(u"small", 25), W, Ht), nullptr);
  EXPECT_DOUBLE_EQ(W, 48);
}

TEST_F(TextureCache, KeepsTheLastTwo) {
  for (const char16_t* N : {u"a", u"b", u"c"}) H.Source->Pictures[N] = PlainPicture(8, 8, PF_BGR8, RedA);
  double W = 0, Ht = 0;
  for (const char16_t* N : {u"a", u"b", u"c", u"b", u"c"}) ASSERT_NE(Slide->NeedTexture(Texture(N, 100), W, Ht), nullptr);
  EXPECT_EQ(H.Asked(u"a"), 1);
  EXPECT_EQ(H.Asked(u"b"), 1);
  EXPECT_EQ(H.Asked(u"c"), 1);
  Slide->NeedTexture(Texture(u"a", 100), W, Ht);  // "a" was dropped for "c"
  EXPECT_EQ(H.Asked(u"a"), 2);
}

TEST_F(TextureCache, NoTextureWithoutNameOrHost) {
  double W = 1, Ht = 1;
  EXPECT_EQ(Slide->NeedTexture(Texture(u"", 100), W, Ht), nullptr);
  EXPECT_EQ(W, 0);
  TRef<TKivSlide> Alone = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
  Alone->SetSize({192, 108});
  EXPECT_EQ(Alone->NeedTexture(Texture(u"x", 100), W, Ht), nullptr);
}

TEST_F(TextureCache, ColourLookupFromThePicturesProfileIntoTheHosts) {
  H.Source->Pictures[u"p"] = PlainPicture(8, 8, PF_BGR8, RedA);
  H.Source->Profiles[u"p"] = TRef<TColorProfile>::Share(ADOBERGB);
  H.Source->Pictures[u"q"] = PlainPicture(8, 8, PF_BGR8, RedA);
  double W = 0, Ht = 0;
  ASSERT_NE(Slide->NeedTexture(Texture(u"p", 100), W, Ht), nullptr);
  ASSERT_NE(Slide->TextureLookup, nullptr);
  EXPECT_EQ(Slide->TextureLookup->Width, EDGE);
  EXPECT_EQ(Slide->TextureLookup->Height, EDGE * EDGE);
  // A picture in sRGB for an sRGB output needs none.
  ASSERT_NE(Slide->NeedTexture(Texture(u"q", 100), W, Ht), nullptr);
  EXPECT_EQ(Slide->TextureLookup, nullptr);
  // Nor does anything while colour management is off.
  DisableColorManagement = true;
  Slide->NeedTexture(Texture(u"p", 50), W, Ht);
  DisableColorManagement = false;
  EXPECT_EQ(Slide->TextureLookup, nullptr);
}

// ---- Drawing ---------------------------------------------------------------------

class TextureDraw : public testing::Test, protected TSlideRender {
protected:
  TFakeHost H;
  void TearDown() override { Close(); }
  void Draw(const char* Keys) {
    Open(64, 64,
         std::string("[Main]\n[Slide]\n") + Keys + "object Container:Root\nend\n[Times]\nopt_slidescount=1\n"
                                                    "opt_synchpos1=2000\n",
         H.Host.Get());
    DrawAt(0);
  }
};

TEST_F(TextureDraw, TilesCoverTheSlideFromItsCentre) {
  // Size 50 on a 64 x 64 slide: 32-pixel tiles centred on the slide's
  // centre, one more each way: x 16..48 is one tile, red then green.
  H.Source->Pictures[u"tex"] = HalvesPicture(16, 16);
  Draw("bstyle=2\nbfn=tex\nbsize=50\n");
  for (int32_t Y : {3, 30, 60})
    for (int32_t X : {2, 6, 12, 20, 26, 37, 44, 52, 58, 62}) {
      const bool Red = ((X - 16 + 32) % 32) < 16;
      ExpectRGB(At(X, Y), Red ? 255 : 0, Red ? 0 : 255, 0, "x " + std::to_string(X) + ", y " + std::to_string(Y));
    }
}

TEST_F(TextureDraw, TheMainDefaultsAndTheColourLookupApply) {
  // An Adobe RGB picture on an sRGB output: its colour as the CPU transform
  // gives it (through a 32-sample cube, so within 3).
  const TFColorA C{66, 132, 198, 255};
  H.Source->Pictures[u"adobe"] = PlainPicture(8, 8, PF_BGR8, C);
  H.Source->Profiles[u"adobe"] = TRef<TColorProfile>::Share(ADOBERGB);
  TRef<TSysBitmap> Ref = PlainPicture(1, 1, PF_BGR8, C);
  TRef<TColorTransform> T = TRef<TColorTransform>::Adopt(GetColorTransform(ADOBERGB, nullptr));
  ASSERT_TRUE(T);
  T->ApplyProfile(Ref.Get());
  const TFColor Want = Ref->Pixels24(0)[0];
  ASSERT_GT(std::abs(int(Want.R) - 198) + std::abs(int(Want.B) - 66), 6) << "the transform changes nothing";
  Open(64, 64,
       "[Main]\nopt_bstyle=2\nopt_bfn=adobe\n[Slide]\nbstyle=0\nobject Container:Root\nend\n[Times]\n"
       "opt_slidescount=1\nopt_synchpos1=2000\n",
       H.Host.Get());
  DrawAt(0);
  ExpectRGB(At(32, 32), Want.R, Want.G, Want.B, "Adobe RGB picture in sRGB", 3);
}

}  // namespace
