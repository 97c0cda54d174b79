#include "platform/sdl/SDLWaveOut.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "base/UTF8.h"
#include "files/Log.h"
#include "media/playback/MixerWaveOut.h"

namespace {

constexpr Uint16 SDLDeviceFrames = 1024;

void ReportSDLFailure(const char* Call) {
  StdDebugOut(u"SDL Audio Error: " + SysPathToString(Call) + u" err:" + SysPathToString(SDL_GetError()));
}

// ALSA's library reports what it cannot find (no sound card on the machine,
// no "default" device) on standard error from inside SDL's audio start, on
// every start of a program that plays sound. Those lines are the program's
// diagnostics: its handler sends them to the log (the console with "-v").
// The library is opened here so that SDL, opening it later, gets the same
// one with the handler in place; it stays loaded for the process's life.
using TAlsaErrorHandler = void (*)(const char* File, int Line, const char* Function, int Err, const char* Fmt, ...);

void AlsaErrorToLog(const char* File, int Line, const char* Function, int, const char* Fmt, ...) {
  char Text[512];
  va_list Args;
  va_start(Args, Fmt);
  std::vsnprintf(Text, sizeof Text, Fmt, Args);
  va_end(Args);
  char Where[256];
  std::snprintf(Where, sizeof Where, "ALSA lib %s:%d:(%s) ", File ? File : "?", Line, Function ? Function : "?");
  StdDebugOut(SysPathToString(std::string(Where) + Text));
}

void RouteAlsaErrors() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    void* Lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!Lib) return;  // no ALSA: SDL uses another driver or none
    using TSetHandler = int (*)(TAlsaErrorHandler);
    if (auto Set = reinterpret_cast<TSetHandler>(dlsym(Lib, "snd_lib_error_set_handler"))) Set(&AlsaErrorToLog);
  });
}

// The native rate of the default output, 0 when the driver does not tell.
int32_t SDLNativeRate() {
  SDL_AudioSpec Spec{};
  char* Name = nullptr;
  if (SDL_GetDefaultAudioInfo(&Name, &Spec, 0) != 0) return 0;
  SDL_free(Name);
  return Spec.freq;
}

class TSDLWaveOut : public TMixerWaveOut {
public:
  // Opens the device; false when SDL refuses.
  bool Open() {
    const TAudioFormat F = DefBufferFormat();
    SDL_AudioSpec Want{};
    Want.freq = F.SampleRate;
    Want.format = AUDIO_S16LSB;
    Want.channels = 2;
    Want.samples = SDLDeviceFrames;
    Want.callback = &TSDLWaveOut::Callback;
    Want.userdata = this;
    SDL_AudioSpec Have{};
    FDevice = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
    if (FDevice == 0) {
      ReportSDLFailure("SDL_OpenAudioDevice");
      return false;
    }
    // Always running: a device without started streams plays silence.
    SDL_PauseAudioDevice(FDevice, 0);
    return true;
  }

protected:
  int32_t GetNativeRate() override {
    if (!FNativeKnown) {
      FNative = SDLNativeRate();
      FNativeKnown = true;
      StdDebugOut(u"System Sample Rate ", FNative);
      StdDebugOut(u"Norvane Sample Rate ", ChooseOutputRate(FNative));
    }
    return FNative;
  }

  void Dispose() override {
    if (FDevice != 0) {
      SDL_PauseAudioDevice(FDevice, 1);
      SDL_CloseAudioDevice(FDevice);
      FDevice = 0;
    }
    if (FSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    FSubsystem = false;
    TMixerWaveOut::Dispose();
  }

private:
  static void SDLCALL Callback(void* User, Uint8* Stream, int Len) {
    static_cast<TSDLWaveOut*>(User)->Render(reinterpret_cast<int16_t*>(Stream), Len / 4);
  }

  SDL_AudioDeviceID FDevice = 0;
  bool FSubsystem = true;  // this device holds one start of SDL audio
  int32_t FNative = 0;
  bool FNativeKnown = false;
};

}  // namespace

TWaveOut* AllocSDLWaveOut() {
  RouteAlsaErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReportSDLFailure("SDL_InitSubSystem");
    return nullptr;
  }
  auto* Device = new TSDLWaveOut();
  if (!Device->Open()) {
    Device->Free();  // quits the audio start it held
    return nullptr;
  }
  return Device;
}

void InstallSDLAudio() { AllocWaveOutFunc = &AllocSDLWaveOut; }
