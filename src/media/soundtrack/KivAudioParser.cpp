/*
 * Lays a show's sound out as a flat track list. Init stores the project and takes the show length
 * from the last slide; GetMusicList then checks the music files, spreads the main music over the
 * show and appends one sound mix per slide. Init has to run first, because it arms the parse and
 * supplies the length that bounds the music. Music and slide sounds both come from a
 * TMusicOptionsReader as mix descriptions with a duration. Lost files are reported and flagged,
 * but remove no track.
 */
#include "media/soundtrack/KivAudioParser.h"

#include <algorithm>

#include "base/BasicTypes.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/virtual/PathModifiers.h"
#include "ini/IniFile.h"
#include "media/soundtrack/MusicOptionsReader.h"
#include "media/soundtrack/SlideExtraMusic.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "project/model/RenderQueries.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"

// A nil Ini changes nothing. Otherwise the next GetMusicList parses again; tracks of an earlier
// parse stay until then.
void TKivAudioParser::Init(TIniFile* Ini, TKIVEffectManager* EffectManager) {
  if (!Ini) return;
  FIni = Ini;
  FEffectManager = EffectManager;
  FNeedParse = true;
  FShowLength = 0;
  FMissing = false;
  FSlideCount = GetSlidesCount();
  // The last slide's end is the show length: with 5 slides the key is opt_synchpos5. A missing key
  // gives 0, which later yields no tracks.
  if (FSlideCount >= 1) FShowLength = Ini->ReadInteger(u"Times", u"opt_synchpos" + IntToStr(FSlideCount), 0);
}

int32_t TKivAudioParser::GetSlidesCount() const {
  return FIni ? FIni->ReadInteger(u"Times", u"opt_slidescount", 0) : 0;
}

void TKivAudioParser::Add(const String& FileName, int32_t TimeLine, int32_t Duration, TKivAudioTrackType Type) {
  FTracks.push_back({FileName, TimeLine, Duration, Type});
}

void NoticeSoundFileLost(const String& FileName) {
  UserNotice(FileExistsEx(FileName)
                 ? FileName + u": a sound file of the project cannot be played: the soundtrack is silent there"
                 : FileName + u": a sound file of the project is missing: the soundtrack is silent there");
}

void NoticeLostMusicFiles(TIniFile* Ini) {
  if (!Ini) return;
  TRef<TKivAudioParser> P = MakeRef<TKivAudioParser>();
  // No effect manager is needed, since the check never gets to the slides' sounds.
  P->Init(Ini, nullptr);
  (void)P->CheckMusicFilesExists();
}

bool TKivAudioParser::CheckForMusicExist(const String& FileName) {
  // Lower case makes ".MID" count as MIDI too. The test comes before the disk lookup, so a MIDI
  // file that exists is still refused.
  const String Ext = WideLowerCase(ExtractFileExt(FileName));
  if (Ext == u".mid" || Ext == u".rmi" || Ext == u".kar") return false;
  return FileExistsEx(FileName);
}

bool TKivAudioParser::CheckMusicFilesExists() {
  TIniObject* Music = FIni ? FindMusicObject(FIni->FindSection(u"Main")) : nullptr;
  // A project without music has nothing to lose and counts as fine.
  if (!Music) return true;
  std::vector<String> Names;
  TRef<TKivFileScanner> Scanner = MakeRef<TKivFileScanner>();
  Scanner->OnFindFile = [&](TKivFileScanner*, TIniList*, String& Path, bool&, bool, bool) { Names.push_back(Path); };
  Scanner->ScanSection(Music, FIni->FindSection(u"Tracks"), false);
  bool AllFine = true;
  for (const String& N : Names) {
    if (N.empty() || CheckForMusicExist(N)) continue;
    // The file is skipped by the mixer; everything else of the soundtrack
    // stays. Tell which file is lost (the notice keeps its line in the log).
    NoticeSoundFileLost(N);
    AllFine = false;
  }
  // The loop runs on after a lost file so that each one gets its notice.
  return AllFine;
}

