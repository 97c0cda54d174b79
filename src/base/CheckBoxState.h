#pragma once
// The three states of a check box, shared by the check-box controls and the
// checked state of effect entries over their variants. Tool bar data
// stores the state as its number ("0", "1", "2").

#include <cstdint>

enum TCheckBoxState : uint8_t { cbs_Unchecked = 0, cbs_Neutral = 1, cbs_Checked = 2 };
