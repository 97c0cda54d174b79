#pragma once
// The progress box of a background job shown over a control of the window:
// one caption over a thin bar of whole percents, on a tone of the window's
// styles. It stays centred in its parent, also when the parent is resized.
// Main thread only.
#include <cstdint>

#include "base/Types.h"
#include "toolkit/core/FramePanel.h"

class TFrameCaption;
class TFrameSmallProgress;

class TProgressPanel : public TFramePanel {
public:
  explicit TProgressPanel(TDrawFrame* AFrame);

  TFrameCaption* Caption = nullptr;
  TFrameSmallProgress* Progress = nullptr;  // nil while no controls are installed

  // The caption and the bar (0..100, whole percents); re-laid out.
  void SetProgress(const String& AText, int32_t APercent);
  // Centres the panel in its parent.
  void ToCenter();
  // Places the caption and the bar and takes the height they need.
  void Realign();
  // The parent's size changes re-centre the panel.
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

// A new panel on a new frame of AParent, laid out and centred in it.
TProgressPanel* AllocProgressPanel(TFrameControl* AParent);
