// Drop shadows and preset masks drawn end to end: a slide whose picture
// casts a red shadow over a blue box, drawn through the compositor on the GL
// back end and probed; the shadow picture comes from the slide host's
// generated names through the file accessor.
#include <gtest/gtest.h>

#include <string>

#include "SceneFiles.h"
#include "SlideRender.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/scene/KivImage.h"

namespace {

constexpr int32_t SW = 320, SH = 180;

// A blue box over the whole slide and a 128 x 64 white picture at the
// centre (x 96..224, y 58..122) whose shadow opacity, angle and size are
// given.
std::string ShadowProject(const std::string& ShadowKeys) {
  return "[Main]\n"
         "[Slide]\n"
         "object Container:Root\n"
         "  object Back:Box\n"
         "    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n"
         "  object Pic:Image\n    ImageName=pic.png\n" +
         ShadowKeys +
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=40\n      ScaleY=40\n    end\n"
         "  end\n"
         "end\n"
         "[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";
}

class ShadowDraw : public testing::Test, protected TSlideRender {
protected:
  TFakeHost Files{{SW, SH}};
  void Load(const std::string& ShadowKeys) {
    Files.Source->Pictures[u"pic.png"] = PlainPicture(128, 64, PF_BGRA8, {255, 255, 255, 255});
    Open(SW, SH, ShadowProject(ShadowKeys), Files.Host.Get());
  }
  void TearDown() override { Close(); }
  int32_t ShadowRequests() const {
    int32_t N = 0;
    for (const String& R : Files.Source->Requests) N += R.starts_with(u"Shadow: ");
    return N;
  }
};

TEST_F(ShadowDraw, RedShadowDownRightOfThePicture) {
  Load("    ShadowEnable=1\n    ShadowColor=255,0,0\n    ShadowOpacity=100\n    ShadowAngle=45\n"
       "    ShadowDistance=20\n    ShadowSize=4\n");
  DrawAt(0);
  // Offset: 20 % of sqrt(128 x 64) = 18.1 pixels at 45 degrees, 12.8 along
  // each axis: the shadow spans x 108.8..236.8, y 70.8..134.8.
  ExpectRGB(At(160, 90), 255, 255, 255, "the picture");
  ExpectRGB(At(230, 128), 255, 0, 0, "shadow beyond the picture's corner");
  ExpectRGB(At(115, 128), 255, 0, 0, "shadow below the picture's left part");
  ExpectRGB(At(230, 75), 255, 0, 0, "shadow right of the picture's top");
  ExpectRGB(At(100, 128), 0, 0, 255, "left of the shadow");
  ExpectRGB(At(230, 66), 0, 0, 255, "above the shadow");
  ExpectRGB(At(243, 128), 0, 0, 255, "right of the shadow");
  ExpectRGB(At(90, 50), 0, 0, 255, "no shadow up-left");
  auto* Pic = dynamic_cast<TKivImage*>(Slide->GetItem(1));
  ASSERT_TRUE(Pic && Pic->GetShadow());
  EXPECT_EQ(Pic->GetShadow()->Params.ImageName, u"pic.png");
  // Later frames reuse the picture: one request, one generated picture.
  DrawAt(500);
  ExpectRGB(At(230, 128), 255, 0, 0, "shadow at the second frame");
  EXPECT_EQ(ShadowRequests(), 1);
}

TEST_F(ShadowDraw, NoShadowAtOpacityZeroOrDisabled) {
  for (const char* Keys : {"    ShadowEnable=1\n    ShadowColor=255,0,0\n    ShadowOpacity=0\n",
                           "    ShadowEnable=0\n    ShadowColor=255,0,0\n    ShadowOpacity=100\n"}) {
    SCOPED_TRACE(Keys);
    Load(Keys);
    DrawAt(0);
    ExpectRGB(At(160, 90), 255, 255, 255, "the picture");
    ExpectRGB(At(226, 124), 0, 0, 255, "where a shadow would be");
    Close();
  }
}

// A box of 100 x 50 at the centre (x 110..210, y 65..115) casting a red
// shadow down-right: 20 % of sqrt(100 x 50) = 14.1 pixels at 45 degrees.
TEST(BoxShadowDraw, RedShadowOfABox) {
  TFakeHost Files{{SW, SH}};
  TSlideRender R;
  const std::string Box =
      "  object Shadowed:Box\n    Size=100,50\n    Color1=0,255,0\n    ShadowEnable=1\n    ShadowColor=255,0,0\n"
      "    ShadowOpacity=100\n    ShadowAngle=45\n    ShadowDistance=20\n    ShadowSize=2\n"
      "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=31.25\n      ScaleY=31.25\n    end\n"
      "  end\n";
  std::string Project = ShadowProject("");
  Project.insert(Project.find("end\n[Times]"), Box);
  Files.Source->Pictures[u"pic.png"] = PlainPicture(8, 8, PF_BGRA8, {0, 0, 0, 0});
  R.Open(SW, SH, Project, Files.Host.Get());
  R.DrawAt(0);
  ExpectRGB(R.At(160, 90), 0, 255, 0, "the box");
  ExpectRGB(R.At(214, 119), 255, 0, 0, "shadow beyond the box's corner");
  ExpectRGB(R.At(130, 119), 255, 0, 0, "shadow below the box");
  ExpectRGB(R.At(226, 119), 0, 0, 255, "right of the shadow");
  ExpectRGB(R.At(130, 131), 0, 0, 255, "below the shadow");
  ExpectRGB(R.At(218, 72), 0, 0, 255, "above the shadow");
  ExpectRGB(R.At(105, 60), 0, 0, 255, "no shadow up-left");
  R.Close();
}

// A preset mask as a slide's picture: a 320 x 180 ellipse with a soft band
// of 9 pixels (10 % of 90) over the whole slide.
TEST(PresetMaskDraw, EllipseOverTheSlide) {
  TFakeHost Files{{SW, SH}};
  TSlideRender R;
  const std::string Project =
      "[Main]\n[Slide]\nobject Container:Root\n"
      "  object Mask:Image\n    ImageName=PresetedMask:320:180:1:10:0:0:0:0:0\n"
      "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
      "  end\nend\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";
  R.Open(SW, SH, Project, Files.Host.Get());
  R.DrawAt(0);
  ExpectRGB(R.At(160, 90), 255, 255, 255, "centre");
  ExpectRGB(R.At(5, 5), 0, 0, 0, "corner");
  ExpectRGB(R.At(0, 90), 0, 0, 0, "left end of the axis");
  ExpectRGB(R.At(300, 90), 255, 255, 255, "inside the band's start");
  const int Edge = R.At(315, 90).R;
  EXPECT_GT(Edge, 10);
  EXPECT_LT(Edge, 245);
  ExpectRGB(R.At(160, 0), 0, 0, 0, "top end of the axis", 3);
  EXPECT_NEAR(R.At(160, 2).R, 96, 4);  // 155.6 from the centre once stretched by 320 / 180
  ExpectRGB(R.At(160, 20), 255, 255, 255, "below the top edge");
  R.Close();
}

TEST(ShadowHost, NamesThatGiveNoPictureAreNotCached) {
  TFakeHost Files;
  TFileAccessor* A = Files.Accessor.Get();
  const String Box = u"Shadow: 0:0:200:100:0:0:255:4:0:8:255:255:0:0:N\\A";
  // A cancelled generation (the preview seeking) gives nothing and is asked again.
  const TLoadCallBack Saved = LoadCallBack;
  LoadCallBack = [](TRefObject*) { return false; };
  TImage* Cancelled = A->GetImage(Box);
  LoadCallBack = Saved;
  EXPECT_FALSE(Cancelled);
  TRef<TImage> Made = TRef<TImage>::Adopt(A->GetImage(Box));
  ASSERT_TRUE(Made);
  EXPECT_EQ(Made->Width(), 200 + 2 * 13);
  EXPECT_EQ(Files.Asked(Box), 2);
  // Shadows of generated pictures (a mask of a shadow among them), and
  // shadows too large to make.
  for (const String& Name : {String(u"Shadow: 0:0:10:10:0:0:255:4:0:8:255:255:0:0:") + Box,
                             String(u"Shadow: 0:0:10:10:0:0:255:4:0:8:255:255:0:0:Mask: ") + Box,
                             String(u"Shadow: 0:0:10:10:0:0:255:4:0:8:255:255:0:0:PresetedMask:64:64:1:10"),
                             String(u"Shadow: 0:0:100:100:0:0:255:1e9:0:8:255:255:0:0:N\\A")}) {
    TImage* None = A->GetImage(Name);
    EXPECT_FALSE(None);
    TRefObject::Free(None);
  }
  // Other names still get the placeholder.
  TRef<TImage> Missing = TRef<TImage>::Adopt(A->GetImage(u"missing.png"));
  EXPECT_TRUE(Missing);
}

}  // namespace
