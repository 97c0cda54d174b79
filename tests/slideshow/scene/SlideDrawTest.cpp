// A slide drawn end to end: loaded from its project sections, set to a time,
// drawn through the compositor and the output-frame wrapper on the GL back
// end and read back; probe pixels against a CPU reference.
#include <gtest/gtest.h>

#include <cmath>

#include "../../gpu/gl/GLTestDevice.h"
#include "SceneTestUtil.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "slideshow/scene/KivBox.h"

namespace {

constexpr int32_t W = 320, H = 180;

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

class SlideDraw : public testing::Test {
protected:
  TRendererDevice* Device = nullptr;
  T3DWrapper* Wrapper = nullptr;
  TSysBitmap* Frame = nullptr;
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;

  void SetUp() override {
    Device = _3DEngine()->AllocOffscreenDevice(W, H);
    Wrapper = new T3DWrapper;
    Wrapper->UpdateDevice(Device);
    Wrapper->Init({W, H}, false, false, false, false, false);
    ASSERT_TRUE(Wrapper->Ready);
    Wrapper->SetRenderMode(rm_Bitmap);
    Wrapper->ScreenState.ViewRect = {0, 0, W, H};
    Wrapper->ScreenState.SceneRect = {0, 0, float(W), float(H)};
    Wrapper->ScreenState.SceneSize = {float(W), float(H)};
    Frame = AllocSysBitmap(W, H, PF_BGRA8);
    Wrapper->Bitmap = Frame;
    Ini = IniFromText(Project);
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->SetSize({float(W), float(H)});
    Slide->VisSizeUpdate({float(W), float(H)});
  }
  void TearDown() override {
    Slide.Reset();
    TRefObject::Free(std::exchange(Frame, nullptr));
    TRefObject::Free(std::exchange(Wrapper, nullptr));
    TRefObject::Free(std::exchange(Device, nullptr));
  }
  void DrawAt(double T) {
    Slide->SetTime(T, false, true);
    ASSERT_TRUE(Wrapper->Draw(Slide.Get()));
  }
  TFColorA At(int32_t X, int32_t Y) const { return Frame->Pixels32(Y)[X]; }
};

// The background gradient spans the slide widened by 2 pixels on each side.
uint8_t GradientAt(int32_t Y) { return uint8_t(std::lround((Y + 0.5 + 2) / (H + 4) * 255)); }

void ExpectRGB(const TFColorA& Got, int R, int G, int B, const std::string& What) {
  EXPECT_NEAR(Got.R, R, 2) << What;
  EXPECT_NEAR(Got.G, G, 2) << What;
  EXPECT_NEAR(Got.B, B, 2) << What;
}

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
