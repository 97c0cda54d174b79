// The test picture of the 3D panel in a real window on the GL back end: the
// band and frames at the panel's edges and the rectangles at growing depths
// towards its centre, as the X server shows them.
#include "slideshow/viewer/Test3DPanel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"

namespace {

struct Test3DPanelWindow : testing::Test, sdltest::TStyledTestWindow {
  toolkittest::TStyledTestRoot* PanelRoot = nullptr;
  TTest3DPanel* Panel = nullptr;

  static void SetUpTestSuite() { sdltest::PrepareStyledWindowSuite(); }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    PanelRoot = new toolkittest::TStyledTestRoot(Form->Root);
    PanelRoot->Styles = Styles;
    PanelRoot->SetSize(400, 300);
    Panel = new TTest3DPanel(PanelRoot);
    Panel->SetBoundsRect({30, 20, 330, 220});
    Form->SetBoundsRect(Rect(60, 60, 460, 360));
    Form->Show();
    sdltest::PumpSDL(6);
  }
  void TearDown() override {
    TRefObject::Free(PanelRoot);
    CloseStyledWindow();
    TRefObject::Free(App);
  }
  uint32_t ShownAt(int32_t X, int32_t Y) const { return Shown[size_t(Y) * size_t(ShownW) + size_t(X)] & 0xFFFFFF; }
  static uint32_t PanelRgb(const TFColorA& C) { return uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }
};

TEST_F(Test3DPanelWindow, TheBandFramesAndDeeperRectanglesShowFromTheEdgeToTheCentre) {
  Capture("test3dpanel.ppm");
  const TRect R = Panel->GetWindowRect();
  ASSERT_EQ(R, Rect(30, 20, 330, 220));
  const int32_t MidY = (R.Top + R.Bottom) / 2, MidX = (R.Left + R.Right) / 2;
  // The yellow band reaches the panel's edge (and no farther); green and
  // navy follow one pixel in each.
  Expect(R.Left, MidY, 0xFFFF00, "yellow band at the left edge");
  Expect(R.Right - 1, MidY, 0xFFFF00, "yellow band at the right edge");
  Expect(MidX, R.Top, 0xFFFF00, "yellow band at the top edge");
  Expect(R.Left + 1, MidY, 0x008000, "green frame");
  Expect(MidX, R.Bottom - 2, 0x008000, "green frame at the bottom");
  EXPECT_NE(ShownAt(R.Left - 1, MidY), 0xFFFF00u) << "the band is clipped to the panel";
  // From the edge to the centre along the middle row the colours come in
  // order of depth, the farthest (the random colour) in the middle.
  const std::vector<uint32_t> Order = {0xFFFF00, 0x008000, 0x000080, 0xFF0000, 0x0000FF,
                                       PanelRgb(Panel->LastRandomColor)};
  std::vector<uint32_t> Runs;
  for (int32_t X = R.Left; X <= MidX; ++X) {
    const uint32_t C = ShownAt(X, MidY);
    if (Runs.empty() || Runs.back() != C) Runs.push_back(C);
  }
  std::string Seen;
  for (uint32_t C : Runs) Seen += std::to_string(C) + " ";
  size_t At = 0;
  for (uint32_t C : Runs) {
    while (At < Order.size() && Order[At] != C) ++At;
    ASSERT_LT(At, Order.size()) << "colour " << std::hex << C << " out of order; runs: " << Seen;
  }
  EXPECT_EQ(Runs.back(), Order.back()) << Seen;
  EXPECT_GE(Runs.size(), 5u) << Seen;
  Expect(MidX, MidY, PanelRgb(Panel->LastRandomColor) | 0xFF000000u, "the random colour in the middle");
}

// A menu bar the window draws itself moves the root control down by its
// height: the picture follows the panel, not the root's corner.
TEST_F(Test3DPanelWindow, ThePictureFollowsARootBelowTheWindowTop) {
  constexpr int32_t Bar = 23;
  PanelRoot->SetOrigin(0, Bar);
  Panel->Refresh();
  Capture("test3dpanel-root-moved.ppm");
  const TRect R = Panel->GetWindowRect();
  ASSERT_EQ(R, Rect(30, 20 + Bar, 330, 220 + Bar));
  const int32_t MidX = (R.Left + R.Right) / 2;
  Expect(MidX, R.Top, 0xFFFF00, "yellow band at the moved top edge");
  Expect(MidX, R.Bottom - 1, 0xFFFF00, "yellow band at the moved bottom edge");
  EXPECT_NE(ShownAt(MidX, R.Top - 1), 0xFFFF00u) << "the band is drawn above the panel";
}

}  // namespace
