#pragma once
// The converter window in the program: the mode hook that makes it, the
// window's platform requests, and the test seam that describes the shown
// windows in a file.
//
// InstallConverterWindow chains CreateConverterWindow: in a process that
// shows windows (ShowsWindows answers true when the hook runs) it makes the
// converter window with the files handed over; otherwise the hook it
// replaced runs (the window-less converter queues the files).

#include <cstdint>

#include "base/Types.h"

class TFormServices;
class TMainFrame;
class TStringList;

struct TConverterPlatform {
  bool (*ShowsWindows)() = nullptr;  // nil: never
  void (*HideApp)() = nullptr;
  // Nil where the platform cannot hide other programs: the menu does not
  // offer it.
  void (*HideOtherApps)() = nullptr;
  void (*ShowAllApps)() = nullptr;
  // The system's identifier of a form's window (0 when unknown).
  uint64_t (*WindowId)(TFormServices* Form) = nullptr;
};
extern TConverterPlatform ConverterPlatform;

// The product's web page that Help > Website opens; while it is empty (the
// default) or no browser opener is installed, the menu does not offer it.
extern String ProductWebsite;

// Also installs the windows' translation (Translator.h).
void InstallConverterWindow(const TConverterPlatform& Platform);

// Makes and shows the converter window (TaskID empty or a task; Files nil
// or supported videos, added to the window). Returns the window, which its
// form owns.
TMainFrame* ShowConverterWindow(const String& TaskID, TStringList* Files);
// The window made last, nil once it is gone.
TMainFrame* GetConverterWindow();
