// The process's answer to a lost X server connection. Kept apart: X11's
// headers define macros that clash with the rest of the platform layer.
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/sdl/SDLApplication.h"

namespace {

// Xlib calls this on whichever thread met the broken connection, and calls
// exit() itself once a handler returns: two threads that both met it (the
// main loop and a timer or render thread) would run the exit handlers
// together while the others still use what those free. So the first thread
// ends the process through the application's hook (or plainly), without
// running the exit handlers, and every later one waits for that end.
int OnX11IOError(Display* D) {
  static std::atomic<bool> Met{false};
  if (Met.exchange(true))
    for (;;) pause();
  const char* Name = D ? DisplayString(D) : nullptr;
  const std::string Display = Name && *Name ? Name : "(unknown)";
  if (TSDLApplication::OnDisplayLost) TSDLApplication::OnDisplayLost(Display);
  const std::string Line = "the connection to the display " + Display + " was lost\n";
  (void)!write(STDERR_FILENO, Line.data(), Line.size());
  std::_Exit(1);
}

}  // namespace

void InstallX11IOErrorHandler() { XSetIOErrorHandler(&OnX11IOError); }
