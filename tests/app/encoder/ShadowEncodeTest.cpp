// The built program's "-encoder" mode on a one-slide project whose picture
// casts a red shadow and whose second object is a preset mask: the encoded
// frame read back by the ffmpeg command line, probed where the shadow and
// the ellipse's edges must be.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TempFolder.h"

namespace {

constexpr int W = 320, H = 180;

struct TRgb {
  int R, G, B;
};

TEST(ShadowEncode, ShadowAndPresetMaskInTheEncodedFrame) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_EQ(std::system(("convert -size 192x96 xc:white -define png:color-type=6 '" + D + "/pic.png'").c_str()), 0);
  // A blue box under everything; the picture (192 x 96 at x 16..208,
  // y 15..111) with a red shadow at 45 degrees, 20 % of sqrt(192 x 96) =
  // 27.2 pixels away (x 35.2..227.2, y 34.2..130.2); the 320 x 180 ellipse
  // shown at 64 x 36 around (272, 153).
  std::ofstream(D + "/show.kivx")
      << "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
         "[Times]\nopt_slidescount=1\nopt_synchpos1=400\n"
         "[Slide1]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n"
         "  object Pic:Image\n    ImageName=" << D << "/pic.png\n"
         "    ShadowEnable=1\n    ShadowColor=255,0,0\n    ShadowOpacity=100\n    ShadowAngle=45\n"
         "    ShadowDistance=20\n    ShadowSize=4\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=-30,-30\n      ScaleX=60\n      ScaleY=60\n    end\n"
         "  end\n"
         "  object Mask:Image\n    ImageName=PresetedMask:320:180:1:10:0:0:0:0:0\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=70,70\n      ScaleX=20\n      ScaleY=20\n    end\n"
         "  end\n"
         "end\n";
  const std::string Out = D + "/out.mp4";
  const std::string Params = D + "/show.kivx|0|" + Out +
                             "|||||||320|180|aac|libx264|230|25|1|128|44100|0|64|-crf 4|-preset ultrafast|[320x180, 4]";
  const int Rc = RunChild(VC_PROGRAM, {"-encoder", Params},
                          EnvironmentWith({{"XDG_DATA_HOME", D + "/data"}, {"XDG_CACHE_HOME", D + "/cache"},
                                           {"VC_HEADLESS", "1"}}),
                          D + "/stdout.txt", D + "/stderr.txt", 300000);
  ASSERT_EQ(Rc, 0) << CommandOutput("tail -5 '" + D + "/stdout.txt' '" + D + "/stderr.txt'");
  EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" + Out +
                          "'"),
            "320,180\n");
  const std::string Frame =
      CommandOutput("ffmpeg -nostdin -v error -i '" + Out + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(Frame.size(), size_t(W * H * 3));
  auto At = [&](int X, int Y) {
    const size_t I = size_t((Y * W + X) * 3);
    return TRgb{uint8_t(Frame[I]), uint8_t(Frame[I + 1]), uint8_t(Frame[I + 2])};
  };
  auto Expect = [&](int X, int Y, TRgb Want, const char* What) {
    const TRgb G = At(X, Y);
    EXPECT_NEAR(G.R, Want.R, 24) << What << " at " << X << "," << Y;
    EXPECT_NEAR(G.G, Want.G, 24) << What << " at " << X << "," << Y;
    EXPECT_NEAR(G.B, Want.B, 24) << What << " at " << X << "," << Y;
  };
  Expect(112, 63, {255, 255, 255}, "the picture");
  Expect(218, 121, {255, 0, 0}, "the shadow down-right of the picture");
  Expect(112, 121, {255, 0, 0}, "the shadow below the picture");
  Expect(218, 25, {0, 0, 255}, "no shadow up-right");
  Expect(8, 60, {0, 0, 255}, "no shadow left");
  Expect(236, 100, {0, 0, 255}, "right of the shadow");
  Expect(112, 139, {0, 0, 255}, "below the shadow");
  Expect(272, 153, {255, 255, 255}, "the ellipse's middle");
  Expect(247, 153, {255, 255, 255}, "inside the ellipse's left end");
  Expect(272, 140, {255, 255, 255}, "inside the ellipse's top end");
  Expect(242, 137, {0, 0, 0}, "the mask's corner outside the ellipse");
  Expect(302, 169, {0, 0, 0}, "the mask's other corner");
}

}  // namespace
