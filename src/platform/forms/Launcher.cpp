/*
 * Defines the launcher hooks as nil pointers, so a caller must test a hook before calling it.
 */
#include "platform/forms/Launcher.h"

TOpenWebPageFunc OpenWebPage = nullptr;
TOpenFileFunc OpenFileWithSystem = nullptr;
TOpenFileFunc RevealFileInFolder = nullptr;
