#pragma once
// The launcher hooks of the user interface: what the platform's launching
// services open on the user's behalf. Each hook is nil until those services
// install it at start-up; a caller then opens nothing and says so in the
// log. Tests put recording fakes here.

#include "base/Types.h"

// Opens a web address in the user's browser; false when nothing was opened.
// The hook decides which addresses it accepts.
using TOpenWebPageFunc = bool (*)(const String& URL);
extern TOpenWebPageFunc OpenWebPage;
