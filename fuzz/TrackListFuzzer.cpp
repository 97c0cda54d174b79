// libFuzzer target of the soundtrack track-list reader: the bytes are a
// project INI text; its "Music" object (or its Main section) is read into a
// track list with three slides whose links come from the slide sections.
// What the list writes must read back to a list that writes the same tree.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "project/edit/TrackListAuto.h"

namespace {

TRef<TTrackListAuto> TrackFuzzList(TIniFile* Ini) {
  TRef<TTrackListAuto> L = MakeRef<TTrackListAuto>();
  L->SetPositions({0, 1000, 5000}, 3);
  for (int32_t S = 0; S < 3; ++S) L->AddLinkedAudio(S, Ini->ReadString(u"Slide" + IntToStr(S + 1), u"LinkedAudio", u""));
  return L;
}

std::string TrackFuzzText(TIniFile* Ini) {
  TMemoryStream* S = new TMemoryStream();
  (void)Ini->SaveToStream(S, false);
  std::string Text = fuzz::TextOf(S);
  S->Free();
  return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(fuzz::Bytes(Data, Size)));
  TIniSection* Main = Ini->FindSection(u"Main");
  if (!Main) return 0;
  TIniList* Music = Main->FindObject(u"Music");
  if (!Music) Music = Main;
  TRef<TTrackListAuto> First = TrackFuzzList(Ini.Get());
  (void)First->Read(Music, false);
  TRef<TIniFile> Out1 = MakeRef<TIniFile>();
  First->Write(Out1->GetSection(u"Main"));
  TRef<TTrackListAuto> Second = TrackFuzzList(Ini.Get());
  (void)Second->Read(Out1->GetSection(u"Main"), false);
  TRef<TIniFile> Out2 = MakeRef<TIniFile>();
  Second->Write(Out2->GetSection(u"Main"));
  FUZZ_CHECK(TrackFuzzText(Out1.Get()) == TrackFuzzText(Out2.Get()));
  FUZZ_CHECK(Second->GetCount() == First->GetCount());
  return 0;
}
