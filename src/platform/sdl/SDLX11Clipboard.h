#pragma once
// Pictures on the X server's CLIPBOARD selection as "image/png". The process
// owns the selection through a connection and an unmapped window of its own,
// served by a thread (so a peer's request is answered while the main thread
// is busy); reading asks the owner through a second connection and accepts
// the INCR transfer of large pictures. Kept apart: X11's headers define
// macros that clash with the system's own names.
#include <cstdint>
#include <string>

// Takes the CLIPBOARD selection offering Png as "image/png"; false without an
// X display or when the server refused the ownership.
bool X11ClipboardSetPng(const std::string& Png);
// The "image/png" bytes of the CLIPBOARD's owner (our own when we own it);
// false when there is none, the owner offers no picture or does not answer
// within TimeoutMs.
bool X11ClipboardGetPng(std::string& Png, uint32_t TimeoutMs);
// How often another owner took the selection from us.
uint32_t X11ClipboardLosses();
// Stops serving and closes the connection (process end, tests).
void X11ClipboardShutdown();
