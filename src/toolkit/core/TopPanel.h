#pragma once
// The fixed panel a scroll box shows above its view: always exactly as
// wide as the view, and the box lays itself out again when the panel's
// size changes.

#include "toolkit/core/FramePanel.h"

class TFrameScrollBox;

class TTopPanel : public TFramePanel {
public:
  TTopPanel(TDrawFrame* AFrame, TFrameScrollBox* AOwner) : TFramePanel(AFrame), Owner(AOwner) {}

  TFrameScrollBox* Owner = nullptr;

  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
};
