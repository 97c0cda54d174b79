/*
 * Paints a layered colour test. DoPaint3D lets the base class paint first, then sends filled
 * rectangles to the GPU screen through FillDepthRect.
 */
#include "slideshow/viewer/Test3DPanel.h"

#include "gpu/Screen3D.h"

namespace {

// The rectangle (L, T)-(R, B) at Depth as two triangles of one colour.
void FillDepthRect(T3DScreen* Screen, const TFColorA& C, float L, float T, float R, float B, float Depth) {
  Screen->Draw2Triangles(C, C, C, C, {L, T, Depth}, {R, T, Depth}, {L, B, Depth}, {R, B, Depth});
}

}  // namespace

TTest3DPanel::TTest3DPanel(TFrameControl* AParent) : TFrame3DPanel(AParent), FRandom(std::random_device{}()) {}

void TTest3DPanel::DoPaint3D(T3DScreen* Screen, const TRect& R, const TRect& Clip) {
  TFrame3DPanel::DoPaint3D(Screen, R, Clip);
  const float W = float(RectWidth(R)), H = float(RectHeight(R));
  // The first three share depth 0 and shrink inwards, so the order matters: each leaves a rim of
  // the one before. At a width of 100, yellow spans -10 to 110, green 1 to 99 and navy 2 to 98.
  FillDepthRect(Screen, {0, 255, 255, 255}, -10, -10, W + 10, H + 10, 0);  // yellow (B, G, R, A)
  FillDepthRect(Screen, {0, 128, 0, 255}, 1, 1, W - 1, H - 1, 0);          // green
  FillDepthRect(Screen, {128, 0, 0, 255}, 2, 2, W - 2, H - 2, 0);          // navy
  FillDepthRect(Screen, {0, 0, 255, 255}, 2, 2, W - 2, H - 2, 200);        // red
  FillDepthRect(Screen, {255, 0, 0, 255}, 2, 2, W - 2, H - 2, 500);        // blue
  std::uniform_int_distribution<int> Byte(0, 255);
  LastRandomColor = {uint8_t(Byte(FRandom)), uint8_t(Byte(FRandom)), uint8_t(Byte(FRandom)), 255};
  FillDepthRect(Screen, LastRandomColor, 2, 2, W - 2, H - 2, 10000);
}
