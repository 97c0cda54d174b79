#pragma once
// The launcher hooks of the user interface: what the platform's launching
// services open on the user's behalf. Each hook is nil until those services
// install it at start-up; a caller then opens nothing and says so in the
// log. Tests put recording fakes here.

#include "base/ProcessStart.h"
#include "base/Types.h"

// Opens a web address in the user's browser; false when nothing was opened.
// The hook decides which addresses it accepts.
using TOpenWebPageFunc = bool (*)(const String& URL);
extern TOpenWebPageFunc OpenWebPage;

// Opens a file with the desktop's default application (never runs it as a
// program); false when nothing was started. What was started may still fail
// (the opener finds no application for the file): Report's box learns how it
// ended, an exit code other than 0 saying it failed.
using TOpenFileFunc = bool (*)(const String& Path, const TProcessEndReport& Report);
extern TOpenFileFunc OpenFileWithSystem;
// Shows the folder that holds a file; false when nothing was opened.
extern TOpenFileFunc RevealFileInFolder;
