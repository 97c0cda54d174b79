/*
 * Opens a show's soundtrack as one mixer. GetKivAudioSource has the project parsed into tracks and
 * adds them to a TKivAudioSource, whose DoGetSource later opens each by name. A nested mix
 * receives the same callback, so mixes inside mixes resolve alike.
 */
#include "media/soundtrack/KivAudioSource.h"

#include "files/virtual/PathModifiers.h"
#include "media/audio/AudioFactories.h"
#include "media/soundtrack/KivAudioParser.h"
#include "media/soundtrack/MusicOptionsReader.h"

TKivAudioSource::TKivAudioSource(double Duration, int32_t SampleRate)
    : TCompositeAudioSource(SampleRate, Duration, 0) {
  OnGetAudioSource = [this](const String& FileName, double Position) { return DoGetSource(FileName, Position); };
}

TAudioSource* TKivAudioSource::DoGetSource(const String& FileName, double Position) {
  TOnGetAudioSource Nested = [this](const String& Name, double Pos) { return DoGetSource(Name, Pos); };
  // A name that gives no mixer falls through and is opened as a file.
  if (TAudioSource* M = GetCompositeAudioSource(FileName, GetSampleRate(), Nested, Position)) return M;
  String Name = FileName;
  if (Name.starts_with(DirectLoadPrefix)) Name.erase(0, DirectLoadPrefix.size());
  const String Path = FilePathModifier(Name);
  TAudioSource* Source = LoadAudioFromFile(Path, Position);
  if (!Source) NoticeSoundFileLost(Path);
  return Source;
}

int32_t TKivAudioSource::ReadData(uint8_t* Buffer, int32_t Count) {
  const int32_t R = TCompositeAudioSource::ReadData(Buffer, Count);
  if (OnProgress) {
    bool Cancel = false;
    OnProgress(this, int32_t(FPosition + R), int32_t(FSize), Cancel);
    // The data has already been read by now; cancelling only replaces the count with -1.
    if (Cancel) return -1;
  }
  return R;
}

TKivAudioSource* GetKivAudioSource(TIniFile* Ini, int32_t SampleRate, TKIVEffectManager* EffectManager) {
  TRef<TKivAudioParser> P = MakeRef<TKivAudioParser>();
  P->Init(Ini, EffectManager);
  P->GetMusicList(Ini);
  // A nil Ini ends here too: Init ignores it, so no parse is armed and the list stays empty.
  if (P->Count() == 0) return nullptr;
  TKivAudioSource* S = new TKivAudioSource(P->GetShowLength(), SampleRate);
  for (int32_t I = 0; I < P->Count(); ++I) {
    const TKivAudioTrack& T = P->GetItem(I);
    S->AddItem(T.FileName, T.TimeLine, 0, T.Duration);
  }
  S->BeginGetMusic();
  return S;
}
