#pragma once
// A 3D panel that draws a test picture straight onto its window's GPU
// screen: a yellow band around the panel, a green and a navy frame inside
// it, then three rectangles over the navy one at growing depths (red at
// 200, blue at 500 and one of a random opaque colour at 10000), each
// farther one drawn after the nearer. For checking the GPU path of the
// preview; nothing in the program shows one. Main thread only.

#include <cstdint>
#include <random>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "slideshow/viewer/Frame3DPanel.h"

class TTest3DPanel : public TFrame3DPanel {
public:
  explicit TTest3DPanel(TFrameControl* AParent);

  // The random colour of the last picture drawn.
  TFColorA LastRandomColor{};

  void DoPaint3D(T3DScreen* Screen, const TRect& R, const TRect& Clip) override;

private:
  std::minstd_rand FRandom;
};
