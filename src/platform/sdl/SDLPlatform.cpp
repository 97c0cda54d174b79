/*
 * Registers the SDL application, forms, screen, audio and clipboard with the toolkit; the
 * application and screen are stored as factory functions to be called later.
 */
#include "platform/sdl/SDLPlatform.h"

#include "base/Application.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLClipboard.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLScreen.h"
#include "platform/sdl/SDLWaveOut.h"

void InstallSDLPlatform() {
  CreateQzApplication = &CreateSDLApplication;
  RegisterSDLFormController();
  ALLOCSCREEN = &AllocSDLScreen;
  InstallSDLAudio();
  InstallSDLClipboard();
}
