#include "platform/forms/Launcher.h"

TOpenWebPageFunc OpenWebPage = nullptr;
