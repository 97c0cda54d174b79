#pragma once
// Start-up and hand-over timelines: with VC_TRACE set (to anything but "0")
// every mark writes one line "vc-trace <pid> <seconds> <what>" to standard
// error, the seconds on the monotonic clock every process of the machine
// shares (a driver's own time.monotonic() lines up with them). Without it a
// mark costs one test of a flag read once. Any thread.

// True when marks are written.
bool TraceMarksOn();
// Writes the mark when marks are on; What is plain text without a line end.
void TraceMark(const char* What);
