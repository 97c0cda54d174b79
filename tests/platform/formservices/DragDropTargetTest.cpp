// The drop mode offered for the modifier keys.
#include "platform/formservices/DragDropTarget.h"

#include <gtest/gtest.h>

namespace {

// Runs SelectMode over a table of offered modes and held keys. Ctrl alone asks for copy and Alt
// alone for link. When that mode is not offered, or both keys are held, the plain rule tries move,
// then copy, then link, and link is also the answer when nothing is offered.
TEST(DropModeTest, TheModifierKeysPickTheOfferedMode) {
  const TDropModes All = DropModeBit(dm_Copy) | DropModeBit(dm_Move) | DropModeBit(dm_Link);
  const TDropModes CopyMove = DropModeBit(dm_Copy) | DropModeBit(dm_Move);
  const TDropModes CopyOnly = DropModeBit(dm_Copy);
  struct {
    TDropModes Available;
    TShiftState Shift;
    TDropMode Want;
  } Cases[] = {
      {All, {ssCtrl}, dm_Copy},
      {DropModeBit(dm_Move), {ssCtrl}, dm_Move},  // Ctrl without copy: the plain rule
      {All, {ssAlt}, dm_Link},
      {CopyMove, {ssAlt}, dm_Move},
      {CopyOnly, {ssShift, ssCtrl}, dm_Copy},
      {0, {ssAlt}, dm_Link},
      {All, {}, dm_Move},
      {CopyOnly, {}, dm_Copy},
      {DropModeBit(dm_Link), {ssShift}, dm_Link},
      {0, {}, dm_Link},
      {All, {ssCtrl, ssLeft}, dm_Copy},  // mouse buttons do not count
      {All, {ssCtrl, ssAlt}, dm_Move},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(SelectMode(C.Available, C.Shift), C.Want) << int(C.Available) << " " << int(C.Shift.Bits);
}

}  // namespace
