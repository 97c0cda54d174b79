// A slide drawn end to end: loaded from its project sections, set to a time,
// drawn through the compositor and the output-frame wrapper on the GL back
// end and read back; probe pixels against a CPU reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "SlideRender.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/images/ImageLoaders.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivBox.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivSlideHost.h"
#include "TempFolder.h"

namespace {

constexpr int32_t SlideW = 320, SlideH = 180;

// A vertical gradient from black to white under a red box of a quarter of
// the slide that moves from left to right within one second.
const char* const Project =
    "[Main]\n"
    "[Slide]\n"
    "bstyle=3\nbcolorstyle=1\nbcolor1=0\nbcolor2=16777215\n"
    "object Container:Root\n"
    "  object Box1:Box\n"
    "    Size=80,45\n    Color1=255,0,0\n"
    "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=-50,0\n      ScaleX=25\n      ScaleY=25\n    end\n"
    "    object KeyPoint2:KeyPoint\n      Time=1000\n      Position=50,0\n      ScaleX=25\n      ScaleY=25\n    end\n"
    "  end\n"
    "end\n"
    "[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";

class SlideDraw : public testing::Test, protected TSlideRender {
protected:
  void SetUp() override { Open(SlideW, SlideH, Project); }
  void TearDown() override { Close(); }
};

// The background gradient spans the slide widened by 2 pixels on each side.
uint8_t GradientAt(int32_t Y) { return uint8_t(std::lround((Y + 0.5 + 2) / (SlideH + 4) * 255)); }

TEST_F(SlideDraw, GradientAndMovingBoxAtThreeTimes) {
  ASSERT_NE(dynamic_cast<TKivBox*>(Slide->GetItem(0)), nullptr);
  // Box centre x: 160 + Pos.X x 320 x 0.005, from 80 to 240; it is 80 x 45.
  const struct {
    double T;
    int32_t CentreX;
  } Times[] = {{0, 80}, {500, 160}, {1000, 240}};
  for (const auto& C : Times) {
    SCOPED_TRACE(C.T);
    DrawAt(C.T);
    ExpectRGB(At(C.CentreX, 90), 255, 0, 0, "box centre");
    ExpectRGB(At(C.CentreX - 38, 70), 255, 0, 0, "inside the box's corner");
    // Just outside the box's left and top edges: the background.
    ExpectRGB(At(C.CentreX - 42, 90), GradientAt(90), GradientAt(90), GradientAt(90), "left of the box");
    ExpectRGB(At(C.CentreX, 65), GradientAt(65), GradientAt(65), GradientAt(65), "above the box");
    for (int32_t Y : {0, 30, 150, 179}) {
      const int32_t X = C.CentreX < 160 ? 300 : 10;
      ExpectRGB(At(X, Y), GradientAt(Y), GradientAt(Y), GradientAt(Y), "background row " + std::to_string(Y));
    }
  }
}

TEST_F(SlideDraw, ThePictureMovesBetweenTimes) {
  DrawAt(0);
  const TFColorA Before = At(240, 90);
  DrawAt(1000);
  const TFColorA After = At(240, 90);
  EXPECT_NE(Before.R - Before.G, After.R - After.G);
  ExpectRGB(At(80, 90), GradientAt(90), GradientAt(90), GradientAt(90), "where the box was");
}

}  // namespace

// ---- Pictures ------------------------------------------------------------------------

namespace {

// Runs ImageMagick (the real one; the name may be taken earlier on the path).
bool RunMagick(const std::string& Args) {
  return std::system(("/usr/bin/convert " + Args + " >/dev/null 2>&1").c_str()) == 0;
}

// The slide above plus three pictures made by ImageMagick: a PNG with alpha
// (left half opaque green, right half half-transparent blue) moving along
// the bottom like the box, a JPEG carrying an Adobe RGB profile at the top
// left and a two-frame GIF (red, then blue after 500 ms) at the top right.
class SlidePictures : public testing::Test, protected TSlideRender {
protected:
  TTempFolder Dir;
  TRef<TFileAccessor> Accessor;
  TRef<TKivSlideHost> Host;

