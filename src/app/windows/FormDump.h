#pragma once
// The test seam of windowed processes: with VC_FORM_DUMP=<folder> in the
// environment the process keeps a description of its shown windows in
// <folder>/forms-<pid>.txt, written when the dump starts, then rewritten at
// most every 15 ms and only when it changed (written under a temporary name,
// made anew with mode 0600 and never through a link, then renamed), and
// removed at exit. Starting the dump removes the dumps of processes that are
// gone (killed before they could remove theirs). Each shown form gives one line
//   form <window id> "<caption>" <left>,<top>,<right>,<bottom> active=<0|1>
// followed by one line per visible control
//   control <class> "<name>" <left>,<top>,<right>,<bottom> "<caption>" enabled=<0|1> checked=<0|1> focused=<0|1>
// (checked=1: a ticked box, a speed button shown pressed in, the highlighted
// row of a list or menu)
// with " shortened=1" after it for a caption shown cut short with an ellipsis
// and " moving=1" for a control that glides to a new place, or one inside it
// (a list's item after the row changed; its place is not yet where it stays)
// (rectangles in screen pixels; active=1 when the window has the keyboard
// focus and no modal run of another window holds it, so its keys and clicks
// reach it; a control's caption is the text of a
// caption, button, check box, edit or panel, or what a small progress bar
// shows).
// It changes nothing in the program. Main thread only.

#include <cstdint>

#include "base/Types.h"

class TFormServices;

// Starts the dump when the environment asks for it; WindowId gives a
// form's system window identifier (nil: 0).
void StartFormDump(uint64_t (*WindowId)(TFormServices* Form));
// Writes the file now when its text changed (also used by the timer).
void UpdateFormDump();
// Stops the timer and removes the file.
void StopFormDump();
// The text the dump would write now.
std::string FormDumpText();
