#pragma once
// A small overridable opener of audio files.

#include "base/RefObject.h"
#include "base/Types.h"
#include "media/audio/AudioSource.h"

class TAudioAccessor : public TRefObject {
public:
  // Opens FileName at Position (ms); the base uses LoadAudioFromFile.
  // Returns a new reference or nil.
  virtual TAudioSource* DoGetAudio(const String& FileName, double Position);
  // Works on a nil accessor too (then LoadAudioFromFile). Nil when the file
  // cannot be opened or the position lies past its end.
  static TAudioSource* GetAudio(TAudioAccessor* Accessor, const String& FileName, double Position);
  // GetAudio converted to Format (ConvertAudioSource).
  static TAudioSource* GetAudioEx(TAudioAccessor* Accessor, const String& FileName, double Position,
                                  const TAudioFormat& Format);
};
