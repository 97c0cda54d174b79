// The built program's "-encoder" mode on a one-slide project with a button
// of the "Aqua" style of the project's buttons folder (a "btn.ini" and a
// picture made by ImageMagick): the encoded frame read back by the ffmpeg
// command line holds the style's normal picture, widened to the button, in
// the button's rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"

namespace {

// Nine pieces cut 10 pixels from every edge of one 60 x 40 picture for all
// three states.
std::string BtnEncIni() {
  std::string S;
  for (const char* Section : {"NormalState", "HoverState", "ClickState"}) {
    S += std::string("[") + Section + "]\n";
    S += "LeftTop=normal.png,0,0,10,10\nTop=normal.png,10,0,50,10\nRightTop=normal.png,50,0,60,10\n"
         "Right=normal.png,50,10,60,30\nRightBottom=normal.png,50,30,60,40\nBottom=normal.png,10,30,50,40\n"
         "LeftBottom=normal.png,0,30,10,40\nLeft=normal.png,0,10,10,30\nCenter=normal.png,10,10,50,30\n";
  }
  return S + "[TextParams]\nColor=0,0,0\nBtnOffset=20\nBtnMinWidth=0\n";
}

TEST(ButtonEncode, TheButtonsRectangleHoldsTheStylesNormalPicture) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  std::filesystem::create_directories(D + "/buttons/Aqua");
  // Red left columns, green right columns, white between.
  ASSERT_EQ(std::system(("convert -size 60x40 xc:white -fill red -draw 'rectangle 0,0 9,39' -fill lime -draw "
                         "'rectangle 50,0 59,39' -define png:color-type=6 '" +
                         D + "/buttons/Aqua/normal.png'")
                            .c_str()),
            0);
  std::ofstream(D + "/buttons/Aqua/btn.ini") << BtnEncIni();
  // The button is 50 % of the slide's height: the 60 x 40 picture at 2.25,
  // 135 x 90 around the centre (x 92.5..227.5, y 45..135). A theme without
  // a style folder falls back to "Aqua".
  std::ofstream(D + "/show.kivx")
      << "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\nPathToButtons=" << D << "/buttons/\n"
      << "[Times]\nopt_slidescount=1\nopt_synchpos1=400\n"
         "[Slide1]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n"
         "  object Btn:Button\n    Theme=NoSuchStyle\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=50\n      ScaleY=50\n    end\n"
         "  end\n"
         "end\n";
  TEncodedFrame F;
  ASSERT_NO_FATAL_FAILURE(F.Encode(D));
  // The probes keep out of the encoder's 8 x 8 blocks that hold an edge.
  // Buttons are shown: no line about objects that are not.
  EXPECT_EQ(CommandOutput("grep -c 'are not shown' '" + D + "/stdout.txt' '" + D + "/stderr.txt' | grep -v ':0'"), "");
  F.Expect(103, 90, {255, 0, 0}, "the left pieces");
  F.Expect(103, 52, {255, 0, 0}, "the left top corner");
  F.Expect(216, 90, {0, 255, 0}, "the right pieces");
  F.Expect(216, 122, {0, 255, 0}, "the right bottom corner");
  F.Expect(160, 90, {255, 255, 255}, "the centre");
  F.Expect(125, 55, {255, 255, 255}, "the top edge");
  F.Expect(80, 90, {0, 0, 255}, "left of the button");
  F.Expect(240, 90, {0, 0, 255}, "right of the button");
  F.Expect(160, 35, {0, 0, 255}, "above the button");
  F.Expect(160, 145, {0, 0, 255}, "below the button");
}

}  // namespace
