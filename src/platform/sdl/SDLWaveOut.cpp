#include "platform/sdl/SDLWaveOut.h"

#include <SDL.h>

#include <memory>

#include "base/UTF8.h"
#include "files/Log.h"
#include "media/playback/MixerWaveOut.h"

namespace {

constexpr Uint16 SDLDeviceFrames = 1024;

void ReportSDLFailure(const char* Call) {
  StdDebugOut(u"SDL Audio Error: " + SysPathToString(Call) + u" err:" + SysPathToString(SDL_GetError()));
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
