#pragma once
// The editors that some tool-bar items embed (the text comment's edit box,
// the list-size icon's slider pop-up, the drive button's drop-down list)
// live in the editors library, above this one. These hooks are how the tool
// bars reach them: plain function pointers, nil until the editors library
// fills them at start-up. While a hook is nil the item that needs it is not
// made (its allocator answers nil, and the tool-bar store logs the id).
// Main thread only.

#include <cstdint>

#include "base/Types.h"

class TDrawFrame;
class TFrameControl;
class TFrameSpeedButton;
class TRefObject;

// Makes the text comment's edit box on Frame, Width device pixels wide with
// one drop-down button; nil when it cannot. The comment owns the control
// like any child.
using TAllocToolBarEdit = TFrameControl* (*)(TDrawFrame* Frame, int32_t Width);
extern TAllocToolBarEdit ALLOCTOOLBAREDIT;

// The control whose change event (1) reports edits of the text in Edit (for
// the edit box, its inner text control); Edit itself when nil.
using TToolBarEditTextControl = TFrameControl* (*)(TFrameControl* Edit);
extern TToolBarEditTextControl TOOLBAREDITTEXTCONTROL;

// Reads and writes the text of an edit made by ALLOCTOOLBAREDIT. The writer
// is only called when the text differs.
using TGetToolBarEditText = String (*)(TFrameControl* Edit);
using TSetToolBarEditText = void (*)(TFrameControl* Edit, const String& Text);
extern TGetToolBarEditText GETTOOLBAREDITTEXT;
extern TSetToolBarEditText SETTOOLBAREDITTEXT;

// Turns Button into a slider pop-up button with the range Min..Max, no
// decimals, reporting every change while sliding; the helper it makes goes
// into the button's tags (the button frees it). Answers the helper; nil
// when it cannot.
using TAttachToolBarSlider = TRefObject* (*)(TFrameSpeedButton* Button, int32_t Min, int32_t Max);
extern TAttachToolBarSlider ATTACHTOOLBARSLIDER;

// Turns Button into a drop-down list button whose list the drive button
// fills; the helper it makes goes into the button's tags. Answers the
// helper; nil when it cannot.
using TAttachToolBarCombo = TRefObject* (*)(TFrameSpeedButton* Button);
extern TAttachToolBarCombo ATTACHTOOLBARCOMBO;
