// A show opened from its project INI and rendered at chosen times through
// the draw proxy into an offscreen device on the GL back end, as the
// encoder does it: show source, slide producer and cache, clock, overlay and
// proxy. Probe pixels of the read-back frames against the pictures and
// colours of the show, the hider bars and the logo.
#include <gtest/gtest.h>

#include <string>

#include "../ShowProxyRenderer.h"
#include "../SlideIniUtil.h"
#include "PictureFiles.h"
#include "TempFolder.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/DrawProxy.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/engine/ThirdSlide.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

void ExpectRGB(const TFColorA& Got, int R, int G, int B, const std::string& What) {
  EXPECT_NEAR(Got.R, R, 2) << What;
  EXPECT_NEAR(Got.G, G, 2) << What;
  EXPECT_NEAR(Got.B, B, 2) << What;
}

class ShowRender : public testing::Test {
protected:
  TTempFolder Tmp;
  std::string P(const std::string& Name) { return Tmp.SysPath() + "/" + Name; }
  void SetUp() override {
    ASSERT_FALSE(Tmp.SysPath().empty());
    WritePicture(P("pic.png"), 32, 32, "#00C800");
    WritePicture(P("photo.jpg"), 32, 32, "#C86432");
  }
  // A picture object at the key point Position (percent of half the slide)
  // with a width of Scale percent of the slide's.
  std::string Picture(const std::string& Name, const std::string& File, const std::string& Position,
                      const std::string& Scale) {
    return "object " + Name + ":Image\n  ImageName=" + P(File) + "\n" +
           "  object KeyPoint1:KeyPoint\n    Time=0\n    Position=" + Position + "\n    ScaleX=" + Scale +
           "\n    ScaleY=" + Scale + "\n  end\nend\n";
  }
  // Two slides of 5000 ms with a "quick" cut between them: red with the
  // PNG top left, then blue with the JPEG top right. A 64 x 36 design; the
  // logo in the bottom-right corner at half the design's height; bars in
  // the hider colour 0x336699 (BGR).
  std::string TwoSlides(const std::string& Logo) {
    const std::string Cut = "object TheEffect:AnEffect\n  ref=quick\n  time=1000\nend\n";
    return "[Main]\nopt_scr_width=64\nopt_scr_height=36\nopt_scr_hidercolor=3368601\n"
           "opt_logo=1\nopt_logo_pos=7\nopt_logo_size=50\nopt_logo_fn=" +
           P(Logo) +
           "\n[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=10000\n"
           "[Slide1]\nbstyle=1\nbcolor=255\n" +
           Cut + "object Container:Root\n" + Picture("Pic", "pic.png", "-50,-50", "25") + "end\n" +
           "[Slide2]\nbstyle=1\nbcolor=16711680\n" + Cut + "object Container:Root\n" +
           Picture("Photo", "photo.jpg", "50,-50", "25") + "end\n";
  }
};

TEST_F(ShowRender, TwoSlidesWithPicturesLogoAndHiderAtChosenTimes) {
  for (const char* Logo : {"logo.png", "logo.jpg"}) {
    SCOPED_TRACE(Logo);
    WritePicture(P(Logo), 40, 40, "#00FF00");
    TShowProxyRenderer S(TwoSlides(Logo), {80, 36});
    const TSlideTimes T1 = S.Cache->Producer->GetTimesWithOffs(0);
    const TSlideTimes T2 = S.Cache->Producer->GetTimesWithOffs(1);
    // The quick cut: the first slide stays alone until its full end, where
    // the second begins.
    const double Cut = T1.FullEndTime();
    EXPECT_EQ(Cut, 5000);
    EXPECT_EQ(T2.StartTime, 5000);
    const struct {
      double T;
      bool Second;
    } Times[] = {{T1.StartTime + 10, false}, {Cut - 20, false}, {Cut + 20, true}, {T2.FullEndTime() - 20, true}};
    for (const auto& C : Times) {
      SCOPED_TRACE(C.T);
      ASSERT_TRUE(S.Render(C.T));
      const int Back[3] = {C.Second ? 0 : 255, 0, C.Second ? 255 : 0};
      // The slide (64 x 36 at x 8) outside its picture and the logo.
      ExpectRGB(S.At(40, 30), Back[0], Back[1], Back[2], "slide's bottom centre");
      ExpectRGB(S.At(40, 4), Back[0], Back[1], Back[2], "between the pictures' places");
      ExpectRGB(S.At(52, 30), Back[0], Back[1], Back[2], "left of the logo");
      // The square picture fits the box of a quarter of the slide's width
      // and height: 9 x 9 around design (16, 9) or (48, 9).
      const int32_t X = C.Second ? 56 : 24;
      if (C.Second)
        ExpectRGB(S.At(X, 9), 0xC8, 0x64, 0x32, "JPEG");
      else
        ExpectRGB(S.At(X, 9), 0, 0xC8, 0, "PNG");
      ExpectRGB(S.At(X - 3, 6), C.Second ? 0xC8 : 0, C.Second ? 0x64 : 0xC8, C.Second ? 0x32 : 0,
                "picture's top left");
      ExpectRGB(S.At(X - 7, 9), Back[0], Back[1], Back[2], "left of the picture");
      ExpectRGB(S.At(C.Second ? 24 : 56, 9), Back[0], Back[1], Back[2], "the other slide's picture place");
      // The logo: 18 x 18 in the design's bottom-right corner.
      ExpectRGB(S.At(55, 19), 0, 255, 0, "logo's top left");
      ExpectRGB(S.At(63, 27), 0, 255, 0, "logo's centre");
      ExpectRGB(S.At(71, 35), 0, 255, 0, "logo's bottom right");
      // The bars left and right of the design.
      for (int32_t Y : {0, 18, 35}) {
        ExpectRGB(S.At(0, Y), 0x99, 0x66, 0x33, "left bar");
        ExpectRGB(S.At(7, Y), 0x99, 0x66, 0x33, "left bar's inner edge");
        ExpectRGB(S.At(72, Y), 0x99, 0x66, 0x33, "right bar's inner edge");
        ExpectRGB(S.At(79, Y), 0x99, 0x66, 0x33, "right bar");
      }
    }
  }
}

}  // namespace
