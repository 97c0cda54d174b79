#pragma once
// The memo's caret: a blinking bar drawn over the text that follows the
// memo's caret position, scrolls it into view and tells the window where
// text input happens. It also turns the memo's key-down and mouse events
// into caret moves, selections and edits (through the memo's input client
// when it has one). Moves answer the new caret position and whether they
// could move. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "platform/forms/FormController.h"
#include "toolkit/core/FrameControl.h"

class TFrameMemo;
class TMouseData;

class TFrameMemoCaret : public TFrameControl {
public:
  // On a new frame of the memo content's parent, after the content.
  explicit TFrameMemoCaret(TFrameMemo* AMemo);

  TFrameMemo* Memo = nullptr;
  TPoint Anchor;  // kept for vertical moves
  uint32_t LastClickTime = 0;
  TPoint LastClickPoint;
  int32_t ClickCount = 0;
  bool KeepAnchor = false;
  uint32_t BlinkStart = 0;
  bool CaretOn = true;
  TInputParams InputParams;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterFontChange();
  void DoAfterCaretChange();
  void DoAfterSetOrigin() override;
  void ForceRefresh();
  void DoVisibleChange() override;
  void DoAnimate() override;
  void ChangeState(bool On);
  void DoPaint(TDrawSurface* Surface) override;
  void DoUpdateCaretIme();
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  bool DoPopupMenu(TMouseData*) { return false; }
  TPoint GetCaret() const;
  void SetCaret(const TPoint& P);

  bool MoveLeft(const TPoint& From, TPoint& P);
  bool MoveLeft(TPoint& P);
  bool MoveRight(const TPoint& From, TPoint& P);
  bool MoveRight(TPoint& P);
  bool MoveUp(TPoint& P);
  bool MoveDown(TPoint& P);
  bool MovePageUp(TPoint& P);
  bool MovePageDown(TPoint& P);
  bool MoveHome(TPoint& P);
  bool MoveEnd(TPoint& P);
  bool MoveBegining(TPoint& P);
  bool MoveEnding(TPoint& P);
  bool MoveBlockLeft(TPoint& P, TPoint& Q);
  bool MoveBlockLeft(const TPoint& From, TPoint& P, TPoint& Q);
  bool MoveBlockRight(TPoint& P, TPoint& Q);
  bool MoveBlockRight(const TPoint& From, TPoint& P, TPoint& Q);
  bool CaretAtAbsPoint(const TPoint& WindowPoint, TPoint& P);

  void OnMemoKeyboard(TKeyboardData* Data);
  void OnMemoMouse(TMouseData* M);
  bool DoMouseDown(TMouseData* M);
  bool DoMouseMove(TMouseData* M);
  bool DoMouseUp(TMouseData* M);
  bool DoDoubleClick(TMouseData* M);
  bool DoWheel(int32_t Delta, bool Vertical);
  // The clipboard and history shortcuts; true when handled.
  bool ShortCut_InputClient(int32_t Key, TShiftState Shift);

private:
  bool MoveVertical(int32_t DY, TPoint& P);
};
