#pragma once
// Button tables configured by a text of ';'-separated "key:value" items
// (keys without regard to case, the first item of a key wins):
//   col, row  the grid (decimal; 0 when absent or not a number)
//   used      one character per button in row-major order: '0' hides it,
//             '1' shows it, '2' makes it the function button
//   icons     icon numbers of the direction sheet per button, '-'
//             separated; an empty entry gives no icon
// The icons come from the four direction sheets "BTNRES100_PNG" ..
// "BTNRES200_PNG" (8 x 3 icons each) through ALLOCEFFECTICON. Main thread
// only.

#include "base/Types.h"

class TFrameButtonTable;

// The direction tables of the effect editors.
extern const String CONFIG_DIR_GATES;  // 4 x 2: meeting pairs over double arrows
extern const String CONFIG_DIR8OUT;    // 3 x 3 pointing away from the centre
extern const String CONFIG_DIR8IN;     // 3 x 3 pointing toward the centre
extern const String CONFIG_DIR4;       // 3 x 3 without corners

// Configures Table from Text; false (nothing changed) for an empty text.
bool ConfigButtonTable(TFrameButtonTable* Table, const String& Text);
