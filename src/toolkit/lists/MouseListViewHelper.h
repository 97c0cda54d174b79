#pragma once
// A gesture helper for the item view over caller controls: attached to a
// view, it turns the view's mouse and key events into click, drag and band
// selection callbacks for a descendant that does not derive from the view.
// A left press alone starts; a move from a press on an item that was
// selected at the view's last press becomes a drag once it passes the drag
// distance, any other move a band selection; a release ends the gesture; a
// second press, a double click, Escape or the mouse leaving the view
// cancel it. Main thread only.

#include <cstdint>
#include <vector>

#include "base/Events.h"
#include "toolkit/lists/MouseListBoxHelper.h"  // TMouseState, shared with the list boxes' helper

class TMouseData;
class TVirtualListView;

class TMouseListViewHelper : public TEventHandler {
public:
  // Listens to the view's mouse, mouse-left and key events.
  explicit TMouseListViewHelper(TVirtualListView* AView);

  TVirtualListView* View = nullptr;  // nil once the view is gone
  TMouseState MouseState = msNone;
  TMouseData* PressData = nullptr;   // owned, made on the first press
  TRefObject* PressTarget = nullptr;  // the sender of the press; not owned
  std::vector<bool> StoredSelection;

  virtual void DoClick() = 0;
  virtual void DoDragging() = 0;
  // True on release; the descendant sets MouseState.
  virtual void DoDragEnd(bool Accept) = 0;
  virtual void DoSelectStart() = 0;
  virtual void DoSelectChange(TMouseData* Mouse) = 0;
  // True on release; the descendant sets MouseState.
  virtual void DoSelectEnd(bool Accept) = 0;

  void OnMouseEvent(TRefObject* Sender, TMouseData* Mouse);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void DoActionStart(TRefObject* Sender, TMouseData* Mouse);
  void DoActionCancel();
  void DoActionMove(TMouseData* Mouse);
  // A double click, Escape or leaving: the gesture ends without effect.
  void DoAbort();
};