  void SetUp() override {
    ASSERT_FALSE(Dir.SysPath().empty());
    const std::string D = Dir.SysPath();
    ASSERT_TRUE(RunMagick("-size 32x32 xc:'rgb(0,200,0)' -size 32x32 xc:'rgba(0,0,255,0.50196)' +append -define "
                       "png:color-type=6 '" + D + "/pic.png'"));
    const TByteArray Adobe = BuiltinProfileData(TBuiltinProfile::AdobeRGB);
    std::ofstream(D + "/adobe.icc", std::ios::binary).write(reinterpret_cast<const char*>(Adobe.data()),
                                                            std::streamsize(Adobe.size()));
    ASSERT_TRUE(RunMagick("-size 32x16 xc:'rgb(198,132,66)' -quality 100 -sampling-factor 1x1 -profile '" + D +
                       "/adobe.icc' '" + D + "/photo.jpg'"));
    ASSERT_TRUE(RunMagick("-delay 50 -size 32x16 xc:red -size 32x16 xc:blue -loop 0 '" + D + "/anim.gif'"));

    const std::string Pictures =
        "  object Pic:Image\n    ImageName=" + D + "/pic.png\n" +
        "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=-50,50\n      ScaleX=25\n      ScaleY=25\n    end\n"
        "    object KeyPoint2:KeyPoint\n      Time=1000\n      Position=50,50\n      ScaleX=25\n      ScaleY=25\n    end\n"
        "  end\n"
        "  object Photo:Image\n    ImageName=" + D + "/photo.jpg\n" +
        "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=-60,-60\n      ScaleX=20\n      ScaleY=20\n    end\n"
        "  end\n"
        "  object Anim:Image\n    ImageName=" + D + "/anim.gif\n" +
        "    AnimEnable=1\n    AnimColumns=2\n    AnimRows=1\n    AnimCount=2\n    AnimInterval=500\n"
        "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=60,-60\n      ScaleX=20\n      ScaleY=20\n    end\n"
        "  end\n";
    std::string Text = Project;
    Text.insert(Text.find("end\n[Times]"), Pictures);
    Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
        Accessor.Get(), false, u"", [] { return TSize{SlideW, SlideH}; }, nullptr, nullptr, nullptr));
    Open(SlideW, SlideH, Text, Host.Get());
  }
  void TearDown() override {
    Close();
    Host.Reset();
    Accessor.Reset();
  }
  // The JPEG's decoded colour taken from Adobe RGB into sRGB on the CPU.
  TFColor PhotoReference() {
    TRef<TImage> I = TRef<TImage>::Adopt(LoadImageFromFile(Dir / u"photo.jpg"));
    if (!I || !I->Store || !I->Store->ColorProfile) return {};
    TRef<TSysBitmap> Px = TRef<TSysBitmap>::Adopt(AllocSysBitmap(1, 1, PF_BGR8));
    TBitmap* Src = I->Store->GetBitmap(0, PF_BGR8, TSysBitmap::Class());
    Px->AssignPixels({0, 0, 1, 1}, Src, {16, 8});
    TRef<TColorTransform> T = TRef<TColorTransform>::Adopt(GetColorTransform(I->Store->ColorProfile, nullptr));
    if (T) T->ApplyProfile(Px.Get());
    return Px->Pixels24(0)[0];
  }
};

// Straight alpha A over the background colour Bg.
int Over(int C, int A, int Bg) { return int(std::lround(C * A / 255.0 + Bg * (1 - A / 255.0))); }

TEST_F(SlidePictures, PicturesWithAlphaProfileAndFramesAtThreeTimes) {
  auto* Pic = dynamic_cast<TKivImage*>(Slide->GetItem(1));
  ASSERT_TRUE(Pic);
  // Preloading uploads the picture at the mip level it will be drawn from.
  ASSERT_TRUE(Wrapper->Drawer && Wrapper->Drawer->GetInited());
  Slide->SetTime(0, false, true);
  Pic->Preload(Wrapper->Drawer);
  EXPECT_EQ(Pic->PreloadedMipIndex, Pic->MipIndex);
  const TFColor Photo = PhotoReference();
  ASSERT_NE(Photo.R + Photo.G + Photo.B, 0) << "the JPEG lost its profile";
  // The PNG is 64 x 32 shown at 80 x 40 around (CentreX, 135); the box moves
  // the same way 45 pixels higher.
  const struct {
    double T;
    int32_t CentreX;
    TFColor Frame;  // the GIF's cell
  } Times[] = {{0, 80, {0, 0, 255}}, {500, 160, {0, 0, 255}}, {1000, 240, {255, 0, 0}}};
  const int G135 = GradientAt(135);
  for (const auto& C : Times) {
    SCOPED_TRACE(C.T);
    DrawAt(C.T);
    ExpectRGB(At(C.CentreX, 90), 255, 0, 0, "box centre");
    ExpectRGB(At(C.CentreX - 20, 135), 0, 200, 0, "opaque half of the PNG");
    ExpectRGB(At(C.CentreX + 20, 135), Over(0, 128, G135), Over(0, 128, G135), Over(255, 128, G135),
              "half-transparent half of the PNG");
    ExpectRGB(At(C.CentreX, 165), GradientAt(165), GradientAt(165), GradientAt(165), "below the PNG");
    // 32 x 16 pictures shown at 64 x 32 around (64, 36) and (256, 36).
    ExpectRGB(At(64, 36), Photo.R, Photo.G, Photo.B, "JPEG in sRGB");
    ExpectRGB(At(256, 36), C.Frame.R, C.Frame.G, C.Frame.B, "GIF cell");
    ExpectRGB(At(160, 36), GradientAt(36), GradientAt(36), GradientAt(36), "between the top pictures");
  }
  // The picture left its first place.
  ExpectRGB(At(60, 135), GradientAt(135), GradientAt(135), GradientAt(135), "where the PNG was");
}

}  // namespace
