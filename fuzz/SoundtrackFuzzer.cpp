// libFuzzer target of the project music reader: the bytes are a project INI
// text whose music tree, slide links and slide sounds are turned into mix
// descriptions and a track list. Every mix text written must read back with
// the duration the reader reported.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "media/audio/CompositeParams.h"
#include "media/soundtrack/KivAudioParser.h"
#include "media/soundtrack/MusicOptionsReader.h"
#include "project/model/MediaQueries.h"

namespace {

void CheckMix(const String& Text, int32_t Duration) {
  if (Text.empty()) return;
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  (void)P->SetParamStr(Text);
  FUZZ_CHECK(P->Duration == Duration);
}

uint32_t FixedSeed() { return 7; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  MusicShuffleSeed = FixedSeed;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(fuzz::Bytes(Data, Size)));
  TRef<TMusicOptionsReader> R = MakeRef<TMusicOptionsReader>(Ini.Get());
  R->SetOptions(FindMusicObject(Ini->FindSection(u"Main")), nullptr, false, nullptr);
  CheckMix(R->MusicText, R->MusicDuration);
  CheckMix(R->CommentText, R->CommentDuration);
  TRef<TKivAudioParser> P = MakeRef<TKivAudioParser>();
  P->Init(Ini.Get(), nullptr);
  P->GetMusicList(nullptr);
  for (int32_t I = 0; I < P->Count(); ++I) {
    FUZZ_CHECK(P->GetItem(I).Duration > 0);
    FUZZ_CHECK(P->GetItem(I).TimeLine + int64_t(P->GetItem(I).Duration) <= P->GetShowLength() ||
               P->GetItem(I).TrackType == patSound);
  }
  return 0;
}