// The whole music tree becomes at most one entry, a mix description. FIni must be set.
void TKivAudioParser::GetMainPlaylist(TCustomPlayList& PlayList) {
  PlayList.Entries.clear();
  TIniObject* Music = FindMusicObject(FIni->FindSection(u"Main"));
  if (!Music) return;
  TRef<TMusicOptionsReader> R = MakeRef<TMusicOptionsReader>(FIni);
  R->SetOptions(Music, nullptr, false, nullptr);
  if (R->MusicDuration > 0) {
    PlayList.Entries.push_back({R->MusicText, 0, R->MusicDuration, patMusic});
    PlayList.Repeat = R->Repeat;
  }
}

// Example from position 0: a repeating mix of 4000 ms in a show of 10000 ms gives copies at 0,
// 4000 and 8000, the last cut to 2000 ms.
void TKivAudioParser::InitSyncedMusic(const TCustomPlayList& PlayList) {
  if (PlayList.Entries.empty()) return;
  int32_t Position = GetSlidePos(0, FIni);
  const int32_t End = FShowLength;
  // A bound for damaged projects (a 1 ms mix over days of show).
  constexpr int32_t MaxCopies = 100000;
  for (size_t I = 0; Count() < MaxCopies;) {
    const TKivAudioTrack& E = PlayList.Entries[I];
    if (E.Duration == 0) break;
    const int32_t Duration = std::min(E.Duration, End - Position);
    if (Duration <= 0) break;
    Add(E.FileName, Position, Duration, patMusic);
    Position += Duration;
    // A rest of 1 or 2 ms gets no further copy.
    if (End - Position < 3) break;
    if (++I == PlayList.Entries.size()) {
      if (!PlayList.Repeat) break;
      I = 0;
    }
  }
}

void TKivAudioParser::GetMusicList(TIniFile* Ini) {
  if (!FNeedParse) return;
  if (Ini) FIni = Ini;
  // Cleared before the work, so a second call keeps the list even if it came out empty. The show
  // length stays the one Init read, also when Ini is replaced.
  FNeedParse = false;
  Clear();
  if (FShowLength == 0 || !FIni) return;
  FFullyPlaySound = FIni->ReadBool(u"Main", u"opt_fullyplaysound", false);
  FMissing = !CheckMusicFilesExists();
  TCustomPlayList PlayList;
  GetMainPlaylist(PlayList);
  InitSyncedMusic(PlayList);
  AddSlideSounds();
}

int32_t TKivAudioParser::GetMainMusicDuration(TIniFile* Ini) {
  TIniObject* Music = Ini ? FindMusicObject(Ini->FindSection(u"Main")) : nullptr;
  if (!Music) return 0;
  TRef<TMusicOptionsReader> R = MakeRef<TMusicOptionsReader>(Ini);
  R->SetOptions(Music, nullptr, false, nullptr);
  return R->MusicDuration;
}

void TKivAudioParser::AddSlideSounds() {
  TRef<TKIVEffectManager> Temp;
  TKIVEffectManager* Effects = FEffectManager;
  if (!Effects) {
    // Temp owns the manager made here until the method returns; Effects only points to it.
    Temp = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(FIni));
    Effects = Temp.Get();
  }
  TExtraMusicItems Items;
  // Slides are numbered from 1 without gaps: the first missing section ends the scan, whatever the
  // slide count says.
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = FIni->FindSection(u"Slide" + IntToStr(N));
    if (!Slide) break;
    Slide2ExtraMusic_(Items, FIni, Effects, Slide, 0, N);
    // The slide's own sound comment joins its sounds.
    TIniObject* Music = FindMusicObject(Slide);
    if (Items.empty() && !Music) continue;
    // No project is passed, since slide starts matter only to linked music items and just the
    // comment mix is used here.
    TRef<TMusicOptionsReader> R = MakeRef<TMusicOptionsReader>(nullptr);
    R->SetOptions(Music, &Items, false, nullptr);
    if (R->CommentDuration >= 1 && !R->CommentText.empty())
      Add(R->CommentText, N == 1 ? 0 : GetSlidePos(N - 1, FIni), R->CommentDuration, patSound);
  }
}
