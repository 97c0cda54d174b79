#pragma once
// One cell of the item view: it holds the caller's content control,
// centred, and a selection frame over its whole size. The cell is selected
// when its frame is shown; every change of that state performs event 101
// (CELL_EVENT_SELECTION) on the cell. Main thread only.

#include <cstdint>

#include "toolkit/core/FrameControl.h"

class TFrameListView;
class TVirtualSelection;

// Performed on a cell whenever its selected state changes.
inline constexpr int32_t CELL_EVENT_SELECTION = 101;

class TListViewItem : public TFrameControl {
public:
  TListViewItem(TDrawFrame* AFrame, TFrameListView* AOwner);

  TFrameControl* Content = nullptr;  // child; nil until SetControl
  TFrameListView* Owner = nullptr;
  TVirtualSelection* Selection = nullptr;  // child

  // Unlinks the old content, follows the new one's size and mouse, centres it.
  void SetControl(TFrameControl* Control);
  // Moves the cell to Index (0..count - 1) of the view's items in one batch.
  void SetItemIndex(int32_t AIndex);
  bool GetSelected() const;
  // Shows the frame only for True on a cell that may be selected.
  void SetSelected(bool Value);
  bool GetCanSelect() const;
  void SetCanSelect(bool Value);
  virtual void DoChangeSelection();
  bool IsActiveItem();
  // The cell's window rectangle meets the viewport grown by the margins.
  bool IsDrawing();
  void CenterContent();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  // The deepest control of the cell's subtree under the local point.
  TFrameControl* HitTestWithChilds(int32_t X, int32_t Y, TPoint& P, int32_t& Code);

protected:
  void Dispose() override;

private:
  void QueryActive(TFrameControl* Sender, bool& Answer) { (void)Sender, Answer = IsActiveItem(); }
  void QueryDrawing(TFrameControl* Sender, bool& Answer) { (void)Sender, Answer = IsDrawing(); }
};
