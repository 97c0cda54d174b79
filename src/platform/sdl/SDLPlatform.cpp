#include "platform/sdl/SDLPlatform.h"

#include "base/Application.h"
#include "platform/sdl/SDLApplication.h"

void InstallSDLPlatform() { CreateQzApplication = &CreateSDLApplication; }
