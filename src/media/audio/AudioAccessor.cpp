#include "media/audio/AudioAccessor.h"

#include "media/audio/AudioFactories.h"

TAudioSource* TAudioAccessor::DoGetAudio(const String& FileName, double Position) {
  return LoadAudioFromFile(FileName, Position);
}

TAudioSource* TAudioAccessor::GetAudio(TAudioAccessor* Accessor, const String& FileName, double Position) {
  TAudioSource* S = Accessor ? Accessor->DoGetAudio(FileName, Position) : LoadAudioFromFile(FileName, Position);
  if (S && S->GetBytePosition() > S->GetSize()) {
    S->Free();
    return nullptr;
  }
  return S;
}

TAudioSource* TAudioAccessor::GetAudioEx(TAudioAccessor* Accessor, const String& FileName, double Position,
                                         const TAudioFormat& Format) {
  return ConvertAudioSource(GetAudio(Accessor, FileName, Position), Format);
}
