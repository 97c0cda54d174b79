#pragma once
// The text comment item of tool bars: a caption (the title) with an edit
// box to its right, CCTRLSPACE apart and centred vertically. The edit box
// comes from the editors library through ALLOCTOOLBAREDIT
// (ToolBarEditors.h). Edits of its text are re-sent as the comment's event
// 1, the edit's click as its event 13; a new title widens the comment to
// its required width. Main thread only.

#include "toolkit/core/FrameControl.h"

class TFrameCaption;

class TFrameToolComment : public TFrameControl {
public:
  // Edit: made by ALLOCTOOLBAREDIT on a child frame (nil when the hook is
  // unset; use AllocTextComment, which refuses then).
  explicit TFrameToolComment(TDrawFrame* AFrame);

  TFrameControl* Edit = nullptr;
  TFrameCaption* Caption = nullptr;

  String GetText();
  // Only when the text differs from the current one.
  void SetText(const String& S);
  void DoReAlign();
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};
