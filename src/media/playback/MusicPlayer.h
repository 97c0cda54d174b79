#pragma once
// The music player contract the show's preview programs against: a player
// gives channels, each one file (or mix description) opened at a position;
// the player's clock is the audio clock of the preview. `MusicAlloc` makes
// the process's player; `InstallPreviewAudio` fills it with the audio player
// over the current wave output device.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "media/playback/Forward.h"

// (Sender, FileName) -> a new stream reference or nil.
using TMusicStreamCallback = std::function<TStream*(TRefObject* Sender, const String& FileName)>;

class TMusicPlayer : public TRefObject {
public:
  virtual bool GetIsOpen() = 0;
  float GetVolume() const { return FVolume; }
  // Stores the master volume.
  virtual void SetVolume(float Volume) { FVolume = Volume; }
  // The audio clock in ms.
  virtual double GetTime() = 0;
  // A new channel reference, or nil.
  virtual TChannel* CreateChannel(const String& FileName, int32_t StartPos) = 0;
  // The stream callback's result when one is set, else ReadFile of the name.
  TStream* DoGetStream(TRefObject* Sender, const String& FileName);

  TMusicStreamCallback StreamCallback;

protected:
  float FVolume = 1.0f;
};

class TChannel : public TRefObject {
public:
  virtual TMusicPlayer* GetOwner() = 0;
  virtual String GetFileName() = 0;
  virtual float GetVolume() = 0;
  virtual void SetVolume(float Volume) = 0;
  virtual int32_t GetDuration() = 0;
  virtual int32_t GetPosition() = 0;
  virtual void SetPosition(int32_t Ms) = 0;
  virtual bool Play(int32_t Arg) = 0;
  virtual bool Stop(int32_t Arg) = 0;
  virtual bool IsPlayed() = 0;
};

// Makes the preview's player (a new reference); nil until installed.
using TMusicAllocFunc = TMusicPlayer* (*)();
extern TMusicAllocFunc MusicAlloc;

// Fills MusicAlloc with the audio player of the current device.
void InstallPreviewAudio();
