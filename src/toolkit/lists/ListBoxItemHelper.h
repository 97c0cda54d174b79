#pragma once
// Tells the rows of a list box that come into view to fill in their
// captions (TFrameListBoxItem::DoInitCaption): on every size or origin change
// of the box's content, the visible rows are found (all rows when the content
// is not taller than the view, otherwise by bisection for one visible row,
// then widening up and down) and initialised inside one list lock. Kept in
// the list box's tags; forgets the box when it is destroyed.

#include <cstdint>

#include "base/Events.h"

class TFrameListBox;

class TListBoxItemHelper : public TEventHandler {
public:
  explicit TListBoxItemHelper(TFrameListBox* ABox);

  TFrameListBox* ListBox = nullptr;

  // Initialises the captions of the rows now visible.
  void Update();
  // The range of visible rows in the list's order; false when none.
  bool GetVisibleRange(int32_t& First, int32_t& Last);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};
