#pragma once
// The option list's cell kinds beyond header, divider and caption: each
// allocator makes one cell with one control (made with no name) and fixes
// how its value reads and writes the control and what the text given with
// TOptionsLine::Add means for it.
//
// Values: check boxes "1" checked, "0" unchecked, "2" neutral (any other
// text unchecks); radio and speed buttons "1" / "0"; edits, captions and
// multi-line texts their text; memos their text as one INI value (breaks
// as backslash-n); push buttons their caption; drop-downs and list boxes
// the index of the shown item; number edits and track bars numbers with
// the decimals of their parameters ("min:0;max:100;dec:1;def:59").

#include "toolkit/options/OptionsProp.h"

TOptionsProp* AllocPropCheckBox(TDrawFrame* AFrame);
TOptionsProp* AllocPropRadioBtn(TDrawFrame* AFrame);
TOptionsProp* AllocPropEdit(TDrawFrame* AFrame);
TOptionsProp* AllocPropEditText(TDrawFrame* AFrame);
TOptionsProp* AllocPropEditFloat(TDrawFrame* AFrame);
TOptionsProp* AllocPropTrackBar(TDrawFrame* AFrame);
TOptionsProp* AllocPropText(TDrawFrame* AFrame);
TOptionsProp* AllocPropTextEx(TDrawFrame* AFrame);
TOptionsProp* AllocPropMemoText(TDrawFrame* AFrame);
TOptionsProp* AllocPropButton(TDrawFrame* AFrame);
TOptionsProp* AllocPropSpeedButton(TDrawFrame* AFrame);
TOptionsProp* AllocPropComboBox(TDrawFrame* AFrame);
TOptionsProp* AllocPropListBox(TDrawFrame* AFrame);

// The parameter ids of number edits and track bars ("Min", "Max", "Dec" or
// "Decimals", "Def" or "Default"; track bars take no default).
inline constexpr int32_t OPTPARAM_MIN = 0;
inline constexpr int32_t OPTPARAM_MAX = 1;
inline constexpr int32_t OPTPARAM_DEC = 2;
inline constexpr int32_t OPTPARAM_DEF = 3;
