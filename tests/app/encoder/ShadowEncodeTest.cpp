// The built program's "-encoder" mode on a one-slide project whose picture
// casts a red shadow and whose second object is a preset mask: the encoded
// frame read back by the ffmpeg command line, probed where the shadow and
// the ellipse's edges must be.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "EncodedFrame.h"
#include "TempFolder.h"

namespace {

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
  TEncodedFrame F;
  ASSERT_NO_FATAL_FAILURE(F.Encode(D));
  F.Expect(112, 63, {255, 255, 255}, "the picture");
  F.Expect(218, 121, {255, 0, 0}, "the shadow down-right of the picture");
  F.Expect(112, 121, {255, 0, 0}, "the shadow below the picture");
  F.Expect(218, 25, {0, 0, 255}, "no shadow up-right");
  F.Expect(8, 60, {0, 0, 255}, "no shadow left");
  F.Expect(236, 100, {0, 0, 255}, "right of the shadow");
  F.Expect(112, 139, {0, 0, 255}, "below the shadow");
  F.Expect(272, 153, {255, 255, 255}, "the ellipse's middle");
  F.Expect(247, 153, {255, 255, 255}, "inside the ellipse's left end");
  F.Expect(272, 140, {255, 255, 255}, "inside the ellipse's top end");
  F.Expect(242, 137, {0, 0, 0}, "the mask's corner outside the ellipse");
  F.Expect(302, 169, {0, 0, 0}, "the mask's other corner");
}

}  // namespace
