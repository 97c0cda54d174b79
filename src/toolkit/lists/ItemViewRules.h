#pragma once
// The selection and drop-position rules both item views follow (the view of
// cells and the view over caller controls): the selection a click or key
// gives with the toggle and range modifiers, the state a rubber band gives
// an item, and where a point inside an item binds a drop.

#include <cstdint>
#include <vector>

#include "platform/forms/InputTypes.h"
#include "toolkit/lists/FrameListView.h"

// The new selection after a click or key on Index (-1: none) with the
// keyboard shift K. Current: the selection now; Stored: the one saved at
// the gesture's start (shorter means unselected); Anchor: the fixed end of
// a Shift range; CurrentSelected: the current item's state. Multi-select:
// Command + Shift gives the range the current item's state, Shift selects
// the range (only it), Command toggles Index against Stored, else Index
// alone; single select: Index alone, toggled with Command.
std::vector<bool> ItemClickSelection(const std::vector<bool>& Current, const std::vector<bool>& Stored, int32_t Index,
                                     int32_t Anchor, bool CurrentSelected, TShiftState K, bool MultiSelect);
// An item's state under a rubber band: added to Stored with Shift, toggled
// against it with Command, else the hit alone.
bool ItemBandSelected(bool Stored, bool Hit, TShiftState K);
// Where a point X pixels into an item W wide binds a drop: the outer
// CBINDDISTANCE pixels bind nowhere, the left half before, the right after.
TItemBind ItemBindAt(int32_t X, int32_t W);
