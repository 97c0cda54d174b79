// Audio preview pictures: the music icon labelled with the file's extension,
// one store per extension while it lives, and the label's place.
#include <gtest/gtest.h>

#include "graphics/core/Bitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/vectortext/GlyphCache.h"
#include "slideshow/imagery/AudioPreview.h"
#include "slideshow/imagery/MusicIconRes.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

class AudioPreview : public testing::Test {
protected:
  void SetUp() override {
    InstallFontServices();
    InstallGeneratedImagery();
  }
  void TearDown() override { GlyphStorage()->Clear(); }
  static TFColorA Pixel(TBitmap* B, int32_t X, int32_t Y) {
    TFColorA C{};
    B->GetPixels32({&C, 1}, 0, X, Y, 1);
    return C;
  }
  // Rows and columns where the preview differs from the bare icon.
  static TRect Changed(TBitmap* Preview, TBitmap* Icon) {
    TRect R{Preview->Width, Preview->Height, -1, -1};
    for (int32_t Y = 0; Y < Preview->Height; ++Y)
      for (int32_t X = 0; X < Preview->Width; ++X) {
        const TFColorA A = Pixel(Preview, X, Y), B = Pixel(Icon, X, Y);
        if (A.R != B.R || A.G != B.G || A.B != B.B || A.A != B.A)
          R = {std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X), std::max(R.Bottom, Y)};
      }
    return R;
  }
};

TEST_F(AudioPreview, OneStorePerExtensionInAnyCase) {
  TRef<TImage> A = TRef<TImage>::Adopt(GetAudioPreviewImage(u"/music/a.mp3"));
  TRef<TImage> B = TRef<TImage>::Adopt(GetAudioPreviewImage(u"/music/B.MP3"));
  ASSERT_TRUE(A && B);
  EXPECT_EQ(A->Store, B->Store);
  EXPECT_EQ(A->Width(), 256);
  EXPECT_EQ(A->Height(), 256);
  // A plain picture request for an audio name gets the same store.
  TRef<TImage> C = TRef<TImage>::Adopt(LoadImageFromStrRes(std::string(), u"c.Mp3"));
  ASSERT_TRUE(C);
  EXPECT_EQ(C->Store, A->Store);
  // After the last reference goes, the next request makes a new store.
  TRef<TImage> W1 = TRef<TImage>::Adopt(GetAudioPreviewImage(u"x.wav"));
  ASSERT_TRUE(W1);
  EXPECT_NE(W1->Store, A->Store);
  W1.Reset();
  TRef<TImage> W2 = TRef<TImage>::Adopt(GetAudioPreviewImage(u"y.wav"));
  ASSERT_TRUE(W2);
  EXPECT_EQ(W2->Store->Params.FileName, u"y.wav");
}

TEST_F(AudioPreview, LabelIsCentredAboveTheBottomMargin) {
  TRef<TImage> Icon = TRef<TImage>::Adopt(LoadImageFromStrRes(std::string(MUSICO_PNG), u".png"));
  ASSERT_TRUE(Icon);
  TBitmap* IconBitmap = Icon->GetOriginalBitmap();
  for (const char16_t* Name : {u"song.flac.audiopreview", u"a.ogg", u"b.wma"}) {
    SCOPED_TRACE(String(Name).size());
    TRef<TImage> P = TRef<TImage>::Adopt(LoadImageFromStrRes(std::string(), Name));
    ASSERT_TRUE(P);
    TBitmap* B = P->GetOriginalBitmap();
    ASSERT_TRUE(B && IconBitmap);
    const TRect R = Changed(B, IconBitmap);
    ASSERT_GE(R.Right, R.Left);
    // The label's box is 50 rows high and ends 21 rows above the bottom;
    // its ink lies inside it, centred across.
    EXPECT_GE(R.Top, 256 - 21 - 50);
    EXPECT_LE(R.Bottom, 256 - 21 - 1);
    EXPECT_NEAR((R.Left + R.Right) / 2.0, 127.5, 3);
    // Grey ink.
    bool Grey = false;
    for (int32_t X = R.Left; X <= R.Right && !Grey; ++X)
      for (int32_t Y = R.Top; Y <= R.Bottom && !Grey; ++Y) {
        const TFColorA C = Pixel(B, X, Y);
        Grey = C.A == 255 && std::abs(C.R - 98) <= 2 && C.R == C.G && C.G == C.B;
      }
    EXPECT_TRUE(Grey);
  }
  // FLAC's label is wider than OGG's.
  TRef<TImage> F = TRef<TImage>::Adopt(GetAudioPreviewImage(u"x.flac"));
  TRef<TImage> O = TRef<TImage>::Adopt(GetAudioPreviewImage(u"x.ogg"));
  const TRect RF = Changed(F->GetOriginalBitmap(), IconBitmap), RO = Changed(O->GetOriginalBitmap(), IconBitmap);
  EXPECT_GT(RF.Right - RF.Left, RO.Right - RO.Left);
}

}  // namespace
