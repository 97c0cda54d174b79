#pragma once
// The application object of a process with windows.
//
// It shares the headless application's ordered post queue, terminate and
// exit locks and shut-down; only the loop's wait and wake differ. The loop
// waits in SDL's event queue (SDL_WaitEventTimeout), and a post made to an
// empty queue wakes it with a user event; every SDL event and every posted
// item runs on the main thread. An exception escaping one pass of the loop
// is printed ("exception with message " and the message in double quotes, or
// "unknown exception!!!") and the loop goes on. SDL_QUIT asks the forms to
// close, newest first. A file dropped on the program (SDL_DROPFILE) is
// handed over to it (HandOverOpenFile, base/OpenFiles.h);
// files named at launch come from the command line. A one-second tick calls
// the clipboard hook.

#include <cstdint>
#include <string>

#include "platform/linux/HeadlessApplication.h"

union SDL_Event;

class TSDLApplication : public THeadlessApplication {
public:
  TSDLApplication();

  void Initialize() override;
  // Handles the SDL events already waiting, then the scheduled posts.
  void ProcessMessages() override;

  // Whether quitting marks every window for recursive closing.
  static bool AllowRecClose;
  // The housekeeping tick (every 1000 ms while the loop runs): checks the
  // clipboard when the clipboard services install it; nil until then.
  static void (*OnClipboardCheck)();
  // Called for every SDL event before the windows see it; answering true
  // consumes it. Tests and services hook in here.
  static bool (*OnSDLEvent)(const SDL_Event& Event);

  // Asks every window to close, newest first (SDL_QUIT).
  static void CloseAllForms();
  // Ends the process when the connection to the X server is lost (the server
  // ended or was killed under the windows): called once, on the thread that
  // met the loss, with the display's name; it must not return, nor run the
  // exit handlers while other threads still run. Nil: the loss is said on
  // standard error and the process ends at once with exit code 1.
  static void (*OnDisplayLost)(const std::string& Display);

protected:
  void RunLoop() override;
  void WakeLoop() override;

private:
  void Dispatch(const SDL_Event& Event);
  // Dispatch inside the loop's exception frame.
  void DispatchGuarded(const SDL_Event& Event);
  void RunScheduled();
  uint32_t FWakeEvent = 0;
  uint32_t FLastTick = 0;
};

// The application menu's hiding. HideThisApp minimises every shown window of
// the process (popups aside) without telling its form: the window manager's
// task bar brings each back, and a window of them restored there brings the
// others back with it (ShowAllApps). ShowAllApps restores the windows it
// minimised, unless a form hid or showed its window meanwhile. Hiding other
// programs is not offered: no window manager takes that request from an
// application. Main thread.
void HideThisApp();
void ShowAllApps();

// Makes the process answer a lost X server connection as OnDisplayLost says
// (Xlib's own answer, exit(), would run the exit handlers while other
// threads still run). Called when SDL video starts.
void InstallX11IOErrorHandler();

// The application factory of a process with windows: the windowed
// application when SDL video starts, else (VC_HEADLESS=1 in the environment,
// no display, no GL 3.3 core) the headless one.
void CreateSDLApplication();
// Whether the process runs headless by choice (VC_HEADLESS=1).
bool HeadlessRequested();
