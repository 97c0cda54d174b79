#pragma once
// The controls library's start-up: fills the allocator hooks of the
// standard controls (ALLOCFRAMEBUTTON, ALLOCFRAMECHECKBOX,
// ALLOCFRAMERADIOBUTTON, ALLOCFRAMESPEEDBUTTON, ALLOCFRAMESCROLLBAR, ...)
// with the styled classes. Called from main and from the test main of the
// controls' tests before any control is made; calling it again changes
// nothing.

void InstallToolkitControls();
