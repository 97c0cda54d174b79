#pragma once
// The option-list cell kinds for the parameters of transition effects. Each
// allocator makes a cell with one control and a value function that turns
// the control's state into the cell's string value and back:
//   AllocPropTimeEdit            seconds shown, milliseconds stored ("1500"
//                                shows 1.5)
//   AllocPropSpinIntEdit         a whole number with spin buttons
//   AllocPropSliderEdit          a number with a pop-up slider (0 .. 100, no
//                                decimals unless the caller changes them)
//   AllocPropSliderEdit_Percent  a percentage shown, a fraction stored
//   AllocPropSmoothEdit          the same from 0.1 to 200 % with one decimal
//   AllocPropClockWice, AllocPropVariants, AllocPropShapes
//                                button tables of the two senses of
//                                rotation, the nine positions, three shapes
//   AllocPropButtonTable         an empty button table
//   AllocPropDir_Gates, AllocPropDir8Out, AllocPropDir8In, AllocPropDir4
//                                direction tables configured by their texts
//   AllocPropCheckList           a check list (the caller adds the items)
//   AllocPropComboList           a drop-down list button, the value counted
//                                from 1 (the caller fills the entries)
// Button tables store one "1" or "0" per visible button that is not the
// function button, row by row; check lists one per item. Texts that are
// not numbers read as 0 (the drop-down list: 1). Icons come through
// ALLOCEFFECTICON (EffectIcons.h): without it the tables show no icons.
// Main thread only.

#include "base/Types.h"
#include "toolkit/options/OptionsProp.h"

class TFrameControl;

TOptionsProp* AllocPropTimeEdit(TDrawFrame* AFrame);
TOptionsProp* AllocPropSpinIntEdit(TDrawFrame* AFrame);
TOptionsProp* AllocPropSliderEdit(TDrawFrame* AFrame);
TOptionsProp* AllocPropSliderEdit_Percent(TDrawFrame* AFrame);
TOptionsProp* AllocPropSmoothEdit(TDrawFrame* AFrame);
TOptionsProp* AllocPropClockWice(TDrawFrame* AFrame);
TOptionsProp* AllocPropVariants(TDrawFrame* AFrame);
TOptionsProp* AllocPropShapes(TDrawFrame* AFrame);
TOptionsProp* AllocPropCheckList(TDrawFrame* AFrame);
TOptionsProp* AllocPropButtonTable(TDrawFrame* AFrame);
TOptionsProp* AllocPropDir_Gates(TDrawFrame* AFrame);
TOptionsProp* AllocPropDir8Out(TDrawFrame* AFrame);
TOptionsProp* AllocPropDir8In(TDrawFrame* AFrame);
TOptionsProp* AllocPropDir4(TDrawFrame* AFrame);
TOptionsProp* AllocPropComboList(TDrawFrame* AFrame);

// The value functions (control, value, set): with Set the value is written
// into the control at once; the result is the value the control shows.
String EffectTimeGetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectIntGetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectSliderGetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectPercentGetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectButtonTableGetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectCheckListGetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectComboListGetSet(TFrameControl* Control, const String& Value, bool Set);
// Of the same family, installed by no allocator: the button-table walk from
// the last row and column back; the four directions of a 3 x 3 table (left,
// top, right, bottom; the centre pressed with all four); a number with
// three decimals at most.
String EffectButtonTableBackGetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectDir4GetSet(TFrameControl* Control, const String& Value, bool Set);
String EffectNumberGetSet(TFrameControl* Control, const String& Value, bool Set);
