#pragma once
// The link under the task list that shows or hides the finished tasks:
// "Show Finished" while they are hidden, "Hide Finished" while they are
// shown. A click on the link or a left-button press on the control toggles
// the state; every state set raises the change event (1).

#include <cstdint>

#include "toolkit/core/FramePanel.h"

class TFrameCaption;

enum TShowTaskState : int32_t { stsHide = 0, stsShow = 1 };

class TFrameShowHideTaskControl : public TFramePanel {
public:
  explicit TFrameShowHideTaskControl(TDrawFrame* AFrame);

  TShowTaskState State = stsShow;
  TFrameCaption* Caption = nullptr;

  void SetState(TShowTaskState AState);
  void Realign();
  int32_t GetRequiredWidth() override;
  void DoMouse(TMouseData* M) override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};
