// A slide drawn end to end: loaded from its project sections, set to a time,
// drawn through the compositor and the output-frame wrapper on the GL back
// end and read back; probe pixels against a CPU reference.
#include <gtest/gtest.h>

#include <cmath>

#include "SlideRender.h"
#include "slideshow/scene/KivBox.h"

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
